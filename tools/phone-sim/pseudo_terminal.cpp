#include "pseudo_terminal.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

// While nobody holds the slave open the master reports a hang-up continuously, so its notifier is off then.
// A client's arrival is seen through inotify on the slave device at once; where inotify cannot watch it, by
// polling the master this often.
constexpr int kClientPollMs = 20;

QString systemError(const char *what)
{
    return QString("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PseudoTerminal::PseudoTerminal(QObject *parent) : QObject(parent)
{
    m_pollTimer.setInterval(kClientPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &PseudoTerminal::pollForClient);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(QString *error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        *error = systemError("grantpt/unlockpt");
        ::close(master);
        return false;
    }
    const char *name = ptsname(master);
    if (!name) {
        *error = systemError("ptsname");
        ::close(master);
        return false;
    }
    // Termios set through the master apply to the slave: raw, so neither side's bytes are echoed or changed
    // by the line discipline before the client sets its own modes.
    termios modes{};
    if (tcgetattr(master, &modes) == 0) {
        cfmakeraw(&modes);
        modes.c_cflag |= CLOCAL | CREAD;
        cfsetspeed(&modes, B115200);
        tcsetattr(master, TCSANOW, &modes);
    }
    m_master = master;
    m_slavePath = QString::fromLocal8Bit(name);
    m_outgoing.clear();
    m_connected = false;

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::onWritable);
    watchSlave();
    pollForClient();
    return m_linkPath.isEmpty() || updateLink(error);
}

bool PseudoTerminal::setLink(const QString &linkPath, QString *error)
{
    m_linkPath = QFileInfo(linkPath).absoluteFilePath();
    return updateLink(error);
}

bool PseudoTerminal::updateLink(QString *error)
{
    const QFileInfo info(m_linkPath);
    if (info.exists() && !info.isSymLink()) {
        *error = m_linkPath + " exists and is not a symbolic link";
        return false;
    }
    QDir().mkpath(info.absolutePath());
    // A new link is made beside the old one and renamed over it, so the name never points nowhere.
    const QString temporary = m_linkPath + ".new";
    ::unlink(QFile::encodeName(temporary).constData());
    if (::symlink(QFile::encodeName(m_slavePath).constData(), QFile::encodeName(temporary).constData()) !=
            0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_linkPath).constData()) != 0) {
        *error = systemError("symlink");
        return false;
    }
    return true;
}

bool PseudoTerminal::listenUnix(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path) {
        *error = path + ": the path is too long for a unix socket";
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // A socket left behind by a simulator that was killed is taken over; any other file is not ours to
    // remove.
    struct stat existing
    {
    };
    if (::lstat(name.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(name.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        *error = systemError("socket");
        return false;
    }
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        *error = systemError("bind");
        ::close(listener);
        return false;
    }
    m_listener = listener;
    m_slavePath = QString::fromLocal8Bit(name);
    m_listenNotifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::onConnectionPending);
    return true;
}

void PseudoTerminal::onConnectionPending()
{
    if (m_connected) return;
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    m_master = client;
    m_outgoing.clear();
    m_connected = true;
    // A second client waits in the backlog until this one hangs up, as a second opener of a busy port would.
    m_listenNotifier->setEnabled(false);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::onWritable);
    emit clientConnected();
}

void PseudoTerminal::closeConnection()
{
    // Called from the read notifier's own signal when the client goes: the notifiers go once it returns.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
    m_connected = false;
    m_outgoing.clear();
    m_listenNotifier->setEnabled(true);
}

bool PseudoTerminal::clientPresent()
{
    if (!m_connected && m_listener < 0) pollForClient();
    return m_connected;
}

void PseudoTerminal::pollForClient()
{
    if (m_master < 0 || m_connected) return;
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & POLLHUP)) return;
    m_connected = true;
    m_pollTimer.stop();
    m_readNotifier->setEnabled(true);
    emit clientConnected();
}

void PseudoTerminal::lostClient()
{
    if (m_listener >= 0) {
        closeConnection();
        emit clientDisconnected();
        return;
    }
    m_connected = false;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_outgoing.clear();
    discardUnread();
    if (m_watch < 0) m_pollTimer.start();
    emit clientDisconnected();
}

void PseudoTerminal::discardUnread()
{
    // What the client left unread stays queued in the slave for whoever opens it next, where it would pass
    // for the answer to that client's first command. Only the slave side can flush it.
    const int slave = ::open(QFile::encodeName(m_slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave >= 0) {
        tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
}

void PseudoTerminal::onReadable()
{
    char buffer[4096];
    QByteArray bytes;
    while (true) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (!bytes.isEmpty()) emit received(bytes);
        // EIO: the last client closed the slave.
        if (n == 0 || (n < 0 && errno != EAGAIN)) lostClient();
        return;
    }
}

void PseudoTerminal::write(const QByteArray &bytes)
{
    if (m_master < 0 || !clientPresent()) return;
    m_outgoing += bytes;
    onWritable();
}

void PseudoTerminal::onWritable()
{
    while (!m_outgoing.isEmpty()) {
        const ssize_t n = ::write(m_master, m_outgoing.constData(), size_t(m_outgoing.size()));
        if (n > 0) {
            m_outgoing.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        lostClient();
        return;
    }
    m_writeNotifier->setEnabled(false);
}

bool PseudoTerminal::hangUp(QString *error)
{
    const bool hadClient = m_connected;
    if (m_listener >= 0) {
        if (hadClient) lostClient();
        return true;
    }
    closeMaster();
    if (hadClient) emit clientDisconnected();
    return open(error);
}

void PseudoTerminal::watchSlave()
{
    if (m_inotify < 0) {
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify >= 0) {
            m_inotifyNotifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
            connect(m_inotifyNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::onSlaveEvent);
        }
    }
    if (m_inotify >= 0)
        m_watch = inotify_add_watch(m_inotify, QFile::encodeName(m_slavePath).constData(), IN_OPEN);
    if (m_watch < 0) m_pollTimer.start();
}

void PseudoTerminal::onSlaveEvent()
{
    // Only opens are watched; which one does not matter, the master tells whether a client holds the slave.
    char buffer[4096];
    while (::read(m_inotify, buffer, sizeof buffer) > 0) {
    }
    pollForClient();
}

void PseudoTerminal::closeMaster()
{
    m_pollTimer.stop();
    if (m_watch >= 0) inotify_rm_watch(m_inotify, m_watch);
    m_watch = -1;
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
    m_connected = false;
    m_outgoing.clear();
}

void PseudoTerminal::close()
{
    if (m_listener >= 0) {
        if (m_connected) closeConnection();
        delete m_listenNotifier;
        m_listenNotifier = nullptr;
        ::close(m_listener);
        m_listener = -1;
        ::unlink(QFile::encodeName(m_slavePath).constData());
    }
    closeMaster();
    delete m_inotifyNotifier;
    m_inotifyNotifier = nullptr;
    if (m_inotify >= 0) ::close(m_inotify);
    m_inotify = -1;
    if (!m_linkPath.isEmpty()) {
        // Only our own link goes: another simulator may have taken the name over since.
        const QFileInfo info(m_linkPath);
        if (info.isSymLink() && info.symLinkTarget() == m_slavePath) QFile::remove(m_linkPath);
        m_linkPath.clear();
    }
}
