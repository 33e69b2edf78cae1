// The engine against phone-sim behaving like families of real phones (its --profile): every step a user
// takes works on each of them.

#include "core/modem/engine_error.h"
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "support/phone_sim.h"

#include <QTest>
#include <memory>

namespace {

enum class Step {
    ConnectWithIdentity,
    SelectMe,
    SelectSm,
    ReadEmptyInbox,
    ReadOnePart,
    ReadFourParts,
    SendOnePart,
    SendManyParts,
    Delete,
    StrayLineMidSend,
};

QString hexOf(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

QByteArray failure(const SmsEngine &engine)
{
    return "engine error " + QByteArray::number(engine.errorCode());
}

// 250 Cyrillic letters: four UCS-2 parts.
QString fourPartText()
{
    QString text;
    for (int i = 0; text.size() < 250; ++i)
        text += QStringLiteral("Сообщение %1, ").arg(i);
    return text.left(250);
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestEngineProfiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void step_data();
    void step();
    void reportAnnouncedInAnotherStorage();
    void storageKeptWhenNoFormIsTaken();

private:
    void makeEngine();
    // Delivers a message where the phone puts new ones; the indexes it took.
    QString deliver(const QString &text);
    // Refreshes the inbox, which reads the reports the phone stored; whether count of them have come.
    bool refreshedWithReports(int count);

    std::unique_ptr<PhoneSim> m_sim;
    std::unique_ptr<ModemEngine> m_engine;
    QList<DeliveryReport> m_reports;
};

void TestEngineProfiles::init()
{
    m_sim = std::make_unique<PhoneSim>();
    m_reports.clear();
    makeEngine();
}

void TestEngineProfiles::cleanup()
{
    m_engine.reset();
    m_sim.reset();
}

void TestEngineProfiles::makeEngine()
{
    m_engine = std::make_unique<ModemEngine>();
    PhoneSim *sim = m_sim.get();
    m_engine->setPortResolver(
        [sim](const QString &port) { return port == u"COM7" ? sim->ptyPath() : QString(); });
    m_engine->setPort(QStringLiteral("COM7"));
    m_engine->setTimeout(5000);
    m_engine->setBaudRate(115200);
    m_engine->setParity(QStringLiteral("N"));
    m_engine->setDataBits(8);
    m_engine->setStopBits(QStringLiteral("1"));
    // The stored profile comes back with it: a numeric phone answers in digits again.
    m_engine->setModemInitString(QStringLiteral("AT&F"));
    m_engine->setValidity(QStringLiteral("1D"));
    m_engine->setLongMessage(3);
    m_engine->setCharacter(0);
    m_engine->setMessageMemory(QStringLiteral("ME"));
    connect(m_engine.get(), &SmsEngine::deliveryReported, this,
            [this](const DeliveryReport &report) { m_reports.append(report); });
}

QString TestEngineProfiles::deliver(const QString &text)
{
    return m_sim->command("deliver mem3 +79161234567 ucs2 " + hexOf(text));
}

bool TestEngineProfiles::refreshedWithReports(int count)
{
    return m_engine->inbox().refresh(2) && m_reports.size() >= count;
}

void TestEngineProfiles::step_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<Step>("step");

    const QStringList profiles{"plain",   "strict-line", "at-error",  "cpms3",       "cmgl-nofilter",
                               "cdsi-sr", "numeric",     "empty-321", "prefixed-ids"};
    const QList<std::pair<Step, const char *>> steps{
        {Step::ConnectWithIdentity, "connect with identity"},
        {Step::SelectMe, "select ME"},
        {Step::SelectSm, "select SM"},
        {Step::ReadEmptyInbox, "read an empty inbox"},
        {Step::ReadOnePart, "read a 1-part UCS-2 message"},
        {Step::ReadFourParts, "read a 4-part UCS-2 message"},
        {Step::SendOnePart, "send 1-part Cyrillic"},
        {Step::SendManyParts, "send multi-part Cyrillic"},
        {Step::Delete, "delete"},
        {Step::StrayLineMidSend, "a stray line mid-send"},
    };
    for (const QString &profile : profiles)
        for (const auto &[step, name] : steps)
            QTest::addRow("%s: %s", qPrintable(profile), name) << profile << step;
}

void TestEngineProfiles::step()
{
    QFETCH(QString, profile);
    QFETCH(Step, step);
    QVERIFY2(m_sim->start({QStringLiteral("--profile"), profile}), qPrintable(m_sim->errorString()));
    QCOMPARE(m_sim->command("profile"), "OK " + profile);
    QCOMPARE(m_sim->command("identity Palomir-Test Model-X 490154203237518 250011234567890"), "OK");
    QCOMPARE(m_sim->command("reports delivered 50"), "OK");
    SmsInbox &inbox = m_engine->inbox();

    switch (step) {
    case Step::ConnectWithIdentity:
        // Twice, the port closed between: a replugged phone starts again from its stored profile.
        for (int round = 0; round < 2; ++round) {
            QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
            QCOMPARE(m_engine->manufacturer(), u"Palomir-Test");
            QCOMPARE(m_engine->model(), u"Model-X");
            QCOMPARE(m_engine->imei(), u"490154203237518");
            QCOMPARE(m_engine->imsi(), u"250011234567890");
            QCOMPARE(m_engine->network(), u"MegaFon");
            QCOMPARE(m_engine->batteryLevel(), 85);
            m_engine->disconnectFromPhone();
        }
        break;
    case Step::SelectMe:
    case Step::SelectSm: {
        const QString chosen = step == Step::SelectMe ? QStringLiteral("ME") : QStringLiteral("SM");
        m_engine->setMessageMemory(chosen);
        QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
        QCOMPARE(m_engine->keptMessageMemory(), QString());
        // One stored where it was chosen, one where the phone puts new messages now: both are shown.
        QVERIFY(m_sim->command("deliver " + chosen + " +79161234567 ucs2 " + hexOf(QStringLiteral("Здесь")))
                    .startsWith(u"OK"));
        QVERIFY(deliver(QStringLiteral("Новое")).startsWith(u"OK"));
        QVERIFY2(inbox.refresh(2), failure(*m_engine).constData());
        QCOMPARE(inbox.storage().name, chosen);
        QCOMPARE(inbox.count(), 2);
        QCOMPARE(inbox.item(1)->text, u"Здесь");
        QCOMPARE(inbox.item(2)->text, u"Новое");
        break;
    }
    case Step::ReadEmptyInbox:
        QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
        for (int kind : {0, 1, 2}) {
            QVERIFY2(inbox.refresh(kind), failure(*m_engine).constData());
            QCOMPARE(inbox.count(), 0);
        }
        break;
    case Step::ReadOnePart:
    case Step::ReadFourParts: {
        const QString text = step == Step::ReadOnePart ? QStringLiteral("Привет, мир") : fourPartText();
        QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
        const QString taken = deliver(text);
        QCOMPARE(taken.split(u' ').size() - 1, step == Step::ReadOnePart ? 1 : 4);
        QVERIFY2(inbox.refresh(0), failure(*m_engine).constData());
        QCOMPARE(inbox.count(), 1);
        QCOMPARE(inbox.item(1)->text, text);
        // Read now: no longer among the unread, whatever the phone lists.
        QVERIFY2(inbox.refresh(0), failure(*m_engine).constData());
        QCOMPARE(inbox.count(), 0);
        QVERIFY2(inbox.refresh(1), failure(*m_engine).constData());
        QCOMPARE(inbox.count(), 1);
        QCOMPARE(inbox.item(1)->text, text);
        break;
    }
    case Step::SendOnePart:
    case Step::SendManyParts:
    case Step::StrayLineMidSend: {
        const QString text = step == Step::SendOnePart ? QStringLiteral("Привет") : fourPartText();
        const int parts = step == Step::SendOnePart ? 1 : 4;
        m_engine->setStatusReportRequest(true);
        QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
        // An OK no command asked for, before the first prompt: the channel must get back in step before the
        // next part, and send each part once.
        if (step == Step::StrayLineMidSend) QCOMPARE(m_sim->command("garbage 0D0A4F4B0D0A"), "OK");
        QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), text), failure(*m_engine).constData());
        QCOMPARE(m_sim->command("submitted count"), "OK " + QString::number(parts));
        QString joined;
        for (int i = 1; i <= parts; ++i) {
            const pdu::Message part =
                pdu::decode(m_sim->command(QStringLiteral("submitted %1").arg(i)).mid(3).toLatin1()).message;
            QCOMPARE(part.address.value, u"+79161234567");
            QCOMPARE(part.coding, pdu::Coding::Ucs2);
            joined += part.text;
        }
        QCOMPARE(joined, text);
        // Each part's report comes, however the phone hands it over, and none is left in a storage.
        QTRY_VERIFY_WITH_TIMEOUT(refreshedWithReports(parts), 10000);
        QCOMPARE(m_reports.size(), parts);
        QCOMPARE(m_sim->command("inbox"), "OK 0");
        break;
    }
    case Step::Delete: {
        QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
        QVERIFY(deliver(fourPartText()).startsWith(u"OK"));
        QVERIFY(deliver(QStringLiteral("Второе")).startsWith(u"OK"));
        QVERIFY2(inbox.refresh(2), failure(*m_engine).constData());
        QCOMPARE(inbox.count(), 2);
        QVERIFY2(inbox.deleteItem(1), failure(*m_engine).constData());
        QCOMPARE(inbox.count(), 1);
        // Every part of the long one is gone from the phone, the other stays.
        QCOMPARE(m_sim->command("inbox").section(u' ', 0, 1), "OK 1");
        QVERIFY2(inbox.refresh(2), failure(*m_engine).constData());
        QCOMPARE(inbox.count(), 1);
        QCOMPARE(inbox.item(1)->text, u"Второе");
        break;
    }
    }
}

void TestEngineProfiles::reportAnnouncedInAnotherStorage()
{
    QVERIFY(m_sim->start({QStringLiteral("--profile"), QStringLiteral("cdsi-sr")}));
    QCOMPARE(m_sim->command("reports delivered 50"), "OK");
    // The place the notice names holds a report of its own, read long ago: not the one announced.
    const QByteArray oldReport = "07919761989901F0062A0B919761214365F7521070214305215210702153052100";
    QCOMPARE(m_sim->command("store SM " + QString::fromLatin1(oldReport) + " 1"), "OK 1");
    m_engine->setStatusReportRequest(true);
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->command("inbox SR"), "OK 1 SR:1:0", 10000);

    QTRY_VERIFY_WITH_TIMEOUT(refreshedWithReports(1), 10000);
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().reference, m_engine->sentReferences().value(0));
    QCOMPARE(m_reports.first().verdict, DeliveryReport::Verdict::Delivered);
    QCOMPARE(m_sim->command("inbox SR"), "OK 0");
    QCOMPARE(m_sim->command("inbox SM"), "OK 1 SM:1:1");
}

void TestEngineProfiles::storageKeptWhenNoFormIsTaken()
{
    // A phone that takes no AT+CPMS= at all still lists and sends: its own storage is read, and said so.
    QVERIFY(m_sim->start({QStringLiteral("--profile"), QStringLiteral("cpms3")}));
    QCOMPARE(m_sim->command("storage-params 2"), "OK");
    QVERIFY2(m_engine->connectToPhone(), failure(*m_engine).constData());
    QCOMPARE(m_engine->keptMessageMemory(), u"SM");
    QVERIFY(deliver(QStringLiteral("На SIM-карте")).startsWith(u"OK"));
    QVERIFY2(m_engine->inbox().refresh(2), failure(*m_engine).constData());
    QCOMPARE(m_engine->inbox().storage().name, u"SM");
    QCOMPARE(m_engine->inbox().count(), 1);
    QVERIFY(m_engine->inbox().deleteItem(1));
    QCOMPARE(m_sim->command("inbox"), "OK 0");
    QVERIFY2(m_engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hi")),
             failure(*m_engine).constData());
}

QTEST_GUILESS_MAIN(TestEngineProfiles)
#include "test_engine_profiles.moc"
