#pragma once

#include <QObject>

class HistoryPage;
class Inbox;
class LogView;
class QAction;
class Shell;

// The stop-list's commands: put the sender of an incoming message, or the number of a conversation of the
// "История" page, on the stop-list, and import numbers from a text file. The list lives in the history.
class StopListCommands : public QObject
{
    Q_OBJECT

public:
    StopListCommands(Shell &shell, Inbox &inbox, HistoryPage &historyPage, LogView &log, QObject *parent);

    void stopListSenderClick();
    void historyStopListClick();
    void historyStopImportClick();

private:
    void add(const QString &number);

    Shell &m_shell;
    Inbox &m_inbox;
    HistoryPage &m_historyPage;
    LogView &m_log;
};
