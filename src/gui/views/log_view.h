#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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

    // Appends one line (Windows-1251); its row.
    int AddLogLine(const QByteArray &line);
    // The text of a row; empty when there is no such row.
    QString lineText(int row) const;
    // Replaces a row's text, only when the row still holds the text expected: the user may have cleared the
    // log or a mailing written more since. False when it did not.
    bool amendLine(int row, const QString &expected, const QString &text);

    void N6_ClearClick();
    void N6_SaveClick();

private:
    Shell &m_shell;
    QListWidget *LB_Log = nullptr;
    QMenu *pmTS6 = nullptr;
};
