// The engine end to end against phone-sim on a pseudo-terminal.

#include "core/modem/engine_error.h"
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "support/phone_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using engine_error::EngineError;

// Registered so these types can be data-table columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(pdu::Coding)
Q_DECLARE_METATYPE(EngineError)
Q_DECLARE_METATYPE(DeliveryReport::Verdict)

namespace {

// What a failed call left, for the message of a failed check.
QByteArray failure(const SmsEngine &engine)
{
    // Reads the code left by the last call. It serves as the message text of QVERIFY2, so a failed
    // check shows why the engine call failed.
    return "engine error " + QByteArray::number(engine.errorCode());
}

// The submitted PDUs the simulator logged, decoded.
QList<pdu::Message> submitted(PhoneSim &sim)
{
    QList<pdu::Message> result;
    // Replies are "OK <value>", so mid(3) drops the "OK ". Any other reply parses as 0 and gives
    // an empty list. PDUs are then fetched one by one from index 1 and decoded from hex.
    const int count = sim.command(QStringLiteral("submitted count")).mid(3).toInt();
    for (int i = 1; i <= count; ++i)
        result.append(
            pdu::decode(sim.command(QStringLiteral("submitted %1").arg(i)).mid(3).toLatin1()).message);
    return result;
}

QString hexOf(const QString &text)
{
    // Hex of the UTF-8 bytes, passed as the text argument of the simulator's deliver command. The
    // coding on the air (gsm7 or ucs2) is named separately in that command.
    return QString::fromLatin1(text.toUtf8().toHex());
}

// The command lines the simulator took since the last call, as typed; forgets them.
QStringList heard(PhoneSim &sim)
{
    // Drops the first two tokens of the reply and keeps the rest, one command line per token.
    // Because the split is on spaces, this works only for command lines without blanks, which
    // holds for the AT lines compared here.
    const QStringList reply = sim.command(QStringLiteral("heard")).split(QLatin1Char(' '));
    // Cleared right away, so the next call returns only lines sent after this one.
    sim.command(QStringLiteral("heard clear"));
    return reply.mid(2);
}

// 400 Latin letters: three concatenated GSM 7-bit parts.
QString threePartText()
{
    // Appends "part0 part1 ..." until there are at least 400 characters, then cuts to exactly 400.
    // In GSM 7-bit, two concatenated parts hold 306 characters and three hold 459, so the text
    // needs three.
    QString text;
    for (int i = 0; text.size() < 400; ++i)
        text += QStringLiteral("part%1 ").arg(i);
    return text.left(400);
}

} // namespace

// init() gives every test a fresh simulator and engine. The simulator is not started yet, so each
// test starts it with the arguments and faults it needs.
class TestModemEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connectsAndReadsIdentity();
    void connectCommands_data();
    void connectCommands();
    void connectAfterStrayAnswers_data();
    void connectAfterStrayAnswers();
    void inboxUsage_data();
    void inboxUsage();
    void connectFailures_data();
    void connectFailures();
    void connectsThroughPortsLink();
    void portHeldByAnotherEngine();
    void sends_data();
    void sends();
    void longMessageModes_data();
    void longMessageModes();
    void refusesBadNumberBeforeWriting_data();
    void refusesBadNumberBeforeWriting();
    void phoneRefusalAndRetry_data();
    void phoneRefusalAndRetry();
    void inboxLinksPartsAndDecodes();
    void inboxKinds();
    void inboxDeleteRemovesEveryPart();
    void disabledInboxHoldsStill();
    void pinAskedAndAnswered();
    void hangUpDuringSend();
    void silentPhoneTimesOut();
    void nestedCallIsBusy();
    void releasedWhileWaiting();
    void disconnectedWhileDeleting();
    void noticesAndNoiseBetweenCommands();
    void phoneLeftQuietOrNumeric_data();
    void phoneLeftQuietOrNumeric();
    void storageTakesOneParameter();
    void silentPortFailsWithoutAWholeTimeout();
    void unknownFateIsNeverRetried_data();
    void unknownFateIsNeverRetried();
    void laterPartFailingKeepsTheMessageFromBeingResent_data();
    void laterPartFailingKeepsTheMessageFromBeingResent();
    void cancelEndsWaitsBeforeThePdu_data();
    void cancelEndsWaitsBeforeThePdu();
    void cancelLetsAWrittenPduFinish();
    void timeoutIsBounded_data();
    void timeoutIsBounded();

    void reportRoutes_data();
    void reportRoutes();
    void reportsAskedForAfterConnecting();
    void reportVerdicts_data();
    void reportVerdicts();
    void longMessageReportsAfterItsReferences();
    void storedReports_data();
    void storedReports();
    void reportFromAnEarlierConnection();
    void noReportsAskedWhenOff();
    void brokenReportIsDropped();

private:
    void makeEngine();
    bool connectEngine();
    // Records every delivery report, with the references the engine gave at that moment.
    void watchReports();

    // Pairs a report with sentReferences() as it was when the signal came. Tests can then tell
    // whether a report was handed on mid-send or after every reference was known.
    struct SeenReport
    {
        DeliveryReport report;
        QList<int> referencesThen;
    };
    // Stays empty unless the test calls watchReports(); a report arriving before that is not
    // recorded.
    QList<SeenReport> m_reports;

    std::unique_ptr<PhoneSim> m_sim;
    std::unique_ptr<ModemEngine> m_engine;
};

void TestModemEngine::init()
{
    // The simulator must exist before makeEngine(), whose resolver captures a raw pointer to it.
    m_sim = std::make_unique<PhoneSim>();
    m_reports.clear();
    makeEngine();
}

void TestModemEngine::watchReports()
{
    connect(m_engine.get(), &SmsEngine::deliveryReported, this, [this](const DeliveryReport &report) {
        m_reports.append({report, m_engine->sentReferences()});
    });
}

void TestModemEngine::cleanup()
{
    // The engine is released first, so it closes its port while the simulator's terminal is still
    // there.
    m_engine.reset();
    m_sim.reset();
}

void TestModemEngine::makeEngine()
{
    m_engine = std::make_unique<ModemEngine>();
    // The resolver maps only "COM7" to the pseudo-terminal and any other name to an empty string.
    // connectFailures relies on this to get NoSuchPort for "COM8" and "COM".
    PhoneSim *sim = m_sim.get();
    m_engine->setPortResolver(
        [sim](const QString &port) { return port == u"COM7" ? sim->ptyPath() : QString(); });
    m_engine->setPort(QStringLiteral("COM7"));
    m_engine->setTimeout(5000);
    m_engine->setBaudRate(115200);
    m_engine->setParity(QStringLiteral("N"));
    m_engine->setDataBits(8);
    m_engine->setStopBits(QStringLiteral("1"));
    m_engine->setModemInitString(QStringLiteral("AT&F"));
    m_engine->setValidity(QStringLiteral("1D"));
    // With no pause and no retry, every send in a test is a single attempt unless the test sets
    // these itself.
    m_engine->setSendDelay(0);
    m_engine->setSendRetry(0);
    // Mode 3 concatenates long texts, as longMessageModes shows.
    m_engine->setLongMessage(3);
    m_engine->setCharacter(0);
    m_engine->setMessageMemory(QStringLiteral("ME"));
}

bool TestModemEngine::connectEngine()
{
    // The engine is never asked to connect if the simulator failed to start.
    return m_sim->start() && m_engine->connectToPhone();
}

void TestModemEngine::connectsAndReadsIdentity()
{
    // Identity, operator and battery are set before connecting, because the connection reads them.
    QVERIFY(m_sim->start());
    QCOMPARE(m_sim->command("identity Palomir-Test Model-X 490154203237518 250011234567890"), "OK");
    QCOMPARE(m_sim->command("operator MegaFon 25002"), "OK");
    QCOMPARE(m_sim->command("battery 77"), "OK");

    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY(m_engine->isConnected());
    QCOMPARE(m_engine->state(), ConnectionState::Connected);
    // A successful connect leaves error code 0.
    QCOMPARE(m_engine->errorCode(), 0);
    QCOMPARE(m_engine->manufacturer(), u"Palomir-Test");
    QCOMPARE(m_engine->model(), u"Model-X");
    QCOMPARE(m_engine->imei(), u"490154203237518");
    QCOMPARE(m_engine->imsi(), u"250011234567890");
    QCOMPARE(m_engine->network(), u"MegaFon");
    QCOMPARE(m_engine->batteryLevel(), 77);

    m_engine->disconnectFromPhone();
    QVERIFY(!m_engine->isConnected());
}

void TestModemEngine::connectCommands_data()
{
    // fault is a simulator command sent before connecting; an empty string means none.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");

    // The identity queries as they go when chains are refused. They are appended after the other
    // commands in the "chains refused" row, so they come last.
    const QStringList identityOneByOne{"AT+CGMI",     "AT+CGMM",  "AT+CGSN", "AT+CIMI",
                                       "AT+COPS=3,0", "AT+COPS?", "AT+CBC"};
    // The probe, the init string, then the preparation and the SIM in one line, the storage and its check in
    // one, and what the connection window shows in one.
    QTest::newRow("chains taken") << QString()
                                  << QStringList{"ATQ0V1",
                                                 "AT&F",
                                                 "ATE0V1Q0;+CMEE=1;+CMGF=0;+CPIN?",
                                                 "AT+CPMS=\"ME\",\"ME\",\"ME\";+CPMS?",
                                                 "AT+CNMI=2,1,0,0,0",
                                                 "AT+CGMI;+CGMM;+CGSN;+CIMI;+COPS=3,0;+COPS?;+CBC"};
    // A phone that takes one command at a time: the channel is brought back in step (AT), then every command
    // goes alone, and no later chain is tried.
    QTest::newRow("chains refused") << QStringLiteral("chains off")
                                    << QStringList{"ATQ0V1",
                                                   "AT&F",
                                                   "ATE0V1Q0;+CMEE=1;+CMGF=0;+CPIN?",
                                                   "AT",
                                                   "ATE0V1Q0",
                                                   "AT+CMEE=1",
                                                   "AT+CMGF=0",
                                                   "AT+CPIN?",
                                                   "AT+CPMS=?",
                                                   "AT+CPMS=\"ME\",\"ME\",\"ME\"",
                                                   "AT+CPMS?",
                                                   "AT+CNMI=2,1,0,0,0"} +
                                           identityOneByOne;
    // The storage refused in the chain is taken in the shorter form its phone knows.
    QTest::newRow("storage with one parameter")
        << QStringLiteral("storage-params 1")
        << QStringList{"ATQ0V1",
                       "AT&F",
                       "ATE0V1Q0;+CMEE=1;+CMGF=0;+CPIN?",
                       "AT+CPMS=\"ME\",\"ME\",\"ME\";+CPMS?",
                       "AT+CPMS=?",
                       "AT+CPMS=\"ME\",\"ME\",\"ME\"",
                       "AT+CPMS=\"ME\",\"ME\"",
                       "AT+CPMS=\"ME\"",
                       "AT+CPMS?",
                       "AT+CNMI=2,1,0,0,0",
                       "AT+CGMI;+CGMM;+CGSN;+CIMI;+COPS=3,0;+COPS?;+CBC"};
}

void TestModemEngine::connectCommands()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QVERIFY(m_sim->start());
    QCOMPARE(m_sim->command("identity Palomir-Test Model-X 490154203237518 250011234567890"), "OK");
    QCOMPARE(m_sim->command("operator MegaFon 25002"), "OK");
    QCOMPARE(m_sim->command("battery 77"), "OK");
    // The fault is set after identity, operator and battery, so those still answer in every row.
    if (!fault.isEmpty()) QCOMPARE(m_sim->command(fault), "OK");

    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    // heard() was not called before, so this is every line the connection sent, from the probe on.
    QCOMPARE(heard(*m_sim), commands);
    // Whichever way it was asked, the phone is known the same.
    QCOMPARE(m_engine->manufacturer(), u"Palomir-Test");
    QCOMPARE(m_engine->model(), u"Model-X");
    QCOMPARE(m_engine->imei(), u"490154203237518");
    QCOMPARE(m_engine->imsi(), u"250011234567890");
    QCOMPARE(m_engine->network(), u"MegaFon");
    QCOMPARE(m_engine->batteryLevel(), 77);
    // However the connection went, one send must still reach the phone as exactly one PDU.
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    QCOMPARE(submitted(*m_sim).size(), 1);
}

void TestModemEngine::connectAfterStrayAnswers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("latency");
    // Answers the phone owed from before (to another program, to the ESC) arrive ahead of the probe's.
    QTest::newRow("stray OK") << QStringLiteral("garbage 0D0A4F4B0D0A") << 0;
    QTest::newRow("two stray OKs, slow phone") << QStringLiteral("garbage 0D0A4F4B0D0A0D0A4F4B0D0A") << 30;
    QTest::newRow("stray ERROR and noise") << QStringLiteral("garbage 00FF0D0A4552524F520D0A") << 0;
}

void TestModemEngine::connectAfterStrayAnswers()
{
    QFETCH(QString, fault);
    QFETCH(int, latency);
    QVERIFY(m_sim->start());
    // The latency column goes to the simulator's line command: 0 for two rows and 30 for the slow
    // phone.
    QCOMPARE(m_sim->command(QStringLiteral("line 0 %1").arg(latency)), "OK");
    QCOMPARE(m_sim->command(fault), "OK");
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    // No identity is set in this test, so these are the simulator's own values. Getting them
    // proves the probe's answer was not mixed up with the stray lines ahead of it.
    QCOMPARE(m_engine->imei(), u"861234050123452");
    QCOMPARE(m_engine->network(), u"MegaFon");
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    QCOMPARE(submitted(*m_sim).size(), 1);
}

void TestModemEngine::inboxUsage_data()
{
    QTest::addColumn<QString>("memory");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("total");

    // A list of everything counts the storage itself; its size is known since the connection.
    QTest::newRow("all, phone memory") << "ME" << 2 << 3 << QStringList{"AT+CMGL=4"} << 100;
    QTest::newRow("all, SIM full") << "SM" << 2 << 30 << QStringList{"AT+CMGL=4"} << 30;
    QTest::newRow("all, empty") << "SM" << 2 << 0 << QStringList{"AT+CMGL=4"} << 30;
    // A list of some of them cannot tell how full the storage is: the phone is asked.
    QTest::newRow("unread") << "ME" << 0 << 3 << QStringList{"AT+CMGL=0", "AT+CPMS?"} << 100;
    QTest::newRow("read, SIM full") << "SM" << 1 << 30 << QStringList{"AT+CMGL=1", "AT+CPMS?"} << 30;
    // No storage chosen: its size was never asked.
    QTest::newRow("all, no storage chosen") << "" << 2 << 3 << QStringList{"AT+CMGL=4", "AT+CPMS?"} << 100;
}

void TestModemEngine::inboxUsage()
{
    QFETCH(QString, memory);
    QFETCH(int, kind);
    QFETCH(int, messages);
    QFETCH(QStringList, commands);
    QFETCH(int, total);
    QVERIFY(m_sim->start());
    // An empty memory column means the messages are delivered to ME.
    const QString storage = memory.isEmpty() ? QStringLiteral("ME") : memory;
    for (int i = 0; i < messages; ++i)
        QVERIFY(
            m_sim->command("deliver " + storage + " +79161234567 gsm7 " + hexOf(QStringLiteral("m%1").arg(i)))
                .startsWith("OK"));
    m_engine->setMessageMemory(memory);
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    // Discards the connection's lines, so only the refresh's commands are compared.
    heard(*m_sim);

    SmsInbox &inbox = m_engine->inbox();
    QVERIFY2(inbox.refresh(kind), failure(*m_engine).constData());
    QCOMPARE(heard(*m_sim), commands);
    QCOMPARE(inbox.storage().name, storage);
    QCOMPARE(inbox.storage().used, messages);
    QCOMPARE(inbox.storage().total, total);

    // The count follows a delete, with no question either when the list tells it.
    if (messages > 0 && kind == 2) {
        QVERIFY(inbox.deleteItem(1));
        heard(*m_sim);
        QVERIFY(inbox.refresh(kind));
        QCOMPARE(heard(*m_sim), commands);
        QCOMPARE(inbox.storage().used, messages - 1);
    }
}

void TestModemEngine::connectFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("initString");
    QTest::addColumn<QString>("simCommand");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("error");

    // COM8 has no mapping in the resolver from makeEngine(), so it resolves to nothing.
    QTest::newRow("unknown port") << "COM8"
                                  << "AT&F" << QString() << 5000
                                  << engine_error::code(EngineError::NoSuchPort);
    QTest::newRow("bare COM") << "COM"
                              << "AT&F" << QString() << 5000 << engine_error::code(EngineError::NoSuchPort);
    // The init string carries a carriage return followed by a second command. The engine must
    // refuse it as InvalidInitString.
    QTest::newRow("init string with a line break")
        << "COM7"
        << "AT&F\rAT+CMGD=1,4" << QString() << 5000 << engine_error::code(EngineError::InvalidInitString);
    // The phone stays silent while the engine waits 300 ms, so the connection ends with NoAnswer.
    QTest::newRow("phone silent") << "COM7"
                                  << "AT&F" << QStringLiteral("silence 100") << 300
                                  << engine_error::code(EngineError::NoAnswer);
}

void TestModemEngine::connectFailures()
{
    QFETCH(QString, port);
    QFETCH(QString, initString);
    QFETCH(QString, simCommand);
    QFETCH(int, timeout);

    QVERIFY(m_sim->start());
    if (!simCommand.isEmpty()) QCOMPARE(m_sim->command(simCommand), "OK");
    m_engine->setPort(port);
    m_engine->setModemInitString(initString);
    m_engine->setTimeout(timeout);

    QVERIFY(!m_engine->connectToPhone());
    QVERIFY(!m_engine->isConnected());
    // QTEST compares the code with the row's "error" column.
    QTEST(m_engine->errorCode(), "error");
    // Nothing was deleted by anything hidden in the init string.
    QCOMPARE(m_sim->command("submitted count"), "OK 0");
}

void TestModemEngine::connectsThroughPortsLink()
{
    QVERIFY(m_sim->start());
    // The links folder is the one the resolver is given, wherever the program file is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString links = dir.filePath(QStringLiteral("ports"));
    QVERIFY(QDir().mkpath(links));
    // The link is named after the port, inside the folder handed to systemPortResolver.
    QVERIFY(QFile::link(m_sim->ptyPath(), links + QStringLiteral("/COM217")));

    m_engine->setPortResolver(systemPortResolver(links));
    m_engine->setPort(QStringLiteral("COM217"));
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
}

void TestModemEngine::portHeldByAnotherEngine()
{
    QVERIFY(connectEngine());
    ModemEngine second;
    PhoneSim *sim = m_sim.get();
    // This resolver ignores the name and always returns the pseudo-terminal, so the second engine
    // reaches the port the first already holds.
    second.setPortResolver([sim](const QString &) { return sim->ptyPath(); });
    second.setPort(QStringLiteral("COM7"));
    second.setTimeout(2000);
    // Fails with PortUnavailable after at most its own 2000 ms timeout.
    QVERIFY(!second.connectToPhone());
    QCOMPARE(second.errorCode(), engine_error::code(EngineError::PortUnavailable));
    // The first one is undisturbed.
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hello")),
             failure(*m_engine).constData());
}

void TestModemEngine::sends_data()
{
    // character is passed to setCharacter: 0 in the plain rows and 2 in the rows that ask for
    // UCS-2.
    QTest::addColumn<int>("character");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("parts");
    QTest::addColumn<pdu::Coding>("coding");

    QTest::newRow("one gsm part") << 0 << false << QStringLiteral("Hello, world") << 1 << pdu::Coding::Gsm7;
    QTest::newRow("three gsm parts") << 0 << false << threePartText() << 3 << pdu::Coding::Gsm7;
    QTest::newRow("ucs2 asked") << 2 << false << QStringLiteral("Привет, мир") << 1 << pdu::Coding::Ucs2;
    // Cyrillic can't be written in GSM 7-bit, so even under character 0 the message goes as UCS-2.
    QTest::newRow("cyrillic under gsm falls back to ucs2")
        << 0 << false << QStringLiteral("Привет, мир") << 1 << pdu::Coding::Ucs2;
    // 150 UCS-2 characters at 67 per concatenated part: two parts hold only 134, so three are
    // needed.
    QTest::newRow("three ucs2 parts") << 2 << false << QString(150, QChar(0x0416)) << 3 << pdu::Coding::Ucs2;
    QTest::newRow("flash") << 0 << true << QStringLiteral("Look now") << 1 << pdu::Coding::Gsm7;
    // An empty text still produces exactly one GSM 7-bit PDU.
    QTest::newRow("empty text") << 0 << false << QString() << 1 << pdu::Coding::Gsm7;
}

void TestModemEngine::sends()
{
    QFETCH(int, character);
    QFETCH(bool, flash);
    QFETCH(QString, text);
    QFETCH(int, parts);
    QFETCH(pdu::Coding, coding);

    QVERIFY(connectEngine());
    // Set after connecting; they take effect from the next send.
    m_engine->setCharacter(character);
    m_engine->setFlash(flash);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), text), failure(*m_engine).constData());
    QCOMPARE(m_engine->errorCode(), 0);

    const QList<pdu::Message> sent = submitted(*m_sim);
    QCOMPARE(sent.size(), parts);
    QString joined;
    for (int i = 0; i < sent.size(); ++i) {
        const pdu::Message &message = sent.at(i);
        QCOMPARE(message.kind, pdu::Message::Kind::Submit);
        QCOMPARE(message.address.value, u"+79161234567");
        QCOMPARE(message.coding, coding);
        // Every part carries the "1D" validity from makeEngine(), encoded by
        // pdu::relativeValidity.
        QCOMPARE(message.validity, pdu::relativeValidity(QStringLiteral("1D")));
        // Flash messages carry class 0; -1 means the PDU names no class.
        QCOMPARE(message.messageClass, flash ? 0 : -1);
        QCOMPARE(message.concat.total, parts);
        // A single message is sequence 1 of 1; parts are numbered from 1. Every part shares the
        // reference of the first.
        QCOMPARE(message.concat.sequence, parts > 1 ? i + 1 : 1);
        QCOMPARE(message.concat.reference, sent.first().concat.reference);
        joined += message.text;
    }
    QCOMPARE(joined, text);
}

void TestModemEngine::longMessageModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("total");

    // The rows cover four modes. Mode 0 refuses a three-part text and submits nothing. Mode 1
    // sends three stand-alone messages, each a total of 1. Modes 3 and 7 concatenate them into a
    // total of 3.
    QTest::newRow("0 refuses a long text") << 0 << false << 0 << 0;
    QTest::newRow("1 sends separate messages") << 1 << true << 3 << 1;
    QTest::newRow("3 concatenates") << 3 << true << 3 << 3;
    QTest::newRow("other values concatenate") << 7 << true << 3 << 3;
}

void TestModemEngine::longMessageModes()
{
    QFETCH(int, mode);
    QFETCH(bool, accepted);
    QFETCH(int, messages);
    QFETCH(int, total);

    QVERIFY(connectEngine());
    m_engine->setLongMessage(mode);
    const QString text = threePartText();
    QCOMPARE(m_engine->sendMessage(QStringLiteral("+79161234567"), text), accepted);
    if (!accepted) QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::MessageTooLong));
    const QList<pdu::Message> sent = submitted(*m_sim);
    QCOMPARE(sent.size(), messages);
    QString joined;
    for (const pdu::Message &message : sent) {
        QCOMPARE(message.concat.total, total);
        joined += message.text;
    }
    // Only accepted texts are compared. Even the separate messages of mode 1 must join back into
    // the whole text.
    if (accepted) QCOMPARE(joined, text);
}

void TestModemEngine::refusesBadNumberBeforeWriting_data()
{
    QTest::addColumn<QString>("number");

    QTest::newRow("empty") << QString();
    QTest::newRow("plus alone") << QStringLiteral("+");
    QTest::newRow("letters") << QStringLiteral("+7916abc4567");
    QTest::newRow("blank inside") << QStringLiteral("7916 1234567");
    QTest::newRow("plus inside") << QStringLiteral("7916+1234567");
    QTest::newRow("two plus signs") << QStringLiteral("++79161234567");
    // Line breaks, quotes and semicolons in a number could end the AT command and start another
    // one. All of them must be refused before anything reaches the phone.
    QTest::newRow("a command smuggled in") << QStringLiteral("1\r\nAT+CMGD=1,4");
    QTest::newRow("quote and semicolon") << QStringLiteral("1\";+CMGD=1,4");
    // 21 digits after the plus sign is more than the engine accepts.
    QTest::newRow("too many digits") << QStringLiteral("+123456789012345678901");
}

void TestModemEngine::refusesBadNumberBeforeWriting()
{
    QFETCH(QString, number);

    QVERIFY(connectEngine());
    // A stored message is placed first, so the check below shows that nothing in a refused number
    // deleted it.
    QVERIFY(
        m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("keep me"))).startsWith("OK"));
    QVERIFY(!m_engine->sendMessage(number, QStringLiteral("text")));
    // Each row fails with InvalidNumber, and the phone's count of submitted PDUs stays at 0.
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::InvalidNumber));
    QCOMPARE(m_sim->command("submitted count"), "OK 0");
    QVERIFY(m_engine->inbox().refresh(2));
    QCOMPARE(m_engine->inbox().count(), 1);
}

void TestModemEngine::phoneRefusalAndRetry_data()
{
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("accepted");

    // Attempts are one plus the retries. With no retry, one refusal fails. One retry outlasts one
    // refusal. Two retries give three attempts, and three refusals take them all.
    QTest::newRow("no retry") << 0 << 1 << false;
    QTest::newRow("retry recovers") << 1 << 1 << true;
    QTest::newRow("retries run out") << 2 << 3 << false;
}

void TestModemEngine::phoneRefusalAndRetry()
{
    QFETCH(int, retries);
    QFETCH(int, refusals);
    QFETCH(bool, accepted);

    QVERIFY(connectEngine());
    m_engine->setSendRetry(retries);
    // The simulator refuses the next sends with code 500. When they run out, that code comes back
    // from errorCode() as it was.
    QCOMPARE(m_sim->command(QStringLiteral("fail-next-send 500 %1").arg(refusals)), "OK");
    QCOMPARE(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hello")), accepted);
    if (accepted) {
        QCOMPARE(m_engine->errorCode(), 0);
        // Only at least one logged PDU is required here.
        QCOMPARE(submitted(*m_sim).size() >= 1, true);
    } else {
        QCOMPARE(m_engine->errorCode(), 500);
    }
    // The engine stays usable.
    QVERIFY(m_engine->isConnected());
}

void TestModemEngine::inboxLinksPartsAndDecodes()
{
    QVERIFY(m_sim->start());
    // 80 + 8 + 80 = 168 UCS-2 characters, over the 134 two parts hold. The inbox must show the
    // three stored parts as one message.
    const QString longText =
        QString(80, QChar(0x0416)) + QStringLiteral("середина") + QString(80, QChar(0x044F));
    QVERIFY(m_sim
                ->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("Hello")) +
                          " time=2009-03-05T14:07:00+03:00")
                .startsWith("OK"));
    QVERIFY(m_sim->command("deliver ME Beeline ucs2 " + hexOf(longText)).startsWith("OK"));
    QVERIFY(m_sim->command("deliver ME 89161234567 ucs2 " + hexOf(QStringLiteral("Привет\r\nмир")))
                .startsWith("OK"));
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());

    SmsInbox &inbox = m_engine->inbox();
    QVERIFY(inbox.refresh(2));
    QVERIFY(inbox.hasMessages());
    QCOMPARE(inbox.count(), 3);

    const std::optional<InboxMessage> first = inbox.item(1);
    QVERIFY(first);
    QCOMPARE(first->sender, u"+79161234567");
    QCOMPARE(first->text, u"Hello");
    // The phone's time zone is kept: the timestamp carries an offset of 3 * 3600 seconds. The next
    // check shows its local time is still the delivered 14:07.
    QCOMPARE(first->timestamp, QDateTime(QDate(2009, 3, 5), QTime(14, 7), Qt::OffsetFromUTC, 3 * 3600));
    QCOMPARE(first->timestamp.toOffsetFromUtc(3 * 3600).time(), QTime(14, 7));

    const std::optional<InboxMessage> second = inbox.item(2);
    QVERIFY(second);
    QCOMPARE(second->sender, u"Beeline");
    QCOMPARE(second->text, longText);

    const std::optional<InboxMessage> third = inbox.item(3);
    QVERIFY(third);
    QCOMPARE(third->sender, u"89161234567");
    // The CR LF inside the text survives decoding and linking unchanged.
    QCOMPARE(third->text, QStringLiteral("Привет\r\nмир"));

    // Items are numbered from 1. Item 0 and item 4, one past the count, both give no message, and
    // item 0 sets NoSuchMessage.
    QVERIFY(!inbox.item(0));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::NoSuchMessage));
    QVERIFY(!inbox.item(4));
}

void TestModemEngine::inboxKinds()
{
    QVERIFY(connectEngine());
    SmsInbox &inbox = m_engine->inbox();
    QVERIFY(m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("one"))).startsWith("OK"));
    // Kind 0 lists the unread messages, kind 1 the read ones and kind 2 all of them, as the
    // inboxUsage rows name them.
    QVERIFY(inbox.refresh(0));
    QCOMPARE(inbox.count(), 1); // listing the unread ones marks them read
    QVERIFY(m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("two"))).startsWith("OK"));

    // "one" was read by the last listing, so only "two" is unread now, and listing it makes it
    // read as well.
    QVERIFY(inbox.refresh(0));
    QCOMPARE(inbox.count(), 1);
    QCOMPARE(inbox.item(1)->text, u"two");
    // Both messages are now read, so the read list and the full list each hold two.
    QVERIFY(inbox.refresh(1));
    QCOMPARE(inbox.count(), 2);
    QVERIFY(inbox.refresh(2));
    QCOMPARE(inbox.count(), 2);
    QVERIFY(inbox.refresh(0));
    QVERIFY(!inbox.hasMessages());
    QCOMPARE(inbox.count(), 0);
}

void TestModemEngine::inboxDeleteRemovesEveryPart()
{
    QVERIFY(connectEngine());
    QVERIFY(
        m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("first"))).startsWith("OK"));
    QVERIFY(m_sim->command("deliver ME +79031112233 gsm7 " + hexOf(threePartText())).startsWith("OK"));
    QVERIFY(m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("last"))).startsWith("OK"));
    SmsInbox &inbox = m_engine->inbox();
    QVERIFY(inbox.refresh(2));
    QCOMPARE(inbox.count(), 3);

    // Item 2 is the three-part message. Deleting it moves "last" up to item 2, and item 3 no
    // longer exists.
    QVERIFY2(inbox.deleteItem(2), failure(*m_engine).constData());
    QCOMPARE(inbox.count(), 2);
    QCOMPARE(inbox.item(2)->text, u"last");
    QVERIFY(!inbox.deleteItem(3));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::NoSuchMessage));

    // The phone holds the other two only; nothing of the long one is left behind.
    QVERIFY(inbox.refresh(2));
    QCOMPARE(inbox.count(), 2);
    QCOMPARE(inbox.item(1)->text, u"first");
    QCOMPARE(inbox.item(2)->text, u"last");
    // Item 2 is deleted before item 1. Deleting item 1 first would move "last" to 1 and leave no
    // item 2.
    QVERIFY(inbox.deleteItem(2));
    QVERIFY(inbox.deleteItem(1));
    QVERIFY(inbox.refresh(2));
    QVERIFY(!inbox.hasMessages());
}

void TestModemEngine::disabledInboxHoldsStill()
{
    QVERIFY(connectEngine());
    SmsInbox &inbox = m_engine->inbox();
    QVERIFY(m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("seen"))).startsWith("OK"));
    QVERIFY(inbox.refresh(2));

    // A message arriving during a delete-all is not deleted unseen.
    inbox.setEnabled(false);
    QVERIFY(
        m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("unseen"))).startsWith("OK"));
    // A disabled inbox still refreshes successfully but keeps its old list. Item 1 is therefore
    // still "seen", and the delete removes only that message.
    QVERIFY(inbox.refresh(2));
    QCOMPARE(inbox.count(), 1);
    QVERIFY(inbox.deleteItem(1));
    inbox.setEnabled(true);
    // Enabled again, the refresh shows what arrived meanwhile.
    QVERIFY(inbox.refresh(2));
    QCOMPARE(inbox.count(), 1);
    QCOMPARE(inbox.item(1)->text, u"unseen");
}

void TestModemEngine::pinAskedAndAnswered()
{
    // The simulator is started to ask for PIN 4321.
    QVERIFY(m_sim->start({QStringLiteral("--pin"), QStringLiteral("4321")}));
    QVERIFY(!m_engine->connectToPhone());
    QCOMPARE(m_engine->state(), ConnectionState::PinRequired);
    QVERIFY(!m_engine->isConnected());
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::SimPinRequired));
    // While the PIN is owed, a send is refused with the same SimPinRequired code.
    QVERIFY(!m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("x")));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::SimPinRequired));

    // A PIN holding a quote is refused as InvalidPin, by the engine itself.
    QVERIFY(!m_engine->enterPin(QStringLiteral("43\"1")));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::InvalidPin));
    QVERIFY(!m_engine->enterPin(QStringLiteral("0000")));
    // A wrong PIN passes on the phone's CME error 16 through fromCme, and the engine still waits
    // for a PIN.
    QCOMPARE(m_engine->errorCode(), engine_error::fromCme(16));
    QCOMPARE(m_engine->state(), ConnectionState::PinRequired);

    // The right PIN finishes the connection, including the identity reading, so the IMSI is known
    // and sends work.
    QVERIFY2(m_engine->enterPin(QStringLiteral("4321")), failure(*m_engine).constData());
    QCOMPARE(m_engine->state(), ConnectionState::Connected);
    QVERIFY(!m_engine->imsi().isEmpty());
    QVERIFY(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("x")));

    // Once connected, a further PIN is refused as PinNotExpected.
    QVERIFY(!m_engine->enterPin(QStringLiteral("4321")));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::PinNotExpected));
}

void TestModemEngine::hangUpDuringSend()
{
    QVERIFY(connectEngine());
    // The 60-second timeout ensures the failure comes from the hang-up, not from waiting too long.
    m_engine->setTimeout(60000);
    QCOMPARE(m_sim->command("slow 3000"), "OK");
    // The timer fires 50 ms later, while sendMessage is still waiting on the slow phone; the send
    // runs the event loop.
    QTimer::singleShot(50, m_engine.get(), [this] { m_sim->command("hangup"); });

    QVERIFY(!m_engine->sendMessage(QStringLiteral("+79161234567"), threePartText()));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::LineHungUp));
    QVERIFY(!m_engine->isConnected());
    // After the hang-up the engine is disconnected. A later refresh still fails with LineHungUp,
    // not with some other error.
    QVERIFY(!m_engine->inbox().refresh(2));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::LineHungUp));
}

void TestModemEngine::silentPhoneTimesOut()
{
    QVERIFY(connectEngine());
    m_engine->setTimeout(300);
    // With a 300 ms timeout, a silenced phone makes the refresh fail as NoAnswer.
    QCOMPARE(m_sim->command("silence 1"), "OK");
    QVERIFY(!m_engine->inbox().refresh(2));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::NoAnswer));
    // Once it speaks again, so does the engine.
    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
}

void TestModemEngine::nestedCallIsBusy()
{
    QVERIFY(connectEngine());
    QCOMPARE(m_sim->command("slow 200"), "OK");
    // An empty optional would mean the timer never fired during the send, which is why the result
    // is optional and not a plain bool.
    std::optional<bool> nestedResult;
    int nestedError = 0;
    // Fires during the slow send's wait, so the refresh runs inside the send.
    QTimer::singleShot(20, m_engine.get(), [&] {
        nestedResult = m_engine->inbox().refresh(2);
        nestedError = m_engine->errorCode();
    });
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hello")),
             failure(*m_engine).constData());
    // The nested refresh is refused as Busy. The outer send still succeeds with code 0 and one
    // PDU, so the refusal did not overwrite its result.
    QCOMPARE(nestedResult, std::optional<bool>(false));
    QCOMPARE(nestedError, engine_error::code(EngineError::Busy));
    QCOMPARE(m_engine->errorCode(), 0);
    QCOMPARE(submitted(*m_sim).size(), 1);
}

void TestModemEngine::releasedWhileWaiting()
{
    QVERIFY(connectEngine());
    QCOMPARE(m_sim->command("slow 2000"), "OK");
    // A raw pointer is kept because the timer destroys the engine while sendMessage is still
    // running on it. The call must come back false and leave m_engine empty.
    ModemEngine *engine = m_engine.get();
    QTimer::singleShot(50, this, [this] { m_engine.reset(); });
    QVERIFY(!engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hello")));
    QVERIFY(!m_engine);
}

void TestModemEngine::disconnectedWhileDeleting()
{
    QVERIFY(connectEngine());
    QVERIFY(m_sim->command("deliver ME +79031112233 gsm7 " + hexOf(threePartText())).startsWith("OK"));
    QVERIFY(m_engine->inbox().refresh(2));
    QCOMPARE(m_engine->inbox().count(), 1);
    QCOMPARE(m_sim->command("slow 2000"), "OK");
    // Disconnecting during the slow delete of the three-part message makes the delete fail. The
    // inbox list is cleared, so count() returns 0.
    QTimer::singleShot(50, this, [this] { m_engine->disconnectFromPhone(); });

    QVERIFY(!m_engine->inbox().deleteItem(1));
    QVERIFY(!m_engine->isConnected());
    QCOMPARE(m_engine->inbox().count(), 0);
}

void TestModemEngine::noticesAndNoiseBetweenCommands()
{
    QVERIFY(connectEngine());
    QVERIFY(
        m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("Hello"))).startsWith("OK"));
    // The notice, the vendor line and the noise all reach the port before the refresh. Both the
    // refresh and the send must skip them.
    QCOMPARE(m_sim->command("unsolicited +CMTI: \"ME\",1"), "OK");
    QCOMPARE(m_sim->command("unsolicited ^RSSI: 17"), "OK");
    QCOMPARE(m_sim->command("garbage 00FF7E0D0A4E4F4953450D0A"), "OK");
    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
    QCOMPARE(m_engine->inbox().count(), 1);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
}

void TestModemEngine::phoneLeftQuietOrNumeric_data()
{
    QTest::addColumn<QByteArray>("left");
    // In AT commands, V0 makes results numeric, Q1 suppresses them and E0 turns echo off. The
    // phone keeps these settings for whoever opens the line next.
    QTest::newRow("numeric results (ATV0)") << QByteArray("ATV0");
    QTest::newRow("no results (ATQ1)") << QByteArray("ATQ1");
    QTest::newRow("both, echo off") << QByteArray("ATE0V0Q1");
}

void TestModemEngine::phoneLeftQuietOrNumeric()
{
    QFETCH(QByteArray, left);
    QVERIFY(m_sim->start());
    // Another program leaves the phone so; the phone keeps it for the next client.
    {
        // A second serial port on the same pseudo-terminal stands for the other program. It closes
        // at the end of this block, before the engine opens the line.
        QSerialPort other;
        other.setPortName(m_sim->ptyPath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        other.write(left + '\r');
        QVERIFY(other.waitForBytesWritten(5000));
        // After Q1 the phone answers nothing, so a missing reply is accepted only when the string
        // contains Q1.
        QVERIFY(other.waitForReadyRead(5000) || left.contains("Q1"));
        // Waits until the simulator answers its control channel again, so the left-over settings
        // are in place before the engine connects.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->command("ping") == u"OK", 5000);
    }
    // No init string to put things right: the engine must do it itself.
    m_engine->setModemInitString(QString());
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    QCOMPARE(submitted(*m_sim).size(), 1);
}

void TestModemEngine::storageTakesOneParameter()
{
    QVERIFY(m_sim->start());
    // The simulator takes AT+CPMS with one parameter only. Choosing SM must still make the inbox
    // read the SIM.
    QCOMPARE(m_sim->command("storage-params 1"), "OK");
    m_engine->setMessageMemory(QStringLiteral("SM"));
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY(m_sim->command("deliver SM +79161234567 gsm7 " + hexOf(QStringLiteral("on the SIM")))
                .startsWith("OK"));
    QVERIFY(m_engine->inbox().refresh(2));
    QCOMPARE(m_engine->inbox().count(), 1);
}

void TestModemEngine::silentPortFailsWithoutAWholeTimeout()
{
    QVERIFY(m_sim->start());
    // The timeout of 120 s exceeds the 60 s watchdog. Failing with NoAnswer before the watchdog
    // fires shows the probe has a shorter limit of its own.
    QCOMPARE(m_sim->command("silence 1000"), "OK");
    m_engine->setTimeout(120000);
    // A whole Timeout would outlast this; the probe gives up long before.
    bool tooLate = false;
    QTimer::singleShot(60000, m_engine.get(), [&] {
        tooLate = true;
        m_engine->cancel();
    });
    QVERIFY(!m_engine->connectToPhone());
    QVERIFY(!tooLate);
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::NoAnswer));
    QVERIFY(!m_engine->isConnected());
}

void TestModemEngine::unknownFateIsNeverRetried_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("usableAfter");
    // The phone's verdict comes 2500 after the PDU, longer than the 1000 ms timeout. With three
    // retries allowed, the send must still not be repeated.
    QTest::newRow("verdict after Timeout") << QStringLiteral("late-send 2500") << true;
    // After a hang-up that follows the PDU the engine is not connected, so the test stops there.
    QTest::newRow("hang-up after the PDU") << QStringLiteral("hangup-after-send") << false;
}

void TestModemEngine::unknownFateIsNeverRetried()
{
    QFETCH(QString, fault);
    QFETCH(bool, usableAfter);

    QVERIFY(connectEngine());
    m_engine->setTimeout(1000);
    m_engine->setSendRetry(3);
    QCOMPARE(m_sim->command(fault), "OK");
    QVERIFY(!m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("once")));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::UnknownFate));
    QCOMPARE(m_sim->command("submitted count"), "OK 1");
    if (!usableAfter) return;

    // The late +CMGS/OK is not taken for the next message's answer; that one goes once, confirmed.
    m_engine->setTimeout(10000);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79031112233"), QStringLiteral("next")),
             failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79031112244"), QStringLiteral("third")),
             failure(*m_engine).constData());
    const QList<pdu::Message> sent = submitted(*m_sim);
    // Three PDUs, each text exactly once and in order: neither the unanswered message nor the
    // later ones went twice.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0).text, u"once");
    QCOMPARE(sent.at(1).text, u"next");
    QCOMPARE(sent.at(2).text, u"third");
}

void TestModemEngine::laterPartFailingKeepsTheMessageFromBeingResent_data()
{
    QTest::addColumn<QString>("fault");     // given to the phone once the first part is confirmed
    QTest::addColumn<EngineError>("error"); // the message's verdict
    QTest::addColumn<int>("submitted");     // parts the phone took in all
    // The second part may have gone: neither it again nor the third.
    QTest::newRow("late verdict of the second part")
        << QStringLiteral("late-send 3000") << EngineError::UnknownFate << 2;
    // The first part is with the recipient: sending the message again would repeat it.
    QTest::newRow("second part refused")
        << QStringLiteral("fail-next-send 38 3") << EngineError::PartlySent << 1;
}

void TestModemEngine::laterPartFailingKeepsTheMessageFromBeingResent()
{
    QFETCH(QString, fault);
    QFETCH(EngineError, error);
    QFETCH(int, submitted);
    QVERIFY(connectEngine());
    m_engine->setTimeout(1000);
    m_engine->setSendRetry(2);
    // The pause between the parts leaves time to set the fault before the second one.
    m_engine->setSendDelay(1500);
    // Polled every 20 ms; as soon as the phone holds the first part, the fault is set once and
    // polling stops.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (m_sim->command("submitted count") != u"OK 1") return;
        poll.stop();
        m_sim->command(fault);
    });
    poll.start(20);
    QVERIFY(!m_engine->sendMessage(QStringLiteral("+79161234567"), threePartText()));
    QCOMPARE(m_engine->errorCode(), engine_error::code(error));
    // mayHaveGone is true for both verdicts, and sentParts counts only the one part that was
    // confirmed.
    QVERIFY(engine_error::mayHaveGone(m_engine->errorCode()));
    QCOMPARE(m_engine->sentParts(), 1);
    QCOMPARE(m_sim->command("submitted count"), QStringLiteral("OK %1").arg(submitted));
}

void TestModemEngine::cancelEndsWaitsBeforeThePdu_data()
{
    QTest::addColumn<QString>("wait");
    QTest::newRow("pause between messages") << QStringLiteral("pause");
    QTest::newRow("pause between parts") << QStringLiteral("parts");
    QTest::newRow("prompt of a dead phone") << QStringLiteral("prompt");
    QTest::newRow("connection to a dead phone") << QStringLiteral("connect");
}

void TestModemEngine::cancelEndsWaitsBeforeThePdu()
{
    QFETCH(QString, wait);

    QVERIFY(connectEngine());
    // With 120 s to wait, only cancel() can end the call in time. The watchdog disconnects after
    // 60 s, and tooLate marks a cancel that did not work.
    m_engine->setTimeout(120000);
    bool tooLate = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        tooLate = true;
        m_engine->disconnectFromPhone();
    });
    watchdog.start(60000);
    // Pressed once the phone holds what goes before the wait (nothing, or the first message or part).
    const int before = wait == u"pause" || wait == u"parts" ? 1 : 0;
    QTimer press;
    connect(&press, &QTimer::timeout, this, [&] {
        // Polled every 50 ms, and pressed only once the phone holds exactly before messages, so
        // the cancel lands in the intended wait.
        if (m_sim->command("submitted count") != QStringLiteral("OK %1").arg(before)) return;
        press.stop();
        m_engine->cancel();
    });

    bool result = true;
    if (wait == u"pause") {
        // A 120 s delay stands between messages, and this one between parts. The first message
        // goes before press starts, so it can't be cancelled.
        m_engine->setSendDelay(120000);
        QVERIFY(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("first")));
        press.start(50);
        result = m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("second"));
    } else if (wait == u"parts") {
        m_engine->setSendDelay(120000);
        press.start(50);
        result = m_engine->sendMessage(QStringLiteral("+79161234567"), threePartText());
    } else if (wait == u"prompt") {
        // A silenced phone never sends the prompt for the PDU, so the send waits for it.
        QCOMPARE(m_sim->command("silence 1000"), "OK");
        press.start(50);
        result = m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("never"));
    } else {
        // Disconnected first, so connectToPhone has to probe the silent phone.
        m_engine->disconnectFromPhone();
        QCOMPARE(m_sim->command("silence 1000"), "OK");
        press.start(50);
        result = m_engine->connectToPhone();
    }
    QVERIFY(!result);
    QVERIFY(!tooLate);
    // Stopped between its parts, a message is already partly with the recipient.
    QCOMPARE(m_engine->errorCode(),
             engine_error::code(wait == u"parts" ? EngineError::PartlySent : EngineError::Cancelled));
    // Nothing more reached the phone after the cancel.
    QCOMPARE(m_sim->command("submitted count"), QStringLiteral("OK %1").arg(before));
    // A call after the cancelled one is not cancelled by it.
    if (wait == u"pause") {
        // With the pause set back to 0, the next send succeeds. The earlier cancel does not carry
        // over to it.
        m_engine->setSendDelay(0);
        QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("third")),
                 failure(*m_engine).constData());
    }
}

void TestModemEngine::cancelLetsAWrittenPduFinish()
{
    QVERIFY(connectEngine());
    // The verdict comes 1000 after the PDU, within the 5000 ms timeout from makeEngine. The cancel
    // at 300 ms falls while it is awaited.
    QCOMPARE(m_sim->command("late-send 1000"), "OK");
    // Pressed while the phone holds the PDU: its verdict is still awaited and counts.
    QTimer::singleShot(300, m_engine.get(), [this] { m_engine->cancel(); });
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("in flight")),
             failure(*m_engine).constData());
    QCOMPARE(m_engine->errorCode(), 0);
    QCOMPARE(m_sim->command("submitted count"), "OK 1");
}

void TestModemEngine::timeoutIsBounded_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("taken");
    // The rows pin the accepted range. One second and ten minutes (600000 ms) are kept as given.
    // Zero, a negative value and 600001 all become 60000, which is not clamped to the nearest
    // limit.
    QTest::newRow("zero") << 0 << 60000;
    QTest::newRow("negative") << -1 << 60000;
    QTest::newRow("over ten minutes") << 600001 << 60000;
    QTest::newRow("ten minutes") << 600000 << 600000;
    QTest::newRow("one second") << 1000 << 1000;
}

void TestModemEngine::timeoutIsBounded()
{
    QFETCH(int, given);
    m_engine->setTimeout(given);
    QTEST(m_engine->timeout(), "taken");
}

using Verdict = DeliveryReport::Verdict;

void TestModemEngine::reportRoutes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");

    // Asked once reports are wanted: AT+CSMS=0 and AT+CNMI=?, then AT+CNMI whose fourth value is
    // the report route the phone offers. That is 1 by default, 2 when it only offers 0 and 2, and
    // 0 when it offers 0 alone.
    QTest::newRow("routed") << QString() << QStringList{"AT+CSMS=0;+CNMI=?", "AT+CNMI=2,1,0,1,0"};
    QTest::newRow("phone only stores them")
        << QStringLiteral("cnmi-ds 0,2") << QStringList{"AT+CSMS=0;+CNMI=?", "AT+CNMI=2,1,0,2,0"};
    // New messages are still stored and announced as without reports.
    QTest::newRow("phone hands none over")
        << QStringLiteral("cnmi-ds 0") << QStringList{"AT+CSMS=0;+CNMI=?", "AT+CNMI=2,1,0,0,0"};
    QTest::newRow("one command at a time")
        << QStringLiteral("chains off") << QStringList{"AT+CSMS=0", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0"};
}

void TestModemEngine::reportRoutes()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QVERIFY(m_sim->start());
    if (!fault.isEmpty()) QCOMPARE(m_sim->command(fault), "OK");
    m_engine->setStatusReportRequest(true);
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QStringList asked = heard(*m_sim);
    // Only the AT+CSMS and AT+CNMI lines are kept, so the rest of the connection can vary without
    // affecting this test.
    asked.removeIf(
        [](const QString &line) { return !line.startsWith("AT+CSMS") && !line.startsWith("AT+CNMI"); });
    QCOMPARE(asked, commands);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    // Every row asks for a report in the PDU, even when the phone hands none over.
    QVERIFY(submitted(*m_sim).value(0).statusReportRequest);
}

void TestModemEngine::reportsAskedForAfterConnecting()
{
    QVERIFY(connectEngine());
    heard(*m_sim);
    m_engine->setStatusReportRequest(true);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    // Turned on after connecting, the report set-up is sent before the first AT+CMGS, not at the
    // connection.
    QCOMPARE(heard(*m_sim).mid(0, 3), (QStringList{"AT+CSMS=0;+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+CMGS=16"}));
    // Once per connection.
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    // The second send opens straight with AT+CMGS; its length matches the first's, since the
    // number and text are the same.
    QCOMPARE(heard(*m_sim).first(), "AT+CMGS=16");
    const QList<pdu::Message> sent = submitted(*m_sim);
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(0).statusReportRequest && sent.at(1).statusReportRequest);
}

void TestModemEngine::reportVerdicts_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QList<Verdict>>("verdicts");
    QTest::addColumn<QList<int>>("statuses");

    // route empty means reports are handed over as they come, and "0,2" means the phone stores
    // them. statuses are the status values each report carries, beside the verdict the engine
    // derives from them.
    QTest::newRow("routed, delivered") << ""
                                       << "delivered" << QList{Verdict::Delivered} << QList{0x00};
    QTest::newRow("routed, failed") << ""
                                    << "failed" << QList{Verdict::Failed} << QList{0x41};
    QTest::newRow("routed, pending then delivered")
        << ""
        << "pending-then-delivered" << QList{Verdict::Pending, Verdict::Delivered} << QList{0x20, 0x00};
    QTest::newRow("stored, delivered") << "0,2"
                                       << "delivered" << QList{Verdict::Delivered} << QList{0x00};
    QTest::newRow("stored, failed") << "0,2"
                                    << "failed" << QList{Verdict::Failed} << QList{0x41};
    QTest::newRow("stored, pending then delivered")
        << "0,2"
        << "pending-then-delivered" << QList{Verdict::Pending, Verdict::Delivered} << QList{0x20, 0x00};
}

void TestModemEngine::reportVerdicts()
{
    QFETCH(QString, route);
    QFETCH(QString, policy);
    QFETCH(QList<Verdict>, verdicts);
    QFETCH(QList<int>, statuses);
    QVERIFY(m_sim->start());
    if (!route.isEmpty()) QCOMPARE(m_sim->command("cnmi-ds " + route), "OK");
    // The policy decides which reports the simulator produces; the number says how late they come,
    // as reports delivered 0 in longMessageReportsAfterItsReferences makes them come at once.
    QCOMPARE(m_sim->command("reports " + policy + " 200"), "OK");
    m_engine->setStatusReportRequest(true);
    watchReports();
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    // A single-part send gets one reference, which every report below must carry, both the pending
    // and the final one.
    const QList<int> references = m_engine->sentReferences();
    QCOMPARE(references.size(), 1);
    if (route.isEmpty()) {
        // Routed reports come by themselves, while nothing runs.
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), verdicts.size(), 10000);
    } else {
        // Stored ones wait in the phone for the next refresh (the automatic check makes one every few s).
        QTRY_VERIFY_WITH_TIMEOUT(
            m_sim->command("inbox ME").startsWith(QStringLiteral("OK %1").arg(verdicts.size())), 10000);
        QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), verdicts.size(), 5000);
        // Reports are not shown as messages, and the phone's storage is emptied of them.
        QCOMPARE(m_engine->inbox().count(), 0);
        QCOMPARE(m_sim->command("inbox ME"), "OK 0");
    }
    for (qsizetype i = 0; i < verdicts.size(); ++i) {
        const DeliveryReport &r = m_reports.at(i).report;
        QCOMPARE(r.reference, references.first());
        QCOMPARE(r.recipient, u"+79161234567");
        QCOMPARE(r.verdict, verdicts.at(i));
        QCOMPARE(r.status, statuses.at(i));
        QVERIFY(r.reported.isValid());
    }
}

void TestModemEngine::longMessageReportsAfterItsReferences()
{
    QVERIFY(m_sim->start());
    // Each part's report comes at once, while the next part is being sent.
    QCOMPARE(m_sim->command("reports delivered 0"), "OK");
    m_engine->setStatusReportRequest(true);
    watchReports();
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), threePartText()),
             failure(*m_engine).constData());
    const QList<int> references = m_engine->sentReferences();
    QCOMPARE(references.size(), 3);
    // In part order: the phone numbers its submissions one after another.
    QCOMPARE(references.at(1), (references.at(0) + 1) % 256);
    QCOMPARE(references.at(2), (references.at(1) + 1) % 256);
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 3, 10000);
    QList<int> reported;
    // std::as_const keeps the range-for from detaching the shared QList.
    for (const SeenReport &seen : std::as_const(m_reports)) {
        reported.append(seen.report.reference);
        QCOMPARE(seen.report.verdict, Verdict::Delivered);
        // Handed on only once the send was over and every reference known, never in the middle of it.
        QCOMPARE(seen.referencesThen, references);
    }
    // Reports may come in any order, so both lists are sorted before they are compared.
    std::sort(reported.begin(), reported.end());
    QList<int> expected = references;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(reported, expected);
}

void TestModemEngine::storedReports_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("inboxEnabled");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("listed");

    // The report takes place 2, after the message at 1.
    QTest::newRow("in the inbox's storage, listed")
        << QStringList{"cnmi-ds 0,2"} << true << "ME:2" << QStringList{"AT+CMGL=4", "AT+CMGD=2"} << 1;
    // A disabled inbox keeps its list, but reads what was announced: reports are no messages.
    QTest::newRow("announced, inbox held still")
        << QStringList{"cnmi-ds 0,2"} << false << "ME:2" << QStringList{"AT+CMGR=2", "AT+CMGD=2"} << 0;
    // A storage of their own is selected for reading only while they are read.
    QTest::newRow("kept apart") << QStringList{"cnmi-ds 0,2", "report-storage SR"} << true << "SR:1"
                                << QStringList{"AT+CMGL=4", "AT+CPMS=\"SR\",\"ME\",\"ME\"", "AT+CMGR=1",
                                               "AT+CMGD=1", "AT+CPMS=\"ME\",\"ME\",\"ME\""}
                                << 1;
}

void TestModemEngine::storedReports()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, inboxEnabled);
    QFETCH(QString, place);
    QFETCH(QStringList, commands);
    QFETCH(int, listed);
    QVERIFY(m_sim->start());
    for (const QString &line : std::as_const(setup))
        QCOMPARE(m_sim->command(line), "OK");
    // Late enough to come after the send, while nothing runs.
    QCOMPARE(m_sim->command("reports delivered 300"), "OK");
    // "Hello" takes index 1 in ME, so a report stored in ME takes index 2.
    QCOMPARE(m_sim->command("deliver ME +79161234567 gsm7 " + hexOf(QStringLiteral("Hello"))), "OK 1");
    m_engine->setStatusReportRequest(true);
    m_engine->inbox().setEnabled(inboxEnabled);
    watchReports();
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    // place.left(2) is the storage name. The wait ends when the simulator lists the report at its
    // expected place.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->command("inbox " + place.left(2)).contains(place), 10000);
    heard(*m_sim);

    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
    QCOMPARE(heard(*m_sim), commands);
    QCOMPARE(m_engine->inbox().count(), listed);
    // After the report is deleted, only the message is counted as used.
    if (inboxEnabled) QCOMPARE(m_engine->inbox().storage().used, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 5000);
    QCOMPARE(m_reports.first().report.reference, m_engine->sentReferences().value(0));
    QCOMPARE(m_reports.first().report.verdict, Verdict::Delivered);
    // The report is gone, the message stays, and the inbox reads its own storage again.
    QVERIFY(m_sim->command("inbox").startsWith(u"OK 1 ME:1:"));
    // Enabled again for the "held still" row, so all rows end by listing "Hello".
    m_engine->inbox().setEnabled(true);
    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
    QCOMPARE(m_engine->inbox().count(), 1);
    QCOMPARE(m_engine->inbox().item(1)->text, u"Hello");
    QCOMPARE(m_reports.size(), 1);
}

void TestModemEngine::reportFromAnEarlierConnection()
{
    QVERIFY(m_sim->start());
    QCOMPARE(m_sim->command("cnmi-ds 0,2"), "OK");
    QCOMPARE(m_sim->command("reports failed 300"), "OK");
    m_engine->setStatusReportRequest(true);
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    const QList<int> references = m_engine->sentReferences();
    // Disconnected before the report comes, which the phone stores since it was set to store
    // reports (ds 2).
    m_engine->disconnectFromPhone();
    // The phone keeps the report that came while nobody listened.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->command("inbox ME"), "OK 1 ME:1:0", 10000);

    // The new engine replaces and destroys the old one, so it has no memory of the earlier
    // references.
    makeEngine();
    m_engine->setStatusReportRequest(true);
    watchReports();
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    // Listing the unread messages finds only the report, which is passed on and deleted rather
    // than shown.
    QVERIFY2(m_engine->inbox().refresh(0), failure(*m_engine).constData());
    QCOMPARE(m_engine->inbox().count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 5000);
    QCOMPARE(m_reports.first().report.reference, references.value(0));
    QCOMPARE(m_reports.first().report.verdict, Verdict::Failed);
    // The report is passed on though this engine has sent nothing, with the reference the earlier
    // connection got.
    QVERIFY(m_reports.first().referencesThen.isEmpty());
    QCOMPARE(m_sim->command("inbox ME"), "OK 0");
}

void TestModemEngine::noReportsAskedWhenOff()
{
    QVERIFY(m_sim->start());
    QCOMPARE(m_sim->command("reports delivered 0"), "OK");
    QCOMPARE(m_sim->command("cnmi-ds 0,2"), "OK");
    watchReports();
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), threePartText()),
             failure(*m_engine).constData());
    // The phone's references are known all the same.
    QCOMPARE(m_engine->sentReferences().size(), 3);
    for (const pdu::Message &part : submitted(*m_sim))
        QVERIFY(!part.statusReportRequest);
    // A report stored from before is left alone, and never shown as a message.
    QCOMPARE(m_sim->command("store ME 07919761989901F0062A0B919761214365F7521070214305215210702153052100"),
             "OK 1");
    // The stored report is neither shown nor deleted, and the simulator still lists it.
    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
    QCOMPARE(m_engine->inbox().count(), 0);
    QCOMPARE(m_sim->command("inbox ME"), "OK 1 ME:1:1");
    // Lets any queued signal arrive, so an empty list really means no report was passed on.
    QCoreApplication::processEvents();
    QVERIFY(m_reports.isEmpty());
}

void TestModemEngine::brokenReportIsDropped()
{
    QVERIFY(m_sim->start());
    QCOMPARE(m_sim->command("reports delivered 0"), "OK");
    m_engine->setStatusReportRequest(true);
    watchReports();
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    // Before the next reply: a report whose PDU is cut, and a message where a report belongs.
    const QByteArray broken =
        "\r\n+CDS: 25\r\n07919761989901F0062A0B91\r\n"
        "\r\n+CDS: 24\r\n07919761989901F0040B919761111111F10000902150121181210BC8329BFD065DDF72363904\r\n";
    // The broken lines are hex-encoded for the garbage command and reach the port before the next
    // reply.
    QCOMPARE(m_sim->command("garbage " + QString::fromLatin1(broken.toHex())), "OK");
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    QCOMPARE(m_engine->sentReferences().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 10000);
    // Only the real report for this send is passed on. The cut one and the misplaced message are
    // dropped.
    QCOMPARE(m_reports.first().report.reference, m_engine->sentReferences().first());
    // The channel went on undisturbed: nothing to resynchronise.
    heard(*m_sim);
    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
    // The refresh sends only its listing command, with no line to bring the channel back in step.
    QCOMPARE(heard(*m_sim), QStringList{"AT+CMGL=4"});
}

QTEST_GUILESS_MAIN(TestModemEngine)
#include "test_modem_engine.moc"
