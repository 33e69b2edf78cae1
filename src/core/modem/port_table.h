#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

// One port of the system's serial-port table: the kernel device object and the port name it is reached by.
// Texts are Windows-1251.
struct PortTableEntry
{
    QByteArray devicePath; // "\Device\ttyUSB0"
    QByteArray portName;   // "COM33"
};

// Where the serial ports come from: the system's table of ports, the display names of their drivers, and the
// device behind a port number. The port list and the engine see ports only through this.
class PortTable
{
public:
    virtual ~PortTable() = default;

    // Every port in the table, in the table's order; empty when there is no table.
    virtual QList<PortTableEntry> serialPorts() const = 0;
    // The display name of a driver service, as the device path names it ("ttyUSB" for "\Device\ttyUSB0");
    // empty when there is no such service or it has no display name.
    virtual QByteArray driverDisplayName(const QByteArray &service) const = 0;
    // The device to open for port COM<n>; empty when no port has that number.
    virtual QString devicePathForPort(int number) const = 0;

    // The device for a port name "COM<n>" (n of one to three digits, "com" in any case); empty for any other
    // name or an unknown port. Suits the engine's port resolution.
    QString devicePathForPortName(const QString &portName) const;
};

// A table held in memory: for tests, and wherever ports are to be made up.
class MemoryPortTable : public PortTable
{
public:
    MemoryPortTable() = default;
    MemoryPortTable(QList<PortTableEntry> ports, QMap<QByteArray, QByteArray> displayNames,
                    QMap<int, QString> devices = {});

    QList<PortTableEntry> serialPorts() const override { return m_ports; }
    QByteArray driverDisplayName(const QByteArray &service) const override;
    QString devicePathForPort(int number) const override { return m_devices.value(number); }

private:
    QList<PortTableEntry> m_ports;
    QMap<QByteArray, QByteArray> m_displayNames; // service -> display name
    QMap<int, QString> m_devices;                // port number -> device
};

// The ports of a Linux system, numbered the way the old platform's emulators do:
// - built-in ports ttyS<n> are COM<n+1> (up to COM32), with the device path "\Device\Serial<n>";
// - USB, ACM and Bluetooth serial devices have fixed ranges, so that a device keeps its number whatever else
//   is plugged in: ttyUSB<n> is COM<33+n>, ttyACM<n> COM<65+n>, rfcomm<n> COM<97+n> (n below 32); other
//   serial devices follow from COM129 in name order. Their device path is "\Device\" and the kernel's name;
// - links named COM<n> in the links folder point a number at any terminal device and take precedence over
//   the above; a link to a pseudo-terminal is the demo phone. Links whose device is gone, or is no terminal
//   (a plain file, a folder, /dev/null), are left out.
// Display names say what the device is: the USB maker and product, else the kernel driver's name.
class LinuxPortTable : public PortTable
{
public:
    // sysfsRoot and devRoot are "/sys" and "/dev" on a real system; tests point them at a made-up tree.
    explicit LinuxPortTable(QString linksFolder, QString sysfsRoot = QStringLiteral("/sys"),
                            QString devRoot = QStringLiteral("/dev"));

    // Whether a link's target is a terminal a phone can sit behind. isTerminalDevice unless replaced (tests
    // with a made-up /dev, whose devices are plain files).
    std::function<bool(const QString &path)> isTerminal;

    QList<PortTableEntry> serialPorts() const override;
    // When several devices of one kind describe themselves differently, the name lists each of them
    // ("ttyUSB0: …; ttyUSB1: …"), since the list shows one name per kind.
    QByteArray driverDisplayName(const QByteArray &service) const override;
    QString devicePathForPort(int number) const override;

private:
    struct Port
    {
        int number = 0;
        QByteArray name;       // the device's own name, "ttyUSB0"
        QByteArray devicePath; // "\Device\ttyUSB0"
        QString device;        // what to open
        QByteArray description;
    };

    QList<Port> scan() const;
    QList<Port> kernelPorts() const;
    QList<Port> linkedPorts() const;
    QByteArray describe(const QString &kernelName) const;

    QString m_linksFolder;
    QString m_sysfsRoot;
    QString m_devRoot;
};

// Whether the path (links followed) is a character device that is a terminal: a serial port, a USB or
// Bluetooth serial device, a pseudo-terminal. /dev/null, plain files and folders are not. sysfsRoot is "/sys"
// on a real system.
bool isTerminalDevice(const QString &path, const QString &sysfsRoot = QStringLiteral("/sys"));

// The ports of the system the program runs on, with the given links folder (the program's "ports" folder).
std::unique_ptr<PortTable> makeSystemPortTable(const QString &portsFolder);

// The display name of the demo phone, a pseudo-terminal that the simulator links into the links folder.
QByteArray demoPhoneDisplayName();
