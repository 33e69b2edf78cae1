#pragma once

#include "modem/at_line.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class AtTransport;
class QEventLoop;

namespace at {

enum class Status {
    Ok,       // OK
    Error,    // ERROR or another final result without a number
    CmeError, // +CME ERROR: n
    CmsError, // +CMS ERROR: n
    Prompt,   // the "> " prompt of AT+CMGS
    Timeout,  // no final result within the timeout
    Closed,   // the stream is closed or was lost while waiting
    Busy,     // another command is waiting
};

struct Reply
{
    Status status = Status::Timeout;
    int code = -1;           // the number of +CME / +CMS ERROR, -1 when none
    QList<QByteArray> lines; // information lines, without echo, final result and notices

    bool ok() const { return status == Status::Ok; }
};

} // namespace at

// One AT command at a time over a byte stream. A command blocks its caller but keeps the event loop
// turning while it waits, so windows repaint and timers fire; a command asked for while another waits
// fails at once with Status::Busy. Notices the phone sends on its own are set aside, never mistaken for a
// reply.
class AtChannel : public QObject
{
    Q_OBJECT
public:
    explicit AtChannel(AtTransport *transport, QObject *parent = nullptr);
    ~AtChannel() override;

    // The longest wait for one command's final result, in ms.
    void setTimeout(int ms) { m_timeout = ms; }
    int timeout() const { return m_timeout; }

    enum class Logging { Plain, Secret };
    // Sends "<line>\r" and waits for the final result. A Secret line is never written to the log.
    at::Reply command(const QByteArray &line, Logging logging = Logging::Plain);
    // Sends "<line>\r" and waits for the text-input prompt (Status::Prompt) or a final result.
    at::Reply commandForPrompt(const QByteArray &line);
    // After the prompt: sends the PDU hex and Ctrl-Z, waits for the final result.
    at::Reply submitPdu(const QByteArray &hex);
    // Leaves the phone's text-input state (ESC), for a prompt that is not going to be answered.
    void cancelInput();

    bool isWaiting() const { return m_pending != nullptr; }
    // Ends the waiting command at once with Status::Closed.
    void abort();
    // The notices received so far, oldest first; empties the list.
    QList<QByteArray> takeNotices();

signals:
    // A notice arrived. Emitted while the channel reads: a slot must not send commands.
    void noticeReceived(const QByteArray &line);

private:
    struct Pending;

    at::Reply transact(const QByteArray &bytes, const QByteArray &echo, const QByteArray &prefix,
                       bool promptEnds, Logging logging);
    void onReadyRead();
    void onLost();
    void handleLine(const QByteArray &line);
    void keepNotice(const QByteArray &line);
    void finish(at::Status status, int code = -1);

    QPointer<AtTransport> m_transport;
    at::LineSplitter m_splitter;
    Pending *m_pending = nullptr;
    bool m_noticeBodyExpected = false;
    int m_timeout = 60000;
    QList<QByteArray> m_notices;
};
