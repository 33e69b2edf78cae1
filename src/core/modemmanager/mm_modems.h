#pragma once

// ModemManager's modems as the connection window lists them, which one holds a device, and borrowing one
// (InhibitDevice) so that the program's own engine can open its port.

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ModemManagerModem
{
    QString path;         // "/org/freedesktop/ModemManager1/Modem/0": what ModemManagerEngine::setPort takes
    QString device;       // the modem's device ("/sys/devices/.../1-2"): what borrowing names it by
    QString manufacturer; // "SIMCOM_Ltd"
    QString model;        // "SIMCOM_SIM900"
    QString equipmentId;  // the IMEI for a GSM modem
    QString operatorName; // "MegaFon"; empty before registration
    QString primaryPort;  // "ttyUSB2", or a full path for a port that is no /dev node
    QStringList ports;    // every port it holds, as primaryPort
    int state = 0;        // mm::ModemState
};

struct ModemManagerModems
{
    bool daemonRunning = false; // false: ModemManager is not on the system bus (modems is empty)
    QList<ModemManagerModem> modems;
};

// ModemManager's modems on the bus (mm::bus() unless given), in the order of their paths.
ModemManagerModems listModemManagerModems(int timeoutMs = 5000);
ModemManagerModems listModemManagerModems(const QDBusConnection &bus, int timeoutMs);

// The modem that holds the device ("/dev/ttyUSB0", "ttyUSB0" or a link to it), if one does: the connection
// window names it instead of a bare "port busy".
std::optional<ModemManagerModem> modemHolding(const QList<ModemManagerModem> &modems, const QString &device);

// Borrows a modem from ModemManager: while borrowed, ModemManager lets go of its ports and leaves the device
// alone; giving it back (or this object's end, or the program's) hands it back to ModemManager, which then
// probes it afresh. Asking may make polkit ask the user for an administrator's password.
class ModemManagerBorrow
{
public:
    enum class Result {
        Borrowed,
        NoDaemon,      // ModemManager is not on the bus
        NotAuthorized, // polkit refused, or the user did not give the password
        NoSuchModem,   // ModemManager knows no modem by that device
        Failed,        // ModemManager refused for another reason: answer() says what it said
    };

    explicit ModemManagerBorrow(const QDBusConnection &bus);
    ModemManagerBorrow();
    ~ModemManagerBorrow();
    ModemManagerBorrow(const ModemManagerBorrow &) = delete;
    ModemManagerBorrow &operator=(const ModemManagerBorrow &) = delete;

    // device: ModemManagerModem::device. Waits up to timeoutMs (a password dialog may be open meanwhile).
    Result borrow(const QString &device, int timeoutMs = 120000);
    // Hands the modem back; true when ModemManager took it (or nothing was borrowed).
    bool giveBack(int timeoutMs = 10000);
    bool isBorrowed() const { return !m_device.isEmpty(); }
    QString device() const { return m_device; }
    // ModemManager's error text for the last failure; empty when none.
    QString answer() const { return m_answer; }

private:
    QDBusConnection m_bus;
    QString m_device;
    QString m_answer;
};
