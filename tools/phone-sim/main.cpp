// phone-sim: a GSM phone on a pseudo-terminal, speaking AT commands in PDU mode. See README.md.

#include "control.h"
#include "demo.h"
#include "modem_line.h"
#include "phone.h"
#include "pseudo_terminal.h"
#include "serial_wire.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a socket pair: onSignal writes to [1] and a QSocketNotifier on [0] wakes the event
// loop. They stay -1 when quitOnSignals could not create the pair.
int g_signalPipe[2] = {-1, -1};

// Only calls write(), which may be used inside a signal handler, and leaves quitting to the event
// loop. The byte's value is never looked at, and a failed write is ignored because a handler has
// nothing useful to do about it.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop normally, so the ports/ link is removed on the way out.
void quitOnSignals(QCoreApplication *app)
{
    // Without the socket pair no handlers are installed, so these signals keep their default
    // action and end the process without the event loop's cleanup.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by one of these signals resume instead of failing
    // with EINTR somewhere else in the program.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    // A reader of our stdout that went away must not kill us before the link is cleaned up.
    std::signal(SIGPIPE, SIG_IGN);
}

// Bytes of the serial line, readable in a log: "AT+CMGF=0\r".
QByteArray printable(const QByteArray &bytes)
{
    // Example: "AT\r" logs as AT\r, and a Ctrl-Z byte logs as \x1a. A backslash in the data is
    // escaped as \x5c, so every backslash in the log starts an escape.
    QByteArray out;
    for (const char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return out;
}

void trace(const char *direction, const QByteArray &bytes)
{
    // The direction prefix, the escaped bytes and the newline go out in a single fwrite, so one
    // chunk of traffic stays on one log line.
    const QByteArray line = direction + printable(bytes) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

// Steps run in a fixed order: parse the options, install signal handling, open the terminal, build
// the objects, apply the options, wire the signals, print the PTY line, and only then read stdin
// and run the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("phone-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription("A GSM phone on a pseudo-terminal, for tests and demonstrations.");
    parser.addHelpOption();
    const QCommandLineOption linkOption("link", "Keep a symbolic link at <path> pointing at the terminal.",
                                        "path");
    const QCommandLineOption unixOption(
        "unix", "Serve the phone on a unix stream socket at <path> instead of a terminal.", "path");
    const QCommandLineOption demoOption("demo", "Start with a few messages in the phone.");
    const QCommandLineOption pinOption("pin", "The SIM asks for this PIN.", "code");
    const QCommandLineOption noControlOption("no-control", "Ignore stdin (no control commands).");
    const QCommandLineOption traceOption("trace", "Log the serial traffic and each sent message on stderr.");
    const QCommandLineOption answerOption("answer-after", "Each sent message is answered <seconds> later.",
                                          "seconds");
    const QCommandLineOption baudOption("baud", "Pace the line as a serial cable of <rate> bits per second.",
                                        "rate");
    const QCommandLineOption latencyOption("latency", "Each answer leaves <ms> after its command.", "ms");
    const QCommandLineOption reportsOption(
        "reports",
        "Status reports on parts sent with TP-SRR: delivered, failed, pending-then-delivered or none, "
        "optionally with :<delay ms>.",
        "policy[:ms]");
    const QCommandLineOption profileOption(
        "profile", "Behave like a family of real phones (comma-separated; README.md lists them).", "name");
    parser.addOptions({linkOption, unixOption, demoOption, pinOption, noControlOption, traceOption,
                       answerOption, baudOption, latencyOption, reportsOption, profileOption});
    // process() handles --help itself and rejects unknown options before anything is opened.
    parser.process(app);

    // Installed before the terminal exists: a signal that arrives during setup leaves its byte
    // waiting, and the loop quits as soon as exec() starts.
    quitOnSignals(&app);

    PseudoTerminal terminal;
    QString error;
    const bool opened = parser.isSet(unixOption) ? terminal.listenUnix(parser.value(unixOption), &error)
                                                 : terminal.open(&error);
    // The link is only made once the terminal or socket is open; either failure prints the error
    // it reported and exits with status 1.
    if (!opened || (parser.isSet(linkOption) && !terminal.setLink(parser.value(linkOption), &error))) {
        std::fprintf(stderr, "phone-sim: %s\n", qPrintable(error));
        return 1;
    }

    Phone phone;
    ModemLine line(&phone);
    SerialWire wire;
    Control control(&phone, &line, &terminal, &wire);
    // An unknown name exits with the full list, "plain" included. The profile is applied before
    // the demo messages and the PIN, so storages it reassigns are already in place.
    if (parser.isSet(profileOption) && !phone.setProfile(parser.value(profileOption))) {
        std::fprintf(stderr, "phone-sim: --profile wants %s\n", qPrintable(Phone::profileNames().join(", ")));
        return 1;
    }
    if (parser.isSet(demoOption)) loadDemoMessages(&phone);
    if (parser.isSet(pinOption)) phone.setPin(parser.value(pinOption));
    // toInt() gives 0 for text that is not a number, and qMax turns negative numbers into 0, so a
    // bad value means "at once" rather than an error.
    if (parser.isSet(answerOption)) answerSentMessages(&phone, qMax(0, parser.value(answerOption).toInt()));
    if (parser.isSet(baudOption)) wire.setBaud(qMax(0, parser.value(baudOption).toInt()));
    if (parser.isSet(latencyOption)) line.setLatency(qMax(0, parser.value(latencyOption).toInt()));
    if (parser.isSet(reportsOption)) {
        // Examples: "failed:250" gives Failed with 250 ms; "delivered" alone keeps the 1000 ms
        // default; "none:1:2", "delivered:x" and "delivered:-5" are all rejected.
        const QStringList parts = parser.value(reportsOption).split(':');
        Phone::ReportPolicy policy = Phone::ReportPolicy::Delivered;
        bool delayOk = true;
        const int delay = parts.size() > 1 ? parts.at(1).toInt(&delayOk) : 1000;
        if (parts.size() > 2 || !Phone::reportPolicy(parts.at(0), &policy) || !delayOk || delay < 0) {
            std::fprintf(stderr,
                         "phone-sim: --reports wants delivered, failed, pending-then-delivered or none, "
                         "and :<delay ms>\n");
            return 1;
        }
        phone.setReports(policy, delay);
    }

    // Connected first, so a line is logged before the echo and reply it causes.
    if (parser.isSet(traceOption)) {
        QObject::connect(&terminal, &PseudoTerminal::received, [](const QByteArray &b) { trace("<< ", b); });
        QObject::connect(&line, &ModemLine::transmit, [](const QByteArray &b) { trace(">> ", b); });
        QObject::connect(&terminal, &PseudoTerminal::clientConnected,
                         [] { trace("-- ", "client opened the port"); });
        QObject::connect(&terminal, &PseudoTerminal::clientDisconnected,
                         [] { trace("-- ", "client closed the port"); });
        QObject::connect(&phone, &Phone::submittedPdu, [](const QByteArray &hex) {
            const pdu::DecodeResult decoded = pdu::decode(hex);
            trace("-- sent to ", (decoded.message.address.value + ": " + decoded.message.text).toUtf8());
        });
    }

    // The data path runs terminal → wire → line for what the client types, and line → wire →
    // terminal for what the phone answers, so baud pacing applies in both directions.
    QObject::connect(&terminal, &PseudoTerminal::received, &wire, &SerialWire::fromClient);
    QObject::connect(&wire, &SerialWire::deliverToPhone, &line, &ModemLine::receive);
    // On disconnect both the wire and the line are reset, so bytes still queued for pacing and a
    // half-typed command are both dropped.
    QObject::connect(&terminal, &PseudoTerminal::clientDisconnected, &wire, &SerialWire::reset);
    QObject::connect(&terminal, &PseudoTerminal::clientDisconnected, &line, &ModemLine::reset);
    QObject::connect(&line, &ModemLine::transmit, &wire, &SerialWire::toClient);
    QObject::connect(&wire, &SerialWire::deliverToClient, &terminal, &PseudoTerminal::write);
    // Unsolicited codes go through the line rather than straight to the terminal, so any echo
    // still buffered there is flushed ahead of them.
    QObject::connect(&phone, &Phone::unsolicited, &line, &ModemLine::sendUnsolicited);
    // Hung up from the event loop, once the bytes of this round are out, also through a slow wire.
    QObject::connect(
        &line, &ModemLine::hangUpRequested, &terminal,
        [&terminal, &wire] {
            // afterSent waits until the wire has let out every queued byte, so the verdict and
            // echo before a hang-up still reach the client at a slow baud rate.
            wire.afterSent([&terminal] {
                QString error;
                if (!terminal.hangUp(&error)) std::fprintf(stderr, "phone-sim: %s\n", qPrintable(error));
            });
        },
        Qt::QueuedConnection);
    // Queued, so the reply to the quit command is written before the event loop stops.
    QObject::connect(&control, &Control::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The slave path is the first line on stdout and is flushed at once, so a parent reading
    // through a pipe can open the port before any control reply comes.
    std::printf("PTY %s\n", qPrintable(terminal.slavePath()));
    std::fflush(stdout);
    // With --no-control nothing reads stdin, and only a signal or a hang-up path ends the program.
    if (!parser.isSet(noControlOption)) control.listen();

    const int status = app.exec();
    terminal.close();
    return status;
}
