/*
 * Tests how serial ports become list lines and back. A Windows-style table of device paths, port
 * names and service display names (MemoryPortTable) goes through ListSerialPorts, and
 * portNumberFromListLine recovers the port number from a clicked line. LinuxPortTable builds COM
 * names from a links folder, a sysfs tree and a /dev folder. FakeSystem builds all three in a
 * temporary folder; since that folder can hold no real device nodes, the table's isTerminal hook
 * decides which files count as terminals. The last tests use a real pseudo-terminal and the real
 * /sys to check isTerminalDevice and how links to non-terminals are handled.
 */
#include "core/modem/port_list.h"
#include "core/modem/port_table.h"
#include "core/text/cp1251.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Pairs a, b, c, d, ... of a flat list.
QList<PortTableEntry> entries(const QByteArrayList &pathsAndNames)
{
    QList<PortTableEntry> out;
    // Only whole pairs are read, so an odd last element is dropped: {a, b, c} gives the one entry
    // (a, b).
    for (qsizetype i = 0; i + 1 < pathsAndNames.size(); i += 2)
        out.append({pathsAndNames[i], pathsAndNames[i + 1]});
    return out;
}

// Same pairing into a map; a service given twice keeps its last name, since insert replaces the
// value.
QMap<QByteArray, QByteArray> names(const QByteArrayList &servicesAndNames)
{
    QMap<QByteArray, QByteArray> out;
    for (qsizetype i = 0; i + 1 < servicesAndNames.size(); i += 2)
        out.insert(servicesAndNames[i], servicesAndNames[i + 1]);
    return out;
}

// A made-up Linux system: a sysfs tree, a /dev folder and a links folder, with the devices a PC with a few
// USB and Bluetooth serial devices has.
class FakeSystem
{
public:
    // Drivers are made first so the driver links made by tty point at folders that already exist.
    FakeSystem()
    {
        QVERIFY(m_dir.isValid());
        for (const char *d : {"sys/class/tty", "dev/pts", "ports", "elsewhere"})
            QVERIFY(QDir().mkpath(path(d)));

        drivers({"serial8250", "cp210x", "option", "cdc_acm", "uart-pl011"});
        tty("ttyS0", "devices/platform/serial8250", "serial8250");
        tty("ttyS1", "devices/platform/serial8250", "serial8250");
        usbDevice("devices/pci0/usb1/1-1", "Silicon Labs", "CP2102 USB to UART Bridge Controller");
        tty("ttyUSB0", "devices/pci0/usb1/1-1/1-1:1.0/ttyUSB0", "cp210x");
        usbDevice("devices/pci0/usb1/1-2", "HUAWEI", "HUAWEI Mobile");
        tty("ttyUSB1", "devices/pci0/usb1/1-2/1-2:1.0/ttyUSB1", "option");
        // With no manufacturer or product file, the display name for ttyACM falls back to the
        // kernel driver, cdc_acm.
        usbDevice("devices/pci0/usb1/1-3", "", ""); // a phone that gives no strings
        // Here the tty's device link points at the interface folder itself, not at a ttyACM0
        // folder under it.
        tty("ttyACM0", "devices/pci0/usb1/1-3/1-3:1.0", "cdc_acm");
        tty("ttyAMA0", "devices/platform/uart0", "uart-pl011");
        // rfcomm0 has no device link and is still listed (COM97 in linuxTable), while tty0 and
        // ptmx, also without one, are not.
        tty("rfcomm0", "", "");
        tty("tty0", "", ""); // a console: no device
        tty("ptmx", "", "");
        device("dev/pts/3");
        device("elsewhere/modem");
        file("elsewhere/notes.txt");
    }

    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    // The link target need not exist: linuxTable and linuxDevices link COM7 to dev/pts/9, which is
    // never made, as a dangling link.
    void link(const QString &name, const QString &target)
    {
        QVERIFY(QFile::link(path(target), path("ports/" + name)));
    }
    // A plain file; one made as a device stands for a terminal, since a made-up /dev can hold no real ones.
    void file(const QString &rel, bool terminal = false)
    {
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The path is stored in its canonical form, and the isTerminal hook set in table() matches
        // paths against that form.
        if (terminal) m_terminals.insert(QFileInfo(f).canonicalFilePath());
    }
    void device(const QString &rel) { file(rel, true); }
    // The table reads ports, sys and dev under the temporary folder; the lambda captures a copy of
    // the terminal set, so the returned table does not refer back to this object.
    LinuxPortTable table() const
    {
        LinuxPortTable t(path("ports"), path("sys"), path("dev"));
        t.isTerminal = [terminals = m_terminals](const QString &p) { return terminals.contains(p); };
        return t;
    }

private:
    void drivers(std::initializer_list<const char *> list)
    {
        for (const char *d : list)
            QVERIFY(QDir().mkpath(path(QStringLiteral("sys/bus/drivers/") + d)));
    }
    // idVendor is always written; manufacturer and product files exist only when given, so an
    // empty string means the file is absent.
    void usbDevice(const QString &dir, const QByteArray &maker, const QByteArray &product)
    {
        QVERIFY(QDir().mkpath(path("sys/" + dir)));
        write("sys/" + dir + "/idVendor", "10c4\n");
        if (!maker.isEmpty()) write("sys/" + dir + "/manufacturer", maker + '\n');
        if (!product.isEmpty()) write("sys/" + dir + "/product", product + '\n');
    }
    // Each tty gets a class folder and a file in dev that counts as a terminal; a device folder,
    // when given, is linked as the class folder's "device".
    void tty(const QString &name, const QString &deviceDir, const QString &driver)
    {
        const QString classDir = "sys/class/tty/" + name;
        QVERIFY(QDir().mkpath(path(classDir)));
        device("dev/" + name);
        if (deviceDir.isEmpty()) return;
        QVERIFY(QDir().mkpath(path("sys/" + deviceDir)));
        QVERIFY(QFile::link(path("sys/" + deviceDir), path(classDir + "/device")));
        // ttyS0 and ttyS1 share devices/platform/serial8250, so the second call finds the driver
        // link already there and skips it.
        if (!driver.isEmpty() && !QFileInfo::exists(path("sys/" + deviceDir + "/driver")))
            QVERIFY(QFile::link(path("sys/bus/drivers/" + driver), path("sys/" + deviceDir + "/driver")));
    }
    void write(const QString &rel, const QByteArray &bytes)
    {
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
    QSet<QString> m_terminals;
};

// Port name and device path only, without display names, so the order and numbering can be checked
// apart from naming.
QByteArrayList listed(const QList<PortTableEntry> &ports)
{
    QByteArrayList out;
    for (const PortTableEntry &p : ports)
        out.append(p.portName + ' ' + p.devicePath);
    return out;
}

} // namespace

class TestPortTable : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void click_data();
    void click();

    void linuxTable();
    void linuxDisplayNames_data();
    void linuxDisplayNames();
    void linuxDevices_data();
    void linuxDevices();
    void linuxListAsShown();
    void differentDevicesOfOneKindAreEachNamed();
    void noLinksFolderAndNoSysfs();
    void terminalDevices_data();
    void terminalDevices();
    void linksToNonTerminalsLeftOut();
};

void TestPortTable::listing_data()
{
    QTest::addColumn<QByteArrayList>("table");    // device path, port name, ...
    QTest::addColumn<QByteArrayList>("services"); // service, display name, ...
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray bth = cp("Стандартный модем по соединению Bluetooth");
    // A list line is the port name, one space, the device path, five spaces and the display name;
    // the service BthModem is the device name with its trailing digits cut off.
    QTest::newRow("Bluetooth modem") << QByteArrayList{"\\Device\\BthModem0", "COM5"}
                                     << QByteArrayList{"BthModem", bth}
                                     << QByteArrayList{"COM5 \\Device\\BthModem0     " + bth};
    QTest::newRow("table order kept")
        << QByteArrayList{"\\Device\\VCP0", "COM9", "\\Device\\BthModem12", "COM3"}
        << QByteArrayList{"VCP", "FTDI", "BthModem", "BT"}
        << QByteArrayList{"COM9 \\Device\\VCP0     FTDI", "COM3 \\Device\\BthModem12     BT"};
    // Paths holding "serial" or "obex" in any case are dropped; USBSER000 holds neither and stays.
    QTest::newRow("serial and obex in any case left out")
        << QByteArrayList{"\\Device\\Serial0",     "COM1", "\\Device\\ProlificSERIAL0", "COM6",
                          "\\Device\\BthObEx2",    "COM8", "\\Device\\USBSER000",       "COM7",
                          "\\Device\\obexserial1", "COM9"}
        << QByteArrayList{"USBSER", "USB Serial Device", "Serial", "x", "ProlificSERIAL", "x"}
        << QByteArrayList{"COM7 \\Device\\USBSER000     USB Serial Device"};
    QTest::newRow("only built-in ports: empty list")
        << QByteArrayList{"\\Device\\Serial0", "COM1", "\\Device\\Serial1", "COM2"}
        << QByteArrayList{"Serial", "x"} << QByteArrayList{};
    QTest::newRow("empty table") << QByteArrayList{} << QByteArrayList{} << QByteArrayList{};
    // A path with no trailing digits gets no display name: neither the service Modem nor Mode is
    // used.
    QTest::newRow("device path without trailing digits")
        << QByteArrayList{"\\Device\\Modem", "COM4"} << QByteArrayList{"Modem", "x", "Mode", "y"}
        << QByteArrayList{"COM4 \\Device\\Modem     "};
    // The names are looked up per line, so Foo1 gets an empty name rather than the BT of the line
    // before.
    QTest::newRow("second service missing gets no name of the first")
        << QByteArrayList{"\\Device\\BthModem0", "COM5", "\\Device\\Foo1", "COM6"}
        << QByteArrayList{"BthModem", "BT"}
        << QByteArrayList{"COM5 \\Device\\BthModem0     BT", "COM6 \\Device\\Foo1     "};
    // At most three trailing digits are cut: ab12345 gives the service ab12, not ab.
    QTest::newRow("service keeps all but three trailing digits")
        << QByteArrayList{"\\Device\\ab12345", "COM2"} << QByteArrayList{"ab12", "right", "ab", "wrong"}
        << QByteArrayList{"COM2 \\Device\\ab12345     right"};
    // The port is still listed, but with an empty display name, since COM1234 has four digits.
    QTest::newRow("port name of four digits is not the form")
        << QByteArrayList{"\\Device\\BthModem0", "COM1234"} << QByteArrayList{"BthModem", "BT"}
        << QByteArrayList{"COM1234 \\Device\\BthModem0     "};
}

void TestPortTable::listing()
{
    QFETCH(QByteArrayList, table);
    QFETCH(QByteArrayList, services);
    QFETCH(QByteArrayList, expected);

    const MemoryPortTable ports(entries(table), names(services));
    QCOMPARE(ListSerialPorts(ports), expected);
}

void TestPortTable::click_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("port");

    QTest::newRow("list line") << QByteArray("COM5 \\Device\\BthModem0     BT") << QByteArray("5");
    QTest::newRow("three digits") << QByteArray("COM123 \\Device\\VCP0     ") << QByteArray("123");
    QTest::newRow("lower case") << QByteArray("com7 \\Device\\VCP0     ") << QByteArray("7");
    // A COM with digits followed by more text in the display name gives the number instead of the
    // leading port name: 12, not 5.
    QTest::newRow("display name with COM, digits and more")
        << QByteArray("COM5 \\Device\\BthModem0     Port COM12 (virtual)") << QByteArray("12");
    QTest::newRow("COM and digits ending the line do not count")
        << QByteArray("COM5 \\Device\\BthModem0     to COM7") << QByteArray("5");
    QTest::newRow("COM77 ending the line gives 7")
        << QByteArray("COM5 \\Device\\X0     COM77") << QByteArray("7");
    QTest::newRow("no COM") << QByteArray("modem") << QByteArray();
    QTest::newRow("empty line") << QByteArray() << QByteArray();
}

void TestPortTable::click()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, port);
    QCOMPARE(portNumberFromListLine(line), port);
}

void TestPortTable::linuxTable()
{
    FakeSystem sys;
    sys.link("COM5", "dev/pts/3");            // the demo phone
    sys.link("COM34", "dev/ttyACM0");         // takes COM34 from ttyUSB1
    sys.link("COM7", "dev/pts/9");            // the demo phone has ended
    sys.link("COM8", "elsewhere/modem");      // any device
    sys.link("COM05", "dev/ttyUSB1");         // not a name the program gives
    sys.link("README", "elsewhere/modem");    // not a port
    sys.file("ports/COM9");                   // not a link
    sys.link("COM10", "elsewhere/notes.txt"); // a plain file
    sys.link("COM11", "elsewhere");           // a folder
    sys.link("COM12", "sys/class/tty/ttyS0"); // a folder that names a port

    // Kernel ports are numbered by kind in this fake system: ttyS from 1, ttyUSB from 33, ttyACM
    // from 65, rfcomm from 97 and the others from 129. The COM34 link takes that number, so
    // ttyUSB1 is missing; the dangling COM7, the zero-padded COM05, README, the plain file COM9,
    // and the links to a plain file or a folder are all left out. Lines come sorted by number, and
    // the device path is the file name, pts/3 giving pts3.
    QCOMPARE(listed(sys.table().serialPorts()), (QByteArrayList{
                                                    "COM1 \\Device\\Serial0",
                                                    "COM2 \\Device\\Serial1",
                                                    "COM5 \\Device\\pts3",
                                                    "COM8 \\Device\\modem",
                                                    "COM33 \\Device\\ttyUSB0",
                                                    "COM34 \\Device\\ttyACM0",
                                                    "COM65 \\Device\\ttyACM0",
                                                    "COM97 \\Device\\rfcomm0",
                                                    "COM129 \\Device\\ttyAMA0",
                                                }));
}

void TestPortTable::linuxDisplayNames_data()
{
    QTest::addColumn<QByteArray>("service");
    QTest::addColumn<QByteArray>("name");

    // The manufacturer and product strings are joined with a space; ttyUSB1 is not named here
    // because COM34 takes its number.
    QTest::newRow("USB maker and product")
        << QByteArray("ttyUSB") << QByteArray("Silicon Labs CP2102 USB to UART Bridge Controller");
    QTest::newRow("without USB strings, the kernel driver") << QByteArray("ttyACM") << QByteArray("cdc_acm");
    QTest::newRow("service in other case") << QByteArray("TTYACM") << QByteArray("cdc_acm");
    QTest::newRow("demo phone") << QByteArray("pts") << cp("Демо-телефон (симулятор)");
    QTest::newRow("Bluetooth") << QByteArray("rfcomm") << cp("Bluetooth-порт (RFCOMM)");
    QTest::newRow("other serial device") << QByteArray("ttyAMA") << QByteArray("uart-pl011");
    QTest::newRow("built-in ports") << QByteArray("Serial") << QByteArray("serial8250");
    QTest::newRow("unknown service") << QByteArray("BthModem") << QByteArray();
    QTest::newRow("no service") << QByteArray() << QByteArray();
}

void TestPortTable::linuxDisplayNames()
{
    QFETCH(QByteArray, service);
    QFETCH(QByteArray, name);

    FakeSystem sys;
    sys.link("COM5", "dev/pts/3");
    sys.link("COM34", "dev/ttyACM0");
    // The two links are needed so that pts and ttyACM have listed ports to take names from.
    QCOMPARE(sys.table().driverDisplayName(service), name);
}

void TestPortTable::linuxDevices_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("device"); // relative to the fake system; empty: none

    // The port number is read without regard to case or leading zeros; a name that is not COM
    // followed by one to three digits above zero finds nothing.
    QTest::newRow("built-in COM1") << "COM1"
                                   << "dev/ttyS0";
    QTest::newRow("USB") << "COM33"
                         << "dev/ttyUSB0";
    QTest::newRow("USB, lower case") << "com33"
                                     << "dev/ttyUSB0";
    QTest::newRow("USB, leading zero") << "COM033"
                                       << "dev/ttyUSB0";
    QTest::newRow("link to the demo phone") << "COM5"
                                            << "dev/pts/3";
    QTest::newRow("link before kernel device") << "COM34"
                                               << "dev/ttyACM0";
    QTest::newRow("ACM") << "COM65"
                         << "dev/ttyACM0";
    QTest::newRow("pooled") << "COM129"
                            << "dev/ttyAMA0";
    QTest::newRow("dangling link") << "COM7" << QString();
    QTest::newRow("unused number") << "COM200" << QString();
    QTest::newRow("COM alone") << "COM" << QString();
    QTest::newRow("four digits") << "COM1234" << QString();
    QTest::newRow("COM0") << "COM0" << QString();
    QTest::newRow("a path") << "/dev/ttyS0" << QString();
}

void TestPortTable::linuxDevices()
{
    QFETCH(QString, portName);
    QFETCH(QString, device);

    FakeSystem sys;
    sys.link("COM5", "dev/pts/3");
    sys.link("COM34", "dev/ttyACM0");
    sys.link("COM7", "dev/pts/9");
    // Both sides are made canonical, since the table may answer with a link's path or with the
    // file it points at.
    const QString expected = device.isEmpty() ? QString() : QFileInfo(sys.path(device)).canonicalFilePath();
    const QString got = sys.table().devicePathForPortName(portName);
    QCOMPARE(got.isEmpty() ? QString() : QFileInfo(got).canonicalFilePath(), expected);
}

void TestPortTable::linuxListAsShown()
{
    FakeSystem sys;
    sys.link("COM5", "dev/pts/3");
    sys.link("COM34", "dev/ttyACM0");
    sys.link("COM8", "elsewhere/modem");

    // Both ttyACM0 lines, the COM34 link and the kernel's COM65, share the driver name, while the
    // link to elsewhere/modem has no service name and stays blank.
    QCOMPARE(ListSerialPorts(sys.table()),
             (QByteArrayList{
                 "COM5 \\Device\\pts3     " + cp("Демо-телефон (симулятор)"),
                 "COM8 \\Device\\modem     ",
                 "COM33 \\Device\\ttyUSB0     Silicon Labs CP2102 USB to UART Bridge Controller",
                 "COM34 \\Device\\ttyACM0     cdc_acm",
                 "COM65 \\Device\\ttyACM0     cdc_acm",
                 "COM97 \\Device\\rfcomm0     " + cp("Bluetooth-порт (RFCOMM)"),
                 "COM129 \\Device\\ttyAMA0     uart-pl011",
             }));
    // A click on a line gives its own port number back.
    for (const QByteArray &line : ListSerialPorts(sys.table()))
        QCOMPARE("COM" + portNumberFromListLine(line) + ' ', line.left(line.indexOf(' ') + 1));
}

void TestPortTable::differentDevicesOfOneKindAreEachNamed()
{
    // With no links, ttyUSB1 keeps COM34, and the name for the ttyUSB service joins each device's
    // "tty: name" with "; ".
    FakeSystem sys; // ttyUSB0 is a CP2102, ttyUSB1 a Huawei modem
    const QByteArray name =
        "ttyUSB0: Silicon Labs CP2102 USB to UART Bridge Controller; ttyUSB1: HUAWEI Mobile";
    // Both ttyUSB lines carry that whole joined name, not just their own device's part.
    QCOMPARE(sys.table().driverDisplayName("ttyUSB"), name);
    const QByteArrayList lines = ListSerialPorts(sys.table());
    QVERIFY(lines.contains("COM33 \\Device\\ttyUSB0     " + name));
    QVERIFY(lines.contains("COM34 \\Device\\ttyUSB1     " + name));
}

void TestPortTable::noLinksFolderAndNoSysfs()
{
    QTemporaryDir dir;
    // None of the three folders exist; the listing is then empty and no port is found.
    const LinuxPortTable table(dir.filePath("none"), dir.filePath("nosys"), dir.filePath("nodev"));
    QVERIFY(table.serialPorts().isEmpty());
    QVERIFY(ListSerialPorts(table).isEmpty());
    QVERIFY(table.devicePathForPort(1).isEmpty());
}

namespace {

// A real pseudo-terminal, as the demo phone opens one; closed with the object.
class Pty
{
public:
    // The slave path is set only when opening, granting and unlocking all succeed; otherwise it
    // stays empty, which the tests check before use.
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~Pty()
    {
        if (m_master >= 0) ::close(m_master);
    }
    QString slave() const { return m_slave; }

private:
    int m_master = -1;
    QString m_slave;
};

} // namespace

void TestPortTable::terminalDevices_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("withSysfs");
    QTest::addColumn<bool>("terminal");
    // Each case runs once with the real /sys and once with a sysfs root that does not exist, so
    // both ways of telling a terminal must agree.
    for (const bool sysfs : {true, false}) {
        const char *how = sysfs ? "sysfs" : "no sysfs";
        QTest::addRow("/dev/null, %s", how) << "null" << sysfs << false;
        QTest::addRow("folder, %s", how) << "folder" << sysfs << false;
        QTest::addRow("plain file, %s", how) << "file" << sysfs << false;
        QTest::addRow("missing, %s", how) << "missing" << sysfs << false;
        QTest::addRow("pseudo-terminal, %s", how) << "pty" << sysfs << true;
        QTest::addRow("link to a pseudo-terminal, %s", how) << "link" << sysfs << true;
    }
}

void TestPortTable::terminalDevices()
{
    QFETCH(QString, what);
    QFETCH(bool, withSysfs);
    QFETCH(bool, terminal);
    // The sysfs rows need /sys/dev/char; they are skipped where it is missing.
    if (withSysfs && !QFileInfo::exists("/sys/dev/char")) QSKIP("no sysfs here");
    QTemporaryDir dir;
    const Pty pty;
    QVERIFY2(!pty.slave().isEmpty(), "no pseudo-terminal");
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(pty.slave(), dir.filePath("link")));
    const QMap<QString, QString> paths{{"null", "/dev/null"},
                                       {"folder", dir.path()},
                                       {"file", dir.filePath("plain")},
                                       {"missing", dir.filePath("none")},
                                       {"pty", pty.slave()},
                                       {"link", dir.filePath("link")}};
    const QString sysfs = withSysfs ? QStringLiteral("/sys") : dir.filePath("nosys");
    // The link resolves to the pseudo-terminal and counts as one; /dev/null is a character device
    // and still does not count.
    QCOMPARE(isTerminalDevice(paths.value(what), sysfs), terminal);
}

void TestPortTable::linksToNonTerminalsLeftOut()
{
    // A real /dev: links to /dev/null, a folder and a plain file name no phone; the demo phone's
    // pseudo-terminal is still listed and found.
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("ports")));
    QVERIFY(QDir().mkpath(dir.filePath("folder")));
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    const Pty pty;
    QVERIFY2(!pty.slave().isEmpty(), "no pseudo-terminal");
    // COM3 to COM5 point at a non-terminal device, a folder and a plain file; only COM6 reaches a
    // terminal.
    QVERIFY(QFile::link("/dev/null", dir.filePath("ports/COM3")));
    QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("ports/COM4")));
    QVERIFY(QFile::link(dir.filePath("plain"), dir.filePath("ports/COM5")));
    QVERIFY(QFile::link(pty.slave(), dir.filePath("ports/COM6")));

    // No kernel ports: a sysfs root with nothing in it; terminals are told by the real sysfs.
    LinuxPortTable table(dir.filePath("ports"), dir.filePath("nosys"), "/dev");
    // The hook uses the real check with its default sysfs, in place of FakeSystem's set of paths.
    table.isTerminal = [](const QString &path) { return isTerminalDevice(path); };
    // The shown device name is "pts" plus the slave's number, as pts/3 gives pts3 in the fake
    // system.
    const QByteArray pts = "pts" + QFileInfo(pty.slave()).fileName().toLatin1();
    QCOMPARE(listed(table.serialPorts()), QByteArrayList{"COM6 \\Device\\" + pts});
    QCOMPARE(ListSerialPorts(table),
             QByteArrayList{"COM6 \\Device\\" + pts + "     " + demoPhoneDisplayName()});
    // Links that are left out of the list also give no device path, so they cannot be opened by
    // number.
    for (int n : {3, 4, 5})
        QVERIFY(table.devicePathForPort(n).isEmpty());
    // The answer equals the slave path itself, not the path of the link that names it.
    QCOMPARE(table.devicePathForPort(6), pty.slave());
}

QTEST_GUILESS_MAIN(TestPortTable)
#include "test_port_table.moc"
