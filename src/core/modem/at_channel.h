#pragma once

#include "core/modem/at_line.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class AtTransport;
class QEventLoop;

namespace at {

enum class Status {
    Ok,        // OK
    Error,     // ERROR or another final result without a number
    CmeError,  // +CME ERROR: n
    CmsError,  // +CMS ERROR: n
    Prompt,    // the "> " prompt of AT+CMGS
    Timeout,   // no final result within the timeout
    Closed,    // the stream is closed or was lost while waiting
    Busy,      // another command is waiting
    Cancelled, // cancel() ended the wait; nothing more was written
};

struct Reply
{
    Status status = Status::Timeout;
    int code = -1;           // the number of +CME / +CMS ERROR, -1 when none
    QList<QByteArray> lines; // information lines, without echo, final result and notices
    // Whether the command's bytes went to the phone. False when the channel gave up before writing them
    // (busy, closed, cancelled, or the phone could not be brought back to a known state first).
    bool written = false;
    // Whether the phone said anything of its own during the wait (no echo, no notice): a time-out then is
    // a phone that answered what the channel cannot use, not a silent one.
    bool answered = false;

    bool ok() const { return status == Status::Ok; }
};

// The longest wait for one command when no usable time limit is given, in ms.
constexpr int DefaultTimeout = 60000;
// Limits above this (10 minutes), zero and negative ones are taken as DefaultTimeout.
constexpr int MaxTimeout = 600000;

} // namespace at

// One AT command at a time over a byte stream. A command blocks its caller but keeps the event loop
// turning while it waits, so windows repaint and timers fire; a command asked for while another waits
// fails at once with Status::Busy. Notices the phone sends on its own are set aside, never mistaken for a
// reply.
//
// A final result is matched only to the command that caused it. After anything that leaves the phone's
// state uncertain (a time-out, a cancelled wait, a line no command asked for) the channel resynchronises
// before it writes its next command: ESC ends a text input the phone may still be collecting (only where
// a prompt may be open), what the phone still had to say is drained, and a plain AT must be answered with
// a final result, whichever. Lines that can only be late
// answers to an earlier command are recognised as such: an OK while the send prompt is awaited, a
// "+CMGS: n" with its OK while another command waits, a bare OK while a PDU's verdict is awaited.
class AtChannel : public QObject
{
    Q_OBJECT
public:
    explicit AtChannel(AtTransport *transport, QObject *parent = nullptr);
    ~AtChannel() override;

    // The longest wait for one command's final result, in ms; see at::MaxTimeout.
    void setTimeout(int ms);
    int timeout() const { return m_timeout; }

    enum class Logging { Plain, Secret };
    // Sends "<line>\r" and waits for the final result. A Secret line is never written to the log.
    at::Reply command(const QByteArray &line, Logging logging = Logging::Plain);
    // A chain of commands on one line ("ATE0V1Q0;+CMEE=1;+CPIN?"): like command(), with the information
    // lines that start with replyPrefix taken as the reply's even where they could pass for a notice.
    at::Reply chain(const QByteArray &line, const QByteArray &replyPrefix);
    // Like command(), waiting at most limitMs, and also taking the numeric result codes "0" (OK) and "4"
    // (ERROR) of a phone left in ATV0 mode: for the first commands after the port opens, and for the later
    // ones until the phone answers in words. After a probe that went unanswered, ESC goes first (for a phone
    // left collecting text), then a pause for what that brings, and the probe on a fresh line. Nothing
    // waits for the phone to be quiet otherwise, so a final result the phone owed from before may be taken
    // for this one's. The caller proves the channel in step with its next command, one whose reply has a
    // line no stray answer has (markUnsynced() when it lacks it).
    at::Reply probe(const QByteArray &line, int limitMs);
    // Sends "<line>\r" and waits for the text-input prompt (Status::Prompt) or a final result.
    at::Reply commandForPrompt(const QByteArray &line);
    // After the prompt: sends the PDU hex and Ctrl-Z, waits for the final result. Only "+CMGS: n" followed
    // by OK is a confirmation.
    at::Reply submitPdu(const QByteArray &hex);
    // Leaves the phone's text-input state (ESC), for a prompt that is not going to be answered. The next
    // command starts with a bare CR, on a line of its own.
    void cancelInput();
    // Waits until the phone has been quiet for quietMs (at most maxMs), dropping what it says meanwhile
    // (notices are kept). False when the line was lost or the wait cancelled.
    bool drain(int quietMs, int maxMs);

    bool isWaiting() const { return m_pending != nullptr; }
    // Ends the waiting command at once with Status::Closed.
    void abort();
    // Ends at once a wait that comes before a PDU is written (a command, the prompt, a resynchronisation)
    // with Status::Cancelled. A PDU's verdict is still awaited.
    void cancel();
    // Whether the next command is preceded by a resynchronisation.
    bool needsResync() const { return m_unsynced; }
    void markUnsynced() { m_unsynced = true; }
    // The notices received so far, oldest first; empties the list.
    QList<QByteArray> takeNotices();
    // Reads what the phone sent since the last read, while no command waits, so its notices are signalled
    // now rather than when the event loop next gets to the port. Anything else is treated as before a
    // command.
    void readArrived();

signals:
    // A notice arrived. Emitted while the channel reads: a slot must not send commands.
    void noticeReceived(const QByteArray &line);
    // A notice of two lines came whole: "+CDS: 25" and its PDU line. Emitted after noticeReceived for each
    // line, while the channel reads; a header whose PDU line never came gives none.
    void noticeWithBodyReceived(const QByteArray &header, const QByteArray &body);

private:
    enum class Expect {
        Final,   // a command's final result
        Prompt,  // the "> " prompt of AT+CMGS, or a final result refusing it
        Verdict, // the phone's verdict on a PDU: +CMGS: n and OK, or an error
        Quiet,   // nothing: a drain
    };
    struct Pending;

    // Why a command cannot start now (Busy, Closed), or nothing.
    std::optional<at::Status> refusal() const;
    at::Reply transact(const QByteArray &bytes, const QByteArray &echo, const QByteArray &prefix,
                       Expect expect, Logging logging, int limitMs = 0, bool numeric = false);
    at::Reply exchange(const QByteArray &bytes, const QByteArray &echo, const QByteArray &prefix,
                       Expect expect, Logging logging, int limitMs, bool numeric);
    at::Reply resync();
    void readIdle();
    void onReadyRead();
    void onLost();
    void handleLine(const QByteArray &line);
    void keepNotice(const QByteArray &line);
    void finish(at::Status status, int code = -1);

    QPointer<AtTransport> m_transport;
    at::LineSplitter m_splitter;
    Pending *m_pending = nullptr;
    bool m_noticeBodyExpected = false;
    QByteArray m_noticeHeader; // the header whose PDU line is expected
    bool m_unsynced = false;
    // A "> " prompt may be open: the phone may take the next line for the text of a message.
    bool m_inputMayBeOpen = false;
    // ESC went out: the next command is preceded by a CR, so it does not share a line with it.
    bool m_freshLine = false;
    // "0" and "4" are final results too, from a probe until the phone answers in words.
    bool m_numericResults = false;
    // A "+CMGS: n" arrived that no waiting command asked for: the OK after it is its, not ours.
    bool m_lateVerdictOk = false;
    int m_timeout = at::DefaultTimeout;
    QList<QByteArray> m_notices;
};
