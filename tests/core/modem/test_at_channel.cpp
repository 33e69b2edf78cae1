/*
 * Checks AtChannel against a ScriptedTransport that answers each write from a prepared step,
 * delivering the pieces from the event loop while the channel waits. A command is written with a
 * trailing CR; lines up to a final result make the reply, and unasked lines become notices read
 * through takeNotices. A two-line +CDS header and PDU pair are signalled instead, through
 * noticeWithBodyReceived. Sending is commandForPrompt, which waits for "> ", then submitPdu, which
 * writes the hex and Ctrl-Z and waits for the verdict. A timeout or a stray result sets
 * needsResync: the next call first drains what is arriving, writes ESC if a prompt may be open,
 * and writes AT until any final result comes back.
 */
#include "core/modem/at_channel.h"
#include "core/modem/scripted_transport.h"

#include <QTest>

using at::Status;

// Needed so Status can be a data column and be compared by QTEST.
Q_DECLARE_METATYPE(at::Status)

namespace {

// A reply to AT+CMGL=4 as a phone sends it: two stored messages.
const QByteArray ListHead1 = "+CMGL: 1,1,,24";
// The two entries' PDU lines differ in a single character, so a swap or merge between entries
// would show in the compared lines.
const QByteArray ListPdu1 = "07919761989901F0040B919761111111F10000902150121181210BC8329BFD065DDF72363904";
const QByteArray ListHead2 = "+CMGL: 2,0,,24";
const QByteArray ListPdu2 = "07919761989901F0040B919761111111F10000902150122181210BC8329BFD065DDF72363904";
// A status report routed to the port: header, then its PDU line.
const QByteArray ReportHead = "+CDS: 25";
const QByteArray ReportPdu = "07919761989901F0062A0B919761214365F75210702143052152107021530521"
                             "00";
// Framed with CRLF on both sides so it can be pasted between any two lines of another reply, or
// into the middle of one.
const QByteArray Report = "\r\n" + ReportHead + "\r\n" + ReportPdu + "\r\n";

// The two-line notices a channel signalled, as "header | body".
class BodySpy
{
public:
    // Stores each signalled pair as "header | body", so rows can state the expected pairs as plain
    // strings.
    explicit BodySpy(AtChannel &channel)
    {
        QObject::connect(
            &channel, &AtChannel::noticeWithBodyReceived,
            [this](const QByteArray &header, const QByteArray &body) { seen.append(header + " | " + body); });
    }
    QByteArrayList seen;
};

} // namespace

class TestAtChannel : public QObject
{
    Q_OBJECT
private slots:
    void reply_data();
    void reply();
    void promptThenPdu_data();
    void promptThenPdu();
    void silentPhoneTimesOut();
    void lateReplyIsNotTakenForTheNextOne();
    void linesNobodyAskedFor_data();
    void linesNobodyAskedFor();
    void lateVerdictDuringTheHandshake();
    void resyncOnASilentPhoneWritesNoCommand();
    void probeTakesNumericResults_data();
    void probeTakesNumericResults();
    void probeAfterSilenceLeavesTextInput();
    void timeoutTellsWhetherThePhoneSpoke_data();
    void timeoutTellsWhetherThePhoneSpoke();
    void resyncTakesAnyFinalResult_data();
    void resyncTakesAnyFinalResult();
    void cancelStopsWaitsBeforeThePdu();
    void hangUpWhileWaiting();
    void nestedCommandIsBusy();
    void noticesWhileIdleAreKept();
    void reportAmidAReply_data();
    void reportAmidAReply();
    void reportBeforeTheVerdict();
    void reportPduAfterTheCommandWasWritten();
    void closedTransportRefuses();
};

// Each row writes one command. It gives the reply pieces, each its own readyRead, and whether they
// arrive inside write(). It also gives the expected status, the numeric code (-1 when there is
// none), the reply lines and the notices left over.
void TestAtChannel::reply_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("immediate");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("notices");

    QTest::newRow("ok") << QByteArray("AT") << QByteArrayList{"\r\nOK\r\n"} << false << Status::Ok << -1
                        << QByteArrayList{} << QByteArrayList{};
    // The echoed "AT+CGMM\r" must not become a reply line.
    QTest::newRow("echo stripped") << QByteArray("AT+CGMM")
                                   << QByteArrayList{"AT+CGMM\r\r\nSIM800 R14.18\r\n\r\nOK\r\n"} << false
                                   << Status::Ok << -1 << QByteArrayList{"SIM800 R14.18"} << QByteArrayList{};
    // The echo is recognised even when its case differs from the command written.
    QTest::newRow("echo in other case")
        << QByteArray("at+cgmi") << QByteArrayList{"AT+CGMI\r\r\nSIMCOM_Ltd\r\n\r\nOK\r\n"} << false
        << Status::Ok << -1 << QByteArrayList{"SIMCOM_Ltd"} << QByteArrayList{};
    // Pieces break inside CRLF, inside the number and inside OK. The channel must carry an
    // unfinished line over to the next readyRead.
    QTest::newRow("pieces split anywhere")
        << QByteArray("AT+CGSN")
        << QByteArrayList{"\r", "\n4901", "54203237", "518\r", "\n\r\nO", "K", "\r\n"} << false << Status::Ok
        << -1 << QByteArrayList{"490154203237518"} << QByteArrayList{};
    // The reply is complete before the channel starts waiting, so it must be taken from what has
    // already been read, not from a later signal.
    QTest::newRow("reply inside write")
        << QByteArray("AT+CIMI") << QByteArrayList{"\r\n250011234567890\r\n\r\nOK\r\n"} << true << Status::Ok
        << -1 << QByteArrayList{"250011234567890"} << QByteArrayList{};
    // A lone LF or CR ends a line, and the empty lines they leave are dropped.
    QTest::newRow("lf and cr alone end lines")
        << QByteArray("AT+CGMI") << QByteArrayList{"\nMaker\rOK\n"} << false << Status::Ok << -1
        << QByteArrayList{"Maker"} << QByteArrayList{};
    // The +CMTI that arrives between entries goes to notices. The list lines keep their order
    // without it.
    QTest::newRow("notice amid a list")
        << QByteArray("AT+CMGL=4")
        << QByteArrayList{"\r\n" + ListHead1 + "\r\n" + ListPdu1 + "\r\n", "+CMTI: \"SM\",3\r\n",
                          ListHead2 + "\r\n" + ListPdu2 + "\r\n\r\nOK\r\n"}
        << false << Status::Ok << -1 << QByteArrayList{ListHead1, ListPdu1, ListHead2, ListPdu2}
        << QByteArrayList{"+CMTI: \"SM\",3"};
    // RING and the ^ lines are notices even in the middle of a reply; only +CBC answers AT+CBC.
    QTest::newRow("ring and vendor status lines")
        << QByteArray("AT+CBC")
        << QByteArrayList{"\r\nRING\r\n\r\n^RSSI: 15\r\n+CBC: 0,85\r\n^BOOT:1,0,0,4\r\nOK\r\n"} << false
        << Status::Ok << -1 << QByteArrayList{"+CBC: 0,85"}
        << QByteArrayList{"RING", "^RSSI: 15", "^BOOT:1,0,0,4"};
    // The line after +CMT is that message's PDU. It stays with the header as a notice and is not
    // taken as part of the +COPS reply.
    QTest::newRow("routed message with its pdu")
        << QByteArray("AT+COPS?")
        << QByteArrayList{"\r\n+CMT: ,24\r\n" + ListPdu1 + "\r\n+COPS: 0,0,\"MTS\",2\r\nOK\r\n"} << false
        << Status::Ok << -1 << QByteArrayList{"+COPS: 0,0,\"MTS\",2"}
        << QByteArrayList{"+CMT: ,24", ListPdu1};
    QTest::newRow("cpin answer is the reply")
        << QByteArray("AT+CPIN?") << QByteArrayList{"\r\n+CPIN: READY\r\n\r\nOK\r\n"} << false << Status::Ok
        << -1 << QByteArrayList{"+CPIN: READY"} << QByteArrayList{};
    // The same +CPIN line is a reply to AT+CPIN? but a notice when another command is waiting.
    QTest::newRow("cpin unasked is a notice")
        << QByteArray("AT+CSQ") << QByteArrayList{"\r\n+CPIN: READY\r\n+CSQ: 20,99\r\n\r\nOK\r\n"} << false
        << Status::Ok << -1 << QByteArrayList{"+CSQ: 20,99"} << QByteArrayList{"+CPIN: READY"};
    QTest::newRow("plain error") << QByteArray("AT+CBC") << QByteArrayList{"\r\nERROR\r\n"} << false
                                 << Status::Error << -1 << QByteArrayList{} << QByteArrayList{};
    QTest::newRow("cme error") << QByteArray("AT+CIMI") << QByteArrayList{"\r\n+CME ERROR: 10\r\n"} << false
                               << Status::CmeError << 10 << QByteArrayList{} << QByteArrayList{};
    // A +CME ERROR in words keeps CmeError, but with code -1, since there is no number.
    QTest::newRow("cme error in words")
        << QByteArray("AT+CIMI") << QByteArrayList{"\r\n+CME ERROR: SIM not inserted\r\n"} << false
        << Status::CmeError << -1 << QByteArrayList{} << QByteArrayList{};
    QTest::newRow("cms error") << QByteArray("AT+CMGL=4") << QByteArrayList{"\r\n+CMS ERROR: 321\r\n"}
                               << false << Status::CmsError << 321 << QByteArrayList{} << QByteArrayList{};
    // An unknown line the phone ends with still closes the wait, as Error.
    QTest::newRow("vendor final result")
        << QByteArray("AT+XYZ") << QByteArrayList{"\r\nCOMMAND NOT SUPPORT\r\n"} << false << Status::Error
        << -1 << QByteArrayList{} << QByteArrayList{};
}

void TestAtChannel::reply()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, immediate);

    ScriptedTransport transport;
    transport.addStep(pieces, immediate);
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    const at::Reply reply = channel.command(command);

    // Exactly one write, the command plus CR. There is no ESC and no AT before a first command on
    // a fresh channel.
    QCOMPARE(transport.written, QByteArrayList{command + '\r'});
    QTEST(reply.status, "status");
    QTEST(reply.code, "code");
    QTEST(QByteArrayList(reply.lines), "lines");
    QTEST(QByteArrayList(channel.takeNotices()), "notices");
}

void TestAtChannel::promptThenPdu_data()
{
    QTest::addColumn<QByteArrayList>("promptPieces");
    QTest::addColumn<QByteArrayList>("resultPieces");

    QTest::newRow("echo off") << QByteArrayList{"\r\n> "} << QByteArrayList{"\r\n+CMGS: 7\r\n\r\nOK\r\n"};
    // With echo on, the command and the submitted PDU with its Ctrl-Z both come back. Neither may
    // be taken for the prompt or the verdict.
    QTest::newRow("echo on") << QByteArrayList{"AT+CMGS=18\r", "\r\n> "}
                             << QByteArrayList{"0001000B919761111111F1000005C8329BFD06\x1A",
                                               "\r\n+CMGS: 7\r\n\r\nOK\r\n"};
    // A ">" without the blank still counts as the prompt, and an OK with no empty line before it
    // still ends the reply.
    QTest::newRow("prompt without blank")
        << QByteArrayList{"\r\n>"} << QByteArrayList{"\r\n+CMGS: 7\r\nOK\r\n"};
    QTest::newRow("notice before the result")
        << QByteArrayList{"\r\n> "} << QByteArrayList{"\r\n^RSSI: 12\r\n+CMGS: 7\r\n", "\r\nOK\r\n"};
}

// Each call consumes one step. The PDU goes out as hex followed by Ctrl-Z (0x1A) with no CR, as
// the written list shows.
void TestAtChannel::promptThenPdu()
{
    QFETCH(QByteArrayList, promptPieces);
    QFETCH(QByteArrayList, resultPieces);
    const QByteArray hex = "0001000B919761111111F1000005C8329BFD06";

    ScriptedTransport transport;
    transport.addStep(promptPieces);
    transport.addStep(resultPieces);
    AtChannel channel(&transport);
    channel.setTimeout(5000);

    QCOMPARE(channel.commandForPrompt("AT+CMGS=18").status, Status::Prompt);
    const at::Reply result = channel.submitPdu(hex);
    QCOMPARE(result.status, Status::Ok);
    QCOMPARE(QByteArrayList(result.lines), QByteArrayList{"+CMGS: 7"});
    QCOMPARE(transport.written, (QByteArrayList{"AT+CMGS=18\r", hex + '\x1A'}));
}

// No step means the write succeeds but nothing answers. After 50 ms the call returns Timeout and
// the channel is no longer waiting.
void TestAtChannel::silentPhoneTimesOut()
{
    ScriptedTransport transport;
    AtChannel channel(&transport);
    channel.setTimeout(50);
    QCOMPARE(channel.command("AT").status, Status::Timeout);
    QVERIFY(!channel.isWaiting());
}

// After this timeout the channel needs resync. The next command must swallow the late +CBC reply,
// including its second copy, which is split after "+CB".
void TestAtChannel::lateReplyIsNotTakenForTheNextOne()
{
    ScriptedTransport transport;
    AtChannel channel(&transport);
    channel.setTimeout(50);
    QCOMPARE(channel.command("AT+CBC").status, Status::Timeout);
    QVERIFY(channel.needsResync());

    // The answer to the timed-out command trickles in, half a line still open, before the next command;
    // the rest of it comes while the channel drains. No prompt was open: no ESC.
    transport.deliver("\r\n+CBC: 0,85\r\n\r\nOK\r\n+CB");
    // A zero-delay timer runs only once the next call spins the event loop. So this half arrives
    // while the channel drains before its AT.
    QTimer::singleShot(0, &transport, [&] { transport.deliver("C: 0,85\r\n\r\nOK\r\n"); });
    // Steps answer writes in order: this one answers the handshake AT, the next one AT+CGMI.
    transport.addStep({"\r\nOK\r\n"}); // AT
    transport.addStep({"\r\nSIMCOM_Ltd\r\n\r\nOK\r\n"});
    channel.setTimeout(5000);
    const at::Reply reply = channel.command("AT+CGMI");
    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(QByteArrayList(reply.lines), QByteArrayList{"SIMCOM_Ltd"});
    // One AT and no ESC, since only a command, not a prompt, had been open.
    QCOMPARE(transport.written, (QByteArrayList{"AT+CBC\r", "AT\r", "AT+CGMI\r"}));
    QVERIFY(!channel.needsResync());
}

// What a wait makes of lines that answer an earlier command or nothing at all: each row is the reply to one
// write, and whether the channel resynchronises before its next command.
enum class Wait { Command, Prompt, Verdict };
// Picks which of the three waits a row exercises: command, commandForPrompt or submitPdu.
Q_DECLARE_METATYPE(Wait)

void TestAtChannel::linesNobodyAskedFor_data()
{
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("resync");

    // The +CMGS and OK of an earlier send, seen before the prompt, are passed over without
    // flagging resync. A bare stray OK does flag it (next row).
    QTest::newRow("late verdict before the prompt")
        << Wait::Prompt << QByteArrayList{"\r\n+CMGS: 5\r\n", "\r\nOK\r\n\r\n> "} << Status::Prompt
        << QByteArrayList{} << false;
    QTest::newRow("stray OK before the prompt") << Wait::Prompt << QByteArrayList{"\r\nOK\r\n", "\r\n> "}
                                                << Status::Prompt << QByteArrayList{} << true;
    // A +CMS ERROR ends the prompt wait as a refusal and leaves the channel in step.
    QTest::newRow("refusal of the prompt") << Wait::Prompt << QByteArrayList{"\r\n+CMS ERROR: 304\r\n"}
                                           << Status::CmsError << QByteArrayList{} << false;
    // After a PDU, a bare OK without +CMGS is no verdict. The wait goes on to the real one but
    // flags resync.
    QTest::newRow("bare OK is no verdict")
        << Wait::Verdict << QByteArrayList{"\r\nOK\r\n", "\r\n+CMGS: 7\r\n\r\nOK\r\n"} << Status::Ok
        << QByteArrayList{"+CMGS: 7"} << true;
    QTest::newRow("only a bare OK: no verdict")
        << Wait::Verdict << QByteArrayList{"\r\nOK\r\n"} << Status::Timeout << QByteArrayList{} << true;
    QTest::newRow("refused after the PDU") << Wait::Verdict << QByteArrayList{"\r\n+CMS ERROR: 38\r\n"}
                                           << Status::CmsError << QByteArrayList{} << false;
    // In a command wait, a late verdict is skipped silently. A stray "> " is skipped too but flags
    // resync (next row).
    QTest::newRow("late verdict before a reply")
        << Wait::Command << QByteArrayList{"\r\n+CMGS: 5\r\n\r\nOK\r\n", "\r\nSIMCOM_Ltd\r\n\r\nOK\r\n"}
        << Status::Ok << QByteArrayList{"SIMCOM_Ltd"} << false;
    QTest::newRow("stray prompt before a reply")
        << Wait::Command << QByteArrayList{"\r\n> ", "\r\nSIMCOM_Ltd\r\n\r\nOK\r\n"} << Status::Ok
        << QByteArrayList{"SIMCOM_Ltd"} << true;
}

void TestAtChannel::linesNobodyAskedFor()
{
    QFETCH(Wait, wait);
    QFETCH(QByteArrayList, pieces);

    ScriptedTransport transport;
    transport.addStep(pieces);
    AtChannel channel(&transport);
    // 300 ms keeps the row that ends in Timeout short.
    channel.setTimeout(300);
    at::Reply reply;
    switch (wait) {
    case Wait::Command:
        reply = channel.command("AT+CGMI");
        break;
    case Wait::Prompt:
        reply = channel.commandForPrompt("AT+CMGS=18");
        break;
    // Here submitPdu is called with no prompt before it; the row still expects the PDU to have
    // been written.
    case Wait::Verdict:
        reply = channel.submitPdu("0001000B919761111111F1000005C8329BFD06");
        break;
    }
    QTEST(reply.status, "status");
    QTEST(QByteArrayList(reply.lines), "lines");
    QTEST(channel.needsResync(), "resync");
    // Every row must report that its call wrote to the phone, including the ones that timed out.
    QVERIFY(reply.written);
}

void TestAtChannel::lateVerdictDuringTheHandshake()
{
    // A send times out after its PDU; its +CMGS/OK comes while the channel resynchronises before the next
    // send, followed by the handshake's own OK. Neither is taken for the next send's answer.
    ScriptedTransport transport;
    transport.addStep({"\r\n> "});
    AtChannel channel(&transport);
    channel.setTimeout(300);
    QCOMPARE(channel.commandForPrompt("AT+CMGS=18").status, Status::Prompt);
    const at::Reply lost = channel.submitPdu("0001000B919761111111F1000005C8329BFD06");
    QCOMPARE(lost.status, Status::Timeout);
    QVERIFY(lost.written);

    // The Ctrl-Z closed the text input: no ESC is needed.
    transport.addStep({"\r\n+CMGS: 5\r\n", "\r\nOK\r\n", "\r\nOK\r\n"}); // AT
    transport.addStep({"\r\n> "});
    channel.setTimeout(5000);
    QCOMPARE(channel.commandForPrompt("AT+CMGS=18").status, Status::Prompt);
    // mid(2) skips the command and the PDU of the lost send. No ESC precedes the AT, since Ctrl-Z
    // had closed the text input.
    QCOMPARE(transport.written.mid(2), (QByteArrayList{"AT\r", "AT+CMGS=18\r"}));
}

void TestAtChannel::resyncOnASilentPhoneWritesNoCommand()
{
    ScriptedTransport transport;
    AtChannel channel(&transport);
    channel.setTimeout(100);
    // No step is queued, so the prompt never comes and the call times out after 100 ms.
    QCOMPARE(channel.commandForPrompt("AT+CMGS=18").status, Status::Timeout);
    // The prompt that did not come may still come: ESC at once.
    QCOMPARE(transport.written, (QByteArrayList{"AT+CMGS=18\r", "\x1B"}));

    // The handshake gets no answer either, so the command itself is never written and resync stays
    // pending.
    const at::Reply next = channel.commandForPrompt("AT+CMGS=18");
    QCOMPARE(next.status, Status::Timeout);
    QVERIFY(!next.written);
    // The prompt may still be open: ESC again, and the handshake on a line of its own.
    QCOMPARE(transport.written.mid(2), (QByteArrayList{"\x1B", "\rAT\r"}));
    QVERIFY(channel.needsResync());
}

void TestAtChannel::probeTakesNumericResults_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<Status>("status");

    // Numeric results follow the V.25ter codes: "0" is OK and "4" is ERROR, each ended by CR
    // alone.
    QTest::newRow("verbose") << QByteArrayList{"\r\nOK\r\n"} << Status::Ok;
    QTest::newRow("numeric OK") << QByteArrayList{"0\r"} << Status::Ok;
    QTest::newRow("numeric OK after echo") << QByteArrayList{"ATQ0V1\r", "0\r"} << Status::Ok;
    QTest::newRow("numeric ERROR") << QByteArrayList{"4\r"} << Status::Error;
    QTest::newRow("quiet") << QByteArrayList{} << Status::Timeout;
}

void TestAtChannel::probeTakesNumericResults()
{
    QFETCH(QByteArrayList, pieces);

    ScriptedTransport transport;
    transport.addStep(pieces);
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    // The second argument gives the probe a wait of its own, apart from setTimeout.
    QTEST(channel.probe("ATQ0V1", 200).status, "status");
    // No ESC before the first probe: a phone that keeps it would take "\x1BATQ0V1" for noise.
    QCOMPARE(transport.written, (QByteArrayList{"ATQ0V1\r"}));
}

void TestAtChannel::probeAfterSilenceLeavesTextInput()
{
    // A phone another program left at a prompt takes the first probe for text. The second goes after ESC,
    // after what that brings is let go by, on a line of its own.
    ScriptedTransport transport;
    // An empty step: the first probe is written and nothing answers.
    transport.addStep({});
    transport.addStep({"\r\nOK\r\n"}); // the ESC ends the text input
    transport.addStep({"\r\nOK\r\n"});
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    QCOMPARE(channel.probe("ATQ0V1", 100).status, Status::Timeout);
    const at::Reply second = channel.probe("ATQ0V1", 1000);
    QCOMPARE(second.status, Status::Ok);
    // The second probe is preceded by ESC, whose OK (step two) is let go by. It then goes out with
    // a leading CR and gets step three's OK.
    QCOMPARE(transport.written, (QByteArrayList{"ATQ0V1\r", "\x1B", "\rATQ0V1\r"}));
}

// answered tells whether anything beyond an echo or notices came. An information line without a
// final result counts as answered.
void TestAtChannel::timeoutTellsWhetherThePhoneSpoke_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("answered");

    QTest::newRow("silent") << QByteArrayList{} << false;
    QTest::newRow("echo only") << QByteArrayList{"AT+CSQ\r"} << false;
    QTest::newRow("notice only") << QByteArrayList{"\r\nRING\r\n"} << false;
    // Words, but no final result: the phone is there, its answer is what cannot be used.
    QTest::newRow("no final result") << QByteArrayList{"\r\n+CSQ: 20,99\r\n"} << true;
}

void TestAtChannel::timeoutTellsWhetherThePhoneSpoke()
{
    QFETCH(QByteArrayList, pieces);
    ScriptedTransport transport;
    transport.addStep(pieces);
    AtChannel channel(&transport);
    channel.setTimeout(100);
    const at::Reply reply = channel.command("AT+CSQ");
    QCOMPARE(reply.status, Status::Timeout);
    QTEST(reply.answered, "answered");
}

void TestAtChannel::resyncTakesAnyFinalResult_data()
{
    QTest::addColumn<QByteArrayList>("handshake");

    // Each row is what the phone returns to the handshake AT. Every one, error or numeric, must
    // end it and let AT+CSQ go out.
    QTest::newRow("OK") << QByteArrayList{"\r\nOK\r\n"};
    // A phone that answers a bare AT with ERROR is in step and listening all the same.
    QTest::newRow("ERROR") << QByteArrayList{"AT\r", "\r\nERROR\r\n"};
    QTest::newRow("numbered error") << QByteArrayList{"\r\n+CME ERROR: 100\r\n"};
    // One brought back to its stored numeric profile.
    QTest::newRow("numeric OK") << QByteArrayList{"0\r"};
    QTest::newRow("numeric ERROR") << QByteArrayList{"4\r"};
}

void TestAtChannel::resyncTakesAnyFinalResult()
{
    QFETCH(QByteArrayList, handshake);
    ScriptedTransport transport;
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    // An OK delivered while idle answers nothing, so the channel needs resync before its first
    // command.
    transport.deliver("\r\nOK\r\n"); // nobody asked: the next command resynchronises first
    transport.addStep(handshake);
    transport.addStep({"\r\n+CSQ: 20,99\r\n\r\nOK\r\n"});
    const at::Reply reply = channel.command("AT+CSQ");
    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(QByteArrayList(reply.lines), QByteArrayList{"+CSQ: 20,99"});
    // AT and then the command, with no ESC, since no prompt was ever open.
    QCOMPARE(transport.written, (QByteArrayList{"AT\r", "AT+CSQ\r"}));
    QVERIFY(!channel.needsResync());
}

void TestAtChannel::cancelStopsWaitsBeforeThePdu()
{
    ScriptedTransport transport;
    AtChannel channel(&transport);
    channel.setTimeout(60000);

    // The prompt wait ends at once, and the prompt that may still come is answered with ESC.
    QTimer::singleShot(10, &channel, [&] { channel.cancel(); });
    QCOMPARE(channel.commandForPrompt("AT+CMGS=18").status, Status::Cancelled);
    QCOMPARE(transport.written, (QByteArrayList{"AT+CMGS=18\r", "\x1B"}));

    // Once the PDU is written its verdict is awaited whatever comes.
    transport.written.clear();
    transport.addStep({"\r\n+CMGS: 9\r\n\r\nOK\r\n"});
    // Both this cancel and the verdict are queued at zero delay, with the cancel first. The test
    // expects it not to cut the wait short, because the PDU is already written.
    QTimer::singleShot(0, &channel, [&] { channel.cancel(); });
    const at::Reply verdict = channel.submitPdu("0001000B919761111111F1000005C8329BFD06");
    QCOMPARE(verdict.status, Status::Ok);
    QCOMPARE(QByteArrayList(verdict.lines), QByteArrayList{"+CMGS: 9"});
}

void TestAtChannel::hangUpWhileWaiting()
{
    ScriptedTransport transport;
    transport.addStep({"\r\n+CMGL: 1,1,,24\r\n"});
    AtChannel channel(&transport);
    channel.setTimeout(60000);
    // The line drops at 10 ms after a partial list. The wait ends with Closed rather than running
    // to the 60 s timeout.
    QTimer::singleShot(10, &transport, &ScriptedTransport::hangUp);
    QCOMPARE(channel.command("AT+CMGL=4").status, Status::Closed);
}

void TestAtChannel::nestedCommandIsBusy()
{
    ScriptedTransport transport;
    transport.addStep({"\r\n+CPIN: READY\r\n"});
    AtChannel channel(&transport);
    channel.setTimeout(5000);

    // While the first command waits, a timer handler asks for another one; then the phone finishes.
    std::optional<Status> nested;
    // Runs inside the outer command's wait. The inner call must return Busy without writing, and
    // the OK it then delivers completes the outer reply.
    QTimer::singleShot(5, &channel, [&] {
        nested = channel.command("AT+CSQ").status;
        transport.deliver("\r\nOK\r\n");
    });
    const at::Reply reply = channel.command("AT+CPIN?");
    QCOMPARE(nested, std::optional<Status>(Status::Busy));
    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(QByteArrayList(reply.lines), QByteArrayList{"+CPIN: READY"});
    // Only the outer command reached the phone.
    QCOMPARE(transport.written, QByteArrayList{"AT+CPIN?\r"});
}

void TestAtChannel::noticesWhileIdleAreKept()
{
    ScriptedTransport transport;
    AtChannel channel(&transport);
    // Delivered before anything waits. The two notices must be kept in order, and the bare OK
    // among them flags resync.
    transport.deliver("\r\n+CMTI: \"ME\",5\r\n\r\nOK\r\nRING\r\n");
    // The OK nobody asked for makes the channel resynchronise first: AT (no prompt was open, so no ESC).
    transport.addStep({"\r\nOK\r\n"});
    transport.addStep({"\r\nOK\r\n"});
    QCOMPARE(channel.command("AT+CSQ").status, Status::Ok);
    QCOMPARE(transport.written, (QByteArrayList{"AT\r", "AT+CSQ\r"}));
    QCOMPARE(QByteArrayList(channel.takeNotices()), (QByteArrayList{"+CMTI: \"ME\",5", "RING"}));
    // takeNotices empties the store, so a second call gets nothing.
    QVERIFY(channel.takeNotices().isEmpty());
}

void TestAtChannel::reportAmidAReply_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("reports");

    // Each expected report is the +CDS header and its PDU line as BodySpy records them.
    const QByteArray pair = ReportHead + " | " + ReportPdu;
    QTest::newRow("between two entries of a list")
        << QByteArray("AT+CMGL=4")
        << QByteArrayList{"\r\n" + ListHead1 + "\r\n" + ListPdu1 + "\r\n" + Report + ListHead2 + "\r\n" +
                          ListPdu2 + "\r\n\r\nOK\r\n"}
        << QByteArrayList{ListHead1, ListPdu1, ListHead2, ListPdu2} << QByteArrayList{pair};
    // Its PDU line must not become the entry's, nor the entry's its.
    QTest::newRow("between a list entry and its pdu")
        << QByteArray("AT+CMGL=4")
        << QByteArrayList{"\r\n" + ListHead1 + Report + ListPdu1 + "\r\n\r\nOK\r\n"}
        << QByteArrayList{ListHead1, ListPdu1} << QByteArrayList{pair};
    // The report header and PDU are cut mid-word and mid-line across readyReads, and must still be
    // paired.
    QTest::newRow("cut into pieces anywhere")
        << QByteArray("AT+CMGL=4")
        << QByteArrayList{"\r\n" + ListHead1 + "\r\n" + ListPdu1 + "\r\n\r\n+CD", "S: 25\r",
                          "\n" + ReportPdu.left(9), ReportPdu.mid(9) + "\r\n", "\r\nOK\r\n"}
        << QByteArrayList{ListHead1, ListPdu1} << QByteArrayList{pair};
    // A reply whose line is hex too.
    QTest::newRow("before a hex reply")
        << QByteArray("AT+CGSN") << QByteArrayList{Report + "\r\n490154203237518\r\n\r\nOK\r\n"}
        << QByteArrayList{"490154203237518"} << QByteArrayList{pair};
    QTest::newRow("two in a row") << QByteArray("AT+CBC")
                                  << QByteArrayList{Report + Report + "\r\n+CBC: 0,85\r\nOK\r\n"}
                                  << QByteArrayList{"+CBC: 0,85"} << QByteArrayList{pair, pair};
    // A header whose PDU never came: the next line is the reply's, and nothing is signalled.
    QTest::newRow("pdu missing") << QByteArray("AT+CBC")
                                 << QByteArrayList{"\r\n+CDS: 25\r\n+CBC: 0,85\r\n\r\nOK\r\n"}
                                 << QByteArrayList{"+CBC: 0,85"} << QByteArrayList{};
    // A stored report's announcement is one line.
    QTest::newRow("stored and announced")
        << QByteArray("AT+CBC") << QByteArrayList{"\r\n+CDSI: \"SR\",4\r\n+CBC: 0,85\r\n\r\nOK\r\n"}
        << QByteArrayList{"+CBC: 0,85"} << QByteArrayList{};
}

void TestAtChannel::reportAmidAReply()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArrayList, pieces);

    ScriptedTransport transport;
    transport.addStep(pieces);
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    BodySpy spy(channel);
    const at::Reply reply = channel.command(command);
    QCOMPARE(reply.status, Status::Ok);
    QTEST(QByteArrayList(reply.lines), "lines");
    QTEST(spy.seen, "reports");
    // Reports are not stray lines, so none of these rows may leave the channel needing resync.
    QVERIFY(!channel.needsResync());
}

void TestAtChannel::reportBeforeTheVerdict()
{
    const QByteArray hex = "0021000B919761111111F1000005C8329BFD06";
    ScriptedTransport transport;
    transport.addStep({"\r\n> "});
    // One report arrives before the verdict and one between +CMGS and OK. Both are signalled, and
    // the verdict keeps only its own line.
    transport.addStep({Report, "\r\n+CMGS: 8\r\n" + Report + "\r\nOK\r\n"});
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    BodySpy spy(channel);
    QCOMPARE(channel.commandForPrompt("AT+CMGS=18").status, Status::Prompt);
    const at::Reply result = channel.submitPdu(hex);
    QCOMPARE(result.status, Status::Ok);
    QCOMPARE(QByteArrayList(result.lines), QByteArrayList{"+CMGS: 8"});
    QCOMPARE(spy.seen.size(), 2);
    QVERIFY(!channel.needsResync());
}

void TestAtChannel::reportPduAfterTheCommandWasWritten()
{
    // The header comes while nothing waits; its PDU only after the next command went out, ahead of that
    // command's reply, which is hex as well.
    ScriptedTransport transport;
    AtChannel channel(&transport);
    channel.setTimeout(5000);
    BodySpy spy(channel);
    // The header arrives while idle. Its PDU comes only after AT+CGSN is written, ahead of that
    // command's own hex reply, and the pairing must survive the command boundary.
    transport.deliver("\r\n+CDS: 25\r\n");
    transport.addStep({ReportPdu + "\r\n", "\r\n490154203237518\r\n\r\nOK\r\n"});
    const at::Reply reply = channel.command("AT+CGSN");
    QCOMPARE(reply.status, Status::Ok);
    QCOMPARE(QByteArrayList(reply.lines), QByteArrayList{"490154203237518"});
    QCOMPARE(spy.seen, QByteArrayList{ReportHead + " | " + ReportPdu});
    // The pending header does not count as a stray result, so no AT precedes the command.
    QCOMPARE(transport.written, QByteArrayList{"AT+CGSN\r"});
}

void TestAtChannel::closedTransportRefuses()
{
    ScriptedTransport transport;
    transport.close();
    AtChannel channel(&transport);
    // A closed transport is refused at once with Closed, and nothing is written.
    QCOMPARE(channel.command("AT").status, Status::Closed);
    QVERIFY(transport.written.isEmpty());
}

// Provides the core application whose event loop the waits, timers and queued deliveries need.
QTEST_GUILESS_MAIN(TestAtChannel)
#include "test_at_channel.moc"
