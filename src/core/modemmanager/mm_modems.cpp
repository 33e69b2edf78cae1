/*
 * Reads ModemManager's modems from the object manager's property snapshot into plain records. It
 * finds which modem holds a port by comparing resolved file paths. It also borrows or returns a
 * modem through the daemon's InhibitDevice call. ModemManagerBorrow keeps the borrowed device in
 * m_device, which isBorrowed() and giveBack() both read; borrow() returns any other device first,
 * so one object holds at most one borrow.
 */
#include "core/modemmanager/mm_modems.h"

#include "core/modemmanager/mm_bus.h"

#include <QDBusArgument>
#include <QFileInfo>

#include <algorithm>

namespace {

// Ports (a(su)): the names only.
QStringList portNames(const QVariant &value)
{
    QStringList names;
    // A value that is no D-Bus argument, such as an absent property, gives an empty list.
    if (!value.canConvert<QDBusArgument>()) return names;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name;
        uint type = 0;
        argument.beginStructure();
        // Each element is a (name, type) pair; the type is read only to move past it.
        argument >> name >> type;
        argument.endStructure();
        names << name;
    }
    argument.endArray();
    return names;
}

// A port name as ModemManager gives it ("ttyUSB2", or a full path) or a device the user chose, as the file
// it finally names.
QString canonicalDevice(const QString &name)
{
    const QString path = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty when the file does not exist, so a port that vanished still
    // compares by its /dev path: "ttyUSB2" stays "/dev/ttyUSB2".
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

ModemManagerModems listModemManagerModems(int timeoutMs)
{
    return listModemManagerModems(mm::bus(), timeoutMs);
}

ModemManagerModems listModemManagerModems(const QDBusConnection &bus, int timeoutMs)
{
    ModemManagerModems result;
    if (!mm::daemonPresent(bus)) return result;
    result.daemonRunning = true;
    mm::ManagedObjects objects;
    QString error;
    // A failed object listing still reports the daemon as running, with no modems.
    if (!mm::managedObjects(bus, timeoutMs, &objects, &error)) return result;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QVariantMap modem = it.value().value(mm::kModem);
        // Objects without the modem interface's properties are passed over.
        if (modem.isEmpty()) continue;
        ModemManagerModem m;
        m.path = it.key().path();
        m.device = modem.value(QStringLiteral("Device")).toString();
        m.manufacturer = modem.value(QStringLiteral("Manufacturer")).toString();
        m.model = modem.value(QStringLiteral("Model")).toString();
        m.equipmentId = modem.value(QStringLiteral("EquipmentIdentifier")).toString();
        m.primaryPort = modem.value(QStringLiteral("PrimaryPort")).toString();
        m.ports = portNames(modem.value(QStringLiteral("Ports")));
        m.state = modem.value(QStringLiteral("State")).toInt();
        // Empty when the modem carries no 3GPP interface or has no operator yet.
        m.operatorName = it.value().value(mm::kModem3gpp).value(QStringLiteral("OperatorName")).toString();
        result.modems << m;
    }
    // Paths compare as strings, so "/Modem/10" sorts before "/Modem/2".
    std::sort(result.modems.begin(), result.modems.end(),
              [](const ModemManagerModem &a, const ModemManagerModem &b) { return a.path < b.path; });
    return result;
}

std::optional<ModemManagerModem> modemHolding(const QList<ModemManagerModem> &modems, const QString &device)
{
    if (device.isEmpty()) return std::nullopt;
    // Both sides are resolved, so "ttyUSB0", "/dev/ttyUSB0" and a link to it all match; the first
    // modem in list order that holds the device is returned.
    const QString wanted = canonicalDevice(device);
    for (const ModemManagerModem &modem : modems) {
        for (const QString &port : modem.ports)
            if (canonicalDevice(port) == wanted) return modem;
    }
    return std::nullopt;
}

ModemManagerBorrow::ModemManagerBorrow(const QDBusConnection &bus) : m_bus(bus) {}

ModemManagerBorrow::ModemManagerBorrow() : m_bus(mm::bus()) {}

ModemManagerBorrow::~ModemManagerBorrow()
{
    giveBack();
}

ModemManagerBorrow::Result ModemManagerBorrow::borrow(const QString &device, int timeoutMs)
{
    m_answer.clear();
    // Asking again for the device already borrowed makes no call. Asking for another device first
    // returns the current one, and if that return fails nothing new is borrowed.
    if (isBorrowed() && device == m_device) return Result::Borrowed;
    if (!giveBack()) return Result::Failed;
    if (!mm::daemonPresent(m_bus)) return Result::NoDaemon;
    QDBusMessage call = mm::methodCall(mm::kRoot, mm::kService, QStringLiteral("InhibitDevice"));
    call << device << true;
    const QDBusMessage reply = mm::callWaiting(m_bus, call, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // ModemManager keeps the modem inhibited while our name stays on the bus: the program's end gives it
        // back even when it dies.
        m_device = device;
        return Result::Borrowed;
    }
    m_answer = reply.errorMessage();
    if (mm::isUnauthorized(reply)) return Result::NotAuthorized;
    if (reply.errorName().endsWith(QLatin1String(".NotFound"))) return Result::NoSuchModem;
    return Result::Failed;
}

bool ModemManagerBorrow::giveBack(int timeoutMs)
{
    if (!isBorrowed()) return true;
    QDBusMessage call = mm::methodCall(mm::kRoot, mm::kService, QStringLiteral("InhibitDevice"));
    call << m_device << false;
    const QDBusMessage reply = mm::callWaiting(m_bus, call, timeoutMs);
    // On failure m_device is kept while the daemon is still present, so isBorrowed() stays true
    // and giveBack() can be tried again.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_answer = reply.errorMessage();
        // Gone from the bus: ModemManager's restart forgot the borrow, and so may we.
        if (mm::daemonPresent(m_bus)) return false;
    }
    m_device.clear();
    return true;
}
