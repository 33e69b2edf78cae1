#pragma once

// The real ModemManager daemon in its test mode on a private bus, with phone-sim on a unix socket as its one
// modem, started and ended through scripts/mm-test in a folder of its own. The program's ModemManager code
// reaches it through DBUS_SYSTEM_BUS_ADDRESS, which start() sets for this process: start it before anything
// here touches the system bus.
//
//     ModemManagerDaemon daemon;
//     QVERIFY2(daemon.start(), qPrintable(daemon.errorString()));
//     daemon.sim().command("fail-next-send 38");

#include "support/phone_sim.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

class ModemManagerDaemon
{
public:
    ~ModemManagerDaemon() { stop(); }

    // Starts phone-sim (with the extra arguments) and the daemon, and waits until the modem is registered.
    bool start(const QStringList &simArgs = {}) { return startSim(simArgs) && startDaemon(); }
    // The two halves of start(), for a phone that must hold something before ModemManager first reads it.
    bool startSim(const QStringList &simArgs = {})
    {
        if (!m_dir.isValid()) return failed(QStringLiteral("no temporary folder"));
        if (!m_sim.start(QStringList{QStringLiteral("--unix"), socketPath()} + simArgs))
            return failed(QStringLiteral("phone-sim: ") + m_sim.errorString());
        return true;
    }
    bool startDaemon()
    {
        const QString out =
            script({QStringLiteral("start"), m_dir.filePath(QStringLiteral("mm")), socketPath()});
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0) m_env.insert(line.left(eq), line.mid(eq + 1).trimmed());
        }
        if (!m_env.contains(QStringLiteral("MODEM")))
            return failed(QStringLiteral("ModemManager did not start: ") + out + m_scriptError);
        m_started = true;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress().toUtf8());
        return true;
    }
    void stop()
    {
        if (m_started) script({QStringLiteral("stop"), m_dir.filePath(QStringLiteral("mm"))});
        m_started = false;
        m_sim.stop();
    }
    // What the stand-in polkit answers for ModemManager's actions: allow everything, or refuse those named.
    bool polkit(const QString &verdict, const QStringList &actions = {})
    {
        QProcess process;
        script(QStringList{QStringLiteral("polkit"), m_dir.filePath(QStringLiteral("mm")), verdict} + actions,
               &process);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    PhoneSim &sim() { return m_sim; }
    QString busAddress() const { return m_env.value(QStringLiteral("BUS")); }
    // The modem's object path as the daemon first exported it.
    QString modemPath() const { return m_env.value(QStringLiteral("MODEM")); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("phone.sock")); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("mm/modemmanager.log")); }
    QString errorString() const { return m_error; }

private:
    bool failed(const QString &error)
    {
        m_error = error;
        return false;
    }
    QString script(const QStringList &args, QProcess *given = nullptr)
    {
        QProcess own;
        QProcess &process = given ? *given : own;
        process.start(QStringLiteral("bash"), QStringList{qEnvironmentVariable("PALOMIR_SOURCE_DIR") +
                                                          QStringLiteral("/scripts/mm-test")} +
                                                  args);
        process.waitForFinished(120000);
        m_scriptError = QString::fromUtf8(process.readAllStandardError());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    PhoneSim m_sim;
    QHash<QString, QString> m_env;
    QString m_error;
    QString m_scriptError;
    bool m_started = false;
};
