#pragma once

// The control interface tests and benchmarks drive the simulator with: one command per line on stdin, exactly
// one reply line on stdout for each ("OK ..." or "ERR ..."). The commands are listed in README.md.

#include <QByteArray>
#include <QObject>
#include <QStringList>

class ModemLine;
class Phone;
class PseudoTerminal;
class SerialWire;
class QSocketNotifier;

class Control : public QObject
{
    Q_OBJECT
public:
    Control(Phone *phone, ModemLine *line, PseudoTerminal *terminal, SerialWire *wire,
            QObject *parent = nullptr);

    // Reads commands from stdin from now on; quitRequested() follows its end.
    void listen();
    // One command line in, its reply line out (without the newline).
    QByteArray handle(const QByteArray &line);

signals:
    void quitRequested();

private:
    using Handler = QByteArray (Control::*)(const QStringList &args);
    struct Command
    {
        const char *name;
        int minArgs;
        int maxArgs;  // -1: any number
        bool rawText; // the rest of the line is one argument, quotes and all
        Handler handler;
        const char *usage;
        const char *sample;
    };
    static const Command s_commands[];

    void onStdin();
    static QByteArray usageError(const char *name);

    QByteArray cmdDeliver(const QStringList &args);
    QByteArray cmdInbox(const QStringList &args);
    QByteArray cmdMessage(const QStringList &args);
    QByteArray cmdClearInbox(const QStringList &args);
    QByteArray cmdSubmitted(const QStringList &args);
    QByteArray cmdClearSubmitted(const QStringList &args);
    QByteArray cmdFailNextSend(const QStringList &args);
    QByteArray cmdSilence(const QStringList &args);
    QByteArray cmdSlow(const QStringList &args);
    QByteArray cmdGarbage(const QStringList &args);
    QByteArray cmdUnsolicited(const QStringList &args);
    QByteArray cmdHangUp(const QStringList &args);
    QByteArray cmdLateSend(const QStringList &args);
    QByteArray cmdStorageParams(const QStringList &args);
    QByteArray cmdHangUpAfterSend(const QStringList &args);
    QByteArray cmdPin(const QStringList &args);
    QByteArray cmdOperator(const QStringList &args);
    QByteArray cmdBattery(const QStringList &args);
    QByteArray cmdUssd(const QStringList &args);
    QByteArray cmdPhoneBook(const QStringList &args);
    QByteArray cmdStorageSize(const QStringList &args);
    QByteArray cmdSignal(const QStringList &args);
    QByteArray cmdIdentity(const QStringList &args);
    QByteArray cmdPtyPath(const QStringList &args);
    QByteArray cmdPing(const QStringList &args);
    QByteArray cmdHelp(const QStringList &args);
    QByteArray cmdQuit(const QStringList &args);
    QByteArray cmdStore(const QStringList &args);
    QByteArray cmdRemove(const QStringList &args);
    QByteArray cmdLine(const QStringList &args);
    QByteArray cmdTraffic(const QStringList &args);
    QByteArray cmdHeard(const QStringList &args);
    QByteArray cmdChains(const QStringList &args);
    QByteArray cmdReports(const QStringList &args);
    QByteArray cmdCnmiDs(const QStringList &args);
    QByteArray cmdReportStorage(const QStringList &args);
    QByteArray cmdProfile(const QStringList &args);

    Phone *m_phone;
    ModemLine *m_line;
    PseudoTerminal *m_terminal;
    SerialWire *m_wire;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_buffer;
    int m_concatReference = 0;
};
