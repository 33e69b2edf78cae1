/*
 * Drives text messaging through ModemManager over D-Bus. connectToPhone picks a modem and stops at
 * PinRequired when its SIM is locked so enterPin can carry on; finishConnection then enables the
 * modem, reads its identity and listens for Messaging.Added. sendMessage creates an Sms object and
 * then sends it, and the Inbox lists received messages on refresh. Status reports reached by
 * either path go through takeReport, which deletes them and emits deliveryReported. Blocking
 * requests pass through call(), which holds m_busy while the event loop turns, and each public
 * operation ends in succeed or fail, leaving m_error and m_answer behind.
 */
#include "core/modemmanager/mm_engine.h"

#include "core/modem/pdu.h"
#include "core/modemmanager/mm_bus.h"
#include "core/modemmanager/mm_error.h"
#include "core/modemmanager/mm_modems.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

using engine_error::EngineError;
using modemmanager_error::ModemManagerError;

namespace {

bool validNumber(const QString &number)
{
    // An optional leading '+' and one to twenty digits; blanks, dashes and brackets are refused.
    static const QRegularExpression form(QStringLiteral("^\\+?[0-9]{1,20}$"));
    return form.match(number).hasMatch();
}

// A relative TP-VP octet as the minutes it stands for, so the network sees the validity the phone engine
// would send for the same text.
int validityMinutes(int vp)
{
    // Returns -1 for no relative validity; the caller sends a validity only when the result is
    // above zero.
    if (vp < 0) return -1;
    // Five-minute steps up to twelve hours: 0 gives 5, 143 gives 720.
    if (vp <= 143) return (vp + 1) * 5;
    // Half-hour steps after that: 144 gives 750, 167 gives 1440, a full day.
    if (vp <= 167) return 12 * 60 + (vp - 143) * 30;
    // Whole days: 168 gives 2 days (2880 minutes), 196 gives 30 days.
    if (vp <= 196) return (vp - 166) * 24 * 60;
    // Whole weeks: 197 gives 5 weeks, 255 gives 63.
    return (vp - 192) * 7 * 24 * 60;
}

// ModemManager's time stamps: ISO 8601, the offset sometimes as hours alone ("+03").
QDateTime timestampOf(const QString &text)
{
    QString t = text;
    static const QRegularExpression hoursOnly(QStringLiteral("[+-]\\d\\d$"));
    // "T10:00:00+03" becomes "T10:00:00+03:00", which Qt::ISODate accepts; a text that still fails
    // to parse gives an invalid QDateTime.
    if (hoursOnly.match(t).hasMatch()) t += QStringLiteral(":00");
    return QDateTime::fromString(t, Qt::ISODate);
}

// Errors that ModemManager gives before anything was written to the modem for the message.
bool refusedBeforeSending(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    // Such an error means the message never reached the modem, so its Sms object can be deleted
    // and the failure reported as a refusal.
    for (const char *suffix : {".Unauthorized", ".WrongState", ".InvalidArgs", ".Unsupported", ".NotFound",
                               ".InProgress", ".UnknownMethod", ".ServiceUnknown", ".AccessDenied"})
        if (name.endsWith(QLatin1String(suffix))) return true;
    // Our own cancelled wait counts too.
    return name == mm::kCancelledError;
}

int partsOf(const QString &text)
{
    const int gsm = pdu::partCount(text, pdu::Coding::Gsm7);
    // A GSM 7-bit count that is not positive makes the UCS-2 count stand instead, never below one
    // part.
    return gsm > 0 ? gsm : qMax(1, pdu::partCount(text, pdu::Coding::Ucs2));
}

} // namespace

// Keeps a snapshot of received messages sorted by time; positions are 1-based into it and stay
// valid until the next refresh, a delete or a disconnect.
class ModemManagerEngine::Inbox : public SmsInbox
{
public:
    explicit Inbox(ModemManagerEngine *engine) : m_engine(engine) {}

    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }

    bool refresh(int kind) override
    {
        Q_UNUSED(kind); // ModemManager keeps no read state
        // A disabled inbox reports success and leaves its snapshot unchanged.
        if (!m_enabled) return m_engine->succeed();
        if (!m_engine->isConnected()) return m_engine->fail(engine_error::code(EngineError::NotConnected));
        if (m_engine->m_busy) return m_engine->fail(engine_error::code(EngineError::Busy));
        const QDBusMessage reply = m_engine->call(m_engine->m_modem, mm::kMessaging, QStringLiteral("List"),
                                                  {}, m_engine->waitMs(), false);
        if (reply.type() != QDBusMessage::ReplyMessage) return failWith(reply);
        // Each listed path costs its own GetAll, each waiting up to waitMs.
        const QList<QDBusObjectPath> paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0));
        QList<Listed> listed;
        for (const QDBusObjectPath &path : paths) {
            const QVariantMap sms =
                mm::properties(m_engine->m_bus, path.path(), mm::kSms, m_engine->waitMs());
            if (sms.isEmpty()) continue; // deleted meanwhile
            // Status reports are taken out here, handed on as delivery reports and deleted, and
            // never appear as messages.
            if (m_engine->takeReport(path.path(), sms)) continue;
            if (sms.value(QStringLiteral("PduType")).toUInt() != mm::kPduDeliver ||
                sms.value(QStringLiteral("State")).toUInt() != mm::kSmsReceived)
                continue; // sent by us, or a long message whose parts are still coming
            InboxMessage m;
            m.sender = sms.value(QStringLiteral("Number")).toString();
            m.text = sms.value(QStringLiteral("Text")).toString();
            m.timestamp = timestampOf(sms.value(QStringLiteral("Timestamp")).toString());
            // Storage 1 is the SIM and 2 the phone's memory; any other value leaves storage empty.
            switch (sms.value(QStringLiteral("Storage")).toUInt()) {
            case 1:
                m.storage = QStringLiteral("SM");
                break;
            case 2:
                m.storage = QStringLiteral("ME");
                break;
            default:
                break;
            }
            listed.append({path.path(), m});
        }
        // A stable sort keeps List's order among messages with the same time stamp.
        std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
            return a.message.timestamp < b.message.timestamp;
        });
        // The snapshot is replaced only once the whole listing succeeded; a failed List keeps the
        // old one.
        m_listed = listed;
        return m_engine->succeed();
    }
    bool hasMessages() const override { return !m_listed.isEmpty(); }
    int count() const override { return int(m_listed.size()); }
    std::optional<InboxMessage> item(int position) override
    {
        if (position < 1 || position > count()) {
            m_engine->fail(engine_error::code(EngineError::NoSuchMessage));
            return std::nullopt;
        }
        // Reading an item also resets the error state, so m_error always describes the last
        // operation.
        m_engine->succeed();
        return m_listed.at(position - 1).message;
    }
    bool deleteItem(int position) override
    {
        if (position < 1 || position > count())
            return m_engine->fail(engine_error::code(EngineError::NoSuchMessage));
        if (!m_engine->isConnected()) return m_engine->fail(engine_error::code(EngineError::NotConnected));
        if (m_engine->m_busy) return m_engine->fail(engine_error::code(EngineError::Busy));
        const QString path = m_listed.at(position - 1).path;
        const QDBusMessage reply =
            m_engine->call(m_engine->m_modem, mm::kMessaging, QStringLiteral("Delete"),
                           {QVariant::fromValue(QDBusObjectPath(path))}, m_engine->waitMs(), false);
        // Already gone (deleted elsewhere) is gone all the same.
        if (reply.type() != QDBusMessage::ReplyMessage &&
            !reply.errorName().endsWith(QLatin1String(".NotFound")))
            return failWith(reply);
        // Later positions shift down by one, as they would after a fresh refresh.
        m_listed.removeAt(position - 1);
        return m_engine->succeed();
    }
    InboxStorage storage() const override { return {}; }

    void forget() { m_listed.clear(); }

private:
    struct Listed
    {
        QString path;
        InboxMessage message;
    };
    // Maps a failed reply to an engine code: a timeout to NoAnswer, a polkit refusal to
    // NotAuthorized, anything else to Refused, keeping ModemManager's message as the answer.
    bool failWith(const QDBusMessage &reply)
    {
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return m_engine->fail(engine_error::code(EngineError::NoAnswer), reply.errorMessage());
        if (mm::isUnauthorized(reply))
            return m_engine->fail(modemmanager_error::code(ModemManagerError::NotAuthorized),
                                  reply.errorMessage());
        return m_engine->fail(modemmanager_error::code(ModemManagerError::Refused), reply.errorMessage());
    }

    ModemManagerEngine *m_engine;
    bool m_enabled = true;
    QList<Listed> m_listed;
};

// Uses the system bus from mm::bus(), whose map types are then registered.
ModemManagerEngine::ModemManagerEngine(QObject *parent) : ModemManagerEngine(mm::bus(), parent) {}

ModemManagerEngine::ModemManagerEngine(const QDBusConnection &bus, QObject *parent)
    : SmsEngine(parent), m_bus(bus), m_inbox(std::make_unique<Inbox>(this))
{}

ModemManagerEngine::~ModemManagerEngine()
{
    // Drops the Added subscription so no signal reaches an object being destroyed.
    disconnectFromPhone();
}

SmsInbox &ModemManagerEngine::inbox()
{
    return *m_inbox;
}

int ModemManagerEngine::waitMs() const
{
    const int ms = timeout();
    // A timeout outside 1 to 600000 ms falls back to a minute: 0 gives 60000, 900000 gives 60000
    // as well.
    return ms > 0 && ms <= 600000 ? ms : 60000;
}

bool ModemManagerEngine::fail(int code, const QString &answer)
{
    // Always returns false, so callers can end with return fail(...).
    m_error = code;
    m_answer = answer;
    return false;
}

bool ModemManagerEngine::succeed()
{
    m_error = 0;
    m_answer.clear();
    return true;
}

QDBusMessage ModemManagerEngine::call(const QString &path, const QString &interface, const QString &method,
                                      const QVariantList &arguments, int timeoutMs, bool cancellable)
{
    QDBusMessage message = mm::methodCall(path, interface, method);
    message.setArguments(arguments);
    // While the event loop turns inside the wait, other operations can be dispatched; they see
    // m_busy and answer Busy instead of starting a second call.
    m_busy = true;
    const QDBusMessage reply =
        cancellable ? mm::callWaiting(m_bus, message, timeoutMs, [this] { return !m_cancelled; })
                    : mm::callWaiting(m_bus, message, timeoutMs);
    m_busy = false;
    return reply;
}

bool ModemManagerEngine::connectToPhone()
{
    if (m_busy) return fail(engine_error::code(EngineError::Busy));
    // Any earlier modem's subscription and inbox snapshot are dropped before searching again.
    disconnectFromPhone();
    m_cancelled = false;
    const ModemManagerModems found = listModemManagerModems(m_bus, waitMs());
    if (!found.daemonRunning) return fail(modemmanager_error::code(ModemManagerError::NoDaemon));
    std::optional<ModemManagerModem> modem;
    for (const ModemManagerModem &m : found.modems) {
        // An empty port takes the first modem found; otherwise the port may name the D-Bus path or
        // the device.
        if (port().isEmpty() || m.path == port() || m.device == port()) {
            modem = m;
            break;
        }
    }
    if (!modem) modem = modemHolding(found.modems, port());
    if (!modem) return fail(modemmanager_error::code(ModemManagerError::NoSuchModem));
    // m_modem is set before the state checks, so a locked modem still has a path for enterPin's
    // later finishConnection.
    m_modem = modem->path;
    if (modem->state == mm::Failed) return fail(modemmanager_error::code(ModemManagerError::ModemFailed));
    // Read even for a locked modem: enterPin sends the PIN to this SIM object.
    m_sim = mm::properties(m_bus, m_modem, mm::kModem, waitMs())
                .value(QStringLiteral("Sim"))
                .value<QDBusObjectPath>()
                .path();
    // Not a final failure: the state tells the caller that enterPin may continue the connection.
    if (modem->state == mm::Locked) {
        m_state = ConnectionState::PinRequired;
        return fail(engine_error::code(EngineError::SimPinRequired));
    }
    return finishConnection();
}

bool ModemManagerEngine::finishConnection()
{
    // Read afresh, since unlocking may have moved the state; a missing value gives 0, below
    // Enabled, so Enable is asked.
    const int state =
        mm::properties(m_bus, m_modem, mm::kModem, waitMs()).value(QStringLiteral("State")).toInt();
    if (state < mm::Enabled) {
        // Enabling answers once the modem is enabled (or could not be).
        const QDBusMessage reply =
            call(m_modem, mm::kModem, QStringLiteral("Enable"), {true}, waitMs(), true);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Neither Connected nor PinRequired, so a retry must start from connectToPhone.
            m_state = ConnectionState::Disconnected;
            if (reply.errorName() == mm::kCancelledError)
                return fail(engine_error::code(EngineError::Cancelled));
            if (mm::isUnauthorized(reply))
                return fail(modemmanager_error::code(ModemManagerError::NotAuthorized), reply.errorMessage());
            return fail(modemmanager_error::code(ModemManagerError::Refused), reply.errorMessage());
        }
    }
    readIdentity();
    // Subscribed only once the modem is enabled; onAdded ignores arrivals while not connected.
    m_bus.connect(mm::kService, m_modem, mm::kMessaging, QStringLiteral("Added"), this,
                  SLOT(onAdded(QDBusObjectPath, bool)));
    m_state = ConnectionState::Connected;
    return succeed();
}

bool ModemManagerEngine::enterPin(const QString &pin)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4,8}$"));
    // The PIN's form is checked first, so a malformed PIN is reported whatever the state.
    if (!form.match(pin).hasMatch()) return fail(engine_error::code(EngineError::InvalidPin));
    if (m_state != ConnectionState::PinRequired) return fail(engine_error::code(EngineError::PinNotExpected));
    if (m_busy) return fail(engine_error::code(EngineError::Busy));
    const QDBusMessage reply = call(m_sim, mm::kSim, QStringLiteral("SendPin"), {pin}, waitMs(), false);
    // A refused PIN leaves the state at PinRequired, so another can be tried.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(modemmanager_error::code(ModemManagerError::Refused), reply.errorMessage());
    return finishConnection();
}

bool ModemManagerEngine::readIdentity()
{
    const QVariantMap modem = mm::properties(m_bus, m_modem, mm::kModem, waitMs());
    m_manufacturer = modem.value(QStringLiteral("Manufacturer")).toString();
    m_model = modem.value(QStringLiteral("Model")).toString();
    m_imei = modem.value(QStringLiteral("EquipmentIdentifier")).toString();
    m_ownNumbers = modem.value(QStringLiteral("OwnNumbers")).toStringList();
    m_signal = -1;
    const QVariant signal = modem.value(QStringLiteral("SignalQuality"));
    // SignalQuality is a (ub) structure: only the percentage is kept, the recent flag is read and
    // dropped; -1 stays when it is absent.
    if (signal.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = signal.value<QDBusArgument>();
        uint percent = 0;
        bool recent = false;
        argument.beginStructure();
        argument >> percent >> recent;
        argument.endStructure();
        m_signal = int(percent);
    }
    const QVariantMap threeGpp = mm::properties(m_bus, m_modem, mm::kModem3gpp, waitMs());
    // A SIM path of "/" means no SIM, so no properties are asked for it.
    const QVariantMap sim = m_sim.isEmpty() || m_sim == QLatin1String("/")
                                ? QVariantMap{}
                                : mm::properties(m_bus, m_sim, mm::kSim, waitMs());
    m_imsi = sim.value(QStringLiteral("Imsi")).toString();
    m_network = threeGpp.value(QStringLiteral("OperatorName")).toString();
    // The network's operator name wins; the SIM's is taken only when the network gave none.
    if (m_network.isEmpty()) m_network = sim.value(QStringLiteral("OperatorName")).toString();
    // finishConnection connects whether or not the modem's properties could be read.
    return !modem.isEmpty();
}

void ModemManagerEngine::disconnectFromPhone()
{
    // The match names the modem path, so only a modem that was set has a subscription to drop.
    if (!m_modem.isEmpty())
        m_bus.disconnect(mm::kService, m_modem, mm::kMessaging, QStringLiteral("Added"), this,
                         SLOT(onAdded(QDBusObjectPath, bool)));
    m_state = ConnectionState::Disconnected;
    m_modem.clear();
    m_sim.clear();
    m_inbox->forget();
}

bool ModemManagerEngine::sendMessage(const QString &number, const QString &text)
{
    // Reset before any check, so a refused send reports no parts and no references.
    m_sentParts = 0;
    m_sentReferences.clear();
    m_cancelled = false;
    if (m_busy) return fail(engine_error::code(EngineError::Busy));
    if (!isConnected()) return fail(engine_error::code(EngineError::NotConnected));
    if (!validNumber(number)) return fail(engine_error::code(EngineError::InvalidNumber));
    const int parts = partsOf(text);
    if (parts > 255) return fail(engine_error::code(EngineError::MessageTooLong));
    // Long messages go out only as one concatenated message here; SeparateParts is refused as
    // unsupported.
    if (parts > 1 && longMessage() == long_message::SinglePart)
        return fail(engine_error::code(EngineError::MessageTooLong));
    if (parts > 1 && longMessage() == long_message::SeparateParts)
        return fail(modemmanager_error::code(ModemManagerError::NotSupported));
    // Choosing a message memory is not supported through this engine.
    if (!messageMemory().isEmpty()) return fail(modemmanager_error::code(ModemManagerError::NotSupported));

    QVariantMap properties{{QStringLiteral("number"), number}, {QStringLiteral("text"), text}};
    // The engine's validity goes through the same relative TP-VP octet the phone engine would
    // send, then to minutes.
    const int minutes = validityMinutes(pdu::relativeValidity(validity()));
    if (minutes > 0) {
        // (uv): relative (1) and the minutes. A bare number makes ModemManager 1.20 abort.
        QDBusArgument validity;
        validity.beginStructure();
        validity << uint(1) << QDBusVariant(uint(minutes));
        validity.endStructure();
        properties.insert(QStringLiteral("validity"), QVariant::fromValue(validity));
    }
    // Class 0, a flash message shown without being stored.
    if (flash()) properties.insert(QStringLiteral("class"), 0);
    if (statusReportRequest()) properties.insert(QStringLiteral("delivery-report-request"), true);
    const QDBusMessage created =
        call(m_modem, mm::kMessaging, QStringLiteral("Create"), {properties}, waitMs(), true);
    if (created.type() != QDBusMessage::ReplyMessage) {
        if (created.errorName() == mm::kCancelledError)
            return fail(engine_error::code(EngineError::Cancelled));
        if (mm::isUnauthorized(created))
            return fail(modemmanager_error::code(ModemManagerError::NotAuthorized), created.errorMessage());
        if (created.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return fail(engine_error::code(EngineError::NoAnswer), created.errorMessage());
        return fail(modemmanager_error::code(ModemManagerError::Refused), created.errorMessage());
    }
    const QString sms = qdbus_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    // A cancel that came while Create was answered still stops the send; the created object is
    // deleted so it is not left in ModemManager's list.
    if (m_cancelled) {
        deleteObject(sms);
        return fail(engine_error::code(EngineError::Cancelled));
    }

    // From here on the message is on its way: no cancelling, and no answer means it may have gone.
    const QDBusMessage sent = call(sms, mm::kSms, QStringLiteral("Send"), {}, waitMs(), false);
    if (sent.type() != QDBusMessage::ReplyMessage) {
        // A Message error counts as a refusal only for a single part; with several parts some may
        // already be out, so the fate stays unknown.
        const bool refused = refusedBeforeSending(sent) ||
                             (parts == 1 && sent.errorName().contains(QLatin1String(".Error.Message.")));
        // With an unknown fate the Sms object is kept, and the error's name and message go into
        // the answer.
        if (!refused)
            return fail(engine_error::code(EngineError::UnknownFate),
                        sent.errorName() + QStringLiteral(": ") + sent.errorMessage());
        deleteObject(sms);
        if (mm::isUnauthorized(sent))
            return fail(modemmanager_error::code(ModemManagerError::NotAuthorized), sent.errorMessage());
        return fail(modemmanager_error::code(ModemManagerError::Refused), sent.errorMessage());
    }
    // Set only after Send succeeded, so the parts count tells the caller the message went.
    m_sentParts = parts;
    const QVariantMap state = mm::properties(m_bus, sms, mm::kSms, waitMs());
    if (state.contains(QStringLiteral("MessageReference")))
        m_sentReferences = {int(state.value(QStringLiteral("MessageReference")).toUInt())};
    // ModemManager keeps what was sent in its list for as long as it runs; the history keeps ours.
    deleteObject(sms);
    return succeed();
}

void ModemManagerEngine::deleteObject(const QString &path)
{
    // Sent without waiting and without m_busy, so it may run inside another call; its reply,
    // success or failure, is ignored.
    QDBusMessage message = mm::methodCall(m_modem, mm::kMessaging, QStringLiteral("Delete"));
    message << QVariant::fromValue(QDBusObjectPath(path));
    m_bus.asyncCall(message, waitMs());
}

bool ModemManagerEngine::takeReport(const QString &path, const QVariantMap &sms)
{
    // Returns false for anything but a status report, leaving the caller to treat it as a message.
    if (sms.value(QStringLiteral("PduType")).toUInt() != mm::kPduStatusReport) return false;
    DeliveryReport report;
    report.reference = int(sms.value(QStringLiteral("MessageReference")).toUInt());
    report.recipient = sms.value(QStringLiteral("Number")).toString();
    const uint state = sms.value(QStringLiteral("DeliveryState")).toUInt();
    // TP-Status is one octet; a larger value means ModemManager gave no status, kept as -1.
    report.status = state <= 0xFF ? int(state) : -1;
    // 0x00 to 0x1F is delivered, 0x20 to 0x3F still pending, 0x40 and above failed: 0x00 gives
    // Delivered, 0x30 Pending, 0x41 Failed.
    report.verdict = state < 0x20   ? DeliveryReport::Verdict::Delivered
                     : state < 0x40 ? DeliveryReport::Verdict::Pending
                                    : DeliveryReport::Verdict::Failed;
    if (state > 0xFF) report.verdict = DeliveryReport::Verdict::Pending; // ModemManager did not know
    report.reported = timestampOf(sms.value(QStringLiteral("DischargeTimestamp")).toString());
    deleteObject(path);
    // Emitted from the event loop after the current operation returns, so handlers never run
    // inside refresh or onAdded's callback.
    QTimer::singleShot(0, this, [this, report] { emit deliveryReported(report); });
    return true;
}

void ModemManagerEngine::onAdded(const QDBusObjectPath &path, bool received)
{
    // Only messages received from the network count, and only while connected.
    if (!received || !isConnected()) return;
    // Asked without waiting: the arrival may come while a call waits, and nothing is taken inside a call.
    QDBusMessage message = mm::methodCall(path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("GetAll"));
    message << mm::kSms;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, waitMs()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path] {
        // The watcher is parented to the engine and deleted after this callback, so it cannot
        // outlive the engine.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) return;
        const QVariantMap sms = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        // A status report becomes a delivery report; any other arrival only signals
        // messageArrived, and the inbox sees it at its next refresh.
        if (takeReport(path.path(), sms)) return;
        emit messageArrived();
    });
}
