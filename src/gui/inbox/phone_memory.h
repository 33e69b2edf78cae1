#pragma once

#include "core/modem/sms_engine.h"

#include <QObject>

class Inbox;
class QLabel;
class QVBoxLayout;
class QWidget;
class Shell;

// How full the phone's message storage is, under the incoming list ("Память: 48 из 50"), and the command
// that makes room: read messages the history already holds are deleted from the phone. With the option on,
// a full storage is cleared of them after the read that found it full.
class PhoneMemory : public QObject
{
    Q_OBJECT
public:
    PhoneMemory(Shell &shell, Inbox &inbox, QWidget *page, QVBoxLayout *column);

    void showUsage(const InboxStorage &storage);
    // The command in the incoming list's menu.
    void moveReadClick();

private:
    // Deletes the read messages the history holds; the status tells how many.
    void moveRecorded(bool automatic);

    Shell &m_shell;
    Inbox &m_inbox;
    QLabel *lblMemory = nullptr;
    bool m_moving = false;
    // The automatic move was tried on this full storage: a storage it could not free is not tried again at
    // every read, only once it has had room again.
    bool m_triedWhileFull = false;
};
