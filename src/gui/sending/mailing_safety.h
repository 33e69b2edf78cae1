#pragma once

#include "core/history/history.h"
#include "core/sending/safety_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <memory>

class Clock;
class LogView;
class NumberingPlan;
class QListWidget;
class QListWidgetItem;
class RegionClocks;
class Sending;
class Shell;
struct InboxMessage;

// What keeps a mailing from blocking its SIM card, writing to those who asked to be left alone, and sending
// a message twice: the quotas and the random pause between messages, the stop-list, the repeated numbers,
// the run recorded as it goes so that a cut-off run resumes where it stopped, and the recipients' quiet
// hours. The mailings ask it before the run, before each message and after each verdict; the composer asks
// it before a message to a listed number; the incoming messages tell it of stop words.
class MailingSafety : public QObject
{
    Q_OBJECT

public:
    // What an entry of a list gives to send; an empty phone for one that is not sent.
    struct Entry
    {
        QByteArray phone;
        QByteArray text;
    };
    using EntryReader = std::function<Entry(const QByteArray &entry)>;
    // What to do with the entry in front.
    enum class Decision { Send, PassOver, Stop };
    enum class Verdict { Sent, Failed, Unknown };
    // The item data roles it marks a list's entries with.
    static constexpr int kRunPosition = 0x0100 + 3;  // Qt::UserRole + 3: the entry's place in the run
    static constexpr int kUnknownFate = 0x0100 + 4;  // true: an earlier send may have gone
    static constexpr int kPassOver = 0x0100 + 5;     // why the run passes it over (a repeat, an unknown)
    static constexpr int kPassOverSaid = 0x0100 + 6; // the log named it already

    MailingSafety(Shell &shell, Sending &sending, LogView &log, QObject *parent);
    ~MailingSafety() override;

    // Where the rules take the time from (the system's clock unless a test sets its own; not owned).
    void setClock(Clock *clock);
    Clock &clock() const;
    // The settings as the file holds them now (read again at every run).
    SafetySettings settings() const;

    // ---- a mailing's run ----
    // Before its first message: asks about a cut-off run whose entries the list holds and about repeated
    // numbers, and records the run. False when the user chose not to send.
    bool beginRun(int page, QListWidget *list, const EntryReader &read);
    // Before an entry's message: passes over a listed number or one in its quiet hours, and waits for the
    // quotas and the pause (Stop ends the wait; the list may change meanwhile).
    Decision beforeSend(QListWidgetItem *item, const QByteArray &phone);
    // The entry's place in the run (-1 for none).
    static int runPosition(const QListWidgetItem *item);
    // Right before the message is handed over: recorded as of unknown fate until its verdict.
    void handingOver(int runPosition);
    // The phone's verdict on it; the entry's item when it is still in the list (marked when of unknown fate).
    void afterSend(int runPosition, QListWidgetItem *item, Verdict verdict);
    // Entries the run named as passed over: on the stop-list, waiting for their morning.
    int stopListedCount() const { return int(m_stopListed.size()); }
    int quietCount() const { return m_quiet; }
    // When every entry left is waiting for its recipient's morning: waits for the first morning (Stop ends
    // the wait) and returns how many waited, for another walk over the list; 0 when none wait or Stop came.
    int awaitMorning();
    // The run ended (stopped: by the user or a failure); what it passed over, for the end's log and status.
    void endRun(bool stopped);
    QByteArray endLines() const;  // log lines, each ending with '\n'
    QByteArray endStatus() const; // status lines, each ending with '\r'
    // The entries the run passed over for a reason of its own and left in the list.
    int passedOver() const { return m_passedOver; }
    // While the run waits: the status it shows; empty when it does not wait.
    QByteArray waitText() const;

    // ---- outside the mailings ----
    // A single message to a number: false when the number is on the stop-list and the user chose not to send.
    bool confirmSingleSend(const QByteArray &phone);
    // Messages read from the phone: a sender whose whole text is a stop word goes on the stop-list.
    void messagesRead(const QList<InboxMessage> &messages);

signals:
    // A number was put on the stop-list by a stop word.
    void stopListed(const QString &number);

private:
    enum class Wait { None, Quota, Pause, Quiet };
    bool waitUntil(const QDateTime &when, Wait kind);
    void mark(QListWidgetItem *item, bool unknown);
    history::History *records() const;

    Shell &m_shell;
    Sending &m_sending;
    LogView &m_log;
    std::unique_ptr<Clock> m_systemClock;
    Clock *m_clock;
    SafetySettings m_settings;
    QRandomGenerator m_random;
    std::unique_ptr<NumberingPlan> m_plan;
    std::unique_ptr<RegionClocks> m_regions;
    qint64 m_run = 0;
    int m_sentInRun = 0;
    int m_unknownInRun = 0;
    int m_passedOver = 0;
    QList<QByteArray> m_stopListed;
    int m_quiet = 0;
    QDateTime m_quietUntil; // the earliest morning among those waiting
    Wait m_wait = Wait::None;
    QDateTime m_waitEnd;
};
