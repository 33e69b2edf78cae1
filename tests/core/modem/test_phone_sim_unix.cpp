// phone-sim on a unix stream socket (--unix): one client at a time, a client that goes is a hang-up, and the
// next one starts on a clean line.

#include "support/phone_sim.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A client of the socket with plain POSIX calls: the core links no Qt Network.
class SocketClient
{
public:
    ~SocketClient() { close(); }
    bool connectTo(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(qMin<qsizetype>(name.size(), 100)));
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    void write(const QByteArray &bytes)
    {
        QVERIFY(::write(m_fd, bytes.constData(), size_t(bytes.size())) > 0);
    }
    // What came within the time, until the needle is in it; on the peer's hang-up, *hungUp is set.
    QByteArray readUntil(const QByteArray &needle, int timeoutMs, bool *hungUp = nullptr)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_read.contains(needle) && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) break;
            char buffer[1024];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (hungUp) *hungUp = true;
                break;
            }
            m_read.append(buffer, n);
        }
        return m_read;
    }
    void close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_read;
};

} // namespace

class TestPhoneSimUnix : public QObject
{
    Q_OBJECT

private slots:
    void oneClientAtATimeAndHangUps();
};

void TestPhoneSimUnix::oneClientAtATimeAndHangUps()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phone.sock"));
    {
        PhoneSim sim;
        QVERIFY2(sim.start({QStringLiteral("--unix"), path}), qPrintable(sim.errorString()));
        QCOMPARE(sim.ptyPath(), path);

        SocketClient first;
        QVERIFY(first.connectTo(path));
        first.write("AT+CGMM\r");
        QVERIFY(first.readUntil("OK\r\n", 5000).contains("SIMCOM_SIM900"));
        QTRY_COMPARE(sim.command(QStringLiteral("pty")),
                     QStringLiteral("OK PTY ") + path + QStringLiteral(" client"));

        // A second client waits while the first holds the line, and is answered once the first goes. The
        // first one's half-typed line is not the second's.
        SocketClient second;
        QVERIFY(second.connectTo(path));
        second.write("AT+CGMI\r");
        first.write("AT+CG");
        QVERIFY(second.readUntil("OK", 300).isEmpty());
        first.close();
        const QByteArray answer = second.readUntil("OK\r\n", 5000);
        QVERIFY2(answer.contains("SIMCOM_Ltd") && !answer.contains("ERROR"), answer.constData());

        // A hang-up closes the client's connection; the socket stays for the next one.
        QCOMPARE(sim.command(QStringLiteral("hangup")), QStringLiteral("OK PTY ") + path);
        bool hungUp = false;
        second.readUntil("never", 5000, &hungUp);
        QVERIFY(hungUp);
        SocketClient third;
        QVERIFY(third.connectTo(path));
        third.write("AT\r");
        QVERIFY(third.readUntil("OK\r\n", 5000).contains("OK"));
        sim.stop();
    }
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestPhoneSimUnix)
#include "test_phone_sim_unix.moc"
