/*
 * Lets a test driver control the phone simulator through text commands on standard input. listen
 * hooks stdin to onStdin. onStdin collects bytes until each newline and hands every complete line
 * to handle, then writes the one-line reply to stdout. handle picks the entry in s_commands whose
 * name equals the first word, splits the rest into arguments, checks their number against the
 * entry, and calls its cmd handler. The handlers change or report the state of the Phone, the
 * ModemLine, the PseudoTerminal and the SerialWire. Every reply begins with "OK" or "ERR".
 */
#include "control.h"

#include "modem_line.h"
#include "phone.h"
#include "pseudo_terminal.h"
#include "serial_wire.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// The range is inclusive, and out is written even when the text is rejected.
bool toInt(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    *out = text.toInt(&ok);
    return ok && *out >= min && *out <= max;
}

bool isHexText(const QString &text)
{
    // Any whole number of hex byte pairs matches, including none, so an empty string passes and
    // "ABC" does not.
    static const QRegularExpression kHex("^([0-9A-Fa-f]{2})*$");
    return kHex.match(text).hasMatch();
}

// Each message becomes " NAME:index:stat", e.g. " ME:1:1", with a leading space so the pieces can
// be appended straight after "OK <count>".
QByteArray storageList(const SmsStorage &storage)
{
    QByteArray out;
    for (const StoredSms &sms : storage.all())
        out += ' ' + storage.name().toLatin1() + ':' + QByteArray::number(sms.index) + ':' +
               QByteArray::number(int(sms.stat));
    return out;
}

} // namespace

// name, fewest and most arguments, raw text, handler, usage, and a sample exchange (README.md has more).
const Control::Command Control::s_commands[] = {
    {"deliver", 4, 6, false, &Control::cmdDeliver,
     "deliver <ME|SM|mem3> <sender> <gsm7|ucs2> <text as hex of UTF-8> [time=<ISO 8601>] [class=<0-3>]",
     "deliver SM +79161234567 ucs2 D09FD180D0B8D0B2D0B5D182 -> OK 3"},
    {"inbox", 0, 1, false, &Control::cmdInbox, "inbox [ME|SM]", "inbox -> OK 3 ME:1:1 ME:2:0 SM:1:0"},
    {"message", 2, 2, false, &Control::cmdMessage, "message <ME|SM> <index>",
     "message ME 2 -> OK 0 07919761989901F0040B919761214365F70000..."},
    {"clear-inbox", 0, 1, false, &Control::cmdClearInbox, "clear-inbox [ME|SM]", "clear-inbox SM -> OK 1"},
    {"submitted", 0, 1, false, &Control::cmdSubmitted, "submitted [count|<number from 1>]",
     "submitted -> OK 2 0011000B919761214365F70000FF05C8329BFD06 0011000B91..."},
    {"clear-submitted", 0, 0, false, &Control::cmdClearSubmitted, "clear-submitted", "clear-submitted -> OK"},
    {"fail-next-send", 1, 2, false, &Control::cmdFailNextSend, "fail-next-send <cms code> [<sends>]",
     "fail-next-send 38 -> OK"},
    {"silence", 1, 1, false, &Control::cmdSilence, "silence <commands>", "silence 1 -> OK"},
    {"slow", 1, 1, false, &Control::cmdSlow, "slow <ms>", "slow 500 -> OK"},
    {"garbage", 1, 1, false, &Control::cmdGarbage, "garbage <hex bytes>", "garbage 00FF0D -> OK"},
    {"unsolicited", 1, 1, true, &Control::cmdUnsolicited, "unsolicited <text>",
     "unsolicited +CMTI: \"SM\",3 -> OK"},
    {"hangup", 0, 0, false, &Control::cmdHangUp, "hangup", "hangup -> OK PTY /dev/pts/7"},
    {"late-send", 1, 1, false, &Control::cmdLateSend, "late-send <ms>", "late-send 4000 -> OK"},
    {"storage-params", 1, 1, false, &Control::cmdStorageParams, "storage-params <1-3>",
     "storage-params 1 -> OK"},
    {"hangup-after-send", 0, 0, false, &Control::cmdHangUpAfterSend, "hangup-after-send",
     "hangup-after-send -> OK"},
    {"pin", 1, 1, false, &Control::cmdPin, "pin <code>|none", "pin 1234 -> OK"},
    {"operator", 1, 2, false, &Control::cmdOperator, "operator <name> [<MCC MNC digits>]",
     "operator Beeline 25099 -> OK"},
    {"battery", 1, 1, false, &Control::cmdBattery, "battery <0-100>", "battery 40 -> OK"},
    {"signal", 1, 1, false, &Control::cmdSignal, "signal <0-31|99>", "signal 12 -> OK"},
    {"identity", 4, 5, false, &Control::cmdIdentity,
     "identity <manufacturer> <model> <imei> <imsi> [<revision>]",
     "identity Nokia \"Nokia 6230i\" 351234567890123 250991234567890 -> OK"},
    {"pty", 0, 0, false, &Control::cmdPtyPath, "pty", "pty -> OK PTY /dev/pts/4 client"},
    {"ping", 0, 0, false, &Control::cmdPing, "ping", "ping -> OK"},
    {"help", 0, 1, false, &Control::cmdHelp, "help [<command>]",
     "help slow -> OK slow <ms>; e.g. slow 500 -> OK"},
    {"quit", 0, 0, false, &Control::cmdQuit, "quit", "quit -> OK"},
    {"store", 2, 3, false, &Control::cmdStore, "store <ME|SM> <pdu as hex> [<stat 0-3>]",
     "store ME 0791FFFF -> OK 4"},
    {"remove", 2, 2, false, &Control::cmdRemove, "remove <ME|SM> <index>", "remove ME 2 -> OK"},
    {"line", 0, 2, false, &Control::cmdLine, "line [<baud> <latency ms>]", "line 115200 20 -> OK"},
    {"traffic", 0, 1, false, &Control::cmdTraffic, "traffic [clear]", "traffic -> OK 120 480 7"},
    {"chains", 1, 1, false, &Control::cmdChains, "chains <on|off>", "chains off -> OK"},
    {"heard", 0, 1, false, &Control::cmdHeard, "heard [count|clear|<number from 1>]",
     "heard -> OK 2 ATE0V1Q0;+CMEE=1 AT+CPIN?"},
    {"reports", 1, 2, false, &Control::cmdReports,
     "reports <delivered|failed|pending-then-delivered|none> [<delay ms>]", "reports failed 200 -> OK"},
    {"cnmi-ds", 1, 1, false, &Control::cmdCnmiDs, "cnmi-ds <values of 0-2, comma-separated>",
     "cnmi-ds 0,2 -> OK"},
    {"report-storage", 1, 1, false, &Control::cmdReportStorage, "report-storage <mem3|ME|SM|SR>",
     "report-storage SR -> OK"},
    {"profile", 0, 1, false, &Control::cmdProfile, "profile [<name>[,<name>...]]",
     "profile strict-line,at-error -> OK"},
    {"ussd", 1, 2, false, &Control::cmdUssd,
     "ussd <coding ucs2|gsm7 | forms packed|text|both | delay <ms> | empty-first on|off | not-supported "
     "on|off | "
     "silent on|off | last | session>",
     "ussd coding gsm7 -> OK"},
    {"phonebook", 1, 4, false, &Control::cmdPhoneBook,
     "phonebook <add <SM|ME|ON|FD> <number> <name as hex of UTF-8> | clear [<storage>] | list <storage> | "
     "size <storage> <places>>",
     "phonebook add SM +79161234567 D098D0B2D0B0D0BD -> OK 1"},
    {"storage-size", 2, 2, false, &Control::cmdStorageSize, "storage-size <ME|SM> <places>",
     "storage-size ME 5 -> OK"},
};

// The four objects are held as plain pointers, and every handler uses them without a null check.
Control::Control(Phone *phone, ModemLine *line, PseudoTerminal *terminal, SerialWire *wire, QObject *parent)
    : QObject(parent), m_phone(phone), m_line(line), m_terminal(terminal), m_wire(wire)
{}

void Control::listen()
{
    // Until listen is called nothing reads stdin. The notifier is a child of this object, so it is
    // deleted with it.
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &Control::onStdin);
}

void Control::onStdin()
{
    char buffer[65536];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // An interrupted or empty non-blocking read is not an end; the notifier fires again when data
    // arrives.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // Zero bytes means end of file. Turning the notifier off stops it firing again on a stream
    // that stays readable at end of file.
    if (n <= 0) {
        // Whoever controlled us has gone.
        m_stdin->setEnabled(false);
        emit quitRequested();
        return;
    }
    m_buffer.append(buffer, n);
    qsizetype end;
    // A partial line stays in m_buffer until its newline arrives in a later read. Each complete
    // line gets exactly one reply line, in order.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QByteArray reply = handle(line) + '\n';
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
        // Flushing right away lets a driver that waits for each reply line see it at once, even
        // through a pipe.
        std::fflush(stdout);
    }
}

QByteArray Control::handle(const QByteArray &rawLine)
{
    // trimmed() also strips a '\r', so lines ending in CRLF work too.
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty()) return "ERR empty command";
    const qsizetype space = line.indexOf(' ');
    // Only a space separates the name, and the comparison is case-sensitive: "Ping" is an unknown
    // command.
    const QString name = line.left(space < 0 ? line.size() : space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    for (const Command &command : s_commands) {
        if (name != command.name) continue;
        QStringList args;
        // Raw-text commands take the rest verbatim. For example, "unsolicited +CMTI: \"SM\",3"
        // keeps its quotes and comma, which splitCommand would strip or split.
        if (command.rawText) {
            if (!rest.isEmpty()) args.append(rest);
        } else {
            args = QProcess::splitCommand(rest);
        }
        // A negative maxArgs would lift the upper limit. A handler may call args.at() up to
        // minArgs - 1 without checking, because this test ran first.
        if (args.size() < command.minArgs || (command.maxArgs >= 0 && args.size() > command.maxArgs))
            return "ERR usage: " + QByteArray(command.usage);
        // Calls the handler through its member-function pointer on this object.
        return (this->*command.handler)(args);
    }
    return "ERR unknown command " + name.toUtf8();
}

QByteArray Control::cmdDeliver(const QStringList &args)
{
    pdu::DeliverRequest request;
    request.sender = args.at(1);
    const QString coding = args.at(2).toLower();
    if (coding == "gsm7")
        request.coding = pdu::Coding::Gsm7;
    else if (coding == "ucs2")
        request.coding = pdu::Coding::Ucs2;
    else
        return usageError("deliver");
    if (!isHexText(args.at(3))) return "ERR text is not hex";
    // The hex text is decoded to bytes and then read as UTF-8, so "D09FD180" gives two Cyrillic
    // letters.
    request.text = QString::fromUtf8(QByteArray::fromHex(args.at(3).toLatin1()));
    // Without a time= option the message is stamped with the current local time.
    request.timestamp = QDateTime::currentDateTime();
    for (int i = 4; i < args.size(); ++i) {
        const QString &option = args.at(i);
        if (option.startsWith("time=")) {
            request.timestamp = QDateTime::fromString(option.mid(5), Qt::ISODate);
            if (!request.timestamp.isValid()) return "ERR bad time " + option.mid(5).toUtf8();
        } else if (option.startsWith("class=")) {
            if (!toInt(option.mid(6), 0, 3, &request.messageClass)) return usageError("deliver");
        } else {
            return usageError("deliver");
        }
    }
    if (request.coding == pdu::Coding::Gsm7 && !pdu::fitsGsm7(request.text))
        return "ERR text has characters outside the GSM 7-bit alphabet";
    // The reference wraps modulo 256, so after 255 it goes back to 0; every deliver uses a new
    // one.
    m_concatReference = (m_concatReference + 1) % 256;
    request.concatReference = m_concatReference;
    // "mem3": wherever the phone puts a message that arrives now.
    const QString where = args.at(0) == "mem3" ? m_phone->receivingStorage() : args.at(0);
    const Phone::Delivery delivery = m_phone->deliver(where, request);
    if (!delivery.error.isEmpty()) return "ERR " + delivery.error.toUtf8();
    QByteArray reply = "OK";
    // The reply lists every index in delivery.indexes, one after another.
    for (int index : delivery.indexes)
        reply += ' ' + QByteArray::number(index);
    return reply;
}

QByteArray Control::cmdInbox(const QStringList &args)
{
    QList<SmsStorage *> storages;
    if (args.isEmpty()) {
        storages = {m_phone->storage("ME"), m_phone->storage("SM")};
        // SR is listed only when the phone has such a storage; ME and SM are always asked for.
        if (SmsStorage *reports = m_phone->storage("SR")) storages.append(reports);
    } else if (SmsStorage *s = m_phone->storage(args.at(0))) {
        storages = {s};
    } else {
        return "ERR no storage " + args.at(0).toUtf8();
    }
    int count = 0;
    QByteArray list;
    for (const SmsStorage *s : storages) {
        // The count is the sum of used places across the chosen storages; the list follows it.
        count += s->used();
        list += storageList(*s);
    }
    return "OK " + QByteArray::number(count) + list;
}

QByteArray Control::cmdMessage(const QStringList &args)
{
    SmsStorage *s = m_phone->storage(args.at(0));
    if (!s) return "ERR no storage " + args.at(0).toUtf8();
    const StoredSms *sms = s->at(args.at(1).toInt());
    if (!sms) return "ERR no message there";
    // The reply is the status number and then the stored PDU hex, as "OK 0 0791...".
    return "OK " + QByteArray::number(int(sms->stat)) + ' ' + sms->pdu;
}

QByteArray Control::cmdClearInbox(const QStringList &args)
{
    // The name is checked against the phone first, so an unknown storage is an error and not "OK
    // 0".
    if (!args.isEmpty() && !m_phone->storage(args.at(0))) return "ERR no storage " + args.at(0).toUtf8();
    int removed = 0;
    for (const char *name : {"ME", "SM", "SR"}) {
        // The name is compared upper-cased against ME, SM and SR only. A storage the phone knows
        // under another name passes the check above but clears nothing.
        if (!args.isEmpty() && args.at(0).toUpper() != name) continue;
        SmsStorage *s = m_phone->storage(name);
        if (!s) continue;
        removed += s->used();
        s->clear();
    }
    return "OK " + QByteArray::number(removed);
}

QByteArray Control::cmdSubmitted(const QStringList &args)
{
    const QList<QByteArray> &all = m_phone->submitted();
    if (args.isEmpty())
        return "OK " + QByteArray::number(all.size()) + (all.isEmpty() ? "" : " " + all.join(' '));
    if (args.at(0) == "count") return "OK " + QByteArray::number(all.size());
    int number = 0;
    // Numbers count from 1. With no submissions the range is 1 to 0, so every number is rejected.
    if (!toInt(args.at(0), 1, int(all.size()), &number)) return "ERR no submission " + args.at(0).toUtf8();
    return "OK " + all.at(number - 1);
}

QByteArray Control::cmdClearSubmitted(const QStringList &)
{
    m_phone->clearSubmitted();
    return "OK";
}

QByteArray Control::cmdFailNextSend(const QStringList &args)
{
    int code = 0;
    int count = 1;
    // The CMS code must be 0 to 511. The number of sends defaults to 1 and must be at least 1.
    if (!toInt(args.at(0), 0, 511, &code) || (args.size() > 1 && !toInt(args.at(1), 1, 1000000, &count)))
        return usageError("fail-next-send");
    m_phone->failNextSends(code, count);
    return "OK";
}

QByteArray Control::cmdSilence(const QStringList &args)
{
    int commands = 0;
    if (!toInt(args.at(0), 0, 1000000, &commands)) return usageError("silence");
    m_line->silence(commands);
    return "OK";
}

QByteArray Control::cmdSlow(const QStringList &args)
{
    int ms = 0;
    // The delay is 0 to 600000 ms; 0 is accepted.
    if (!toInt(args.at(0), 0, 600000, &ms)) return usageError("slow");
    m_line->setDelay(ms);
    return "OK";
}

QByteArray Control::cmdGarbage(const QStringList &args)
{
    if (!isHexText(args.at(0))) return usageError("garbage");
    // The bytes go onto the line as decoded from the hex, e.g. "00FF0D" gives three bytes.
    m_line->injectGarbage(QByteArray::fromHex(args.at(0).toLatin1()));
    return "OK";
}

QByteArray Control::cmdUnsolicited(const QStringList &args)
{
    // Without a client on the port there is nobody to read the text, so the command is refused.
    if (!m_terminal->clientPresent()) return "ERR no client on the port";
    m_line->sendUnsolicited(m_phone->frameUnsolicited(args.at(0).toUtf8()));
    return "OK";
}

QByteArray Control::cmdHangUp(const QStringList &)
{
    QString error;
    if (!m_terminal->hangUp(&error)) return "ERR " + error.toUtf8();
    // The reply carries the slave path after the hang-up, e.g. "OK PTY /dev/pts/7".
    return "OK PTY " + m_terminal->slavePath().toUtf8();
}

QByteArray Control::cmdLateSend(const QStringList &args)
{
    int ms = 0;
    // Unlike slow, the delay must be at least 1 ms.
    if (!toInt(args.at(0), 1, 600000, &ms)) return usageError("late-send");
    m_line->answerNextSendAfter(ms);
    return "OK";
}

QByteArray Control::cmdStorageParams(const QStringList &args)
{
    int count = 0;
    if (!toInt(args.at(0), 1, 3, &count)) return usageError("storage-params");
    m_phone->setStorageParams(count);
    return "OK";
}

QByteArray Control::cmdHangUpAfterSend(const QStringList &)
{
    m_line->hangUpAfterNextSend();
    return "OK";
}

QByteArray Control::cmdPin(const QStringList &args)
{
    const QString code = args.at(0);
    if (code == "none") {
        // "none" clears the PIN by setting an empty code.
        m_phone->setPin({});
        return "OK";
    }
    static const QRegularExpression kPin("^[0-9]{4,8}$");
    if (!kPin.match(code).hasMatch()) return usageError("pin");
    m_phone->setPin(code);
    return "OK";
}

QByteArray Control::cmdOperator(const QStringList &args)
{
    static const QRegularExpression kNumeric("^[0-9]{5,6}$");
    // The numeric operator code is optional; args.value(1) gives an empty string when it is
    // absent.
    if (args.size() > 1 && !kNumeric.match(args.at(1)).hasMatch()) return usageError("operator");
    m_phone->setOperator(args.at(0), args.value(1));
    return "OK";
}

QByteArray Control::cmdBattery(const QStringList &args)
{
    int percent = 0;
    if (!toInt(args.at(0), 0, 100, &percent)) return usageError("battery");
    m_phone->setBattery(percent);
    return "OK";
}

QByteArray Control::cmdUssd(const QStringList &args)
{
    return m_phone->ussd().control(args);
}

QByteArray Control::cmdPhoneBook(const QStringList &args)
{
    return m_phone->books().control(args);
}

QByteArray Control::cmdStorageSize(const QStringList &args)
{
    // Only ME and SM can be resized here; SR and other names fall through to the usage error.
    SmsStorage *storage = args.at(0) == "ME" || args.at(0) == "SM" ? m_phone->storage(args.at(0)) : nullptr;
    int places = 0;
    if (!storage || !toInt(args.at(1), 1, 1000, &places)) return usageError("storage-size");
    storage->setCapacity(places);
    return "OK";
}

QByteArray Control::cmdSignal(const QStringList &args)
{
    int rssi = 0;
    // Accepts 0 to 31, or 99; a value such as 50 passes toInt but is rejected by the second test.
    if (!toInt(args.at(0), 0, 99, &rssi) || (rssi > 31 && rssi != 99)) return usageError("signal");
    m_phone->setSignal(rssi);
    return "OK";
}

QByteArray Control::cmdIdentity(const QStringList &args)
{
    PhoneIdentity &identity = m_phone->identity();
    identity.manufacturer = args.at(0);
    identity.model = args.at(1);
    identity.imei = args.at(2);
    identity.imsi = args.at(3);
    // Without a fifth argument the revision keeps its earlier value; the other four fields are
    // always replaced.
    if (args.size() > 4) identity.revision = args.at(4);
    return "OK";
}

QByteArray Control::cmdPtyPath(const QStringList &)
{
    return "OK PTY " + m_terminal->slavePath().toUtf8() +
           (m_terminal->clientPresent() ? " client" : " no-client");
}

QByteArray Control::cmdPing(const QStringList &)
{
    return "OK";
}

// Finds the usage text by table name, so a handler's error reply always shows the same text as the
// table. A name missing from the table gives a bare "ERR usage".
QByteArray Control::usageError(const char *name)
{
    for (const Command &command : s_commands) {
        if (qstrcmp(command.name, name) == 0) return "ERR usage: " + QByteArray(command.usage);
    }
    return "ERR usage";
}

QByteArray Control::cmdHelp(const QStringList &args)
{
    if (!args.isEmpty()) {
        for (const Command &command : s_commands) {
            if (args.at(0) == command.name)
                return "OK " + QByteArray(command.usage) + "; e.g. " + command.sample;
        }
        return "ERR unknown command " + args.at(0).toUtf8();
    }
    QByteArray names;
    for (const Command &command : s_commands)
        names += ' ' + QByteArray(command.name);
    // The names come in table order, each after a space: "OK deliver inbox ...".
    return "OK" + names;
}

QByteArray Control::cmdQuit(const QStringList &)
{
    emit quitRequested();
    return "OK";
}

// Any hex at all, decodable or not, as a phone may hold it: a message from a broken sender, a storage filled
// with what the phone keeps but cannot show.
QByteArray Control::cmdStore(const QStringList &args)
{
    SmsStorage *s = m_phone->storage(args.at(0));
    if (!s) return "ERR no storage " + args.at(0).toUtf8();
    // The status defaults to received-unread when no third argument is given.
    int stat = int(SmsStat::ReceivedUnread);
    if (!isHexText(args.at(1)) || (args.size() > 2 && !toInt(args.at(2), 0, 3, &stat)))
        return usageError("store");
    // The PDU is stored upper-cased whatever case was typed; a negative index means no free place
    // was found.
    const int index = s->store(SmsStat(stat), args.at(1).toLatin1().toUpper());
    if (index < 0) return "ERR storage full";
    return "OK " + QByteArray::number(index);
}

// A message gone behind the client's back, as when the user deletes it on the phone itself.
QByteArray Control::cmdRemove(const QStringList &args)
{
    SmsStorage *s = m_phone->storage(args.at(0));
    if (!s) return "ERR no storage " + args.at(0).toUtf8();
    int index = 0;
    // The index must lie between 1 and the storage capacity; an empty place in that range gives
    // "ERR no message there".
    if (!toInt(args.at(1), 1, s->capacity(), &index)) return usageError("remove");
    if (!s->remove(index)) return "ERR no message there";
    return "OK";
}

QByteArray Control::cmdLine(const QStringList &args)
{
    // With no arguments the current baud rate and latency are reported.
    if (args.isEmpty())
        return "OK " + QByteArray::number(m_wire->baud()) + ' ' + QByteArray::number(m_line->latency());
    int baud = 0;
    int latency = 0;
    // maxArgs is 2 but minArgs is 0, so a single argument gets this far and is rejected by the
    // count check here.
    if (args.size() != 2 || !toInt(args.at(0), 0, 4000000, &baud) || !toInt(args.at(1), 0, 600000, &latency))
        return usageError("line");
    m_wire->setBaud(baud);
    m_line->setLatency(latency);
    return "OK";
}

QByteArray Control::cmdTraffic(const QStringList &args)
{
    if (!args.isEmpty()) {
        if (args.at(0) != "clear") return usageError("traffic");
        m_wire->clearCounts();
        m_line->clearCounts();
        return "OK";
    }
    // Reports bytes from the client, bytes to the client, then the count of replies, as "OK 120
    // 480 7".
    return "OK " + QByteArray::number(m_wire->bytesFromClient()) + ' ' +
           QByteArray::number(m_wire->bytesToClient()) + ' ' + QByteArray::number(m_line->replies());
}

QByteArray Control::cmdHeard(const QStringList &args)
{
    const QList<QByteArray> &all = m_line->heard();
    if (args.isEmpty())
        return "OK " + QByteArray::number(all.size()) + (all.isEmpty() ? "" : " " + all.join(' '));
    if (args.at(0) == "count") return "OK " + QByteArray::number(all.size());
    if (args.at(0) == "clear") {
        m_line->clearHeard();
        return "OK";
    }
    int number = 0;
    // Like submitted, lines count from 1, and an empty list rejects every number.
    if (!toInt(args.at(0), 1, int(all.size()), &number)) return "ERR no command line " + args.at(0).toUtf8();
    return "OK " + all.at(number - 1);
}

QByteArray Control::cmdChains(const QStringList &args)
{
    if (args.at(0) != "on" && args.at(0) != "off") return usageError("chains");
    m_phone->setChains(args.at(0) == "on");
    return "OK";
}

QByteArray Control::cmdReports(const QStringList &args)
{
    Phone::ReportPolicy policy = Phone::ReportPolicy::Delivered;
    // When no delay is given, reports follow after 1000 ms.
    int delay = 1000;
    if (!Phone::reportPolicy(args.at(0), &policy) ||
        (args.size() > 1 && !toInt(args.at(1), 0, 3600000, &delay)))
        return usageError("reports");
    m_phone->setReports(policy, delay);
    return "OK";
}

QByteArray Control::cmdCnmiDs(const QStringList &args)
{
    QList<int> values;
    // Each comma-separated item must be 0, 1 or 2; an empty item, as in "0,,2", fails toInt. The
    // phone may still refuse the whole list.
    for (const QString &item : args.at(0).split(',')) {
        int value = 0;
        if (!toInt(item, 0, 2, &value)) return usageError("cnmi-ds");
        values.append(value);
    }
    if (!m_phone->setReportRoutes(values)) return usageError("cnmi-ds");
    return "OK";
}

QByteArray Control::cmdReportStorage(const QStringList &args)
{
    // "mem3" in any case becomes an empty name; other names are passed on as typed.
    const QString name = args.at(0).compare("mem3", Qt::CaseInsensitive) == 0 ? QString() : args.at(0);
    if (!m_phone->setReportStorage(name)) return usageError("report-storage");
    return "OK";
}

QByteArray Control::cmdProfile(const QStringList &args)
{
    if (args.isEmpty()) return "OK " + m_phone->profile().toUtf8();
    // On an unknown name the reply lists the profile names, separated by commas.
    if (!m_phone->setProfile(args.at(0)))
        return "ERR profiles are " + Phone::profileNames().join(", ").toUtf8();
    return "OK";
}
