#pragma once

// Runs the phone simulator (tools/phone-sim) for a test or a benchmark and drives its control interface.
//
//     PhoneSim sim;                       // binary from the PHONE_SIM environment variable
//     QVERIFY2(sim.start({"--demo"}), qPrintable(sim.errorString()));
//     port.setPortName(sim.ptyPath());
//     QCOMPARE(sim.command("fail-next-send 38"), "OK");

#include <QProcess>
#include <QString>
#include <QStringList>

class PhoneSim
{
public:
    // binary: the phone-sim executable; empty takes the PHONE_SIM environment variable, which ctest sets.
    explicit PhoneSim(const QString &binary = {});
    ~PhoneSim();
    PhoneSim(const PhoneSim &) = delete;
    PhoneSim &operator=(const PhoneSim &) = delete;

    // Starts the simulator with extra arguments ("--demo", "--pin", "1234", "--link", path) and waits until
    // its pseudo-terminal is open. False when it did not start; errorString() says why.
    bool start(const QStringList &extraArgs = {}, int timeoutMs = 10000);
    // The device a client opens, e.g. "/dev/pts/5". A "hangup" command moves it to a new terminal; this
    // follows.
    QString ptyPath() const { return m_ptyPath; }
    // Sends one control line ("deliver ME +79161234567 ucs2 D09FD180...") and returns its reply line without
    // the newline ("OK 1", "ERR ..."); an empty string when no reply came in time or the simulator is not
    // running.
    QString command(const QString &line, int timeoutMs = 5000);
    // Ends the simulator with SIGTERM to its PID and waits for it (SIGKILL if it does not go).
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    QString errorString() const { return m_error; }

private:
    QString readLine(int timeoutMs);

    QString m_binary;
    QProcess m_process;
    QString m_ptyPath;
    QString m_error;
};
