#pragma once

#include "core/modem/sms_engine.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <optional>

class PhoneBookPanel;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QTimer;
class QVBoxLayout;
class QWidget;
class Shell;

// The incoming list on the client page, its commands (read, reply, copy, save, delete one, delete all), and
// the automatic check with its interval field (placed on the settings page).
class Inbox : public QObject
{
    Q_OBJECT

public:
    // Builds the list into the page's column and the interval field into the settings page's row.
    Inbox(Shell &shell, PhoneBookPanel &phoneBook, QWidget *page, QVBoxLayout *column,
          QHBoxLayout *intervalRow);

    // ---- settings ----
    void setCheckInterval(int seconds);
    int checkInterval() const { return CheckInterval; }
    // The interval field's text; the interval in force when the field holds no number.
    int intervalToSave() const;
    // A check interval below the shortest is raised to it, field included.
    void raiseIntervalToMinimum();
    void setNoDateTime(bool noDateTime) { NoDateTime = noDateTime; }
    bool noDateTime() const { return NoDateTime; }
    // The kind of read (ReadMessage of the settings file, 0..2).
    void setReadKind(int kind) { m_readKind = kind; }
    void restartCheckCount() { SecondsSinceCheck = 0; }

    // ---- the automatic check ----
    // Starts checking, the first check at the next tick.
    void startCheckingNow();

    // ---- the tray's view of the list ----
    // The window went to the tray: what the phone holds now counts as seen.
    void trayMinimized();
    // The user has seen the list or the notice of new messages.
    void allSeen();

    // Reads the phone's messages into the list when there are more than were seen; the caller marks reading
    // and checks the busy state first. Reading is cleared when the read ends.
    void ReadInbox();
    void N1_1_CheckClick();
    void N1_1_ClearClick();
    void N1_1_DeleteClick();
    void N1_1_ReplyClick();
    void N1_1_CopyClick();
    void N1_1_CopyAllClick();
    void N1_1_SaveClick();
    void tmrCheckInputSMSTimer();
    void cbAutoReceiveClick();
    void cbReceivedSMSClick();
    void edtIntervalChange();
    // Reads the list again and shows what the phone keeps now, even when that is no more than was seen;
    // removedSeen messages the user had seen were taken off the phone since the last read.
    void rereadList(int removedSeen);

    // The message selected in the list, if one is.
    std::optional<InboxMessage> selectedMessage() const;
    // The list's pop-up menu, for commands of other areas (the stop-list's).
    QMenu *menu() const { return pmTS1_1; }

signals:
    // A read of the phone succeeded; the storage as it found it.
    void listRead(const InboxStorage &storage);
    // "Определить оператора" in the list's pop-up menu.
    void lookupRequested();
    // The phone's messages as a read found them (after the history recorded them).
    void messagesRead(const QList<InboxMessage> &messages);

public:
    // Holds the check back while other work talks to the phone, and lets it go on after. Work under a
    // BusyState guard needs neither: the check follows the busy state by itself.
    void pauseCheck();
    void resumeCheck();

private:
    // ReadInbox, with the list rebuilt even when the phone holds no more messages than were seen: for a list
    // found out of date. False when the phone could not be read (the status then says so and the list stays).
    bool readInboxRebuilding(bool rebuildAnyway);
    // Whether something holds a check back: typing, another page in front, a send, a read, a clearing.
    bool checkHeldBack() const;

    Shell &m_shell;
    PhoneBookPanel &m_phoneBook;
    QListWidget *lbInputMessages = nullptr;
    QMenu *pmTS1_1 = nullptr;
    QLineEdit *edtInterval = nullptr;
    QTimer *tmrCheckInputSMS = nullptr;
    int MessageCount = 0;
    int SeenCount = 0;
    int SecondsSinceCheck = 0;
    int CheckInterval = 120;
    bool NoDateTime = false;
    int m_readKind = 0;
    // The messages of the last read that rebuilt the list: a later read tells of those it did not hold.
    QList<InboxMessage> m_listed;
};
