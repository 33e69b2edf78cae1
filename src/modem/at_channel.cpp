#include "modem/at_channel.h"

#include "modem/at_transport.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <cctype>
#include <utility>

Q_LOGGING_CATEGORY(lcAt, "palomir.modem.at", QtWarningMsg)

namespace {

constexpr char CtrlZ = 0x1A;
constexpr char Esc = 0x1B;
// Notices nobody has taken are kept up to this many, the newest.
constexpr int MaxNotices = 100;

// The line without control characters and without a leading prompt, as an echo of what we wrote looks.
QByteArray echoForm(const QByteArray &line)
{
    QByteArray clean;
    clean.reserve(line.size());
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x20) clean.append(c);
    }
    clean = clean.trimmed();
    while (clean.startsWith('>'))
        clean = clean.mid(1).trimmed();
    return clean;
}

bool isHexLine(const QByteArray &line)
{
    if (line.isEmpty()) return false;
    for (char c : line) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

} // namespace

struct AtChannel::Pending
{
    at::Reply reply;
    QByteArray echo;   // what the phone echoes of our bytes when echo is on
    QByteArray prefix; // prefix of the information lines of the reply
    bool promptEnds = false;
    bool done = false;
    QEventLoop *loop = nullptr;
};

AtChannel::AtChannel(AtTransport *transport, QObject *parent) : QObject(parent), m_transport(transport)
{
    connect(transport, &AtTransport::readyRead, this, &AtChannel::onReadyRead);
    connect(transport, &AtTransport::lost, this, &AtChannel::onLost);
}

AtChannel::~AtChannel()
{
    abort();
}

at::Reply AtChannel::command(const QByteArray &line, Logging logging)
{
    return transact(line + '\r', line, at::replyPrefix(line), false, logging);
}

at::Reply AtChannel::commandForPrompt(const QByteArray &line)
{
    return transact(line + '\r', line, at::replyPrefix(line), true, Logging::Plain);
}

at::Reply AtChannel::submitPdu(const QByteArray &hex)
{
    // The reply to the PDU carries +CMGS: <mr>.
    return transact(hex + CtrlZ, hex, QByteArrayLiteral("+CMGS"), false, Logging::Plain);
}

void AtChannel::cancelInput()
{
    if (m_transport && m_transport->isOpen()) m_transport->write(QByteArray(1, Esc));
}

void AtChannel::abort()
{
    if (m_pending && !m_pending->done) finish(at::Status::Closed);
}

QList<QByteArray> AtChannel::takeNotices()
{
    return std::exchange(m_notices, {});
}

at::Reply AtChannel::transact(const QByteArray &bytes, const QByteArray &echo, const QByteArray &prefix,
                              bool promptEnds, Logging logging)
{
    at::Reply refused;
    if (m_pending) {
        refused.status = at::Status::Busy;
        return refused;
    }
    if (!m_transport || !m_transport->isOpen()) {
        refused.status = at::Status::Closed;
        return refused;
    }
    // Whatever came while no command waited (a late reply to a command that timed out, line noise) must
    // not be read as this command's reply: notices are kept, the rest is dropped with the unfinished line.
    onReadyRead();
    m_splitter.clear();
    m_noticeBodyExpected = false;

    Pending pending;
    pending.echo = echoForm(echo);
    pending.prefix = prefix;
    pending.promptEnds = promptEnds;
    m_pending = &pending;
    qCDebug(lcAt) << ">>" << (logging == Logging::Secret ? QByteArray("(hidden)") : echo);

    if (!m_transport->write(bytes)) {
        m_pending = nullptr;
        refused.status = at::Status::Closed;
        return refused;
    }
    if (!pending.done) {
        QEventLoop loop;
        pending.loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { finish(at::Status::Timeout); });
        timer.start(m_timeout);
        loop.exec(QEventLoop::AllEvents);
    }
    m_pending = nullptr;
    return pending.reply;
}

void AtChannel::onReadyRead()
{
    if (!m_transport) return;
    m_splitter.append(m_transport->readAll());
    while (const std::optional<QByteArray> line = m_splitter.takeLine())
        handleLine(*line);
    if (m_pending && !m_pending->done && m_pending->promptEnds && m_splitter.atPrompt()) {
        m_splitter.clear();
        qCDebug(lcAt) << "<< >";
        finish(at::Status::Prompt);
    }
}

void AtChannel::onLost()
{
    qCDebug(lcAt) << "line lost";
    abort();
}

void AtChannel::handleLine(const QByteArray &line)
{
    qCDebug(lcAt) << "<<" << line;
    const bool waiting = m_pending && !m_pending->done;
    // The PDU after +CMT: / +CDS: belongs to that notice; a line that is no PDU means it never came.
    if (m_noticeBodyExpected) {
        m_noticeBodyExpected = false;
        if (isHexLine(line)) {
            keepNotice(line);
            return;
        }
    }
    if (waiting && !m_pending->echo.isEmpty() &&
        echoForm(line).compare(m_pending->echo, Qt::CaseInsensitive) == 0)
        return;
    const at::Notice notice = at::notice(line, waiting ? m_pending->prefix : QByteArray());
    if (notice != at::Notice::None) {
        keepNotice(line);
        m_noticeBodyExpected = notice == at::Notice::LineWithBody;
        return;
    }
    if (!waiting) return;
    if (const std::optional<at::FinalResult> final = at::finalResult(line)) {
        switch (final->kind) {
        case at::FinalKind::Ok:
            finish(at::Status::Ok);
            break;
        case at::FinalKind::Error:
            finish(at::Status::Error);
            break;
        case at::FinalKind::CmeError:
            finish(at::Status::CmeError, final->code);
            break;
        case at::FinalKind::CmsError:
            finish(at::Status::CmsError, final->code);
            break;
        }
        return;
    }
    m_pending->reply.lines.append(line);
}

void AtChannel::keepNotice(const QByteArray &line)
{
    m_notices.append(line);
    if (m_notices.size() > MaxNotices) m_notices.removeFirst();
    emit noticeReceived(line);
}

void AtChannel::finish(at::Status status, int code)
{
    if (!m_pending || m_pending->done) return;
    m_pending->reply.status = status;
    m_pending->reply.code = code;
    m_pending->done = true;
    if (m_pending->loop) m_pending->loop->quit();
}
