// Opening the port, preparing the phone, its PIN and its identity.
#include "core/modem/modem_engine_p.h"

#include "core/modem/at_parsers.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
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
    if (hasControlCharacters(settings.modemInitString)) return fail(EngineError::InvalidInitString);
    const QString device = resolver ? resolver(settings.port) : QString();
    if (device.isEmpty()) return fail(EngineError::NoSuchPort);
    switch (m_transport.open(device,
                             {settings.baudRate, settings.parity, settings.dataBits, settings.stopBits})) {
    case SerialTransport::OpenResult::Opened:
        break;
    case SerialTransport::OpenResult::NoSuchDevice:
        return fail(EngineError::NoSuchPort);
    case SerialTransport::OpenResult::Unavailable:
        return fail(EngineError::PortUnavailable);
    case SerialTransport::OpenResult::BadSettings:
        return fail(EngineError::InvalidPortSettings);
    }
    if (!probe()) return false;
    return prepare();
}

bool ModemEngine::Impl::probe()
{
    // Q0 and V1 in the very first command: a modem another program left in quiet mode (ATQ1) would
    // answer nothing at all, one left in numeric mode (ATV0) answers "0", which the probe also takes.
    const int limit = std::min(ProbeLimitMs, m_channel.timeout());
    at::Reply reply;
    for (int attempt = 0; attempt < ProbeTries; ++attempt) {
        reply = m_channel.probe("ATQ0V1", limit);
        // Any final result tells that a phone listens; the commands that matter follow.
        if (reply.status != at::Status::Timeout) {
            if (stopped(reply)) return abandon(codeFor(reply));
            return true;
        }
    }
    return abandon(codeFor(reply));
}

bool ModemEngine::Impl::prepare()
{
    // The init string may be one the phone does not know: its ERROR is no reason to give up, its silence
    // is. A phone whose stored profile is numeric may answer it with "0".
    if (const QString init = settings.modemInitString.trimmed(); !init.isEmpty()) {
        const at::Reply reply = m_channel.probe(init.toLatin1(), timeout());
        if (stopped(reply)) return abandon(codeFor(reply));
    }
    // One line for the preparation and the SIM's state: on a slow line every answer costs the phone's own
    // time. Its +CPIN line also proves the channel in step: a final result the phone owed from before the
    // probe (to the ESC, to another program) would come without it.
    m_chains = true;
    const at::Reply prepared = m_channel.chain("ATE0V1Q0;+CMEE=1;+CMGF=0;+CPIN?", "+CPIN");
    if (stopped(prepared)) return abandon(codeFor(prepared));
    const bool inStep = std::any_of(prepared.lines.begin(), prepared.lines.end(),
                                    [](const QByteArray &line) { return line.startsWith("+CPIN:"); });
    if (prepared.ok() && inStep) return checkPin(prepared);
    // A phone that takes one command at a time, an error of one of them, or a reply out of step: every
    // command on its own, after the channel is brought back in step.
    m_chains = false;
    m_channel.markUnsynced();
    return prepareSeparately();
}

bool ModemEngine::Impl::prepareSeparately()
{
    // The init string (AT&F, ATZ) may have brought back echo, numeric or quiet result codes.
    at::Reply echoOff = m_channel.command("ATE0V1Q0");
    if (!echoOff.ok() && !stopped(echoOff)) echoOff = m_channel.command("ATE0");
    if (!echoOff.ok()) return abandon(codeFor(echoOff));
    // Older phones lack numbered errors; they still work, with plain ERROR.
    const at::Reply numbered = m_channel.command("AT+CMEE=1");
    if (stopped(numbered)) return abandon(codeFor(numbered));
    const at::Reply pduMode = m_channel.command("AT+CMGF=0");
    if (!pduMode.ok()) return abandon(codeFor(pduMode));
    return checkPin(m_channel.command("AT+CPIN?"));
}

bool ModemEngine::Impl::checkPin(const at::Reply &reply)
{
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
    m_routeAsked = false;
    // Delivery reports wanted: the same, with the reports handed over too.
    if (settings.statusReportRequest) {
        const at::Reply routed = routeReports();
        return routed.ok() ? true : failWith(routed);
    }
    const at::Reply reply = m_channel.command("AT+CNMI=2,1,0,0,0");
    if (stopped(reply)) return failWith(reply);
    return true;
}

bool ModemEngine::Impl::selectStorage()
{
    storageTotal = -1;
    keptStorage.clear();
    m_storages.clear();
    m_cpmsForm = 1;
    const QString name = settings.messageMemory.trimmed().toUpper();
    if (name.isEmpty()) return true;
    static const QRegularExpression storageName(QStringLiteral("^[A-Z]{2}$"));
    if (!storageName.match(name).hasMatch()) return fail(EngineError::StorageNotSupported);

    QByteArray all = "AT+CPMS=";
    for (int i = 0; i < 3; ++i)
        all += (i ? ",\"" : "\"") + name.toLatin1() + '"';
    // All three storages (read/delete, write, receive) and the check in one line; a phone that refuses any of
    // it is asked step by step below.
    at::Reply check;
    bool selected = false;
    if (m_chains) {
        check = m_channel.command(all + ";+CPMS?");
        if (stopped(check)) return failWith(check);
        selected = check.ok();
        if (selected) m_cpmsForm = 3;
    }
    if (!selected) {
        // The forms the phone's AT+CPMS=? offers, longest first: a place that cannot take the name keeps
        // what the phone has there (a phone may take "ME","ME","SM" and nothing shorter), and some phones
        // take fewer parameters than they list.
        const at::Reply test = m_channel.command("AT+CPMS=?");
        if (stopped(test)) return failWith(test);
        const std::optional<QList<QStringList>> offered =
            test.ok() ? at::parse::cpmsTest(test.lines) : std::nullopt;
        const bool readable = !offered || (!offered->isEmpty() && offered->first().contains(name));
        QList<at::parse::Storage> current;
        if (offered && std::any_of(offered->begin(), offered->end(),
                                   [&](const QStringList &places) { return !places.contains(name); })) {
            const at::Reply now = m_channel.command("AT+CPMS?");
            if (stopped(now)) return failWith(now);
            current = now.ok() ? at::parse::cpmsRead(now.lines).value_or(QList<at::parse::Storage>())
                               : QList<at::parse::Storage>();
        }
        const int longest = offered ? std::min<int>(3, int(offered->size())) : 3;
        QList<QByteArray> tried;
        at::Reply select;
        for (int count = readable ? longest : 0; count >= 1 && !selected; --count) {
            QByteArray command = "AT+CPMS=";
            for (int i = 0; i < count; ++i) {
                QString place = name;
                if (offered && !offered->at(i).contains(name)) {
                    const QString kept = i < current.size() ? current.at(i).name : QString();
                    place = offered->at(i).contains(kept) || offered->at(i).isEmpty()
                                ? kept
                                : offered->at(i).first();
                }
                if (!storageName.match(place).hasMatch()) break;
                command += (i ? ",\"" : "\"") + place.toLatin1() + '"';
                if (i == count - 1 && !tried.contains(command)) {
                    tried.append(command);
                    select = m_channel.command(command);
                    if (stopped(select)) return failWith(select);
                    selected = select.ok();
                    if (selected) m_cpmsForm = count;
                }
            }
        }
        check = m_channel.command("AT+CPMS?");
        if (stopped(check)) return failWith(check);
    }

    // What the phone reads, writes and receives into now: some say OK and keep their storage. In a chain
    // the set's own +CPMS line (numbers without names) comes first; the check's is the last.
    QList<QByteArray> reported;
    for (const QByteArray &line : check.lines)
        if (line.startsWith("+CPMS:")) reported = {line};
    const std::optional<QList<at::parse::Storage>> now =
        check.ok() ? at::parse::cpmsRead(reported) : std::nullopt;
    if (!now || now->isEmpty() || !storageName.match(now->first().name).hasMatch())
        return selected ? true : fail(EngineError::StorageNotSupported);
    for (const at::parse::Storage &place : *now)
        m_storages.append(place.name.toUpper());
    storageTotal = now->first().total;
    // A phone that can list and send is not refused for its storage: the inbox reads the one it keeps, and
    // the connection window says so.
    if (m_storages.first() != name) keptStorage = m_storages.first();
    return true;
}

bool ModemEngine::Impl::readIdentity()
{
    // What the connection window shows and the settings file keeps, in one line. Its answers are told apart
    // by place: four lines of text (with or without their prefixes), then +COPS and +CBC. Anything else, and
    // a phone that refuses the line, is asked one command at a time.
    if (m_chains) {
        const at::Reply all = m_channel.command("AT+CGMI;+CGMM;+CGSN;+CIMI;+COPS=3,0;+COPS?;+CBC");
        if (stopped(all)) return failWith(all);
        const QList<QByteArray> &l = all.lines;
        if (all.ok() && l.size() == 6 && l.at(4).startsWith("+COPS:") && l.at(5).startsWith("+CBC:")) {
            manufacturer = at::parse::cgmi({l.at(0)}).value_or(QString());
            model = at::parse::cgmm({l.at(1)}).value_or(QString());
            imei = at::parse::cgsn({l.at(2)}).value_or(QString());
            imsi = at::parse::cimi({l.at(3)}).value_or(QString());
            network = at::parse::copsRead({l.at(4)}).value_or(QString());
            battery = at::parse::cbc({l.at(5)}).value_or(-1);
            return true;
        }
    }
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
    const QDeadlineTimer deadline(timeout());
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
