// The ModemManager engine, the list of ModemManager's modems and borrowing one, against the real daemon.

#include "core/modem/engine_error.h"
#include "core/modem/pdu.h"
#include "core/modemmanager/mm_engine.h"
#include "core/modemmanager/mm_error.h"
#include "core/modemmanager/mm_modems.h"
#include "support/modem_manager_daemon.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using engine_error::EngineError;
using modemmanager_error::ModemManagerError;

// DeliveryReport::Verdict is a column type of deliveryReports_data, so QFETCH needs it declared.
Q_DECLARE_METATYPE(DeliveryReport::Verdict)

namespace {

// Decodes every PDU the simulated phone recorded as submitted, numbered from 1; the first three
// characters of each reply are skipped before the count or the PDU hex is read.
QList<pdu::Message> submitted(PhoneSim &sim)
{
    QList<pdu::Message> result;
    const int count = sim.command(QStringLiteral("submitted count")).mid(3).toInt();
    for (int i = 1; i <= count; ++i)
        result.append(
            pdu::decode(sim.command(QStringLiteral("submitted %1").arg(i)).mid(3).toLatin1()).message);
    return result;
}

// Only the count, for tests that expect nothing to have reached the phone.
int submittedCount(PhoneSim &sim)
{
    return sim.command(QStringLiteral("submitted count")).mid(3).toInt();
}

// Hex of the text's UTF-8 bytes, in the form the simulator's deliver command receives it.
QString hexOf(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

// The parts' texts joined in sequence order.
QString joined(const QList<pdu::Message> &parts)
{
    // Sorting a copy leaves the caller's list in submission order.
    QList<pdu::Message> sorted = parts;
    std::sort(sorted.begin(), sorted.end(), [](const pdu::Message &a, const pdu::Message &b) {
        return a.concat.sequence < b.concat.sequence;
    });
    QString text;
    for (const pdu::Message &part : sorted)
        text += part.text;
    return text;
}

// Message for QVERIFY2: the engine's error code and ModemManager's own answer, so a failed check
// shows why the engine gave up.
QByteArray failure(const ModemManagerEngine &engine)
{
    return "engine error " + QByteArray::number(engine.errorCode()) + ": " +
           engine.modemManagerAnswer().toUtf8();
}

// What the inbox lists, for the message of a failed check.
QString listing(SmsInbox &inbox)
{
    QStringList lines{QStringLiteral("%1 listed").arg(inbox.count())};
    for (int i = 1; i <= inbox.count(); ++i) {
        // Items are numbered from 1, as the loop counts.
        const InboxMessage m = *inbox.item(i);
        lines << m.storage + QLatin1Char(' ') + m.sender + QLatin1Char(' ') + m.text;
    }
    return lines.join(QLatin1String(" | "));
}

// Builds the long texts whose part counts the tests check.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// Every slot runs against one ModemManager daemon and its simulated phone; init connects a new
// engine, and cleanup restores what tests change.
class TestModemManagerEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsAndReadsTheModem();
    void listsModemsAndFindsThePortsHolder();
    void sends_data();
    void sends();
    void refusesWhatModemManagerCannotDo_data();
    void refusesWhatModemManagerCannotDo();
    void failedSendIsNotSent();
    void sendWithoutAnswerIsOfUnknownFate();
    void listsJoinsAndDeletesOnlyTheListed();
    void reportsArrivals();
    void deliveryReports_data();
    void deliveryReports();
    // Last: giving the modem back makes ModemManager probe it afresh under a new path.
    void borrowsAndGivesBack();

private:
    // Started once in initTestCase and shared by every test.
    ModemManagerDaemon m_daemon;
    std::unique_ptr<ModemManagerEngine> m_engine;
};

void TestModemManagerEngine::initTestCase()
{
    // --demo starts the demo phone whose modem data, inbox and storages the tests below check.
    QVERIFY2(m_daemon.start({QStringLiteral("--demo")}), qPrintable(m_daemon.errorString()));
}

void TestModemManagerEngine::init()
{
    // A new engine for each test, so settings such as flash, validity or timeout never carry over.
    m_engine = std::make_unique<ModemManagerEngine>();
    m_engine->setPort(m_daemon.modemPath());
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine));
    // Clearing the submitted list makes each test count only its own PDUs.
    m_daemon.sim().command(QStringLiteral("clear-submitted"));
}

void TestModemManagerEngine::cleanup()
{
    // Undoes what tests change: the engine, the polkit answer refused in borrowsAndGivesBack, and
    // the report policy set in deliveryReports.
    m_engine.reset();
    m_daemon.polkit(QStringLiteral("allow"));
    m_daemon.sim().command(QStringLiteral("reports delivered 1000"));
}

void TestModemManagerEngine::connectsAndReadsTheModem()
{
    QVERIFY(m_engine->isConnected());
    // These are the demo phone's values as the daemon reports them.
    QCOMPARE(m_engine->manufacturer(), QStringLiteral("SIMCOM_Ltd"));
    QCOMPARE(m_engine->model(), QStringLiteral("SIMCOM_SIM900"));
    QCOMPARE(m_engine->imei(), QStringLiteral("861234050123452"));
    QCOMPARE(m_engine->imsi(), QStringLiteral("250021234567890"));
    QCOMPARE(m_engine->network(), QStringLiteral("MegaFon"));
    // Only a positive signal is required, not a fixed value.
    QVERIFY(m_engine->signalQuality() > 0);

    // The same modem named by its port, as the connection window knows it.
    ModemManagerEngine byPort;
    // Given the simulator's socket path instead of an object path, the engine finds the modem
    // holding that port and ends on the same object path.
    byPort.setPort(m_daemon.socketPath());
    QVERIFY2(byPort.connectToPhone(), failure(byPort));
    QCOMPARE(byPort.modemPath(), m_daemon.modemPath());

    ModemManagerEngine nowhere;
    // A port that no modem holds fails with NoSuchModem.
    nowhere.setPort(QStringLiteral("/dev/ttyUSB97"));
    QVERIFY(!nowhere.connectToPhone());
    QCOMPARE(nowhere.errorCode(), modemmanager_error::code(ModemManagerError::NoSuchModem));
}

void TestModemManagerEngine::listsModemsAndFindsThePortsHolder()
{
    const ModemManagerModems found = listModemManagerModems();
    QVERIFY(found.daemonRunning);
    // The demo daemon exposes exactly one modem, whose only port is the simulator's socket.
    QCOMPARE(found.modems.size(), 1);
    const ModemManagerModem &modem = found.modems.first();
    QCOMPARE(modem.path, m_daemon.modemPath());
    QCOMPARE(modem.model, QStringLiteral("SIMCOM_SIM900"));
    QCOMPARE(modem.operatorName, QStringLiteral("MegaFon"));
    QCOMPARE(modem.ports, QStringList{m_daemon.socketPath()});
    QVERIFY(!modem.device.isEmpty());

    // modemHolding picks the modem whose ports include the given one; an unknown port gives no
    // result.
    const std::optional<ModemManagerModem> holder = modemHolding(found.modems, m_daemon.socketPath());
    QVERIFY(holder);
    QCOMPARE(holder->path, modem.path);
    QVERIFY(!modemHolding(found.modems, QStringLiteral("/dev/ttyUSB97")));
}

void TestModemManagerEngine::sends_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<int>("parts");
    // validityOctet is the relative validity field of each submitted PDU, -1 when none is sent.
    QTest::addColumn<int>("validityOctet");

    QTest::newRow("latin, one part") << QStringLiteral("Hello from ModemManager") << false << QString() << 1
                                     << -1;
    QTest::newRow("cyrillic, one part")
        << QStringLiteral("Привет, как дела?") << false << QString() << 1 << -1;
    // 22 characters eight times make 176; UCS-2 parts of a concatenated message hold 67
    // characters, so 67, 67 and 42 make three parts.
    QTest::newRow("cyrillic, three parts")
        << repeated(QStringLiteral("Съешь ещё этих булок. "), 8) << false << QString() << 3 << -1;
    // The emoji takes two UTF-16 units; the joined comparison checks that the pair arrives whole
    // in one part.
    QTest::newRow("emoji as a surrogate pair") << QStringLiteral("Ура 🎉") << false << QString() << 1 << -1;
    // Eight characters twelve times make 96, more than 67, so two parts, each carrying flash class
    // 0.
    QTest::newRow("flash, two parts")
        << repeated(QStringLiteral("Срочно! "), 12) << true << QString() << 2 << -1;
    // Relative validity 167 is 12 hours plus (167 - 143) half hours: 24 hours.
    QTest::newRow("validity a day") << QStringLiteral("Valid for a day") << false << QStringLiteral("1D") << 1
                                    << 167;
    // 143 is (143 + 1) times five minutes: 720 minutes, 12 hours.
    QTest::newRow("validity 12 hours")
        << QStringLiteral("Twelve hours") << false << QStringLiteral("12H") << 1 << 143;
}

void TestModemManagerEngine::sends()
{
    QFETCH(QString, text);
    QFETCH(bool, flash);
    QFETCH(QString, validity);
    QFETCH(int, parts);
    QFETCH(int, validityOctet);

    m_engine->setFlash(flash);
    m_engine->setValidity(validity);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), text), failure(*m_engine));
    QCOMPARE(m_engine->errorCode(), 0);
    QCOMPARE(m_engine->sentParts(), parts);
    // There is one reference for the whole message, however many parts went.
    QCOMPARE(m_engine->sentReferences().size(), 1);

    const QList<pdu::Message> sent = submitted(m_daemon.sim());
    QCOMPARE(sent.size(), parts);
    QCOMPARE(joined(sent), text);
    for (const pdu::Message &part : sent) {
        QCOMPARE(part.address.value, QStringLiteral("+79161234567"));
        // Flash sets message class 0; otherwise no class is set, which the decoder gives as -1.
        QCOMPARE(part.messageClass, flash ? 0 : -1);
        QCOMPARE(part.validity, validityOctet);
    }
}

void TestModemManagerEngine::refusesWhatModemManagerCannotDo_data()
{
    QTest::addColumn<int>("longMessage");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("error");

    const QString longText;
    // Separate parts and a chosen storage are refused with NotSupported.
    QTest::newRow("independent parts")
        << long_message::SeparateParts << QString() << QStringLiteral("+79161234567")
        << modemmanager_error::code(ModemManagerError::NotSupported);
    QTest::newRow("a storage of choice")
        << long_message::Concatenated << QStringLiteral("SM") << QStringLiteral("+79161234567")
        << modemmanager_error::code(ModemManagerError::NotSupported);
    // Single-part mode fails with MessageTooLong, since the text below needs more than one part.
    QTest::newRow("one part only") << long_message::SinglePart << QString() << QStringLiteral("+79161234567")
                                   << engine_error::code(EngineError::MessageTooLong);
    // A number with a semicolon and a command after it is rejected as invalid.
    QTest::newRow("a number that is none")
        << long_message::Concatenated << QString() << QStringLiteral("+7916;AT+CFUN=0")
        << engine_error::code(EngineError::InvalidNumber);
}

void TestModemManagerEngine::refusesWhatModemManagerCannotDo()
{
    QFETCH(int, longMessage);
    QFETCH(QString, memory);
    QFETCH(QString, number);
    QFETCH(int, error);

    m_engine->setLongMessage(longMessage);
    m_engine->setMessageMemory(memory);
    // 15 characters ten times make 150 Cyrillic characters, more than one UCS-2 part holds.
    QVERIFY(!m_engine->sendMessage(number, repeated(QStringLiteral("Длинный текст. "), 10)));
    QCOMPARE(m_engine->errorCode(), error);
    // Each refusal comes before anything is handed over, so mayHaveGone is false and the simulator
    // saw no PDU.
    QVERIFY(!engine_error::mayHaveGone(m_engine->errorCode()));
    QCOMPARE(submittedCount(m_daemon.sim()), 0);
}

void TestModemManagerEngine::failedSendIsNotSent()
{
    // The simulator fails its next send with 38, an error that comes back as a refusal.
    QCOMPARE(m_daemon.sim().command(QStringLiteral("fail-next-send 38")), QStringLiteral("OK"));
    QVERIFY(!m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Refused by the network")));
    QVERIFY2(m_engine->errorCode() == modemmanager_error::code(ModemManagerError::Refused),
             failure(*m_engine));
    QVERIFY(!engine_error::mayHaveGone(m_engine->errorCode()));
    // A refused send reports no parts sent.
    QCOMPARE(m_engine->sentParts(), 0);
    QCOMPARE(submittedCount(m_daemon.sim()), 0);
}

void TestModemManagerEngine::sendWithoutAnswerIsOfUnknownFate()
{
    // The phone takes the message and answers only after the engine stopped waiting.
    QCOMPARE(m_daemon.sim().command(QStringLiteral("late-send 6000")), QStringLiteral("OK"));
    // The engine's wait of 2000 ends before the simulator's 6000, so the send ends with
    // UnknownFate rather than a refusal.
    m_engine->setTimeout(2000);
    QVERIFY(!m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Did it go?")));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::UnknownFate));
    QVERIFY(engine_error::mayHaveGone(m_engine->errorCode()));

    // Never sent again behind the user's back: the next message is the only other one that goes.
    m_engine->setTimeout(60000);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Next one")),
             failure(*m_engine));
    const QList<pdu::Message> sent = submitted(m_daemon.sim());
    // Exactly two submissions: the first message reached the phone once and was not repeated.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).text, QStringLiteral("Did it go?"));
    QCOMPARE(sent.at(1).text, QStringLiteral("Next one"));
}

void TestModemManagerEngine::listsJoinsAndDeletesOnlyTheListed()
{
    // The demo phone's messages, there before ModemManager came: one of them in four parts, one on the SIM.
    PhoneSim &sim = m_daemon.sim();
    // The simulator's inbox reply, less its first two words, lists the stored entries, such as
    // ME:3: followed by digits.
    QStringList stored = sim.command(QStringLiteral("inbox")).split(QLatin1Char(' ')).mid(2);
    SmsInbox &inbox = m_engine->inbox();
    // Five items from more stored entries: the four parts of one message are listed as a single
    // item.
    QVERIFY2(inbox.refresh(2), failure(*m_engine));
    QVERIFY2(inbox.count() == 5, qPrintable(listing(inbox)));
    int longAt = 0;
    for (int i = 1; i <= inbox.count(); ++i) {
        const InboxMessage m = *inbox.item(i);
        QVERIFY(m.timestamp.isValid());
        QVERIFY(!m.text.isEmpty());
        if (m.sender == QStringLiteral("+79037654321")) {
            // More than 3 * 67 characters, with both the start and the end present, needs more
            // than three parts joined.
            QVERIFY2(m.text.startsWith(QStringLiteral("Добрый день!")) &&
                         m.text.endsWith(QStringLiteral("Правление ТСЖ «Рассвет».")) &&
                         m.text.size() > 3 * 67,
                     qPrintable(m.text));
            QCOMPARE(m.storage, QStringLiteral("ME"));
            longAt = i;
        }
        // The message stored on the SIM keeps its SM storage.
        if (m.sender == QStringLiteral("+79265554433")) QCOMPARE(m.storage, QStringLiteral("SM"));
    }
    QVERIFY(longAt > 0);

    // Its four parts go, and nothing else.
    QVERIFY2(inbox.deleteItem(longAt), failure(*m_engine));
    QCOMPARE(inbox.count(), 4);
    // Each of the four entries is found by its prefix followed by a digit and removed once from
    // the expected list.
    for (const QString &index : {QStringLiteral("ME:3:"), QStringLiteral("ME:4:"), QStringLiteral("ME:5:"),
                                 QStringLiteral("ME:6:")}) {
        const qsizetype at = stored.indexOf(QRegularExpression(QRegularExpression::escape(index) + "\\d"));
        QVERIFY(at >= 0);
        stored.removeAt(at);
    }
    // The deletion may show in the simulator only later, so the comparison retries for up to
    // 10000.
    QTRY_COMPARE_WITH_TIMEOUT(sim.command(QStringLiteral("inbox")).split(QLatin1Char(' ')).mid(2), stored,
                              10000);
    // Only four items remain, so index 5 is past the end and fails with NoSuchMessage.
    QVERIFY(!inbox.deleteItem(5));
    QCOMPARE(m_engine->errorCode(), engine_error::code(EngineError::NoSuchMessage));
}

void TestModemManagerEngine::reportsArrivals()
{
    // The spy is attached before delivery, so the arrival signal cannot be missed.
    QSignalSpy arrived(m_engine.get(), &ModemManagerEngine::messageArrived);
    QVERIFY(
        m_daemon.sim()
            .command(QStringLiteral("deliver ME +79161234567 ucs2 ") + hexOf(QStringLiteral("Только что")))
            .startsWith(QStringLiteral("OK")));
    // The test waits for the signal, up to 15000, before reading the inbox.
    QTRY_VERIFY_WITH_TIMEOUT(arrived.size() >= 1, 15000);
    SmsInbox &inbox = m_engine->inbox();
    QVERIFY(inbox.refresh(2));
    // The new message is found by its text, not by its position in the list.
    bool found = false;
    for (int i = 1; i <= inbox.count(); ++i)
        found = found || inbox.item(i)->text == QStringLiteral("Только что");
    QVERIFY(found);
}

void TestModemManagerEngine::deliveryReports_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DeliveryReport::Verdict>("verdict");
    // status is the report's status byte: 0x00 for delivered and 0x41 for failed in these rows.
    QTest::addColumn<int>("status");

    QTest::newRow("delivered") << QStringLiteral("delivered") << QStringLiteral("Report me")
                               << DeliveryReport::Verdict::Delivered << 0x00;
    QTest::newRow("failed") << QStringLiteral("failed") << QStringLiteral("Report my failure")
                            << DeliveryReport::Verdict::Failed << 0x41;
    // 18 characters six times make 108, two UCS-2 parts, yet a single report is expected for the
    // message.
    QTest::newRow("a long message, by its last part")
        << QStringLiteral("delivered") << repeated(QStringLiteral("Отчёт о доставке. "), 6)
        << DeliveryReport::Verdict::Delivered << 0x00;
}

void TestModemManagerEngine::deliveryReports()
{
    QFETCH(QString, policy);
    QFETCH(QString, text);
    QFETCH(DeliveryReport::Verdict, verdict);
    QFETCH(int, status);

    // The simulator answers with reports of the given policy; cleanup puts back delivered 1000.
    QCOMPARE(m_daemon.sim().command(QStringLiteral("reports ") + policy + QStringLiteral(" 200")),
             QStringLiteral("OK"));
    QList<DeliveryReport> reports;
    // The connection goes with the engine, which cleanup destroys, so the lambda never outlives
    // the reports list.
    connect(m_engine.get(), &SmsEngine::deliveryReported, this,
            [&reports](const DeliveryReport &report) { reports << report; });
    m_engine->setStatusReportRequest(true);
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), text), failure(*m_engine));
    QCOMPARE(m_engine->sentReferences().size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 15000);
    // The report is matched to its message by the single reference the send returned, for the
    // two-part row too.
    QCOMPARE(reports.first().reference, m_engine->sentReferences().first());
    QCOMPARE(reports.first().recipient, QStringLiteral("+79161234567"));
    QCOMPARE(reports.first().verdict, verdict);
    QCOMPARE(reports.first().status, status);

    // A report is no message of the inbox.
    QVERIFY(m_engine->inbox().refresh(2));
    // No listed item may be empty, so the report was not listed as a message.
    for (int i = 1; i <= m_engine->inbox().count(); ++i)
        QVERIFY(!m_engine->inbox().item(i)->text.isEmpty());
}

void TestModemManagerEngine::borrowsAndGivesBack()
{
    // The engine is dropped first, so it no longer holds the modem being borrowed.
    m_engine.reset();
    // value(0) gives an empty modem if none is listed, and the next check catches that.
    const ModemManagerModem modem = listModemManagerModems().modems.value(0);
    QVERIFY(!modem.device.isEmpty());

    ModemManagerBorrow borrow;
    // With the control action refused, borrowing must fail and leave the modem listed.
    QVERIFY(
        m_daemon.polkit(QStringLiteral("refuse"), {QStringLiteral("org.freedesktop.ModemManager1.Control")}));
    QCOMPARE(borrow.borrow(modem.device), ModemManagerBorrow::Result::NotAuthorized);
    QVERIFY(!borrow.isBorrowed());
    QCOMPARE(listModemManagerModems().modems.size(), 1);

    QVERIFY(m_daemon.polkit(QStringLiteral("allow")));
    // A device that ModemManager does not know gives NoSuchModem.
    QCOMPARE(borrow.borrow(QStringLiteral("/virtual/no-such-device")),
             ModemManagerBorrow::Result::NoSuchModem);
    QCOMPARE(borrow.borrow(modem.device), ModemManagerBorrow::Result::Borrowed);
    QVERIFY(borrow.isBorrowed());
    // ModemManager lets go of the port: the phone is free for the program's own engine.
    QTRY_VERIFY_WITH_TIMEOUT(listModemManagerModems().modems.isEmpty(), 10000);
    // The simulator reports no-client on its pty once nothing holds the port.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_daemon.sim().command(QStringLiteral("pty")).endsWith(QStringLiteral("no-client")), 10000);

    // After giveBack, ModemManager probes the device again, which may take up to 30000.
    QVERIFY(borrow.giveBack());
    QVERIFY(!borrow.isBorrowed());
    QTRY_COMPARE_WITH_TIMEOUT(listModemManagerModems().modems.size(), 1, 30000);
    // The device is compared, not the object path, because the modem comes back under a new path.
    QCOMPARE(listModemManagerModems().modems.first().device, modem.device);
}

// The QTRY checks and the signal spy run on the QCoreApplication event loop that this main
// provides.
QTEST_GUILESS_MAIN(TestModemManagerEngine)
#include "test_modemmanager_engine.moc"
