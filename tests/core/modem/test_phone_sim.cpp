// The phone simulator as a client sees it: a serial port on its pseudo-terminal, plus its control interface.

#include "core/modem/pdu.h"
#include "support/phone_sim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Every verbose reply ends with this final result code, with CR LF on both sides. Replies are
// compared as whole byte strings, so one stray byte before or after makes a comparison fail.
const QByteArray kOk = "\r\nOK\r\n";
// Typed after the "> " prompt of AT+CMGS or AT+CMGW, it ends the PDU and hands it to the phone.
const QByteArray kCtrlZ = "\x1a";
// Typed in place of kCtrlZ, it drops the PDU. The tests then expect a plain OK and no submission.
const QByteArray kEsc = "\x1b";

// A final result code (or the send prompt) at the very end of what has arrived.
const QRegularExpression kFinal("(\r\n(OK|ERROR|\\+CM[ES] ERROR: [^\r\n]*)\r\n|\r\n> )$");
// One entry of +CMGL: header line and PDU line.
const QRegularExpression kListEntry("\\+CMGL: (\\d+),(\\d),,(\\d+)\r\n([0-9A-F]+)\r\n");

// The client end: a serial port on the simulator's terminal, read with deadlines.
class Client
{
public:
    // Clears the buffer and the read count before opening. A Client that is closed and opened
    // again, as in hangUp or reconnectLeavesNoStaleReply, therefore starts with nothing left from
    // the earlier terminal. Returns false if the device does not open, and restart passes that on.
    bool open(const QString &path)
    {
        m_buffer.clear();
        m_reads = 0;
        m_port.setPortName(path);
        m_port.setBaudRate(QSerialPort::Baud115200);
        return m_port.open(QIODevice::ReadWrite);
    }
    void close() { m_port.close(); }
    QSerialPort &port() { return m_port; }

    // Blocks for up to a second until the bytes have left the port. What the test does next, often
    // a control command to the simulator, then comes after the line was sent. The byte count from
    // write is not looked at here; latencyHoldsTheAnswer writes on port() directly when it checks
    // it.
    void write(const QByteArray &bytes)
    {
        m_port.write(bytes);
        m_port.waitForBytesWritten(1000);
    }
    // Turns echo off. Waits for the echo and OK of its own line, whatever came before them: on a loaded
    // machine the terminal may still carry bytes from before this test's first line.
    bool echoOff()
    {
        write("ATE0\r");
        // Needs echo on when called. If echo is already off, the reply is a bare OK and never
        // contains the tail. readUntil then waits the full ten seconds, and the result is false.
        // Bytes that came before the echo leave with the returned head, and bytes after the OK
        // stay in m_buffer.
        return readUntil("ATE0\r" + kOk, 10000).endsWith("ATE0\r" + kOk);
    }
    // Sends a command line and returns everything received up to its final result code or prompt.
    QByteArray exchange(const QByteArray &line)
    {
        // Only CR is added, since CR alone ends a command line. readReply then waits for the final
        // code of that line.
        write(line + '\r');
        return readReply();
    }
    QByteArray readReply(int timeoutMs = 5000)
    {
        // Latin-1 maps each byte to one character, so the pattern also works on arbitrary bytes
        // such as the NUL sent in garbage(). Unsolicited lines like RING do not match, so reading
        // goes on to the held OK. On timeout, whatever arrived, even nothing, is returned for the
        // caller's comparison to show.
        waitUntil([this] { return kFinal.match(QString::fromLatin1(m_buffer)).hasMatch(); }, timeoutMs);
        return take();
    }
    // Everything received up to and including `tail`.
    QByteArray readUntil(const QByteArray &tail, int timeoutMs = 5000)
    {
        // Stops at the first time tail occurs. If tail never comes, the whole buffer is returned,
        // so a failing QCOMPARE prints what did arrive.
        waitUntil([&] { return m_buffer.contains(tail); }, timeoutMs);
        const qsizetype end = m_buffer.indexOf(tail);
        if (end < 0) return take();
        // Only the bytes up to the tail leave the buffer. Example: with tail kOk and buffer
        // "\r\n+CMGS: 1\r\n\r\nOK\r\n\r\n+CDS: ...", kOk starts at 12 and 18 bytes are taken. The
        // report stays behind for readRoutedReport.
        const QByteArray head = m_buffer.left(end + tail.size());
        m_buffer.remove(0, head.size());
        return head;
    }
    // Writes raw bytes, then a line that restores verbose result codes; returns what came before that line's
    // OK. Anything the raw bytes caused shows up, since the phone answers strictly in order.
    QByteArray transcript(const QByteArray &raw)
    {
        // ATQ0V1 undoes any ATQ1 or ATV0 that the raw bytes set, so this line's own OK always
        // comes in verbose form and readReply can see the end. Echo must be off beforehand, or the
        // echoed raw bytes and the restore line would show up in the result.
        write(raw + "ATQ0V1\r");
        QByteArray all = readReply();
        // The prefix makes a missing OK show in the failure message, and no expected transcript
        // can equal it.
        if (!all.endsWith(kOk)) return "(no closing OK) " + all;
        // Only the restore line's OK is cut off. Result codes that the raw bytes produced stay in
        // the result, e.g. "0\r" after ATV0.
        all.chop(kOk.size());
        return all;
    }

    // How many reads brought bytes since the port opened.
    int reads() const { return m_reads; }

private:
    // Checks done before each read, so a condition that buffered bytes already meet returns
    // without touching the port. Bytes already waiting are read without blocking. Otherwise it
    // waits for the remaining time, but never less than 1 ms. A deadline that reaches zero between
    // the check and the call thus never passes 0, or -1 (no timeout), to waitForReadyRead.
    void waitUntil(const std::function<bool()> &done, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired()) {
            if (m_port.bytesAvailable() > 0 ||
                m_port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                // Appends whatever is there, which may be part of a reply or several replies. Only
                // done() decides when enough has come.
                m_buffer += m_port.readAll();
                ++m_reads;
            } else if (m_port.error() != QSerialPort::NoError && m_port.error() != QSerialPort::TimeoutError)
                return;
        }
    }
    // Hands over and clears the whole buffer, so the next reply starts from bytes not yet
    // returned.
    QByteArray take()
    {
        const QByteArray all = m_buffer;
        m_buffer.clear();
        return all;
    }

    QSerialPort m_port;
    // Bytes received but not yet handed out. They carry over between calls, so a reply can be
    // taken in pieces and a later reply can already be waiting here.
    QByteArray m_buffer;
    // Counts only reads that brought bytes. pacedLine needs at least two to show that an answer
    // came in pieces.
    int m_reads = 0;
};

// One +CMGL entry as kListEntry captures it. stat follows the codes the tests use: 0 unread, 1
// read, 2 stored unsent, 3 stored sent (see deleteFlags_data).
struct ListedSms
{
    int index;
    int stat;
    // The <length> as the phone states it. Tests compare it with tpduLengthOf(pdu) to check that
    // the phone leaves out the SMSC field.
    int length;
    QByteArray pdu;
};

// Collects every matching entry in order. Text that does not fit, such as the final OK or an error
// line, is skipped. An error reply therefore gives an empty list just as an empty storage does, so
// callers check the size.
QList<ListedSms> parseList(const QByteArray &reply)
{
    QList<ListedSms> out;
    auto it = kListEntry.globalMatch(QString::fromLatin1(reply));
    while (it.hasNext()) {
        const auto m = it.next();
        out.append(
            {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toLatin1()});
    }
    return out;
}

// <length> of +CMGL / +CMGS: the PDU's octets without the SMSC field.
int tpduLengthOf(const QByteArray &hex)
{
    // The first octet gives the SMSC field's own length in octets. Example: 44 hex digits starting
    // "07" make 22 octets; minus the length octet and the 7 SMSC octets, 14. With "00" the same
    // string gives 22 - 1 - 0 = 21. An odd digit count rounds down.
    return int(hex.size() / 2) - 1 - hex.left(2).toInt(nullptr, 16);
}

// The control command deliver takes its text as the hex of its UTF-8 bytes; controlErrors shows
// plain text being refused. This keeps spaces and Cyrillic out of the space-separated control
// line.
QString hexUtf8(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

// Encodes with the pdu module and keeps only the first part, which is the only part for the short
// texts used here. If there are no parts, QList::value gives a default EncodedPart with empty hex;
// sendSubmit checks for that. statusReport sets the request for a delivery report, which the
// report tests rely on.
pdu::EncodedPart submitPart(const QString &destination, const QString &text, pdu::Coding coding,
                            bool statusReport = false)
{
    pdu::SubmitRequest request;
    request.destination = destination;
    request.text = text;
    request.coding = coding;
    request.statusReport = statusReport;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    return result.parts.value(0);
}

} // namespace

class TestPhoneSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void resultCodeFormats_data();
    void resultCodeFormats();
    void echo();
    void lineEditing_data();
    void lineEditing();
    void profiles_data();
    void profiles();
    void pinUnlock();
    void pinBlocksAfterThreeWrongCodes();

    void sendSubmit_data();
    void sendSubmit();
    void sendEchoesThePdu();
    void sendRejected_data();
    void sendRejected();
    void sendCancelledWithEscape();
    void writeThenSendStored();

    void listReadDelete_data();
    void listReadDelete();
    void readMarksRead();
    void deleteFlags_data();
    void deleteFlags();
    void storageFull();
    void longMessageArrivesInParts();
    void newMessageIndication();
    void demoMessages();
    void demoAnswersSentMessages();

    void failNextSend_data();
    void failNextSend();
    void silence();
    void slow();
    void garbage();
    void unsolicited();
    void hangUp();
    void lateVerdict();
    void hangUpAfterSend();
    void storageParams();
    void reconnectLeavesNoStaleReply();
    void linkFollowsTheTerminal();
    void pacedLine();
    void latencyHoldsTheAnswer_data();
    void latencyHoldsTheAnswer();
    void heardLines();
    void chainsOff();

    void statusReports_data();
    void statusReports();
    void reportsOnlyForPartsThatAskForThem();
    void phoneThatOnlyStoresReports();

    void controlSettings_data();
    void controlSettings();
    void controlErrors_data();
    void controlErrors();

private:
    bool restart(const QStringList &args);
    // The three lines of a routed report, read in turn: the empty one, "+CDS: <length>", the PDU.
    QByteArray readRoutedReport();
    // Sends one part through AT+CMGS (echo off); its reference, or -1.
    int send(const pdu::EncodedPart &part);

    // The simulator and its control channel. ptyPath names the terminal the phone serves, which
    // changes after hangup.
    PhoneSim m_sim;
    Client m_client;
};

void TestPhoneSim::init()
{
    // errorString puts the reason for a failed start into the test log.
    QVERIFY2(restart({}), qPrintable(m_sim.errorString()));
}

void TestPhoneSim::cleanup()
{
    m_client.close();
    m_sim.stop();
}

// Closes the client first, so the port does not stay open on the old terminal. It opens again only
// after a successful start, since only then does ptyPath name the new terminal. Returns false if
// either step fails.
bool TestPhoneSim::restart(const QStringList &args)
{
    m_client.close();
    return m_sim.start(args) && m_client.open(m_sim.ptyPath());
}

QByteArray TestPhoneSim::readRoutedReport()
{
    // The first line gets ten seconds because the report comes some time after the send. The next
    // two lines follow it closely. The three pieces are "\r\n", "+CDS: n\r\n" and the PDU with its
    // CR LF, which together match the routed pattern in statusReports.
    QByteArray got = m_client.readUntil("\r\n", 10000);
    got += m_client.readUntil("\r\n");
    got += m_client.readUntil("\r\n");
    return got;
}

int TestPhoneSim::send(const pdu::EncodedPart &part)
{
    // Compares the whole reply with the bare prompt, so echo must be off. With echo on, the echoed
    // command makes the reply differ, and send returns -1 without writing the PDU.
    if (m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)) != "\r\n> ") return -1;
    m_client.write(part.hex + kCtrlZ);
    // Up to the verdict's OK only: a report may follow on its heels.
    static const QRegularExpression verdict("^\r\n\\+CMGS: (\\d+)\r\n\r\nOK\r\n$");
    // readUntil(kOk) rather than readReply. readReply would take the whole buffer, including the
    // start of a status report that came in the same read. readUntil leaves that for
    // readRoutedReport.
    const QRegularExpressionMatch m = verdict.match(QString::fromLatin1(m_client.readUntil(kOk)));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// ---- AT behaviour ----

void TestPhoneSim::replies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    // Wraps one verbose information line and adds the final OK.
    auto info = [](const QByteArray &text) { return "\r\n" + text + "\r\n" + kOk; };
    QTest::newRow("attention") << QByteArray("AT") << kOk;
    // Commands are matched without regard to case.
    QTest::newRow("lower case") << QByteArray("at+cgmi") << info("SIMCOM_Ltd");
    QTest::newRow("mixed case") << QByteArray("aT+cGmM") << info("SIMCOM_SIM900");
    QTest::newRow("short form +GMI") << QByteArray("AT+GMI") << info("SIMCOM_Ltd");
    QTest::newRow("revision") << QByteArray("AT+CGMR") << info("Revision:1137B13SIM900M64_ST");
    QTest::newRow("imei") << QByteArray("AT+CGSN") << info("861234050123452");
    QTest::newRow("imsi") << QByteArray("AT+CIMI") << info("250021234567890");
    // Setting CMGF prints nothing, so only the CPMS read appears: all three memories are ME, with
    // 0 used of 100.
    QTest::newRow("chained after one AT")
        << QByteArray("AT+CMGF=0;+CPMS?") << info("+CPMS: \"ME\",0,100,\"ME\",0,100,\"ME\",0,100");
    // Each information response sits in its own CR LF pair, with one OK for the whole line.
    QTest::newRow("chained info blocks")
        << QByteArray("AT+CGMI;+CGMM") << QByteArray("\r\nSIMCOM_Ltd\r\n\r\nSIMCOM_SIM900\r\n" + kOk);
    // Basic commands need no separator between them.
    QTest::newRow("basic commands run together") << QByteArray("ATE0V1Q0") << kOk;
    // The command before the failure has already printed its answer. The one after never runs, and
    // ERROR takes the place of the final OK.
    QTest::newRow("chain stops at a failure")
        << QByteArray("AT+CGMI;+NOPE;+CGMM") << QByteArray("\r\nSIMCOM_Ltd\r\n\r\nERROR\r\n");
    QTest::newRow("unknown extended") << QByteArray("AT+NOPE") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("unknown basic") << QByteArray("ATY") << QByteArray("\r\nERROR\r\n");
    // An unclosed quote fails the whole line.
    QTest::newRow("open quote") << QByteArray("AT+CSCS=\"GSM") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("charset read") << QByteArray("AT+CSCS?") << info("+CSCS: \"GSM\"");
    QTest::newRow("charset test") << QByteArray("AT+CSCS=?") << info("+CSCS: (\"GSM\",\"IRA\",\"UCS2\")");
    QTest::newRow("operator in UCS2")
        << QByteArray("AT+CSCS=\"UCS2\";+COPS?") << info("+COPS: 0,0,\"004D0065006700610046006F006E\"");
    QTest::newRow("operator") << QByteArray("AT+COPS?") << info("+COPS: 0,0,\"MegaFon\"");
    // AT+COPS=3,2 switches the format field to 2, and the operator is then given numerically.
    QTest::newRow("operator numeric") << QByteArray("AT+COPS=3,2;+COPS?") << info("+COPS: 0,2,\"25002\"");
    QTest::newRow("signal") << QByteArray("AT+CSQ") << info("+CSQ: 21,99");
    QTest::newRow("battery") << QByteArray("AT+CBC") << info("+CBC: 0,85");
    QTest::newRow("registration") << QByteArray("AT+CREG?") << info("+CREG: 0,1");
    // With CREG=2 the read adds two quoted fields after the status.
    QTest::newRow("registration with cell")
        << QByteArray("AT+CREG=2;+CREG?") << info("+CREG: 2,1,\"1A2B\",\"0C3D\"");
    QTest::newRow("pin ready") << QByteArray("AT+CPIN?") << info("+CPIN: READY");
    // Rows that expect a numbered +CME or +CMS error set CMEE=1 themselves. Each row starts a
    // fresh simulator, whose default gives a plain ERROR, as the last row of this table shows.
    QTest::newRow("pin given when not asked")
        << QByteArray("AT+CMEE=1;+CPIN=\"1234\"") << QByteArray("\r\n+CME ERROR: 3\r\n");
    QTest::newRow("pdu mode read") << QByteArray("AT+CMGF?") << info("+CMGF: 0");
    QTest::newRow("pdu mode test") << QByteArray("AT+CMGF=?") << info("+CMGF: (0)");
    // Only PDU mode exists, as the CMGF test reply above lists; text mode is refused.
    QTest::newRow("text mode refused")
        << QByteArray("AT+CMEE=1;+CMGF=1") << QByteArray("\r\n+CMS ERROR: 303\r\n");
    QTest::newRow("storages test") << QByteArray("AT+CPMS=?")
                                   << info("+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")");
    // Used and total for each of the three memories: SM 0 of 30 for mem1, ME 0 of 100 for mem2 and
    // for mem3, which the command left as it was.
    QTest::newRow("storage select") << QByteArray("AT+CPMS=\"SM\",\"ME\"") << info("+CPMS: 0,30,0,100,0,100");
    // Storage names ignore case. A single name changes only mem1, so the read shows SM, ME, ME.
    QTest::newRow("storage select lower case")
        << QByteArray("AT+CPMS=\"sm\";+CPMS?")
        << QByteArray("\r\n+CPMS: 0,30,0,100,0,100\r\n\r\n+CPMS: \"SM\",0,30,\"ME\",0,100,\"ME\",0,100\r\n" +
                      kOk);
    QTest::newRow("storage unknown") << QByteArray("AT+CMEE=1;+CPMS=\"XX\"")
                                     << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("service centre") << QByteArray("AT+CSCA?") << info("+CSCA: \"+79168999100\",145");
    QTest::newRow("service centre set")
        << QByteArray("AT+CSCA=\"+79037011111\";+CSCA?") << info("+CSCA: \"+79037011111\",145");
    QTest::newRow("indications") << QByteArray("AT+CNMI=2,1,0,0,0;+CNMI?") << info("+CNMI: 2,1,0,0,0");
    QTest::newRow("indications test")
        << QByteArray("AT+CNMI=?") << info("+CNMI: (0-2),(0,1),(0,2),(0-2),(0,1)");
    QTest::newRow("reports routed") << QByteArray("AT+CNMI=2,1,0,1,0;+CNMI?") << info("+CNMI: 2,1,0,1,0");
    QTest::newRow("indications refused")
        << QByteArray("AT+CMEE=1;+CNMI=2,3") << QByteArray("\r\n+CMS ERROR: 303\r\n");
    QTest::newRow("message service") << QByteArray("AT+CSMS?") << info("+CSMS: 0,1,1,1");
    QTest::newRow("s-register") << QByteArray("ATS3?") << info("013");
    // An empty list is a bare OK; the empty-321 profile below answers differently.
    QTest::newRow("empty list") << QByteArray("AT+CMGL=4") << kOk;
    QTest::newRow("list test") << QByteArray("AT+CMGL=?") << info("+CMGL: (0-4)");
    QTest::newRow("list bad stat") << QByteArray("AT+CMEE=1;+CMGL=7")
                                   << QByteArray("\r\n+CMS ERROR: 304\r\n");
    QTest::newRow("read empty slot") << QByteArray("AT+CMEE=1;+CMGR=1")
                                     << QByteArray("\r\n+CMS ERROR: 321\r\n");
    // 101 is past the 100 slots of ME, the default storage shown above.
    QTest::newRow("delete out of range")
        << QByteArray("AT+CMEE=1;+CMGD=101") << QByteArray("\r\n+CMS ERROR: 321\r\n");
    // Deleting an empty slot in range succeeds, while reading one fails.
    QTest::newRow("delete empty slot") << QByteArray("AT+CMGD=5") << kOk;
    QTest::newRow("send test") << QByteArray("AT+CMGS=?") << kOk;
    QTest::newRow("send length zero")
        << QByteArray("AT+CMEE=1;+CMGS=0") << QByteArray("\r\n+CMS ERROR: 304\r\n");
    QTest::newRow("send length not a number") << QByteArray("AT+CMGS=abc") << QByteArray("\r\nERROR\r\n");
}

void TestPhoneSim::replies()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    // echoOff first, because init leaves echo on and exchange compares exact bytes.
    QVERIFY(m_client.echoOff());
    QCOMPARE(m_client.exchange(command), expected);
}

void TestPhoneSim::resultCodeFormats_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    // In V0 form a result code is a digit followed by CR alone; these rows give 0 for OK and 4 for
    // ERROR.
    QTest::newRow("numeric OK") << QByteArray("ATV0") << QByteArray("0\r");
    // In V0 form an information line loses its leading CR LF and keeps its trailing one.
    QTest::newRow("numeric after info") << QByteArray("ATV0;+CGMI") << QByteArray("SIMCOM_Ltd\r\n0\r");
    QTest::newRow("numeric ERROR") << QByteArray("ATV0;+NOPE") << QByteArray("4\r");
    // Q1 drops the result code entirely, while information text still comes. The restore line in
    // transcript brings codes back, so the row ends with nothing.
    QTest::newRow("quiet") << QByteArray("ATQ1") << QByteArray();
    QTest::newRow("quiet keeps information") << QByteArray("ATQ1;+CGMI") << QByteArray("\r\nSIMCOM_Ltd\r\n");
    // The same failing command under CMEE 0, 1 and 2 gives a plain ERROR, a number or words. An
    // unsupported charset is an equipment error (+CME); a read of an empty slot is an SMS error
    // (+CMS).
    QTest::newRow("CMEE 0, equipment")
        << QByteArray("AT+CMEE=0;+CSCS=\"KOI8\"") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("CMEE 1, equipment")
        << QByteArray("AT+CMEE=1;+CSCS=\"KOI8\"") << QByteArray("\r\n+CME ERROR: 4\r\n");
    QTest::newRow("CMEE 2, equipment") << QByteArray("AT+CMEE=2;+CSCS=\"KOI8\"")
                                       << QByteArray("\r\n+CME ERROR: operation not supported\r\n");
    QTest::newRow("CMEE 0, SMS") << QByteArray("AT+CMEE=0;+CMGR=99") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("CMEE 1, SMS") << QByteArray("AT+CMEE=1;+CMGR=99") << QByteArray("\r\n+CMS ERROR: 321\r\n");
    QTest::newRow("CMEE 2, SMS") << QByteArray("AT+CMEE=2;+CMGR=99")
                                 << QByteArray("\r\n+CMS ERROR: invalid memory index\r\n");
    QTest::newRow("CMEE read") << QByteArray("AT+CMEE=2;+CMEE?") << QByteArray("\r\n+CMEE: 2\r\n" + kOk);
}

void TestPhoneSim::resultCodeFormats()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    QVERIFY(m_client.echoOff());
    // transcript rather than exchange, because these rows leave V0 or Q1 in force. That would hide
    // the end of any later reply from readReply.
    QCOMPARE(m_client.transcript(command + '\r'), expected);
}

void TestPhoneSim::echo()
{
    // After start, echo is on: the command and its CR come back before the reply.
    QCOMPARE(m_client.exchange("AT"), "AT\r" + kOk);
    // The line that turns echo off was typed while it was on.
    QVERIFY(m_client.echoOff());
    QCOMPARE(m_client.exchange("AT+CGMI"), "\r\nSIMCOM_Ltd\r\n" + kOk);
    // ATE1 was typed with echo off, so it is not echoed. The next line is.
    QCOMPARE(m_client.exchange("ATE1"), kOk);
    QCOMPARE(m_client.exchange("AT+CGMI"), "AT+CGMI\r\r\nSIMCOM_Ltd\r\n" + kOk);
    QVERIFY(m_client.echoOff());
    // ATZ, typed with echo off, answers without echo, yet the next line is echoed: the reset
    // turned echo back on.
    QCOMPARE(m_client.exchange("ATZ"), kOk);
    QCOMPARE(m_client.exchange("AT"), "AT\r" + kOk);
}

void TestPhoneSim::lineEditing_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray manufacturer = "\r\nSIMCOM_Ltd\r\n" + kOk;
    // An LF after the CR adds no empty command and no second reply.
    QTest::newRow("CR LF ending") << QByteArray("AT+CGMI\r\n") << manufacturer;
    // The backspace removes the X, so the phone sees AT+CGMI.
    QTest::newRow("backspace") << QByteArray("AT+CGMX\bI\r") << manufacturer;
    // In the default profile, bytes before "AT" are skipped; compare strict-line in profiles_data.
    QTest::newRow("noise before AT") << QByteArray("\x1bxyz AT+CGMI\r") << manufacturer;
    QTest::newRow("empty lines ignored") << QByteArray("\r\r\nAT+CGMI\r") << manufacturer;
    // "A/" repeats the last line without needing a CR, so the answer comes twice.
    QTest::newRow("A/ repeats the last line") << QByteArray("AT+CGMI\rA/") << manufacturer + manufacturer;
    // A line without AT gets no answer at all, not even ERROR.
    QTest::newRow("line without AT ignored") << QByteArray("hello\r") << QByteArray();
}

void TestPhoneSim::lineEditing()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, expected);
    QVERIFY(m_client.echoOff());
    QCOMPARE(m_client.transcript(raw), expected);
}

void TestPhoneSim::profiles_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray manufacturer = "\r\nSIMCOM_Ltd\r\n" + kOk;
    // ESC glued to the command makes a line that does not start with AT: ignored whole.
    QTest::newRow("strict-line: ESC before AT") << "strict-line"
                                                << QByteArray("\x1b"
                                                              "AT+CGMI\r")
                                                << QByteArray();
    // ESC ended by its own CR is a line without AT and is ignored. The next line is answered as
    // usual.
    QTest::newRow("strict-line: ESC, then a fresh line")
        << "strict-line" << QByteArray("\x1b\rAT+CGMI\r") << manufacturer;
    // TAB and LF inside a line are dropped, so the line still reads AT+CGMI.
    QTest::newRow("strict-line: TAB and LF inside dropped")
        << "strict-line" << QByteArray("AT+C\tGM\nI\r") << manufacturer;
    QTest::newRow("plain: ESC before AT skipped") << "plain"
                                                  << QByteArray("\x1b"
                                                                "AT+CGMI\r")
                                                  << manufacturer;
    // This profile refuses a bare AT but answers other commands normally.
    QTest::newRow("at-error: bare AT") << "at-error" << QByteArray("AT\r") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("at-error: commands as usual") << "at-error" << QByteArray("AT+CGMI\r") << manufacturer;
    // The cpms3 profile requires all three storages in one command.
    QTest::newRow("cpms3: one storage refused")
        << "cpms3" << QByteArray("AT+CPMS=\"ME\"\r") << QByteArray("\r\nERROR\r\n");
    // ME is refused for mem3, as the profile's test reply below offers only SM there.
    QTest::newRow("cpms3: ME received refused")
        << "cpms3" << QByteArray("AT+CMEE=1;+CPMS=\"ME\",\"ME\",\"ME\"\r")
        << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("cpms3: three storages") << "cpms3" << QByteArray("AT+CPMS=\"ME\",\"ME\",\"SM\"\r")
                                           << QByteArray("\r\n+CPMS: 0,100,0,100,0,30\r\n" + kOk);
    QTest::newRow("cpms3: what it offers")
        << "cpms3" << QByteArray("AT+CPMS=?\r")
        << QByteArray("\r\n+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"SM\")\r\n" + kOk);
    // ATZ brings the stored profile back, echo on included: the next command comes back before its digit.
    QTest::newRow("numeric: digits") << "numeric" << QByteArray("AT\rATZ\rATE0\r")
                                     << QByteArray("0\r0\rATE0\r0\r");
    // The first line's OK comes first, then the empty list fails with a CMS error instead of a
    // bare OK.
    QTest::newRow("empty-321: empty list")
        << "empty-321" << QByteArray("AT+CMEE=1\rAT+CMGL=4\r") << QByteArray(kOk + "\r\n+CMS ERROR: 321\r\n");
    // In this profile identity answers carry their command's prefix, and the manufacturer is
    // quoted.
    QTest::newRow("prefixed-ids: identity")
        << "prefixed-ids" << QByteArray("AT+CGMI;+CIMI\r")
        << QByteArray("\r\n+CGMI: \"SIMCOM_Ltd\"\r\n\r\n+CIMI: 250021234567890\r\n" + kOk);
}

void TestPhoneSim::profiles()
{
    QFETCH(QString, profile);
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, expected);
    // Echo is turned off under the default profile, before any profile that changes how results
    // look is chosen.
    QVERIFY(m_client.echoOff());
    QCOMPARE(m_sim.command("profile " + profile), "OK");
    // Without an argument, profile reports the one in force.
    QCOMPARE(m_sim.command("profile"), "OK " + profile);
    QCOMPARE(m_client.transcript(raw), expected);
}

void TestPhoneSim::pinUnlock()
{
    // Sets a PIN on the running simulator. From the next command on, the SIM asks for it.
    QCOMPARE(m_sim.command("pin 1234"), "OK");
    // Echo is still on for this line, so it comes back before the OK.
    QCOMPARE(m_client.exchange("ATE0;+CMEE=1"), "ATE0;+CMEE=1\r" + kOk);
    QCOMPARE(m_client.exchange("AT+CPIN?"), "\r\n+CPIN: SIM PIN\r\n" + kOk);
    // While the SIM is locked, the IMSI gives a +CME error and the message list a +CMS error.
    QCOMPARE(m_client.exchange("AT+CIMI"), "\r\n+CME ERROR: 11\r\n");
    QCOMPARE(m_client.exchange("AT+CMGL=4"), "\r\n+CMS ERROR: 311\r\n");
    // Operator and registration reads still answer while locked, in their short form.
    QCOMPARE(m_client.exchange("AT+COPS?"), "\r\n+COPS: 0\r\n" + kOk);
    QCOMPARE(m_client.exchange("AT+CREG?"), "\r\n+CREG: 0,0\r\n" + kOk);
    // A wrong PIN is refused, and the right one still unlocks after it.
    QCOMPARE(m_client.exchange("AT+CPIN=\"1111\""), "\r\n+CME ERROR: 16\r\n");
    QCOMPARE(m_client.exchange("AT+CPIN=\"1234\""), kOk);
    QCOMPARE(m_client.exchange("AT+CPIN?"), "\r\n+CPIN: READY\r\n" + kOk);
    QCOMPARE(m_client.exchange("AT+CIMI"), "\r\n250021234567890\r\n" + kOk);
}

void TestPhoneSim::pinBlocksAfterThreeWrongCodes()
{
    // --pin sets the PIN from start, so the SIM is locked from the first command.
    QVERIFY(restart({"--pin", "1234"}));
    QCOMPARE(m_client.exchange("ATE0;+CMEE=2"), "ATE0;+CMEE=2\r" + kOk);
    // CMEE=2 spells the errors out. After three wrong codes the SIM wants the PUK.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_client.exchange("AT+CPIN=\"0000\""), "\r\n+CME ERROR: incorrect password\r\n");
    QCOMPARE(m_client.exchange("AT+CPIN?"), "\r\n+CPIN: SIM PUK\r\n" + kOk);
    // Once the PUK is required, even the right PIN is refused.
    QCOMPARE(m_client.exchange("AT+CPIN=\"1234\""), "\r\n+CME ERROR: incorrect password\r\n");
    QCOMPARE(m_client.exchange("AT+CIMI"), "\r\n+CME ERROR: SIM PUK required\r\n");
    // The PUK together with a new PIN unlocks the SIM.
    QCOMPARE(m_client.exchange("AT+CPIN=\"12345678\",\"4321\""), kOk);
    QCOMPARE(m_client.exchange("AT+CPIN?"), "\r\n+CPIN: READY\r\n" + kOk);
}

// ---- Sending ----

void TestPhoneSim::sendSubmit_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("coding");
    QTest::addColumn<QByteArray>("smscField");

    // smscField replaces the encoder's first octet. "00" is an empty SMSC field, and the last row
    // puts a non-empty field ahead of the same TPDU.
    QTest::newRow("latin, default SMSC") << "+79161234567"
                                         << "Hello" << int(pdu::Coding::Gsm7) << QByteArray("00");
    QTest::newRow("cyrillic UCS-2") << "+79161234567" << QString::fromUtf8("Привет, мир!")
                                    << int(pdu::Coding::Ucs2) << QByteArray("00");
    QTest::newRow("national number") << "89161234567"
                                     << "Test" << int(pdu::Coding::Gsm7) << QByteArray("00");
    QTest::newRow("own SMSC field") << "+79161234567"
                                    << "Hi" << int(pdu::Coding::Gsm7) << QByteArray("07919761989901F0");
}

void TestPhoneSim::sendSubmit()
{
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(int, coding);
    QFETCH(QByteArray, smscField);

    const pdu::EncodedPart part = submitPart(destination, text, pdu::Coding(coding));
    QVERIFY(!part.hex.isEmpty());
    // mid(2) drops the two hex digits of the encoder's own SMSC length octet. part.tpduLength
    // stays right for every row because it leaves the SMSC field out.
    const QByteArray hex = smscField + part.hex.mid(2);
    QCOMPARE(m_client.exchange("ATE0;+CMEE=1;+CMGF=0"), "ATE0;+CMEE=1;+CMGF=0\r" + kOk);
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    m_client.write(hex + kCtrlZ);
    QCOMPARE(m_client.readReply(), "\r\n+CMGS: 1\r\n" + kOk);
    // The control command submitted gives the count and then each PDU exactly as typed, SMSC field
    // included.
    QCOMPARE(m_sim.command("submitted"), "OK 1 " + QString::fromLatin1(hex));

    // mid(3) strips "OK " and leaves the PDU hex for decoding.
    const pdu::DecodeResult logged = pdu::decode(m_sim.command("submitted 1").mid(3).toLatin1());
    QCOMPARE(logged.error, pdu::Error::None);
    QCOMPARE(logged.message.address.value, destination);
    QCOMPARE(logged.message.text, text);

    // Message references count up.
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    m_client.write(hex + kCtrlZ);
    QCOMPARE(m_client.readReply(), "\r\n+CMGS: 2\r\n" + kOk);
    QCOMPARE(m_sim.command("submitted count"), "OK 2");
}

void TestPhoneSim::sendEchoesThePdu()
{
    const pdu::EncodedPart part = submitPart("+79161234567", "Echo", pdu::Coding::Gsm7);
    const QByteArray command = "AT+CMGS=" + QByteArray::number(part.tpduLength);
    // With echo on, the command and its CR come back before the prompt.
    QCOMPARE(m_client.exchange(command), command + "\r\r\n> ");
    m_client.write(part.hex + kCtrlZ);
    // The PDU digits are echoed while Ctrl-Z is not, so the verdict follows the digits directly.
    QCOMPARE(m_client.readReply(), part.hex + "\r\n+CMGS: 1\r\n" + kOk);
}

void TestPhoneSim::sendRejected_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("typed");

    // All submit rows share one valid "Hello" part and differ in the length or the digits typed.
    const pdu::EncodedPart part = submitPart("+79161234567", "Hello", pdu::Coding::Gsm7);
    pdu::DeliverRequest deliver;
    deliver.sender = "+79161234567";
    deliver.text = "Hello";
    const QByteArray deliverHex = pdu::encodeDeliver(deliver).value(0);
    // The deliver PDU gets its own correct length, so only its message type is wrong.
    const int deliverLength = tpduLengthOf(deliverHex);

    QTest::newRow("length one short") << part.tpduLength - 1 << part.hex;
    QTest::newRow("length one long") << part.tpduLength + 1 << part.hex;
    // Puts a non-hex digit at offset 4 and keeps the digit count.
    QTest::newRow("not hex") << part.tpduLength << QByteArray(part.hex).replace(4, 1, "G");
    QTest::newRow("odd digit count") << part.tpduLength << part.hex + "0";
    // Drops the last octet and lowers the length by one, so the length alone still fits.
    QTest::newRow("user data cut short") << part.tpduLength - 1 << part.hex.left(part.hex.size() - 2);
    QTest::newRow("a deliver, not a submit") << deliverLength << deliverHex;
    // Ctrl-Z with no digits at all.
    QTest::newRow("empty") << part.tpduLength << QByteArray();
}

void TestPhoneSim::sendRejected()
{
    QFETCH(int, length);
    QFETCH(QByteArray, typed);
    QCOMPARE(m_client.exchange("ATE0;+CMEE=1"), "ATE0;+CMEE=1\r" + kOk);
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(length)), "\r\n> ");
    m_client.write(typed + kCtrlZ);
    // Every row fails the same way under CMEE=1.
    QCOMPARE(m_client.readReply(), "\r\n+CMS ERROR: 304\r\n");
    // Nothing is recorded, and the next line shows the phone back in command mode.
    QCOMPARE(m_sim.command("submitted"), "OK 0");
    QCOMPARE(m_client.exchange("AT"), kOk);
}

void TestPhoneSim::sendCancelledWithEscape()
{
    const pdu::EncodedPart part = submitPart("+79161234567", "Never", pdu::Coding::Gsm7);
    QVERIFY(m_client.echoOff());
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    // ESC after the full PDU still cancels it.
    m_client.write(part.hex + kEsc);
    QCOMPARE(m_client.readReply(), kOk);
    QCOMPARE(m_sim.command("submitted count"), "OK 0");
    QCOMPARE(m_client.exchange("AT+CGMI"), "\r\nSIMCOM_Ltd\r\n" + kOk);
}

void TestPhoneSim::writeThenSendStored()
{
    const pdu::EncodedPart part =
        submitPart("+79161234567", QString::fromUtf8("Черновик"), pdu::Coding::Ucs2);
    // Sets mem1 and mem2 to SM. mem3 stays ME, as the counts show.
    QCOMPARE(m_client.exchange("ATE0;+CPMS=\"SM\",\"SM\""),
             "ATE0;+CPMS=\"SM\",\"SM\"\r\r\n+CPMS: 0,30,0,30,0,100\r\n" + kOk);
    // CMGW stores in mem2 without sending.
    QCOMPARE(m_client.exchange("AT+CMGW=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    m_client.write(part.hex + kCtrlZ);
    QCOMPARE(m_client.readReply(), "\r\n+CMGW: 1\r\n" + kOk);
    // inbox replies with a count, then storage:index:stat for each message; stat 2 is stored
    // unsent.
    QCOMPARE(m_sim.command("inbox SM"), "OK 1 SM:1:2");

    // CMSS sends index 1 as it is stored; the reply carries its reference.
    QCOMPARE(m_client.exchange("AT+CMSS=1"), "\r\n+CMSS: 1\r\n" + kOk);
    QCOMPARE(m_sim.command("submitted"), "OK 1 " + QString::fromLatin1(part.hex));
    // To another number: the same message, its destination replaced.
    QCOMPARE(m_client.exchange("AT+CMSS=1,\"+7903111223\",145"), "\r\n+CMSS: 2\r\n" + kOk);
    const pdu::Message other = pdu::decode(m_sim.command("submitted 2").mid(3).toLatin1()).message;
    QCOMPARE(other.address.value, u"+7903111223");
    QCOMPARE(other.text, QString::fromUtf8("Черновик"));
    // A national number needs no type argument.
    QCOMPARE(m_client.exchange("AT+CMSS=1,\"89031112233\""), "\r\n+CMSS: 3\r\n" + kOk);
    QCOMPARE(pdu::decode(m_sim.command("submitted 3").mid(3).toLatin1()).message.address.value,
             u"89031112233");
    // A letter in the number is refused with a plain ERROR, and nothing is sent.
    QCOMPARE(m_client.exchange("AT+CMSS=1,\"12a\""), "\r\nERROR\r\n");
    QCOMPARE(m_sim.command("submitted count"), "OK 3");
    // Sending from storage left the stored PDU as written, whatever destination was used. It now
    // lists under stat 3.
    const QList<ListedSms> sent = parseList(m_client.exchange("AT+CMGL=3"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).pdu, part.hex);
    QCOMPARE(sent.at(0).length, part.tpduLength);
}

// ---- Storages ----

void TestPhoneSim::listReadDelete_data()
{
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QByteArray>("selectReply");
    QTest::addColumn<QString>("other");

    // selectReply differs per row: with ME every memory is ME and shows the 2 messages; with SM
    // only mem1 does.
    QTest::newRow("phone memory") << "ME" << QByteArray("+CPMS: 2,100,2,100,2,100") << "SM";
    QTest::newRow("SIM card") << "SM" << QByteArray("+CPMS: 2,30,0,100,0,100") << "ME";
}

void TestPhoneSim::listReadDelete()
{
    QFETCH(QString, storage);
    QFETCH(QByteArray, selectReply);
    QFETCH(QString, other);

    const QString cyrillic = QString::fromUtf8("Второе сообщение");
    // deliver replies with the index the message got in that storage.
    QCOMPARE(m_sim.command(QString("deliver %1 +79161234567 gsm7 %2").arg(storage, hexUtf8("First"))),
             "OK 1");
    // A word as sender makes an alphanumeric address; the text goes as UCS-2.
    QCOMPARE(m_sim.command(QString("deliver %1 Beeline ucs2 %2").arg(storage, hexUtf8(cyrillic))), "OK 2");
    // One storage name changes mem1 only.
    QCOMPARE(m_client.exchange("ATE0;+CMEE=1;+CPMS=\"" + storage.toLatin1() + '"'),
             "ATE0;+CMEE=1;+CPMS=\"" + storage.toLatin1() + "\"\r\r\n" + selectReply + "\r\n" + kOk);

    const QList<ListedSms> unread = parseList(m_client.exchange("AT+CMGL=0"));
    QCOMPARE(unread.size(), 2);
    QCOMPARE(unread.at(0).index, 1);
    QCOMPARE(unread.at(0).stat, 0);
    const pdu::DecodeResult first = pdu::decode(unread.at(0).pdu);
    QCOMPARE(first.error, pdu::Error::None);
    QCOMPARE(first.message.address.value, "+79161234567");
    QCOMPARE(first.message.text, "First");
    const pdu::DecodeResult second = pdu::decode(unread.at(1).pdu);
    QCOMPARE(second.message.address.type, pdu::Address::Type::Alphanumeric);
    QCOMPARE(second.message.address.value, "Beeline");
    QCOMPARE(second.message.text, cyrillic);
    // The listed length leaves the SMSC field out.
    QCOMPARE(unread.at(1).length, tpduLengthOf(unread.at(1).pdu));

    // Listing the unread ones made them read.
    QCOMPARE(m_sim.command("inbox " + storage), QString("OK 2 %1:1:1 %1:2:1").arg(storage));
    // Listing with stat 0 finds nothing now.
    QCOMPARE(m_client.exchange("AT+CMGL=0"), kOk);
    const QList<ListedSms> read = parseList(m_client.exchange("AT+CMGL=1"));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(1).stat, 1);

    QCOMPARE(m_client.exchange("AT+CMGD=1"), kOk);
    QCOMPARE(m_sim.command("inbox " + storage), QString("OK 1 %1:2:1").arg(storage));
    // Index 1 is gone. Index 2 is still there, read, with the same length and PDU as listed.
    QCOMPARE(m_client.exchange("AT+CMGR=1"), "\r\n+CMS ERROR: 321\r\n");
    QCOMPARE(m_client.exchange("AT+CMGR=2"), "\r\n+CMGR: 1,," + QByteArray::number(read.at(1).length) +
                                                 "\r\n" + read.at(1).pdu + "\r\n" + kOk);
    // Nothing was stored in the other storage.
    QCOMPARE(m_sim.command("inbox " + other), "OK 0");
}

void TestPhoneSim::readMarksRead()
{
    QCOMPARE(m_sim.command("deliver ME +79161234567 gsm7 " + hexUtf8("Hi")), "OK 1");
    QCOMPARE(m_client.exchange("ATE0;+CPMS=\"ME\""),
             "ATE0;+CPMS=\"ME\"\r\r\n+CPMS: 1,100,1,100,1,100\r\n" + kOk);
    // The first read reports the message unread and marks it read. The control inbox and the
    // second read both show stat 1.
    QVERIFY(m_client.exchange("AT+CMGR=1").startsWith("\r\n+CMGR: 0,,"));
    QCOMPARE(m_sim.command("inbox ME"), "OK 1 ME:1:1");
    QVERIFY(m_client.exchange("AT+CMGR=1").startsWith("\r\n+CMGR: 1,,"));
}

void TestPhoneSim::deleteFlags_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("left");

    // Index 1 unread, 2 read, 3 stored unsent, 4 stored sent.
    QTest::newRow("0: the one index") << 0 << "OK 3 ME:2:1 ME:3:2 ME:4:3";
    QTest::newRow("1: read") << 1 << "OK 3 ME:1:0 ME:3:2 ME:4:3";
    QTest::newRow("2: read and sent") << 2 << "OK 2 ME:1:0 ME:3:2";
    QTest::newRow("3: read, sent and unsent") << 3 << "OK 1 ME:1:0";
    QTest::newRow("4: all") << 4 << "OK 0";
}

void TestPhoneSim::deleteFlags()
{
    QFETCH(int, flag);
    QFETCH(QString, left);

    QCOMPARE(m_sim.command("deliver ME +79161234567 gsm7 " + hexUtf8("one")), "OK 1");
    QCOMPARE(m_sim.command("deliver ME +79161234567 gsm7 " + hexUtf8("two")), "OK 2");
    QVERIFY(m_client.echoOff());
    // Reading index 2 makes it read, so indices 1 and 2 differ in stat.
    QVERIFY(m_client.exchange("AT+CMGR=2").endsWith(kOk));
    const pdu::EncodedPart part = submitPart("+79161234567", "draft", pdu::Coding::Gsm7);
    // CMGW's second argument sets the stored stat. The drafts land at 3 and 4, which is why the
    // expected index is stat + 1.
    for (int stat : {2, 3}) {
        QCOMPARE(m_client.exchange("AT+CMGW=" + QByteArray::number(part.tpduLength) + ',' +
                                   QByteArray::number(stat)),
                 "\r\n> ");
        m_client.write(part.hex + kCtrlZ);
        QCOMPARE(m_client.readReply(), "\r\n+CMGW: " + QByteArray::number(stat + 1) + "\r\n" + kOk);
    }
    QCOMPARE(m_sim.command("inbox ME"), "OK 4 ME:1:0 ME:2:1 ME:3:2 ME:4:3");

    // With flag 0 only the given index goes. With any other flag the index is ignored: row "1:
    // read" keeps index 1, which is unread.
    QCOMPARE(m_client.exchange("AT+CMGD=1," + QByteArray::number(flag)), kOk);
    QCOMPARE(m_sim.command("inbox ME"), left);
}

void TestPhoneSim::storageFull()
{
    // SM holds 30 messages. Each deliver takes the next index.
    for (int i = 1; i <= 30; ++i)
        QCOMPARE(m_sim.command("deliver SM +79161234567 gsm7 " + hexUtf8(QString::number(i))),
                 "OK " + QString::number(i));
    // The 31st is refused by the control interface itself.
    QCOMPARE(m_sim.command("deliver SM +79161234567 gsm7 " + hexUtf8("31")), "ERR storage SM full");
    // mem1 SM shows 30 of 30 used.
    QCOMPARE(m_client.exchange("ATE0;+CPMS=\"SM\""),
             "ATE0;+CPMS=\"SM\"\r\r\n+CPMS: 30,30,0,100,0,100\r\n" + kOk);
    // Room again after a delete; the freed index is taken first.
    QCOMPARE(m_client.exchange("AT+CMGD=7"), kOk);
    QCOMPARE(m_sim.command("deliver SM +79161234567 gsm7 " + hexUtf8("31")), "OK 7");
}

void TestPhoneSim::longMessageArrivesInParts()
{
    QString text;
    // The 29-character phrase is repeated until the text reaches at least 150 characters: six
    // times, 174 characters, more than one UCS-2 part holds.
    while (text.size() < 150)
        text += QString::fromUtf8("Длинное сообщение по-русски. ");
    // time= sets the timestamp of every part. The control reply lists the three indices used.
    QCOMPARE(
        m_sim.command("deliver ME +79037654321 ucs2 " + hexUtf8(text) + " time=2024-03-08T09:15:00+03:00"),
        "OK 1 2 3");
    QVERIFY(m_client.echoOff());
    // Stat 4 lists every message, whatever its state.
    const QList<ListedSms> parts = parseList(m_client.exchange("AT+CMGL=4"));
    QCOMPARE(parts.size(), 3);
    QString joined;
    int reference = -1;
    for (int i = 0; i < parts.size(); ++i) {
        const pdu::DecodeResult part = pdu::decode(parts.at(i).pdu);
        QCOMPARE(part.error, pdu::Error::None);
        QCOMPARE(part.message.concat.total, 3);
        QCOMPARE(part.message.concat.sequence, i + 1);
        // The reference comes from the first part, and every part must carry the same one.
        if (i == 0) reference = part.message.concat.reference;
        QCOMPARE(part.message.concat.reference, reference);
        QCOMPARE(part.message.timestamp, QDateTime::fromString("2024-03-08T09:15:00+03:00", Qt::ISODate));
        joined += part.message.text;
    }
    QCOMPARE(joined, text);
}

void TestPhoneSim::newMessageIndication()
{
    QVERIFY(m_client.echoOff());
    // Without AT+CNMI the phone keeps quiet about arrivals.
    QCOMPARE(m_sim.command("deliver SM +79161234567 gsm7 " + hexUtf8("quiet")), "OK 1");
    // The bare OK shows that no +CMTI came before it.
    QCOMPARE(m_client.exchange("AT"), kOk);
    QCOMPARE(m_client.exchange("AT+CNMI=2,1,0,0,0"), kOk);
    QCOMPARE(m_sim.command("deliver SM +79161234567 gsm7 " + hexUtf8("loud")), "OK 2");
    // +CMTI names the storage and index of the new message.
    QCOMPARE(m_client.readUntil("\r\n+CMTI: \"SM\",2\r\n"), "\r\n+CMTI: \"SM\",2\r\n");
}

void TestPhoneSim::demoMessages()
{
    // --demo starts with seven messages in ME and one read message in SM.
    QVERIFY(restart({"--demo"}));
    QCOMPARE(m_client.exchange("ATE0;+CPMS=\"ME\""),
             "ATE0;+CPMS=\"ME\"\r\r\n+CPMS: 7,100,7,100,7,100\r\n" + kOk);
    // The loop checks that the set has the kinds a client must handle: an alphanumeric sender, GSM
    // 7-bit text, a single UCS-2 message from a number, and a message in several parts.
    const QList<ListedSms> listed = parseList(m_client.exchange("AT+CMGL=4"));
    bool alphanumeric = false, latin = false, cyrillicFromNumber = false;
    int longParts = 0;
    for (const ListedSms &sms : listed) {
        const pdu::DecodeResult d = pdu::decode(sms.pdu);
        QCOMPARE(d.error, pdu::Error::None);
        alphanumeric |= d.message.address.type == pdu::Address::Type::Alphanumeric;
        latin |= d.message.coding == pdu::Coding::Gsm7;
        cyrillicFromNumber |= d.message.coding == pdu::Coding::Ucs2 &&
                              d.message.address.type == pdu::Address::Type::International &&
                              d.message.concat.total == 1;
        if (d.message.concat.total > 1) ++longParts;
    }
    QVERIFY(alphanumeric);
    QVERIFY(latin);
    QVERIFY(cyrillicFromNumber);
    QVERIFY(longParts > 1);
    QCOMPARE(m_sim.command("inbox SM"), "OK 1 SM:1:1");

    // The same messages at every start, time stamps included: a history of reads must not take them for new.
    // Not a wait for anything to happen: the second start must come at another second of the clock, or a
    // simulator stamping its start time would pass.
    QTest::qWait(1100);
    QVERIFY(restart({"--demo"}));
    // The reply is not checked. The line only turns echo off and selects ME before the list.
    m_client.exchange("ATE0;+CPMS=\"ME\"");
    const QList<ListedSms> again = parseList(m_client.exchange("AT+CMGL=4"));
    // Same count and byte-identical PDUs, in the same order.
    QCOMPARE(again.size(), listed.size());
    for (qsizetype i = 0; i < listed.size(); ++i)
        QCOMPARE(again[i].pdu, listed[i].pdu);
}

void TestPhoneSim::demoAnswersSentMessages()
{
    // --answer-after 0 makes the recipient answer every send without delay.
    QVERIFY(restart({"--answer-after", "0"}));
    const pdu::EncodedPart part = submitPart("+79161234567", "Are you there?", pdu::Coding::Gsm7);
    // All three memories are SM, so the answer, once stored, is in SM.
    QCOMPARE(m_client.exchange("ATE0;+CPMS=\"SM\",\"SM\",\"SM\""),
             "ATE0;+CPMS=\"SM\",\"SM\",\"SM\"\r\r\n+CPMS: 0,30,0,30,0,30\r\n" + kOk);
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    m_client.write(part.hex + kCtrlZ);
    QCOMPARE(m_client.readReply(), "\r\n+CMGS: 1\r\n" + kOk);

    // The answer comes from the recipient, into the storage for arrivals.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.command("inbox"), QString("OK 1 SM:1:0"), 5000);
    // message replies with more than one field before the PDU; section(' ', 2) keeps the third
    // field on.
    const pdu::DecodeResult answer = pdu::decode(m_sim.command("message SM 1").section(' ', 2).toLatin1());
    QCOMPARE(answer.error, pdu::Error::None);
    QCOMPARE(answer.message.address.value, "+79161234567");
    QVERIFY(!answer.message.text.isEmpty());
}

// ---- Faults ----

void TestPhoneSim::failNextSend_data()
{
    QTest::addColumn<int>("cmee");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QByteArray>("expected");

    // The cause 38 is given through the control command. cmee decides whether it comes as a
    // number, as words or as a plain ERROR.
    QTest::newRow("numeric code") << 1 << 1 << QByteArray("\r\n+CMS ERROR: 38\r\n");
    QTest::newRow("words") << 2 << 1 << QByteArray("\r\n+CMS ERROR: Network out of order\r\n");
    QTest::newRow("plain error") << 0 << 1 << QByteArray("\r\nERROR\r\n");
    // Two failed sends before one succeeds.
    QTest::newRow("two sends fail") << 1 << 2 << QByteArray("\r\n+CMS ERROR: 38\r\n");
}

void TestPhoneSim::failNextSend()
{
    QFETCH(int, cmee);
    QFETCH(int, failures);
    QFETCH(QByteArray, expected);

    const pdu::EncodedPart part = submitPart("+79161234567", "Hello", pdu::Coding::Gsm7);
    const QByteArray send = "AT+CMGS=" + QByteArray::number(part.tpduLength);
    // fail-next-send takes the cause and how many sends fail.
    QCOMPARE(m_sim.command("fail-next-send 38 " + QString::number(failures)), "OK");
    QCOMPARE(m_client.exchange("ATE0;+CMEE=" + QByteArray::number(cmee)),
             "ATE0;+CMEE=" + QByteArray::number(cmee) + "\r" + kOk);
    for (int i = 0; i < failures; ++i) {
        QCOMPARE(m_client.exchange(send), "\r\n> ");
        m_client.write(part.hex + kCtrlZ);
        QCOMPARE(m_client.readReply(), expected);
    }
    // Failed sends leave no submission.
    QCOMPARE(m_sim.command("submitted count"), "OK 0");
    QCOMPARE(m_client.exchange(send), "\r\n> ");
    m_client.write(part.hex + kCtrlZ);
    // Reference 1: the failed attempts took no reference.
    QCOMPARE(m_client.readReply(), "\r\n+CMGS: 1\r\n" + kOk);
    QCOMPARE(m_sim.command("submitted count"), "OK 1");
}

void TestPhoneSim::silence()
{
    QCOMPARE(m_sim.command("silence 2"), "OK");
    // Neither echo nor reply for the two swallowed lines; the phone answers again from the third.
    m_client.write("AT+CGMI\rAT+CGMM\r");
    QCOMPARE(m_client.exchange("AT+CGSN"), "AT+CGSN\r\r\n861234050123452\r\n" + kOk);
    QCOMPARE(m_client.exchange("AT"), "AT\r" + kOk);
}

void TestPhoneSim::slow()
{
    // Holds each reply back by the given milliseconds.
    QCOMPARE(m_sim.command("slow 3000"), "OK");
    m_client.write("AT\r");
    // The echo comes at once; the reply is held back, so a line sent meanwhile arrives first.
    QCOMPARE(m_client.readUntil("AT\r"), "AT\r");
    // The line is injected while the reply is held.
    QCOMPARE(m_sim.command("unsolicited RING"), "OK");
    // Ten seconds cover the 3000 ms hold. RING comes first, and the OK follows.
    QCOMPARE(m_client.readReply(10000), "\r\nRING\r\n" + kOk);
    // With the hold off, replies come at once again.
    QCOMPARE(m_sim.command("slow 0"), "OK");
    QCOMPARE(m_client.exchange("AT"), "AT\r" + kOk);
}

void TestPhoneSim::garbage()
{
    QVERIFY(m_client.echoOff());
    // The bytes are given in hex and go out once, ahead of the next reply.
    QCOMPARE(m_sim.command("garbage 00FF4142"), "OK");
    // Split literals keep \xff from taking the A and B as hex digits. The explicit length of 4
    // keeps the leading NUL from ending the array.
    QCOMPARE(m_client.exchange("AT"), QByteArray("\x00\xff"
                                                 "AB",
                                                 4) +
                                          kOk);
    // Only once: the next reply is clean.
    QCOMPARE(m_client.exchange("AT"), kOk);
}

void TestPhoneSim::unsolicited()
{
    QVERIFY(m_client.echoOff());
    // The phone frames the injected line in CR LF.
    QCOMPARE(m_sim.command("unsolicited +CMTI: \"SM\",3"), "OK");
    // "3\r\n" ends the injected line.
    QCOMPARE(m_client.readUntil("3\r\n"), "\r\n+CMTI: \"SM\",3\r\n");
    QCOMPARE(m_client.exchange("AT"), kOk);

    m_client.close();
    // The simulator needs time to notice the close, so the status is polled until it ends in
    // no-client.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.command("pty").endsWith("no-client"), 5000);
    // With no client, injected lines are refused rather than kept.
    QCOMPARE(m_sim.command("unsolicited RING"), "ERR no client on the port");
}

void TestPhoneSim::hangUp()
{
    QVERIFY(m_client.echoOff());
    const QString oldPath = m_sim.ptyPath();
    // The reply names the new terminal after "OK PTY".
    const QString reply = m_sim.command("hangup");
    QVERIFY2(reply.startsWith("OK PTY /"), qPrintable(reply));
    // The third field is the path, and ptyPath already follows it.
    QCOMPARE(m_sim.ptyPath(), reply.section(' ', 2, 2));
    QVERIFY(m_sim.ptyPath() != oldPath);

    // The client's port fails, as when a cable is pulled.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_client.port().bytesAvailable() == 0 && m_client.port().error() != QSerialPort::NoError, 5000);
    m_client.close();

    // A fresh terminal; the phone kept its settings and messages.
    QVERIFY(m_client.open(m_sim.ptyPath()));
    // The new terminal answers with no restart.
    QCOMPARE(m_client.exchange("AT"), kOk);
}

void TestPhoneSim::lateVerdict()
{
    QVERIFY(m_client.echoOff());
    // The verdict of the next send comes 1500 ms late.
    QCOMPARE(m_sim.command("late-send 1500"), "OK");
    const pdu::EncodedPart part = submitPart("+79161234567", "Late", pdu::Coding::Gsm7);
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    // The PDU is taken at once; its verdict comes later, and the line written meanwhile is answered after
    // it, in order.
    m_client.write(part.hex + kCtrlZ + "AT+CGMI\r");
    // The submission counts at once, before its verdict reaches the client.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.command("submitted count"), QStringLiteral("OK 1"), 5000);
    // Ten seconds cover the delay. The verdict comes first, then the reply to the line sent after
    // it.
    QCOMPARE(m_client.readUntil("SIMCOM_Ltd\r\n" + kOk, 10000),
             "\r\n+CMGS: 1\r\n" + kOk + "\r\nSIMCOM_Ltd\r\n" + kOk);
    // Only that one send.
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    m_client.write(part.hex + kCtrlZ);
    // Reference 2: the late verdict belonged to exactly one send.
    QCOMPARE(m_client.readReply(), "\r\n+CMGS: 2\r\n" + kOk);
}

void TestPhoneSim::hangUpAfterSend()
{
    QVERIFY(m_client.echoOff());
    // The next send ends with a hangup instead of a verdict.
    QCOMPARE(m_sim.command("hangup-after-send"), "OK");
    const QString oldPath = m_sim.ptyPath();
    const pdu::EncodedPart part = submitPart("+79161234567", "Gone", pdu::Coding::Gsm7);
    QCOMPARE(m_client.exchange("AT+CMGS=" + QByteArray::number(part.tpduLength)), "\r\n> ");
    m_client.write(part.hex + kCtrlZ);
    // No verdict: the line fails, and the phone holds the message.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_client.port().bytesAvailable() == 0 && m_client.port().error() != QSerialPort::NoError, 5000);
    // The message is recorded even though no verdict came.
    QCOMPARE(m_sim.command("submitted count"), "OK 1");
    // The phone already offers a new terminal.
    QVERIFY(m_sim.command("pty").startsWith("OK PTY /"));
    QVERIFY(m_sim.ptyPath() != oldPath);
    m_client.close();
    QVERIFY(m_client.open(m_sim.ptyPath()));
    QCOMPARE(m_client.exchange("AT"), kOk);
}

void TestPhoneSim::storageParams()
{
    QVERIFY(m_client.echoOff());
    // Only one storage parameter is accepted from now on.
    QCOMPARE(m_sim.command("storage-params 1"), "OK");
    QCOMPARE(m_client.exchange("AT+CPMS=\"SM\",\"SM\""), "\r\nERROR\r\n");
    // The test form still offers three lists.
    QCOMPARE(m_client.exchange("AT+CPMS=?"),
             "\r\n+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")\r\n" + kOk);
    // One storage is still accepted.
    QCOMPARE(m_client.exchange("AT+CPMS=\"SM\""), "\r\n+CPMS: 0,30,0,100,0,100\r\n" + kOk);
}

void TestPhoneSim::reconnectLeavesNoStaleReply()
{
    // A reply the client never read stays in the terminal unless the phone clears it; the next client would
    // take it for the answer to its own first command.
    m_client.write("AT+CGSN\r");
    // A control round trip before the client leaves, with the reply to AT+CGSN not read.
    QCOMPARE(m_sim.command("ping"), "OK");
    m_client.close();
    // The wait lasts until the simulator has seen the client go.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.command("pty").endsWith("no-client"), 5000);
    QVERIFY(m_client.open(m_sim.ptyPath()));
    // The first exchange gets only its own echo and answer, with nothing from AT+CGSN before it.
    QCOMPARE(m_client.exchange("AT+CGMM"), "AT+CGMM\r\r\nSIMCOM_SIM900\r\n" + kOk);

    // A reply still held back when the client leaves is never sent.
    QCOMPARE(m_sim.command("slow 2000"), "OK");
    m_client.write("AT+CGMM\r");
    // Only the echo arrives; the reply is held by the 2000 ms delay.
    QCOMPARE(m_client.readUntil("\r"), "AT+CGMM\r");
    m_client.close();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.command("pty").endsWith("no-client"), 5000);
    // The hold is lifted before the new client opens.
    QCOMPARE(m_sim.command("slow 0"), "OK");

    QVERIFY(m_client.open(m_sim.ptyPath()));
    // An exact compare shows the held reply never came.
    QCOMPARE(m_client.exchange("AT+CGMI"), "AT+CGMI\r\r\nSIMCOM_Ltd\r\n" + kOk);
}

void TestPhoneSim::linkFollowsTheTerminal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The test does not create the ports directory, so the link option has to make the whole path.
    const QString link = dir.filePath("ports/COM7");
    QVERIFY(restart({"--link", link}));
    // The link points at the terminal currently in use.
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_sim.ptyPath());

    Client viaLink;
    // m_client is closed first, so only one client holds the terminal.
    m_client.close();
    QVERIFY(viaLink.open(link));
    QCOMPARE(viaLink.exchange("AT"), "AT\r" + kOk);
    viaLink.close();

    QVERIFY(m_sim.command("hangup").startsWith("OK PTY /"));
    // After hangup the link points at the new terminal, and a client opening the same name reaches
    // it.
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_sim.ptyPath());
    QVERIFY(viaLink.open(link));
    QCOMPARE(viaLink.exchange("AT"), "AT\r" + kOk);
    viaLink.close();

    // Stopped with SIGTERM, it takes the link away.
    m_sim.stop();
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestPhoneSim::pacedLine()
{
    // 1200 baud: 8.3 ms a byte, so the answer cannot come in one piece however fast the client reads.
    QVERIFY(restart({"--baud", "1200"}));
    // line reports the baud rate and the latency, here none.
    QCOMPARE(m_sim.command("line"), "OK 1200 0");
    const QByteArray command = "AT+CGMI;+CGMM;+CGSN";
    const QByteArray expected =
        command + "\r\r\nSIMCOM_Ltd\r\n\r\nSIMCOM_SIM900\r\n\r\n861234050123452\r\n" + kOk;
    QCOMPARE(m_client.exchange(command), expected);
    // At least two reads brought bytes, so the answer came in pieces.
    QVERIFY2(m_client.reads() >= 2, QByteArray::number(m_client.reads()).constData());
    // The wire counted every byte each way and the one answer: what a benchmark's minimum is made of.
    QCOMPARE(m_sim.command("traffic"),
             QStringLiteral("OK %1 %2 1").arg(command.size() + 1).arg(expected.size()));
    QCOMPARE(m_sim.command("traffic clear"), "OK");
    // clear sets all three to zero.
    QCOMPARE(m_sim.command("traffic"), "OK 0 0 0");

    // Back to an unpaced line at run time, then a paced one again: the phone answers in both.
    QCOMPARE(m_sim.command("line 0 0"), "OK");
    QCOMPARE(m_client.exchange("AT"), "AT\r" + kOk);
    QCOMPARE(m_sim.command("line 9600 0"), "OK");
    const QByteArray answer = "AT+CGMI\r\r\nSIMCOM_Ltd\r\n" + kOk;
    QCOMPARE(m_client.exchange("AT+CGMI"), answer);
    // Counting since the clear: "AT\r" (3) and "AT+CGMI\r" (8) came in. "AT\r\r\nOK\r\n" (9) and
    // the CGMI answer went out. Two answers in all, across the unpaced and the paced line.
    QCOMPARE(m_sim.command("traffic"), QStringLiteral("OK %1 %2 2").arg(3 + 8).arg(9 + answer.size()));
}

void TestPhoneSim::latencyHoldsTheAnswer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("control");
    // The same hold of 3000 ms, set by start option, by control command, or together with a paced
    // wire.
    QTest::newRow("option") << QStringList{"--latency", "3000"} << QString();
    QTest::newRow("control command") << QStringList{} << QStringLiteral("line 0 3000");
    QTest::newRow("with a paced wire") << QStringList{"--baud", "115200", "--latency", "3000"} << QString();
}

void TestPhoneSim::latencyHoldsTheAnswer()
{
    QFETCH(QStringList, args);
    QFETCH(QString, control);
    QVERIFY(restart(args));
    // Only the control-command row needs this line.
    if (!control.isEmpty()) QCOMPARE(m_sim.command(control), "OK");
    // The echo comes at once, the answer after the latency: a line sent meanwhile arrives before it.
    m_client.write("AT\r");
    QCOMPARE(m_client.readUntil("AT\r"), "AT\r");
    QCOMPARE(m_sim.command("unsolicited RING"), "OK");
    QCOMPARE(m_client.readReply(10000), "\r\nRING\r\n" + kOk);
    // The send prompt waits as well.
    QCOMPARE(m_client.port().write("AT+CMGS=5\r"), 10);
    QCOMPARE(m_client.readUntil("AT+CMGS=5\r"), "AT+CMGS=5\r");
    QCOMPARE(m_sim.command("unsolicited RING"), "OK");
    // The prompt is held too, and comes after the RING.
    QCOMPARE(m_client.readReply(10000), "\r\nRING\r\n\r\n> ");
    // ESC drops the pending send. Its OK comes after the latency, within the ten seconds.
    m_client.write(kEsc);
    QCOMPARE(m_client.readReply(10000), kOk);
}

void TestPhoneSim::heardLines()
{
    // Echo is still on for this line only.
    QCOMPARE(m_client.exchange("ATE0V1;+CMEE=1"), "ATE0V1;+CMEE=1\r" + kOk);
    QCOMPARE(m_client.exchange("at+cgmi"), "\r\nSIMCOM_Ltd\r\n" + kOk);
    // Noise without AT is no command line.
    QCOMPARE(m_client.transcript("xyz\r"), "");
    // heard gives the count, then each command line with the AT prefix in upper case and the rest
    // as typed.
    QCOMPARE(m_sim.command("heard"), "OK 3 ATE0V1;+CMEE=1 AT+cgmi ATQ0V1");
    QCOMPARE(m_sim.command("heard count"), "OK 3");
    // Lines are counted from 1.
    QCOMPARE(m_sim.command("heard 2"), "OK AT+cgmi");
    QCOMPARE(m_sim.command("heard clear"), "OK");
    QCOMPARE(m_sim.command("heard"), "OK 0");
}

void TestPhoneSim::chainsOff()
{
    QVERIFY(m_client.echoOff());
    // chains off refuses lines with two extended commands.
    QCOMPARE(m_sim.command("chains off"), "OK");
    // Two extended commands on a line are refused whole; basic ones still chain, one extended alone works.
    QCOMPARE(m_client.exchange("AT+CMEE=1;+CGMI"), "\r\nERROR\r\n");
    // Basic commands followed by a single extended one still run.
    QCOMPARE(m_client.exchange("ATE0V1Q0+CMEE=1"), kOk);
    QCOMPARE(m_client.exchange("AT+CGMI"), "\r\nSIMCOM_Ltd\r\n" + kOk);
    QCOMPARE(m_sim.command("chains on"), "OK");
    // With chains on again, both answers come.
    QCOMPARE(m_client.exchange("AT+CGMI;+CGMM"), "\r\nSIMCOM_Ltd\r\n\r\nSIMCOM_SIM900\r\n" + kOk);
}

// ---- Control interface ----

void TestPhoneSim::statusReports_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("indications");
    QTest::addColumn<QByteArray>("notice");    // what announces the report; empty: +CDS with its PDU
    QTest::addColumn<QByteArray>("readFirst"); // how the stored report is then read
    // The report status values expected, in order of arrival.
    QTest::addColumn<QList<int>>("statuses");

    // ds 1 in CNMI routes each report straight to the client as +CDS. The number after the outcome
    // in the reports command is a delay, as the error rows in controlErrors_data show.
    QTest::newRow("routed, delivered")
        << QStringList{"reports delivered 0"} << QByteArray("AT+CNMI=2,1,0,1,0") << QByteArray()
        << QByteArray() << QList<int>{0x00};
    QTest::newRow("routed, failed") << QStringList{"reports failed 0"} << QByteArray("AT+CNMI=2,1,0,1,0")
                                    << QByteArray() << QByteArray() << QList<int>{0x41};
    // One send gives two reports, with different statuses.
    QTest::newRow("routed, pending then delivered")
        << QStringList{"reports pending-then-delivered 0"} << QByteArray("AT+CNMI=2,1,0,1,0") << QByteArray()
        << QByteArray() << QList<int>{0x20, 0x00};
    // ds 2 stores the report in mem3, here ME, and +CDSI names the storage and index.
    QTest::newRow("stored in mem3") << QStringList{"reports delivered 0"} << QByteArray("AT+CNMI=2,1,0,2,0")
                                    << QByteArray("+CDSI: \"ME\",1") << QByteArray() << QList<int>{0x00};
    // report-storage SR keeps reports in a storage of their own, which must be selected before
    // listing.
    QTest::newRow("stored apart") << QStringList{"reports failed 0", "report-storage SR"}
                                  << QByteArray("AT+CNMI=2,1,0,2,0") << QByteArray("+CDSI: \"SR\",1")
                                  << QByteArray("AT+CPMS=\"SR\"") << QList<int>{0x41};
}

void TestPhoneSim::statusReports()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, indications);
    QFETCH(QByteArray, notice);
    QFETCH(QByteArray, readFirst);
    QFETCH(QList<int>, statuses);
    // The control setup runs before the client turns echo off.
    for (const QString &line : std::as_const(setup))
        QCOMPARE(m_sim.command(line), "OK");
    QVERIFY(m_client.echoOff());
    // All three memories are ME.
    QCOMPARE(m_client.exchange("AT+CMEE=1;+CPMS=\"ME\",\"ME\",\"ME\""),
             "\r\n+CPMS: 0,100,0,100,0,100\r\n" + kOk);
    QCOMPARE(m_client.exchange(indications), kOk);
    // The part asks for a delivery report.
    const int reference = send(submitPart("+79161234567", "Hi", pdu::Coding::Gsm7, true));
    QVERIFY(reference >= 0);

    QList<QByteArray> reports;
    if (notice.isEmpty()) {
        // Routed: header with the TP-DU length, the PDU with its SMSC field; nothing kept.
        static const QRegularExpression routed("^\r\n\\+CDS: (\\d+)\r\n([0-9A-F]+)\r\n$");
        // One routed report is read for each expected status.
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            const QByteArray got = readRoutedReport();
            const QRegularExpressionMatch m = routed.match(QString::fromLatin1(got));
            QVERIFY2(m.hasMatch(), got.constData());
            const QByteArray pdu = m.captured(2).toLatin1();
            // The +CDS header states the length without the SMSC field.
            QCOMPARE(m.captured(1).toInt(), tpduLengthOf(pdu));
            reports.append(pdu);
        }
        // Routed reports are not stored, so ME stays empty.
        QCOMPARE(m_client.exchange("AT+CMGL=4"), kOk);
    } else {
        QCOMPARE(m_client.readUntil(notice + "\r\n", 10000), "\r\n" + notice + "\r\n");
        // Needed only when reports are kept in SR.
        if (!readFirst.isEmpty()) QVERIFY(m_client.exchange(readFirst).endsWith(kOk));
        const QList<ListedSms> listed = parseList(m_client.exchange("AT+CMGL=4"));
        QCOMPARE(listed.size(), 1);
        // The stored report arrives unread.
        QCOMPARE(listed.first().stat, 0);
        QCOMPARE(listed.first().length, tpduLengthOf(listed.first().pdu));
        const QByteArray read = m_client.exchange("AT+CMGR=1");
        // The read then shows stat 1, because listing marked it read.
        QCOMPARE(read, "\r\n+CMGR: 1,," + QByteArray::number(listed.first().length) + "\r\n" +
                           listed.first().pdu + "\r\n" + kOk);
        reports.append(listed.first().pdu);
        // Deleting it empties the storage.
        QCOMPARE(m_client.exchange("AT+CMGD=1"), kOk);
        QCOMPARE(m_client.exchange("AT+CMGL=4"), kOk);
    }
    QCOMPARE(reports.size(), statuses.size());
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const pdu::DecodeResult r = pdu::decode(reports.at(i));
        QCOMPARE(r.error, pdu::Error::None);
        QCOMPARE(r.message.kind, pdu::Message::Kind::StatusReport);
        // Each report names the reference returned by send.
        QCOMPARE(r.message.messageReference, reference);
        QCOMPARE(r.message.address.value, u"+79161234567");
        QCOMPARE(r.message.status, statuses.at(i));
        // Each report carries a valid discharge time.
        QVERIFY(r.message.discharge.isValid());
    }
}

void TestPhoneSim::reportsOnlyForPartsThatAskForThem()
{
    QCOMPARE(m_sim.command("reports delivered 0"), "OK");
    QVERIFY(m_client.echoOff());
    QCOMPARE(m_client.exchange("AT+CNMI=2,1,0,1,0"), kOk);
    // A part without the report request gets reference 1 and no report.
    QCOMPARE(send(submitPart("+79161234567", "No report", pdu::Coding::Gsm7)), 1);
    QCOMPARE(send(submitPart("+79161234567", "Report", pdu::Coding::Gsm7, true)), 2);
    // The one report there is names the second part.
    const QByteArray got = readRoutedReport();
    QVERIFY2(got.startsWith("\r\n+CDS: "), got.constData());
    // The split gives "\r", "+CDS: n\r", "PDU\r" and an empty tail; item 2 is the PDU, and trimmed
    // drops its CR.
    QCOMPARE(pdu::decode(got.split('\n').value(2).trimmed()).message.messageReference, 2);
}

void TestPhoneSim::phoneThatOnlyStoresReports()
{
    // cnmi-ds limits the ds values that CNMI accepts.
    QCOMPARE(m_sim.command("cnmi-ds 0,2"), "OK");
    QVERIFY(m_client.echoOff());
    // The fourth list now offers only 0 and 2.
    QCOMPARE(m_client.exchange("AT+CMEE=1;+CNMI=?"), "\r\n+CNMI: (0-2),(0,1),(0,2),(0,2),(0,1)\r\n" + kOk);
    // ds 1 is refused.
    QCOMPARE(m_client.exchange("AT+CNMI=2,1,0,1,0"), "\r\n+CMS ERROR: 303\r\n");
    // ds 2 is accepted and read back.
    QCOMPARE(m_client.exchange("AT+CNMI=2,1,0,2,0;+CNMI?"), "\r\n+CNMI: 2,1,0,2,0\r\n" + kOk);
}

void TestPhoneSim::controlSettings_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    // Sets the operator's name and numeric code; the command line reads both formats.
    QTest::newRow("operator") << "operator Beeline 25099" << QByteArray("AT+COPS?;+COPS=3,2;+COPS?")
                              << QByteArray("\r\n+COPS: 0,0,\"Beeline\"\r\n\r\n+COPS: 0,2,\"25099\"\r\n");
    // Quotes keep a name with a space together as one argument.
    QTest::newRow("operator with a space")
        << "operator \"MTS RUS\"" << QByteArray("AT+COPS?") << QByteArray("\r\n+COPS: 0,0,\"MTS RUS\"\r\n");
    QTest::newRow("battery") << "battery 40" << QByteArray("AT+CBC") << QByteArray("\r\n+CBC: 0,40\r\n");
    QTest::newRow("signal") << "signal 5" << QByteArray("AT+CSQ") << QByteArray("\r\n+CSQ: 5,99\r\n");
    // The identity fields come in the order the command line reads them: manufacturer, model,
    // serial, IMSI, revision. The revision comes back with a "Revision:" prefix.
    QTest::newRow("identity") << "identity Nokia \"Nokia 6230i\" 351234567890123 250991234567890 V5.50"
                              << QByteArray("AT+CGMI;+CGMM;+CGSN;+CIMI;+CGMR")
                              << QByteArray("\r\nNokia\r\n\r\nNokia 6230i\r\n\r\n351234567890123\r\n"
                                            "\r\n250991234567890\r\n\r\nRevision:V5.50\r\n");
}

void TestPhoneSim::controlSettings()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    QCOMPARE(m_sim.command(control), "OK");
    QVERIFY(m_client.echoOff());
    // Every row ends with the final OK after its expected text.
    QCOMPARE(m_client.exchange(command), expected + kOk);
}

void TestPhoneSim::controlErrors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reply");

    QTest::newRow("unknown command") << "frobnicate"
                                     << "ERR unknown command frobnicate";
    QTest::newRow("empty line") << ""
                                << "ERR empty command";
    QTest::newRow("missing arguments") << "deliver ME"
                                       << "ERR usage: deliver";
    QTest::newRow("no such storage") << "deliver XX +79161234567 gsm7 4869"
                                     << "ERR no storage XX";
    QTest::newRow("unknown coding") << "deliver ME +79161234567 koi8 4869"
                                    << "ERR usage: deliver";
    QTest::newRow("text not hex") << "deliver ME +79161234567 gsm7 Hi"
                                  << "ERR text is not hex";
    QTest::newRow("cyrillic in gsm7") << "deliver ME +79161234567 gsm7 " + hexUtf8(QString::fromUtf8("Да"))
                                      << "ERR text has characters outside the GSM 7-bit alphabet";
    QTest::newRow("bad time") << "deliver ME +79161234567 gsm7 4869 time=yesterday"
                              << "ERR bad time";
    QTest::newRow("no such submission") << "submitted 5"
                                        << "ERR no submission 5";
    QTest::newRow("silence not a number") << "silence many"
                                          << "ERR usage: silence";
    QTest::newRow("battery out of range") << "battery 101"
                                          << "ERR usage: battery";
    QTest::newRow("garbage not hex") << "garbage xyz"
                                     << "ERR usage: garbage";
    QTest::newRow("pin not digits") << "pin abcd"
                                    << "ERR usage: pin";
    QTest::newRow("late answer without a delay") << "late-send 0"
                                                 << "ERR usage: late-send";
    QTest::newRow("four storages") << "storage-params 4"
                                   << "ERR usage: storage-params";
    QTest::newRow("line without latency") << "line 9600"
                                          << "ERR usage: line";
    QTest::newRow("negative baud") << "line -1 0"
                                   << "ERR usage: line";
    QTest::newRow("traffic what") << "traffic reset"
                                  << "ERR usage: traffic";
    QTest::newRow("chains maybe") << "chains maybe"
                                  << "ERR usage: chains";
    QTest::newRow("no such command line") << "heard 1"
                                          << "ERR no command line 1";
    QTest::newRow("message in empty slot") << "message ME 1"
                                           << "ERR no message there";
    QTest::newRow("reports maybe") << "reports maybe"
                                   << "ERR usage: reports";
    QTest::newRow("reports delay not a number") << "reports failed soon"
                                                << "ERR usage: reports";
    QTest::newRow("ds out of range") << "cnmi-ds 0,3"
                                     << "ERR usage: cnmi-ds";
    QTest::newRow("no such report storage") << "report-storage XX"
                                            << "ERR usage: report-storage";
    // SR does not exist as a storage unless report-storage SR set it up.
    QTest::newRow("report storage not kept apart") << "inbox SR"
                                                   << "ERR no storage SR";
}

void TestPhoneSim::controlErrors()
{
    QFETCH(QString, line);
    QFETCH(QString, reply);
    const QString got = m_sim.command(line);
    // Only the start is compared, since an error reply may go on after it.
    QVERIFY2(got.startsWith(reply), qPrintable(got));
    // One reply per line: the next command gets its own.
    QCOMPARE(m_sim.command("ping"), "OK");
}

// Runs the slots with a console application object; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestPhoneSim)
#include "test_phone_sim.moc"
