/*
 * Provides the system-bus connection ModemManager lives on, with the map types of its object tree
 * registered, and a blocking call that keeps the event loop turning while it waits. methodCall
 * addresses ModemManager's service; properties and managedObjects send a message through
 * callWaiting and turn any error or empty reply into an empty map or false. isUnauthorized sorts
 * error replies for callers that must tell a permission refusal from other failures.
 */
#include "core/modemmanager/mm_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

Q_DECLARE_METATYPE(mm::Interfaces)
Q_DECLARE_METATYPE(mm::ManagedObjects)

namespace mm {

QDBusConnection bus()
{
    // Registered once, on the first call, so every caller that takes its connection from here can
    // demarshal Interfaces and ManagedObjects.
    static const bool registered = [] {
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        return true;
    }();
    Q_UNUSED(registered);
    return QDBusConnection::systemBus();
}

bool daemonPresent(const QDBusConnection &bus)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

QDBusMessage callWaiting(const QDBusConnection &bus, const QDBusMessage &call, int timeoutMs,
                         const std::function<bool()> &keepWaiting)
{
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    // A call that has already finished, such as one refused at once, skips the loop entirely.
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // The loop tests isFinished itself, so quit is only a wake-up. keepWaiting is asked before
        // each wait, so it can end the wait at most one event late.
        while (!watcher.isFinished()) {
            // The pending call is left to run on; only its answer is dropped.
            if (keepWaiting && !keepWaiting()) return call.createErrorReply(kCancelledError, {});
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    return pending.reply();
}

QDBusMessage methodCall(const QString &path, const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(kService, path, interface, method);
}

QVariantMap properties(const QDBusConnection &bus, const QString &path, const QString &interface,
                       int timeoutMs)
{
    QDBusMessage call = methodCall(path, QStringLiteral("org.freedesktop.DBus.Properties"), "GetAll");
    call << interface;
    const QDBusMessage reply = callWaiting(bus, call, timeoutMs);
    // A missing object, a missing interface and a failed call all give the same empty map.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

bool managedObjects(const QDBusConnection &bus, int timeoutMs, ManagedObjects *out, QString *error)
{
    const QDBusMessage reply = callWaiting(
        bus, methodCall(kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"), "GetManagedObjects"),
        timeoutMs);
    // error must be non-null; on failure out is left as it was.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = reply.errorMessage();
        return false;
    }
    *out = qdbus_cast<ManagedObjects>(reply.arguments().constFirst());
    return true;
}

bool isUnauthorized(const QDBusMessage &reply)
{
    // Any error name ending in .Unauthorized counts, whatever its prefix, as does the bus's own
    // AccessDenied.
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName().endsWith(QLatin1String(".Unauthorized")) ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"));
}

} // namespace mm
