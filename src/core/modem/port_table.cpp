#include "core/modem/port_table.h"

#include "core/text/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {

const QByteArray kDevicePrefix = "\\Device\\";

constexpr int kBuiltInPorts = 32; // ttyS0..ttyS31 are COM1..COM32
constexpr int kRangeSize = 32;
constexpr int kFirstPooledPort = 129;
constexpr int kLastPort = 999;                            // the port field holds three digits
constexpr decltype(statfs::f_type) kDevptsMagic = 0x1cd1; // linux/magic.h DEVPTS_SUPER_MAGIC

struct Range
{
    const char *stem;
    int first;
};
constexpr Range kRanges[] = {{"ttyUSB", 33}, {"ttyACM", 65}, {"rfcomm", 97}};

// "ttyUSB12" -> {"ttyUSB", 12}; a name without trailing digits has index -1.
std::pair<QString, int> splitIndex(const QString &name)
{
    qsizetype i = name.size();
    while (i > 0 && name[i - 1].isDigit() && name[i - 1].unicode() < 128)
        --i;
    if (i == name.size() || name.size() - i > 3) return {name, -1};
    return {name.first(i), name.sliced(i).toInt()};
}

// The service a device path names, by the rule the port list applies to it: the part after "\Device\"
// without its one to three trailing digits (a name with more digits keeps all but the last three).
QByteArray serviceOf(const QByteArray &devicePath)
{
    if (!devicePath.toLower().startsWith(kDevicePrefix.toLower())) return {};
    const QByteArray name = devicePath.mid(kDevicePrefix.size());
    qsizetype digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
        ++digits;
    digits = std::min<qsizetype>(digits, 3);
    if (digits == 0 || digits == name.size()) return {};
    return name.first(name.size() - digits);
}

QByteArray readAttribute(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return cp1251::fromUnicode(QString::fromUtf8(f.read(4096)).trimmed());
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool sameText(const QByteArray &a, const QByteArray &b)
{
    return cp1251::toUnicode(a).compare(cp1251::toUnicode(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QString PortTable::devicePathForPortName(const QString &portName) const
{
    if (portName.size() < 4 || portName.size() > 6 ||
        !portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return {};
    int number = 0;
    for (QChar c : QStringView(portName).sliced(3)) {
        if (c < u'0' || c > u'9') return {};
        number = number * 10 + (c.unicode() - u'0');
    }
    return number > 0 ? devicePathForPort(number) : QString();
}

MemoryPortTable::MemoryPortTable(QList<PortTableEntry> ports, QMap<QByteArray, QByteArray> displayNames,
                                 QMap<int, QString> devices)
    : m_ports(std::move(ports)), m_displayNames(std::move(displayNames)), m_devices(std::move(devices))
{}

QByteArray MemoryPortTable::driverDisplayName(const QByteArray &service) const
{
    for (auto it = m_displayNames.cbegin(); it != m_displayNames.cend(); ++it)
        if (sameText(it.key(), service)) return it.value();
    return {};
}

QByteArray demoPhoneDisplayName()
{
    return cp1251::fromUnicode(QStringLiteral(u"Демо-телефон (симулятор)"));
}

bool isTerminalDevice(const QString &path, const QString &sysfsRoot)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // The kernel files every registered character device under its class; a terminal's class is tty, that
    // of /dev/null and its kind is mem. Asking sysfs opens nothing, so a phone's DTR line is left alone.
    const QString entry =
        sysfsRoot + QStringLiteral("/dev/char/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    const QString subsystem = QFileInfo(entry + QStringLiteral("/subsystem")).canonicalFilePath();
    if (!subsystem.isEmpty()) return QFileInfo(subsystem).fileName() == QLatin1String("tty");
    // Pseudo-terminals (the demo phone) have no entry there, but live on the devpts file system. Opening
    // one would tell its simulator that a client came and went.
    struct statfs fs
    {
    };
    if (::statfs(native.constData(), &fs) == 0 && fs.f_type == kDevptsMagic) return true;
    // Without sysfs, ask the device itself. A terminal that another program holds exclusively refuses to
    // open with EBUSY, and is a terminal all the same.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EBUSY;
    const bool tty = ::isatty(fd) == 1;
    ::close(fd);
    return tty;
}

LinuxPortTable::LinuxPortTable(QString linksFolder, QString sysfsRoot, QString devRoot)
    : m_linksFolder(std::move(linksFolder)), m_sysfsRoot(std::move(sysfsRoot)), m_devRoot(std::move(devRoot))
{
    isTerminal = [root = m_sysfsRoot](const QString &path) { return isTerminalDevice(path, root); };
}

QByteArray LinuxPortTable::describe(const QString &kernelName) const
{
    // An rfcomm device hangs below the Bluetooth adapter, whose USB strings would name the adapter, not the
    // phone at the other end.
    if (kernelName.startsWith(QLatin1String("rfcomm")))
        return cp1251::fromUnicode(QStringLiteral(u"Bluetooth-порт (RFCOMM)"));

    const QString device =
        canonical(m_sysfsRoot + QStringLiteral("/class/tty/") + kernelName + QStringLiteral("/device"));
    if (device.isEmpty()) return {};
    const QString root = canonical(m_sysfsRoot);
    for (QString dir = device; dir.startsWith(root + u'/'); dir = QFileInfo(dir).path()) {
        if (!QFileInfo::exists(dir + QStringLiteral("/idVendor"))) continue;
        const QByteArray maker = readAttribute(dir + QStringLiteral("/manufacturer"));
        const QByteArray product = readAttribute(dir + QStringLiteral("/product"));
        // Many products already begin with the maker's name ("HUAWEI" + "HUAWEI Mobile").
        if (maker.isEmpty() || product.toLower().startsWith(maker.toLower())) {
            if (!product.isEmpty()) return product;
        } else {
            return product.isEmpty() ? maker : maker + ' ' + product;
        }
        break;
    }
    const QString driver = canonical(device + QStringLiteral("/driver"));
    return driver.isEmpty() ? QByteArray() : cp1251::fromUnicode(QFileInfo(driver).fileName());
}

QList<LinuxPortTable::Port> LinuxPortTable::kernelPorts() const
{
    QList<Port> ports;
    QList<Port> pooled;
    const QDir ttyDir(m_sysfsRoot + QStringLiteral("/class/tty"));
    const QStringList names =
        ttyDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const auto [stem, index] = splitIndex(name);
        const bool hasDevice = QFileInfo::exists(ttyDir.filePath(name) + QStringLiteral("/device"));
        if (!hasDevice && !(stem == QLatin1String("rfcomm") && index >= 0)) continue; // consoles, ptys

        Port port;
        port.name = cp1251::fromUnicode(name);
        port.devicePath = kDevicePrefix + port.name;
        port.device = m_devRoot + u'/' + name;
        port.description = describe(name);
        if (stem == QLatin1String("ttyS") && index >= 0) {
            // Named after the serial driver, so that the list leaves the built-in ports out.
            port.devicePath = kDevicePrefix + "Serial" + QByteArray::number(index);
            if (index < kBuiltInPorts) port.number = index + 1;
        }
        for (const Range &r : kRanges)
            if (stem == QLatin1String(r.stem) && index >= 0 && index < kRangeSize)
                port.number = r.first + index;
        (port.number ? ports : pooled).append(port);
    }

    std::sort(pooled.begin(), pooled.end(), [](const Port &a, const Port &b) {
        const auto [stemA, indexA] = splitIndex(cp1251::toUnicode(a.name));
        const auto [stemB, indexB] = splitIndex(cp1251::toUnicode(b.name));
        return stemA != stemB ? stemA < stemB : indexA < indexB;
    });
    int next = kFirstPooledPort;
    for (Port &port : pooled) {
        if (next > kLastPort) break;
        port.number = next++;
        ports.append(port);
    }
    return ports;
}

QList<LinuxPortTable::Port> LinuxPortTable::linkedPorts() const
{
    QList<Port> ports;
    QSet<int> numbers;
    const QString devRoot = canonical(m_devRoot);
    const QDir links(m_linksFolder);
    const QFileInfoList entries =
        links.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : entries) {
        if (!link.isSymLink()) continue;
        const QString name = link.fileName();
        const auto [stem, number] = splitIndex(name);
        if (stem.compare(QLatin1String("COM"), Qt::CaseInsensitive) != 0 || number < 1 || name[3] == u'0')
            continue;
        if (numbers.contains(number)) continue; // "COM5" and "com5": the first in name order counts
        const QString target = link.canonicalFilePath();
        if (target.isEmpty()) continue; // the device is gone, say a demo phone that has ended
        // A link to a file or a folder by mistake, or to /dev/null to switch a port off, names no phone.
        if (!isTerminal || !isTerminal(target)) continue;

        Port port;
        port.number = number;
        port.device = target;
        const QFileInfo targetInfo(target);
        if (!devRoot.isEmpty() && target.startsWith(devRoot + QStringLiteral("/pts/"))) {
            port.name = "pts" + cp1251::fromUnicode(targetInfo.fileName());
            port.description = demoPhoneDisplayName();
        } else {
            port.name = cp1251::fromUnicode(targetInfo.fileName());
            if (targetInfo.path() == devRoot) port.description = describe(targetInfo.fileName());
        }
        port.devicePath = kDevicePrefix + port.name;
        numbers.insert(number);
        ports.append(port);
    }
    return ports;
}

QList<LinuxPortTable::Port> LinuxPortTable::scan() const
{
    QList<Port> ports = linkedPorts();
    QSet<int> linked;
    for (const Port &p : ports)
        linked.insert(p.number);
    for (const Port &p : kernelPorts())
        if (!linked.contains(p.number)) ports.append(p);
    std::sort(ports.begin(), ports.end(), [](const Port &a, const Port &b) { return a.number < b.number; });
    return ports;
}

QList<PortTableEntry> LinuxPortTable::serialPorts() const
{
    QList<PortTableEntry> entries;
    for (const Port &p : scan())
        entries.append({p.devicePath, "COM" + QByteArray::number(p.number)});
    return entries;
}

QByteArray LinuxPortTable::driverDisplayName(const QByteArray &service) const
{
    if (service.isEmpty()) return {};
    QList<Port> kind;
    QList<QByteArray> descriptions;
    for (const Port &p : scan()) {
        if (!sameText(serviceOf(p.devicePath), service) || p.description.isEmpty()) continue;
        kind.append(p);
        if (!descriptions.contains(p.description)) descriptions.append(p.description);
    }
    if (descriptions.size() <= 1) return descriptions.value(0);
    QList<QByteArray> each;
    for (const Port &p : kind)
        each.append(p.name + ": " + p.description);
    return each.join("; ");
}

QString LinuxPortTable::devicePathForPort(int number) const
{
    for (const Port &p : scan())
        if (p.number == number) return p.device;
    return {};
}

std::unique_ptr<PortTable> makeSystemPortTable(const QString &portsFolder)
{
    return std::make_unique<LinuxPortTable>(portsFolder);
}
