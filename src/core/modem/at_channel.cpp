#include "core/modem/at_channel.h"

#include "core/modem/at_transport.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <cctype>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcAt, "palomir.modem.at", QtWarningMsg)

namespace {

constexpr char CtrlZ = 0x1A;
constexpr char Esc = 0x1B;
// Notices nobody has taken are kept up to this many, the newest.
constexpr int MaxNotices = 100;
// A resynchronisation waits for this much silence before and after its handshake, at most MaxDrain.
constexpr int QuietMs = 150;
constexpr int MaxDrainMs = 2000;
// Rounds of ESC, drain and handshake before the channel goes on with what it has.
constexpr int ResyncRounds = 2;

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

bool isFinal(at::Status status)
{
    return status == at::Status::Ok || status == at::Status::Error || status == at::Status::CmeError ||
           status == at::Status::CmsError;
}

// The reply of AT+CMGS after the PDU: "+CMGS: 12".
bool isVerdictLine(const QByteArray &line)
{
    return line.startsWith("+CMGS:");
}

} // namespace

struct AtChannel::Pending
{
    at::Reply reply;
    QByteArray echo;   // what the phone echoes of our bytes when echo is on
    QByteArray prefix; // prefix of the information lines of the reply
    Expect expect = Expect::Final;
    bool numeric = false;     // "0" and "4" are final results too (ATV0)
    bool verdictSeen = false; // Verdict: the "+CMGS: n" line came
    int strays = 0;           // Quiet: lines that came meanwhile
    bool done = false;
    QEventLoop *loop = nullptr;
    QTimer *quiet = nullptr; // Quiet: restarted by every arrival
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

void AtChannel::setTimeout(int ms)
{
    // A time limit of nothing or of days would make a wait that never ends as far as the user can tell.
    m_timeout = ms < 1 || ms > at::MaxTimeout ? at::DefaultTimeout : ms;
}

at::Reply AtChannel::command(const QByteArray &line, Logging logging)
{
    return transact(line + '\r', line, at::replyPrefix(line), Expect::Final, logging);
}

std::optional<at::Status> AtChannel::refusal() const
{
    // One command at a time, and only over an open line.
    if (m_pending) return at::Status::Busy;
    if (!m_transport || !m_transport->isOpen()) return at::Status::Closed;
    return std::nullopt;
}

at::Reply AtChannel::probe(const QByteArray &line, int limitMs)
{
    at::Reply refused;
    if (const std::optional<at::Status> why = refusal()) {
        refused.status = *why;
        return refused;
    }
    // Whatever came before is not waited for: a phone that answers at once needs no silence, and the caller
    // checks the next reply instead (see the header).
    readIdle();
    // A probe that got no answer may have been taken for text by a phone another program left at a prompt:
    // ESC ends that, and what the phone says to it is let go by before the next line starts.
    if (m_inputMayBeOpen) {
        cancelInput();
        if (!drain(QuietMs, MaxDrainMs)) {
            refused.status =
                m_transport && m_transport->isOpen() ? at::Status::Cancelled : at::Status::Closed;
            return refused;
        }
    }
    m_noticeBodyExpected = false;
    m_unsynced = false;
    m_lateVerdictOk = false;
    // The init string may have brought back the phone's stored numeric mode (ATZ, AT&F).
    m_numericResults = true;
    at::Reply reply =
        exchange(line + '\r', line, at::replyPrefix(line), Expect::Final, Logging::Plain, limitMs, true);
    if (reply.status == at::Status::Timeout) m_inputMayBeOpen = true;
    return reply;
}

at::Reply AtChannel::chain(const QByteArray &line, const QByteArray &replyPrefix)
{
    return transact(line + '\r', line, replyPrefix, Expect::Final, Logging::Plain);
}

at::Reply AtChannel::commandForPrompt(const QByteArray &line)
{
    return transact(line + '\r', line, at::replyPrefix(line), Expect::Prompt, Logging::Plain);
}

at::Reply AtChannel::submitPdu(const QByteArray &hex)
{
    // The reply to the PDU carries +CMGS: <mr>.
    return transact(hex + CtrlZ, hex, QByteArrayLiteral("+CMGS"), Expect::Verdict, Logging::Plain);
}

void AtChannel::cancelInput()
{
    if (m_transport && m_transport->isOpen()) {
        qCDebug(lcAt) << ">> ESC";
        m_transport->write(QByteArray(1, Esc));
        m_inputMayBeOpen = false;
        // A phone that was at no prompt keeps the ESC as the start of a line, which then does not start
        // with AT and is ignored whole: the next command starts a line of its own.
        m_freshLine = true;
    }
}

void AtChannel::abort()
{
    if (m_pending && !m_pending->done) finish(at::Status::Closed);
}

void AtChannel::cancel()
{
    // Once the PDU is written the phone may send the message whatever we do: its verdict is awaited.
    if (m_pending && !m_pending->done && m_pending->expect != Expect::Verdict) finish(at::Status::Cancelled);
}

QList<QByteArray> AtChannel::takeNotices()
{
    return std::exchange(m_notices, {});
}

void AtChannel::readArrived()
{
    if (m_pending || !m_transport || !m_transport->isOpen()) return;
    m_transport->poll();
    readIdle();
}

void AtChannel::readIdle()
{
    // Whatever came while no command waited (a late reply to a command that timed out, line noise) must
    // not be read as this command's reply: notices are kept, the rest is dropped with the unfinished line
    // and makes the phone's state uncertain.
    onReadyRead();
    // A notice's PDU line may still be on its way when a command starts: it stays expected, so it is not
    // taken for the command's reply. A cut line dropped here may have been it.
    if (m_splitter.hasPartialLine()) {
        m_unsynced = true;
        m_noticeBodyExpected = false;
    }
    m_splitter.clear();
}

at::Reply AtChannel::transact(const QByteArray &bytes, const QByteArray &echo, const QByteArray &prefix,
                              Expect expect, Logging logging, int limitMs, bool numeric)
{
    at::Reply refused;
    if (const std::optional<at::Status> why = refusal()) {
        refused.status = *why;
        return refused;
    }
    readIdle();
    // The PDU follows its prompt at once: an ESC now would throw the message away half-written.
    if (m_unsynced && expect != Expect::Verdict) {
        const at::Reply sync = resync();
        if (!sync.ok()) {
            refused.status = sync.status;
            refused.code = sync.code;
            refused.answered = sync.answered;
            return refused;
        }
    }
    return exchange(bytes, echo, prefix, expect, logging, limitMs, numeric);
}

at::Reply AtChannel::exchange(const QByteArray &bytes, const QByteArray &echo, const QByteArray &prefix,
                              Expect expect, Logging logging, int limitMs, bool numeric)
{
    Pending pending;
    pending.echo = echoForm(echo);
    pending.prefix = prefix;
    pending.expect = expect;
    pending.numeric = numeric;
    m_pending = &pending;
    qCDebug(lcAt) << ">>" << (logging == Logging::Secret ? QByteArray("(hidden)") : echo);

    const bool freshLine = std::exchange(m_freshLine, false) && expect != Expect::Verdict;
    if (!m_transport->write(freshLine ? '\r' + bytes : bytes)) {
        m_pending = nullptr;
        at::Reply refused;
        refused.status = at::Status::Closed;
        return refused;
    }
    pending.reply.written = true;
    // The prompt opens the phone's text input, the PDU's Ctrl-Z closes it.
    if (expect == Expect::Prompt) m_inputMayBeOpen = true;
    if (expect == Expect::Verdict) m_inputMayBeOpen = false;
    if (!pending.done) {
        QEventLoop loop;
        pending.loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { finish(at::Status::Timeout); });
        timer.start(limitMs > 0 ? std::min(limitMs, m_timeout) : m_timeout);
        loop.exec(QEventLoop::AllEvents);
    }
    m_pending = nullptr;
    const at::Status status = pending.reply.status;
    if (status == at::Status::Timeout || status == at::Status::Cancelled || status == at::Status::Closed) {
        m_unsynced = true;
        // A prompt we stopped waiting for may still come and leave the phone collecting text.
        if (expect == Expect::Prompt) {
            cancelInput();
            m_inputMayBeOpen = true;
        }
    }
    // A refusal instead of the prompt: no text input opened.
    if (expect == Expect::Prompt && isFinal(status)) m_inputMayBeOpen = false;
    return pending.reply;
}

bool AtChannel::drain(int quietMs, int maxMs)
{
    if (m_pending || !m_transport || !m_transport->isOpen()) return false;
    Pending pending;
    pending.expect = Expect::Quiet;
    m_pending = &pending;
    QEventLoop loop;
    pending.loop = &loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    connect(&quiet, &QTimer::timeout, this, [this] { finish(at::Status::Ok); });
    pending.quiet = &quiet;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(at::Status::Ok); });
    quiet.start(quietMs);
    limit.start(std::max(quietMs, maxMs));
    onReadyRead();
    if (!pending.done) loop.exec(QEventLoop::AllEvents);
    m_pending = nullptr;
    m_splitter.clear();
    m_noticeBodyExpected = false;
    if (pending.strays > 0) m_unsynced = true;
    return pending.reply.status == at::Status::Ok;
}

at::Reply AtChannel::resync()
{
    qCDebug(lcAt) << "resynchronising";
    at::Reply handshake;
    for (int round = 0; round < ResyncRounds; ++round) {
        // ESC only where a prompt may be open: a phone that does not drop it would take it, with the AT
        // after it, for a line of noise.
        if (m_inputMayBeOpen) cancelInput();
        if (!drain(QuietMs, MaxDrainMs)) {
            handshake.status =
                m_transport && m_transport->isOpen() ? at::Status::Cancelled : at::Status::Closed;
            return handshake;
        }
        m_unsynced = false;
        // Any final result proves the phone in step and listening: some answer a bare AT with ERROR, one
        // restored to its stored profile answers 0.
        handshake = exchange("AT\r", "AT", QByteArray(), Expect::Final, Logging::Plain, 0, true);
        if (handshake.status == at::Status::Timeout || handshake.status == at::Status::Closed ||
            handshake.status == at::Status::Cancelled) {
            m_unsynced = true;
            return handshake;
        }
        const bool answered = isFinal(handshake.status) && !m_unsynced;
        if (!drain(QuietMs, MaxDrainMs)) {
            m_unsynced = true;
            handshake.status =
                m_transport && m_transport->isOpen() ? at::Status::Cancelled : at::Status::Closed;
            return handshake;
        }
        if (answered && !m_unsynced) break;
        m_unsynced = true;
    }
    // A phone that keeps adding lines of its own still answered AT: go on, every reply stays checked.
    if (isFinal(handshake.status)) {
        m_unsynced = false;
        m_lateVerdictOk = false;
        handshake.status = at::Status::Ok;
        handshake.code = -1;
        return handshake;
    }
    handshake.status = at::Status::Timeout;
    m_unsynced = true;
    return handshake;
}

void AtChannel::onReadyRead()
{
    if (!m_transport) return;
    const QByteArray bytes = m_transport->readAll();
    if (!bytes.isEmpty() && m_pending && !m_pending->done && m_pending->quiet) m_pending->quiet->start();
    m_splitter.append(bytes);
    while (const std::optional<QByteArray> line = m_splitter.takeLine())
        handleLine(*line);
    if (m_pending && !m_pending->done && m_pending->expect == Expect::Prompt && m_splitter.atPrompt()) {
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
            emit noticeWithBodyReceived(std::exchange(m_noticeHeader, {}), line);
            return;
        }
        m_noticeHeader.clear();
    }
    if (waiting && !m_pending->echo.isEmpty() &&
        echoForm(line).compare(m_pending->echo, Qt::CaseInsensitive) == 0)
        return;
    const at::Notice notice = at::notice(line, waiting ? m_pending->prefix : QByteArray());
    if (notice != at::Notice::None) {
        m_noticeBodyExpected = notice == at::Notice::LineWithBody;
        m_noticeHeader = m_noticeBodyExpected ? line : QByteArray();
        keepNotice(line);
        return;
    }
    std::optional<at::FinalResult> final = at::finalResult(line);
    if (final && waiting && !m_pending->numeric) m_numericResults = false;
    if (!final && waiting && (m_pending->numeric || m_numericResults)) {
        // ATV0: 0 is OK, 4 is ERROR.
        if (line == "0") final = at::FinalResult{at::FinalKind::Ok, -1};
        if (line == "4") final = at::FinalResult{at::FinalKind::Error, -1};
    }
    // A send's verdict that no send waits for is the late answer to one that timed out; its OK follows
    // and is its own.
    const bool verdictLine = isVerdictLine(line);
    if (verdictLine && !(waiting && m_pending->expect == Expect::Verdict)) {
        m_lateVerdictOk = true;
        qCDebug(lcAt) << "late verdict";
        return;
    }
    if (final && final->kind == at::FinalKind::Ok && m_lateVerdictOk) {
        m_lateVerdictOk = false;
        return;
    }
    if (!waiting) {
        m_unsynced = true;
        return;
    }
    Pending &p = *m_pending;
    p.reply.answered = true;
    if (p.expect == Expect::Quiet) {
        ++p.strays;
        return;
    }
    if (line.startsWith('>')) {
        if (p.expect == Expect::Prompt) {
            finish(at::Status::Prompt);
            return;
        }
        // A prompt nobody asked for: the phone may be collecting text now.
        m_unsynced = true;
        m_inputMayBeOpen = true;
        return;
    }
    if (final) {
        // The prompt wait ends with "> " or a refusal, a send's verdict with +CMGS: n first: an OK alone
        // there answers an earlier command.
        if (final->kind == at::FinalKind::Ok &&
            (p.expect == Expect::Prompt || (p.expect == Expect::Verdict && !p.verdictSeen))) {
            m_unsynced = true;
            return;
        }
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
    if (p.expect == Expect::Prompt || (p.expect == Expect::Verdict && !verdictLine)) {
        m_unsynced = true;
        return;
    }
    if (verdictLine) p.verdictSeen = true;
    p.reply.lines.append(line);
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
