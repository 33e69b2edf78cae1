#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QListWidget;
class QMenu;
class QWidget;
class Shell;

// The statistics page: the log of what was sent, and its two pop-up commands.
class LogView : public QObject
{
    Q_OBJECT

public:
    // Builds the log into the page.
    LogView(Shell &shell, QWidget *page);

    // Appends one line (Windows-1251); its row. While lines are held the row is counted as if shown.
    int addLogLine(const QByteArray &line);
    // The text of a row, shown or held; empty when there is no such row.
    QString lineText(int row) const;
    // Replaces a row's text, only when the row still holds the text expected: the user may have cleared the
    // log or a mailing written more since. False when it did not.
    bool amendLine(int row, const QString &expected, const QString &text);

    // A send writes several lines per message; a list inserting them one by one lays itself out and
    // repaints for each. While held, lines wait until flush() puts them into the list in one go.
    void holdLines();
    // Shows the held lines and stops holding.
    void releaseLines();
    // Shows the held lines; holding goes on.
    void flush();

    void N6_ClearClick();
    void N6_SaveClick();

signals:
    // A line was appended (shown or held): its row and text.
    void lineAdded(int row, const QString &text);

private:
    Shell &m_shell;
    QListWidget *LB_Log = nullptr;
    QMenu *pmTS6 = nullptr;
    QStringList m_held; // rows after the list's own, in order
    bool m_holding = false;
};
