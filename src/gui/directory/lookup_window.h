#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
struct OperatorLookup;

// The operator lookup window: the number, its operator, region and date, or "Неизвестный оператор..."
// when no range holds the number. Created once with the main window and reused for every lookup.
class Tf2 : public QDialog
{
    Q_OBJECT

public:
    explicit Tf2(QWidget *parent = nullptr);

    // Fills the window from a lookup. A failed lookup hides the panel of values (uncovering the
    // "unknown operator" notice) and leaves the values of the last successful one in it.
    void showLookup(const OperatorLookup &lookup);

    // Moves the window so that its outer top-left corner is at the given screen point.
    void placeAt(const QPoint &topLeft);

private:
    void Button1Click();

    QFrame *m_panel1 = nullptr;
    QFrame *m_panel2 = nullptr;
    QFrame *m_panel3 = nullptr;
    QLabel *m_label6 = nullptr;
    QLabel *m_lblPhone = nullptr;
    QLabel *m_lblOpsos = nullptr;
    QLabel *m_lblRegion = nullptr;
    QLabel *m_lblDate = nullptr;
    QPushButton *m_button1 = nullptr;
};
