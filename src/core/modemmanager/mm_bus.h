#pragma once

// The few pieces of D-Bus the ModemManager code shares: names, a call that waits with the event loop turning,
// and reading ModemManager's object tree.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace mm {

inline const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
inline const QString kRoot = QStringLiteral("/org/freedesktop/ModemManager1");
inline const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
inline const QString kModem3gpp = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");
inline const QString kMessaging = QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging");
inline const QString kSim = QStringLiteral("org.freedesktop.ModemManager1.Sim");
inline const QString kSms = QStringLiteral("org.freedesktop.ModemManager1.Sms");

// ModemManager's modem states (MMModemState).
enum ModemState { Failed = -1, Unknown = 0, Initializing, Locked, Disabled, Disabling, Enabling, Enabled };
// MMSmsPduType and MMSmsState values the engine looks at.
constexpr uint kPduDeliver = 1;
constexpr uint kPduStatusReport = 3;
constexpr uint kSmsReceived = 3;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// The bus ModemManager is on: the system bus, whose address DBUS_SYSTEM_BUS_ADDRESS overrides.
QDBusConnection bus();
// Whether ModemManager holds its name on the bus.
bool daemonPresent(const QDBusConnection &bus);

// Calls and waits for the answer up to timeoutMs, turning the event loop meanwhile. A call without an
// answer in time comes back as an error named org.freedesktop.DBus.Error.NoReply. keepWaiting, when given,
// is asked after every event; false ends the wait with an error named kCancelledError.
QDBusMessage callWaiting(const QDBusConnection &bus, const QDBusMessage &call, int timeoutMs,
                         const std::function<bool()> &keepWaiting = {});
inline const QString kCancelledError = QStringLiteral("org.palomir.Cancelled");

QDBusMessage methodCall(const QString &path, const QString &interface, const QString &method);
// Properties.GetAll; empty when the object or the interface is not there.
QVariantMap properties(const QDBusConnection &bus, const QString &path, const QString &interface,
                       int timeoutMs);
// ObjectManager.GetManagedObjects on ModemManager's root: every modem with its interfaces' properties.
bool managedObjects(const QDBusConnection &bus, int timeoutMs, ManagedObjects *out, QString *error);

// Whether a failed call's error says the caller was not authorised (polkit said no).
bool isUnauthorized(const QDBusMessage &reply);

} // namespace mm
