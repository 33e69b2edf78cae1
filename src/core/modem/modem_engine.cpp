#include "core/modem/modem_engine.h"

#include "core/modem/at_channel.h"
#include "core/modem/at_parsers.h"
#include "core/modem/engine_error.h"
#include "core/modem/inbox_parts.h"
#include "core/modem/pdu.h"
#include "core/modem/serial_transport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

using engine_error::EngineError;

namespace {

// The first command after the port opens waits this long at most (or Timeout, when shorter), twice: a
// silent port is told in seconds, not after a whole Timeout.
constexpr int ProbeLimitMs = 2000;
constexpr int ProbeTries = 2;

// The replies after which the phone cannot be asked anything more in this call.
bool stopped(const at::Reply &reply)
{
    return reply.status == at::Status::Timeout || reply.status == at::Status::Closed ||
           reply.status == at::Status::Cancelled || reply.status == at::Status::Busy;
}

bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

class ModemEngine::Impl
{
public:
    Impl()
    {
        QObject::connect(&m_transport, &AtTransport::lost, &m_transport, [this] { onLost(); });
        m_nextReference = int(QRandomGenerator::global()->bounded(256));
        m_channel.setTimeout(timeout);
    }

    // Settings, as given.
    QString port;
    SerialSettings serial;
    int timeout = 60000;
    QString initString;
    QString validity;
    int sendDelay = 0;
    int sendRetry = 0;
    int longMessage = long_message::Concatenated;
    int character = character_set::Gsm7;
    QString memory;
    bool flash = false;
    PortResolver resolver; // none until the owner says where the ports are: every port is unknown

    // The phone, as read at the last connection.
    QString imei, imsi, model, manufacturer, network;
    int battery = -1;

    ConnectionState state = ConnectionState::Disconnected;
    int error = 0;
    bool inboxEnabled = true;
    QList<LinkedMessage> items;

    // Marks the engine busy for the length of one call that talks to the phone.
    class Call
    {
    public:
        explicit Call(Impl &d) : m_d(d), m_entered(!d.m_busy)
        {
            d.m_busy = true;
            if (m_entered) d.m_cancelled = false;
        }
        ~Call()
        {
            if (m_entered) m_d.m_busy = false;
        }
        explicit operator bool() const { return m_entered; }

    private:
        Impl &m_d;
        bool m_entered;
    };

    bool connectToPhone();
    void disconnect();
    bool enterPin(const QString &pin);
    bool sendMessage(const QString &number, const QString &text);
    bool refresh(int kind);
    bool deleteItem(int position);
    bool checkItem(int position);

    bool fail(EngineError error) { return fail(engine_error::code(error)); }
    bool fail(int code)
    {
        error = code;
        return false;
    }
    bool succeed()
    {
        error = 0;
        return true;
    }

    void setTimeout(int ms)
    {
        m_channel.setTimeout(ms);
        timeout = m_channel.timeout();
    }

    // Ends the running call's waits before anything more is written (see SmsEngine::cancel).
    void cancel()
    {
        if (!m_busy) return;
        m_cancelled = true;
        m_channel.cancel();
        if (m_pause) m_pause->quit();
    }

    int sentParts() const { return m_sentParts; }

    // Ends a waiting call and closes the port; the engine is being released.
    void shutdown()
    {
        m_channel.abort();
        if (m_pause) m_pause->quit();
        m_transport.close();
        state = ConnectionState::Disconnected;
    }

private:
    int codeFor(const at::Reply &reply) const;
    bool failWith(const at::Reply &reply) { return fail(codeFor(reply)); }
    // Fails a connection attempt: the port is closed again.
    bool abandon(int code)
    {
        closePort();
        return fail(code);
    }
    bool checkPin();
    bool finishConnection();
    bool selectStorage();
    bool keepNewMessages();
    bool readIdentity();
    bool refuseUnlessConnected();
    bool probe();
    bool prepare();
    // What became of one part: 0 when the phone confirmed it, else the error; written tells whether its PDU
    // reached the phone (EngineError::UnknownFate when it did and no verdict came).
    struct PartOutcome
    {
        int code = 0;
        bool written = false;
    };
    PartOutcome submitPart(const pdu::EncodedPart &part);
    // Waits ms with the event loop turning; false when the port closed or cancel() came meanwhile.
    bool pause(int ms);
    // Why a pause ended early.
    int pauseFailure() const
    {
        return engine_error::code(m_cancelled ? EngineError::Cancelled : EngineError::LineHungUp);
    }
    void closePort()
    {
        m_transport.close();
        state = ConnectionState::Disconnected;
    }
    void onLost()
    {
        state = ConnectionState::Disconnected;
        m_lostLine = true;
        if (m_pause) m_pause->quit();
    }

    SerialTransport m_transport;
    AtChannel m_channel{&m_transport};
    bool m_busy = false;
    bool m_cancelled = false; // cancel() came during the running call
    bool m_lostLine = false;  // the port closed on its own, not by us
    int m_sentParts = 0;      // parts of the last message the phone confirmed
    QEventLoop *m_pause = nullptr;
    QElapsedTimer m_sinceLastSend;
    int m_nextReference = 0;

public:
    InboxStorage inboxStorage; // as the last successful refresh found it
};

int ModemEngine::Impl::codeFor(const at::Reply &reply) const
{
    switch (reply.status) {
    case at::Status::Timeout:
        return engine_error::code(EngineError::NoAnswer);
    case at::Status::Closed:
        return engine_error::code(m_lostLine ? EngineError::LineHungUp : EngineError::NotConnected);
    case at::Status::Busy:
        return engine_error::code(EngineError::Busy);
    case at::Status::Cancelled:
        return engine_error::code(EngineError::Cancelled);
    case at::Status::CmeError:
        return reply.code >= 0 ? engine_error::fromCme(reply.code)
                               : engine_error::code(EngineError::PhoneError);
    case at::Status::CmsError:
        return reply.code >= 0 ? engine_error::fromCms(reply.code)
                               : engine_error::code(EngineError::PhoneError);
    case at::Status::Error:
        return engine_error::code(EngineError::PhoneError);
    case at::Status::Ok:
    case at::Status::Prompt:
        break;
    }
    return engine_error::code(EngineError::UnexpectedReply);
}

bool ModemEngine::Impl::connectToPhone()
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    closePort();
    m_lostLine = false;
    items.clear();
    imei.clear();
    imsi.clear();
    model.clear();
    manufacturer.clear();
    network.clear();
    battery = -1;
    m_sinceLastSend.invalidate();

    // The init string is the user's own AT command, but one command: a line break inside it would start
    // another one.
    if (hasControlCharacters(initString)) return fail(EngineError::InvalidInitString);
    const QString device = resolver ? resolver(port) : QString();
    if (device.isEmpty()) return fail(EngineError::NoSuchPort);
    switch (m_transport.open(device, serial)) {
    case SerialTransport::OpenResult::Opened:
        break;
    case SerialTransport::OpenResult::NoSuchDevice:
        return fail(EngineError::NoSuchPort);
    case SerialTransport::OpenResult::Unavailable:
        return fail(EngineError::PortUnavailable);
    case SerialTransport::OpenResult::BadSettings:
        return fail(EngineError::InvalidPortSettings);
    }
    if (!probe() || !prepare()) return false;
    return checkPin();
}

bool ModemEngine::Impl::probe()
{
    // Q0 and V1 in the very first command: a modem another program left in quiet mode (ATQ1) would
    // answer nothing at all, one left in numeric mode (ATV0) answers "0", which the probe also takes.
    const int limit = std::min(ProbeLimitMs, m_channel.timeout());
    for (int attempt = 0; attempt < ProbeTries; ++attempt) {
        const at::Reply reply = m_channel.probe("ATQ0V1", limit);
        // Any final result tells that a phone listens; the commands that matter follow.
        if (reply.status != at::Status::Timeout) {
            if (stopped(reply)) return abandon(codeFor(reply));
            return true;
        }
    }
    return abandon(engine_error::code(EngineError::NoAnswer));
}

bool ModemEngine::Impl::prepare()
{
    // The init string may be one the phone does not know: its ERROR is no reason to give up, its silence
    // is. A phone whose stored profile is numeric may answer it with "0".
    if (!initString.trimmed().isEmpty()) {
        const at::Reply reply = m_channel.probe(initString.trimmed().toLatin1(), timeout);
        if (stopped(reply)) return abandon(codeFor(reply));
    }
    // The init string (AT&F, ATZ) may have brought back echo, numeric or quiet result codes.
    at::Reply echoOff = m_channel.command("ATE0V1Q0");
    if (!echoOff.ok() && !stopped(echoOff)) echoOff = m_channel.command("ATE0");
    if (!echoOff.ok()) return abandon(codeFor(echoOff));
    // Older phones lack numbered errors; they still work, with plain ERROR.
    const at::Reply numbered = m_channel.command("AT+CMEE=1");
    if (stopped(numbered)) return abandon(codeFor(numbered));
    const at::Reply pduMode = m_channel.command("AT+CMGF=0");
    if (!pduMode.ok()) return abandon(codeFor(pduMode));
    return true;
}

bool ModemEngine::Impl::checkPin()
{
    const at::Reply reply = m_channel.command("AT+CPIN?");
    if (stopped(reply)) return abandon(codeFor(reply));
    // A plain ERROR: a phone without AT+CPIN. A numbered one: no SIM, a broken SIM.
    if (reply.status == at::Status::CmeError || reply.status == at::Status::CmsError)
        return abandon(codeFor(reply));
    const std::optional<at::parse::PinStatus> pin = reply.ok() ? at::parse::cpin(reply.lines) : std::nullopt;
    if (pin && pin->state == at::parse::PinStatus::State::SimPin) {
        state = ConnectionState::PinRequired;
        return fail(EngineError::SimPinRequired);
    }
    if (pin && pin->state == at::parse::PinStatus::State::Locked)
        return abandon(engine_error::fromCme(pin->cmeCode));
    return finishConnection();
}

bool ModemEngine::Impl::finishConnection()
{
    if (!selectStorage() || !keepNewMessages() || !readIdentity()) {
        closePort();
        return false;
    }
    state = ConnectionState::Connected;
    return succeed();
}

bool ModemEngine::Impl::keepNewMessages()
{
    // The inbox reads the storage. A phone left routing new messages straight to the port (+CMT) would hand
    // them to us in passing and keep no copy: have it store them and only announce them (+CMTI). A phone that
    // refuses stores them already or cannot be told.
    const at::Reply reply = m_channel.command("AT+CNMI=2,1,0,0,0");
    if (stopped(reply)) return failWith(reply);
    return true;
}

bool ModemEngine::Impl::selectStorage()
{
    const QString name = memory.trimmed().toUpper();
    if (name.isEmpty()) return true;
    static const QRegularExpression storageName(QStringLiteral("^[A-Z]{2}$"));
    if (!storageName.match(name).hasMatch()) return fail(EngineError::StorageNotSupported);

    // As many of the three storages (read/delete, write, receive) as accept the name, in order.
    int storages = 1;
    const at::Reply test = m_channel.command("AT+CPMS=?");
    if (stopped(test)) return failWith(test);
    if (const auto accepted = test.ok() ? at::parse::cpmsTest(test.lines) : std::nullopt) {
        storages = 0;
        while (storages < 3 && storages < accepted->size() && accepted->at(storages).contains(name))
            ++storages;
        if (storages == 0) return fail(EngineError::StorageNotSupported);
    }
    // Some phones take fewer parameters than their AT+CPMS=? lists: shorter forms before giving up.
    at::Reply select;
    for (int count = storages; count >= 1; --count) {
        QByteArray command = "AT+CPMS=";
        for (int i = 0; i < count; ++i)
            command += (i ? ",\"" : "\"") + name.toLatin1() + '"';
        select = m_channel.command(command);
        if (select.ok() || stopped(select)) break;
    }
    if (!select.ok()) return failWith(select);

    // Some phones say OK and keep their storage: trust what they report.
    const at::Reply check = m_channel.command("AT+CPMS?");
    if (stopped(check)) return failWith(check);
    if (const auto current = check.ok() ? at::parse::cpmsRead(check.lines) : std::nullopt) {
        if (!current->isEmpty() && !current->first().name.isEmpty() && current->first().name != name)
            return fail(EngineError::StorageNotSupported);
    }
    return true;
}

bool ModemEngine::Impl::readIdentity()
{
    // A phone that cannot tell one of these still works; only silence or a lost line stop the connection.
    auto ask = [this](const QByteArray &command, at::Reply &reply) {
        reply = m_channel.command(command);
        return !stopped(reply);
    };
    at::Reply reply;
    if (!ask("AT+CGMI", reply)) return failWith(reply);
    manufacturer = reply.ok() ? at::parse::cgmi(reply.lines).value_or(QString()) : QString();
    if (!ask("AT+CGMM", reply)) return failWith(reply);
    model = reply.ok() ? at::parse::cgmm(reply.lines).value_or(QString()) : QString();
    if (!ask("AT+CGSN", reply)) return failWith(reply);
    imei = reply.ok() ? at::parse::cgsn(reply.lines).value_or(QString()) : QString();
    if (!ask("AT+CIMI", reply)) return failWith(reply);
    imsi = reply.ok() ? at::parse::cimi(reply.lines).value_or(QString()) : QString();
    // The operator as a long alphanumeric name rather than digits.
    if (!ask("AT+COPS=3,0", reply) || !ask("AT+COPS?", reply)) return failWith(reply);
    network = reply.ok() ? at::parse::copsRead(reply.lines).value_or(QString()) : QString();
    if (!ask("AT+CBC", reply)) return failWith(reply);
    battery = reply.ok() ? at::parse::cbc(reply.lines).value_or(-1) : -1;
    return true;
}

void ModemEngine::Impl::disconnect()
{
    closePort();
    items.clear();
    error = 0;
}

bool ModemEngine::Impl::enterPin(const QString &pin)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    if (state != ConnectionState::PinRequired || !m_transport.isOpen())
        return fail(EngineError::PinNotExpected);
    static const QRegularExpression pinForm(QStringLiteral("^[0-9]{4,8}$"));
    if (!pinForm.match(pin).hasMatch()) return fail(EngineError::InvalidPin);

    QByteArray command = "AT+CPIN=\"" + pin.toLatin1() + '"';
    const at::Reply reply = m_channel.command(command, AtChannel::Logging::Secret);
    command.fill('\0');
    if (stopped(reply)) return abandon(codeFor(reply));

    // The SIM may take a moment to become ready after its PIN, or may now want its PUK.
    const QDeadlineTimer deadline(timeout);
    int refusal = reply.ok() ? 0 : codeFor(reply);
    for (;;) {
        const at::Reply status = m_channel.command("AT+CPIN?");
        if (stopped(status)) return abandon(codeFor(status));
        const std::optional<at::parse::PinStatus> pinStatus =
            status.ok() ? at::parse::cpin(status.lines) : std::nullopt;
        if (pinStatus && pinStatus->state == at::parse::PinStatus::State::Locked)
            return abandon(engine_error::fromCme(pinStatus->cmeCode));
        if (pinStatus && pinStatus->state == at::parse::PinStatus::State::SimPin)
            return fail(refusal ? refusal : engine_error::code(EngineError::SimPinRequired));
        if (status.ok() && (!pinStatus || pinStatus->state == at::parse::PinStatus::State::Ready)) break;
        if (deadline.hasExpired()) return abandon(refusal ? refusal : codeFor(status));
        if (!pause(250)) return abandon(pauseFailure());
    }
    return finishConnection();
}

bool ModemEngine::Impl::refuseUnlessConnected()
{
    if (state == ConnectionState::PinRequired) return fail(EngineError::SimPinRequired);
    return fail(m_lostLine ? EngineError::LineHungUp : EngineError::NotConnected);
}

bool ModemEngine::Impl::sendMessage(const QString &number, const QString &text)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    static const QRegularExpression numberForm(QStringLiteral("^\\+?[0-9]{1,20}$"));
    if (!numberForm.match(number).hasMatch()) return fail(EngineError::InvalidNumber);
    if (state != ConnectionState::Connected || !m_transport.isOpen()) return refuseUnlessConnected();

    pdu::SubmitRequest request;
    request.destination = number;
    request.text = text;
    // The same rule the window counts parts by.
    request.coding = pdu::submitCoding(text, character == character_set::Ucs2);
    request.flash = flash;
    request.validity = pdu::relativeValidity(validity);
    request.concatReference = m_nextReference;
    request.concatenate = longMessage != long_message::SeparateParts;
    if (longMessage == long_message::SinglePart && pdu::partCount(text, request.coding) > 1)
        return fail(EngineError::MessageTooLong);
    const pdu::SubmitResult encoded = pdu::encodeSubmit(request);
    switch (encoded.error) {
    case pdu::Error::None:
        break;
    case pdu::Error::BadNumber:
    case pdu::Error::EmptyNumber:
        return fail(EngineError::InvalidNumber);
    case pdu::Error::TooLong:
        return fail(EngineError::MessageTooLong);
    default:
        return fail(EngineError::EncodingFailed);
    }
    if (encoded.parts.isEmpty()) return fail(EngineError::EncodingFailed);
    if (encoded.parts.size() > 1) m_nextReference = (m_nextReference + 1) % 256;

    // SendDelay also keeps apart two messages sent one after the other.
    m_sentParts = 0;
    if (m_sinceLastSend.isValid() && m_sinceLastSend.elapsed() < sendDelay &&
        !pause(int(sendDelay - m_sinceLastSend.elapsed())))
        return fail(pauseFailure());

    // Exactly once: a part is tried again only after a verdict that it was refused, or when its PDU never
    // reached the phone. A part whose PDU was written and whose verdict never came may have gone: nothing
    // of the message is sent any more, and it is reported as of unknown fate, even when earlier parts were
    // confirmed.
    const int unknownFate = engine_error::code(EngineError::UnknownFate);
    const int cancelled = engine_error::code(EngineError::Cancelled);
    int failure = 0;
    for (qsizetype i = 0; i < encoded.parts.size() && failure == 0; ++i) {
        if (i > 0 && !pause(sendDelay)) {
            failure = pauseFailure();
            break;
        }
        for (int attempt = 0; attempt <= std::max(0, sendRetry); ++attempt) {
            if (attempt > 0 && !pause(sendDelay)) {
                failure = pauseFailure();
                break;
            }
            failure = submitPart(encoded.parts.at(i)).code;
            if (failure == 0) {
                ++m_sentParts;
                break;
            }
            // No retry of a part that may have gone, after cancel(), or on a line that is gone.
            if (failure == unknownFate || failure == cancelled || !m_transport.isOpen()) break;
        }
    }
    m_sinceLastSend.start();
    // Sending the message again would repeat the parts the recipient already has.
    if (failure != 0 && failure != unknownFate && m_sentParts > 0)
        failure = engine_error::code(EngineError::PartlySent);
    return failure == 0 ? succeed() : fail(failure);
}

ModemEngine::Impl::PartOutcome ModemEngine::Impl::submitPart(const pdu::EncodedPart &part)
{
    if (m_cancelled) return {engine_error::code(EngineError::Cancelled), false};
    // The channel resynchronises first when anything earlier left the phone's state uncertain, and sends
    // ESC itself when the prompt does not come.
    const at::Reply prompt = m_channel.commandForPrompt("AT+CMGS=" + QByteArray::number(part.tpduLength));
    if (prompt.status != at::Status::Prompt) return {codeFor(prompt), false};
    if (m_cancelled) {
        m_channel.cancelInput();
        m_channel.markUnsynced();
        return {engine_error::code(EngineError::Cancelled), false};
    }
    const at::Reply submitted = m_channel.submitPdu(part.hex);
    if (!submitted.written) return {codeFor(submitted), false};
    switch (submitted.status) {
    case at::Status::Ok:
        return {0, true};
    case at::Status::Error:
    case at::Status::CmeError:
    case at::Status::CmsError:
        // The phone's verdict: refused, not sent.
        return {codeFor(submitted), true};
    default:
        // Written, and no verdict: time-out, line lost.
        return {engine_error::code(EngineError::UnknownFate), true};
    }
}

bool ModemEngine::Impl::pause(int ms)
{
    if (!m_transport.isOpen() || m_cancelled) return false;
    if (ms > 0) {
        QEventLoop loop;
        m_pause = &loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
        m_pause = nullptr;
    }
    return m_transport.isOpen() && !m_cancelled;
}

bool ModemEngine::Impl::refresh(int kind)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    if (state != ConnectionState::Connected || !m_transport.isOpen()) return refuseUnlessConnected();
    if (!inboxEnabled) return succeed();

    // +CMGL <stat>: 0 received unread, 1 received read, 4 all.
    const int stat = kind == 0 ? 0 : kind == 1 ? 1 : 4;
    const at::Reply reply = m_channel.command("AT+CMGL=" + QByteArray::number(stat));
    // Some phones answer a list of an empty storage with "invalid memory index" instead of an empty OK.
    constexpr int kInvalidMemoryIndex = 321;
    const bool emptyStorage = reply.status == at::Status::CmsError && reply.code == kInvalidMemoryIndex;
    if (!reply.ok() && !emptyStorage) return failWith(reply);

    // How full the storage is: a full one takes no new messages, which the user must hear of. A phone that
    // cannot tell still has its list read.
    const at::Reply usage = m_channel.command("AT+CPMS?");
    if (usage.status == at::Status::Timeout || usage.status == at::Status::Closed) return failWith(usage);
    InboxStorage found;
    found.name = memory.trimmed().toUpper();
    if (const auto storages = usage.ok() ? at::parse::cpmsRead(usage.lines) : std::nullopt;
        storages && !storages->isEmpty()) {
        if (!storages->first().name.isEmpty()) found.name = storages->first().name;
        found.used = storages->first().used;
        found.total = storages->first().total;
    }

    QList<StoredPart> parts;
    if (!emptyStorage) {
        QHash<int, QByteArray> pdus;
        for (const at::parse::ListedMessage &entry : at::parse::cmgl(reply.lines))
            pdus.insert(entry.index, entry.pdu);
        // Every entry's header tells its place, also when the parser had to leave the entry out for a missing
        // or broken PDU line: such a message still fills a place, so it is listed, to be seen and deleted.
        static const QRegularExpression header(QStringLiteral("^\\+CMGL:\\s*(\\d+)\\s*,"));
        QList<int> seen;
        for (const QByteArray &line : reply.lines) {
            const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
            if (!match.hasMatch()) continue;
            const int index = match.captured(1).toInt();
            if (seen.contains(index)) continue;
            seen.append(index);
            const QByteArray hex = pdus.value(index);
            const pdu::DecodeResult decoded =
                hex.isEmpty() ? pdu::DecodeResult{pdu::Error::BadHex, {}} : pdu::decode(hex);
            if (decoded.error != pdu::Error::None) {
                parts.append({index, hex, false, {}});
                continue;
            }
            // Sent and unsent drafts and status reports are no messages from anybody.
            if (decoded.message.kind != pdu::Message::Kind::Deliver) continue;
            parts.append({index, hex, true, decoded.message});
        }
    }
    items = linkParts(parts, found.name);
    inboxStorage = found;
    return succeed();
}

bool ModemEngine::Impl::checkItem(int position)
{
    if (position < 1 || position > items.size()) return fail(EngineError::NoSuchMessage);
    return true;
}

bool ModemEngine::Impl::deleteItem(int position)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    if (!checkItem(position)) return false;
    if (state != ConnectionState::Connected || !m_transport.isOpen()) return refuseUnlessConnected();

    // Each part goes on its own; the item stays listed, with the parts left, while any remains.
    const QList<int> indexes = items.at(position - 1).indexes;
    QList<int> left = indexes;
    int failure = 0;
    for (int index : indexes) {
        const at::Reply reply = m_channel.command("AT+CMGD=" + QByteArray::number(index));
        if (reply.ok()) {
            left.removeOne(index);
            continue;
        }
        failure = codeFor(reply);
        if (!m_transport.isOpen()) break;
    }
    // A handler run while we waited may have emptied the list (disconnectFromPhone): touch the item only if
    // it is still the one we deleted from.
    if (position <= items.size() && items.at(position - 1).indexes == indexes) {
        if (left.isEmpty())
            items.removeAt(position - 1);
        else
            items[position - 1].indexes = left;
    }
    return failure == 0 ? succeed() : fail(failure);
}

class ModemEngine::Inbox : public SmsInbox
{
public:
    explicit Inbox(std::shared_ptr<Impl> d) : m_d(std::move(d)) {}

    void setEnabled(bool enabled) override { m_d->inboxEnabled = enabled; }
    bool isEnabled() const override { return m_d->inboxEnabled; }
    bool refresh(int kind) override
    {
        const std::shared_ptr<Impl> d = m_d;
        return d->refresh(kind);
    }
    bool hasMessages() const override { return !m_d->items.isEmpty(); }
    int count() const override { return int(m_d->items.size()); }
    std::optional<InboxMessage> item(int position) override
    {
        if (!m_d->checkItem(position)) return std::nullopt;
        m_d->succeed();
        return m_d->items.at(position - 1).message;
    }
    bool deleteItem(int position) override
    {
        const std::shared_ptr<Impl> d = m_d;
        return d->deleteItem(position);
    }
    InboxStorage storage() const override { return m_d->inboxStorage; }

private:
    std::shared_ptr<Impl> m_d;
};

ModemEngine::ModemEngine(QObject *parent)
    : SmsEngine(parent), m_d(std::make_shared<Impl>()), m_inbox(std::make_unique<Inbox>(m_d))
{}

ModemEngine::~ModemEngine()
{
    m_d->shutdown();
}

void ModemEngine::setPortResolver(PortResolver resolver)
{
    m_d->resolver = std::move(resolver);
}

void ModemEngine::setPort(const QString &port)
{
    m_d->port = port;
}

QString ModemEngine::port() const
{
    return m_d->port;
}

void ModemEngine::setBaudRate(int baudRate)
{
    m_d->serial.baudRate = baudRate;
}

int ModemEngine::baudRate() const
{
    return m_d->serial.baudRate;
}

void ModemEngine::setParity(const QString &parity)
{
    m_d->serial.parity = parity;
}

QString ModemEngine::parity() const
{
    return m_d->serial.parity;
}

void ModemEngine::setDataBits(int dataBits)
{
    m_d->serial.dataBits = dataBits;
}

int ModemEngine::dataBits() const
{
    return m_d->serial.dataBits;
}

void ModemEngine::setStopBits(const QString &stopBits)
{
    m_d->serial.stopBits = stopBits;
}

QString ModemEngine::stopBits() const
{
    return m_d->serial.stopBits;
}

void ModemEngine::setTimeout(int ms)
{
    m_d->setTimeout(ms);
}

int ModemEngine::timeout() const
{
    return m_d->timeout;
}

void ModemEngine::setModemInitString(const QString &command)
{
    m_d->initString = command;
}

QString ModemEngine::modemInitString() const
{
    return m_d->initString;
}

void ModemEngine::setValidity(const QString &validity)
{
    m_d->validity = validity;
}

QString ModemEngine::validity() const
{
    return m_d->validity;
}

void ModemEngine::setSendDelay(int ms)
{
    m_d->sendDelay = ms;
}

int ModemEngine::sendDelay() const
{
    return m_d->sendDelay;
}

void ModemEngine::setSendRetry(int retries)
{
    m_d->sendRetry = retries;
}

int ModemEngine::sendRetry() const
{
    return m_d->sendRetry;
}

void ModemEngine::setLongMessage(int mode)
{
    m_d->longMessage = mode;
}

int ModemEngine::longMessage() const
{
    return m_d->longMessage;
}

void ModemEngine::setCharacter(int characterSet)
{
    m_d->character = characterSet;
}

int ModemEngine::character() const
{
    return m_d->character;
}

void ModemEngine::setMessageMemory(const QString &memory)
{
    m_d->memory = memory;
}

QString ModemEngine::messageMemory() const
{
    return m_d->memory;
}

void ModemEngine::setFlash(bool flash)
{
    m_d->flash = flash;
}

bool ModemEngine::flash() const
{
    return m_d->flash;
}

bool ModemEngine::connectToPhone()
{
    const std::shared_ptr<Impl> d = m_d;
    return d->connectToPhone();
}

void ModemEngine::disconnectFromPhone()
{
    // Closing the port also ends a call that waits for the phone.
    m_d->shutdown();
    m_d->disconnect();
}

bool ModemEngine::isConnected() const
{
    return m_d->state == ConnectionState::Connected;
}

ConnectionState ModemEngine::state() const
{
    return m_d->state;
}

bool ModemEngine::enterPin(const QString &pin)
{
    const std::shared_ptr<Impl> d = m_d;
    return d->enterPin(pin);
}

QString ModemEngine::imei() const
{
    return m_d->imei;
}

QString ModemEngine::imsi() const
{
    return m_d->imsi;
}

QString ModemEngine::model() const
{
    return m_d->model;
}

QString ModemEngine::manufacturer() const
{
    return m_d->manufacturer;
}

QString ModemEngine::network() const
{
    return m_d->network;
}

int ModemEngine::batteryLevel() const
{
    return m_d->battery;
}

int ModemEngine::errorCode() const
{
    return m_d->error;
}

QString ModemEngine::errorText() const
{
    return engine_error::text(m_d->error);
}

bool ModemEngine::sendMessage(const QString &number, const QString &text)
{
    const std::shared_ptr<Impl> d = m_d;
    return d->sendMessage(number, text);
}

void ModemEngine::cancel()
{
    m_d->cancel();
}

int ModemEngine::sentParts() const
{
    return m_d->sentParts();
}

SmsInbox &ModemEngine::inbox()
{
    return *m_inbox;
}
