/*
 * Runs the phone simulator as a child process and talks to it line by line over its standard input
 * and output. start() reads its first output line to learn the terminal path. command() writes one
 * control line and reads one reply. Both use readLine(), which waits against one deadline. stop()
 * runs before each start and in the destructor, so each object has at most one simulator.
 */
#include "phone_sim.h"

#include <QDeadlineTimer>

PhoneSim::PhoneSim(const QString &binary)
    : m_binary(binary.isEmpty() ? qEnvironmentVariable("PHONE_SIM") : binary)
{
    // The simulator's stderr (its --trace log, its complaints) goes where ours goes.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PhoneSim::~PhoneSim()
{
    stop();
}

bool PhoneSim::start(const QStringList &extraArgs, int timeoutMs)
{
    // Clearing the error and the path first keeps a failed start from leaving the previous run's
    // terminal in ptyPath().
    stop();
    m_error.clear();
    m_ptyPath.clear();
    if (m_binary.isEmpty()) {
        m_error = "no phone-sim binary: PHONE_SIM is not set";
        return false;
    }
    m_process.start(m_binary, extraArgs);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = "phone-sim did not start: " + m_process.errorString();
        return false;
    }
    // Its first line names the terminal: "PTY /dev/pts/5".
    const QString first = readLine(timeoutMs);
    if (!first.startsWith("PTY /")) {
        m_error = first.isEmpty() ? "phone-sim printed no terminal" : "phone-sim said: " + first;
        stop();
        return false;
    }
    // mid(4) drops "PTY ", so "PTY /dev/pts/5" yields "/dev/pts/5".
    m_ptyPath = first.mid(4);
    return true;
}

QString PhoneSim::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // A simulator that has exited returns empty at once instead of waiting out the deadline.
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) return {};
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString PhoneSim::command(const QString &line, int timeoutMs)
{
    if (!isRunning()) return {};
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(timeoutMs);
    const QString reply = readLine(timeoutMs);
    // "hangup" and "pty" answer "OK PTY <path> ...": the terminal to use from now on.
    if (reply.startsWith("OK PTY /")) m_ptyPath = reply.section(' ', 2, 2);
    return reply;
}

void PhoneSim::stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    // SIGTERM gets five seconds; after that the process is killed and waited for another five.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
