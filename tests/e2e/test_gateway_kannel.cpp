// The program through Kannel: bearerbox, smsbox and Kannel's fake SMS centre on loopback, the window
// connected to them through its connection window. Messages reach the fake centre exactly once with their
// texts, reports and incoming messages come back through the program's endpoint, and a gateway that goes away
// mid-mailing leaves every entry sent once or still listed.
#include "core/gateway/gateway_engine.h"
#include "core/history/history.h"
#include "core/text/cp1251.h"
#include "e2e/kannel_boxes.h"
#include "support/memory_password_store.h"
#include "support/sim_window.h"

#include <QCheckBox>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSecret = QStringLiteral("e2e0secret0for0the0endpoint");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestGatewayKannel : public QObject, testui::SimWindow
{
    Q_OBJECT

    std::unique_ptr<KannelBoxes> m_kannel;
    MemoryPasswordStore m_keyring;

    // Kannel, and the program connected to it through the connection window. template: another
    // configuration for scripts/kannel-test than its own; connected: whether the connection must succeed.
    void open(int inFlight = 16, const QString &templatePath = {}, bool connected = true)
    {
        const quint16 endpoint = freePort();
        m_kannel = std::make_unique<KannelBoxes>();
        if (!templatePath.isEmpty()) qputenv("KANNEL_TEMPLATE", templatePath.toLocal8Bit());
        const QString error =
            m_kannel->start(QStringLiteral("http://127.0.0.1:%1/%2").arg(endpoint).arg(kSecret));
        qunsetenv("KANNEL_TEMPLATE");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray ini = "[Limit]\r\nPhone1=100000\r\n[Gateway]\r\nEnabled=1\r\nSendUrl=" +
                               m_kannel->sendUrl().toLatin1() + "\r\nUser=" + m_kannel->user().toLatin1() +
                               "\r\nStatusUrl=" + m_kannel->statusUrl().toLatin1() +
                               "\r\nEndpointPort=" + QByteArray::number(endpoint) +
                               "\r\nEndpointSecret=" + kSecret.toLatin1() +
                               "\r\nTimeout=10000\r\nInFlight=" + QByteArray::number(inFlight) + "\r\n";
        writeFile(QStringLiteral("_config_.ini"), ini);
        assemble();
        Tf3 *f3 = m_program->f3.get();
        f3->passwordStore = m_keyring.factory();
        f3->show();
        QVERIFY(f3->cbGateway->isChecked());
        f3->edtGatewayPassword->setText(m_kannel->password());
        f3->btnOpenPort->click();
        if (!connected) {
            QVERIFY2(!f3->btnNext->isEnabled(), qPrintable(f3->lblInfo->text()));
            return;
        }
        QVERIFY2(f3->btnNext->isEnabled(), qPrintable(f3->lblInfo->text()));
        // The connection shows the gateway as its status page tells it.
        QVERIFY2(f3->lblInfo->text().contains(QStringLiteral("(online)")), qPrintable(f3->lblInfo->text()));
        f3->btnNext->click();
        QVERIFY(qobject_cast<GatewayEngine *>(&m_f->engine()));
        user().setChecked("cbSign", false);
        watchLog();
    }
    GatewayEngine &engine() { return *qobject_cast<GatewayEngine *>(&m_f->engine()); }
    // Waits until the fake centre has received at least n messages.
    QList<KannelBoxes::Received> receivedAtLeast(int n, int timeoutMs = 60000)
    {
        QList<KannelBoxes::Received> got;
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            got = m_kannel->received();
            if (got.size() >= n) break;
            QTest::qWait(50);
        }
        return got;
    }

private slots:
    void cleanup()
    {
        finish();
        m_kannel.reset();
    }

    // A Kannel without a default sender refuses every message the program would send without one: the
    // connection says so rather than connecting and refusing each message of a mailing.
    void gatewayWithoutSenderRefusedAtConnection()
    {
        QFile own(qEnvironmentVariable("PALOMIR_SOURCE_DIR") +
                  QStringLiteral("/data/kannel/kannel-test.conf.in"));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QByteArray conf = own.readAll();
        QVERIFY(conf.contains("\nglobal-sender = "));
        conf.replace("\nglobal-sender = ", "\n#global-sender = ");
        QTemporaryDir dir;
        QFile withoutSender(dir.filePath(QStringLiteral("kannel-test.conf.in")));
        QVERIFY(withoutSender.open(QIODevice::WriteOnly));
        withoutSender.write(conf);
        withoutSender.close();
        open(16, withoutSender.fileName(), false);
        if (QTest::currentTestFailed()) return;
        const QString info = m_program->f3->lblInfo->text();
        QVERIFY2(info.contains(QStringLiteral("SMS-шлюз не примет ни одного сообщения этого пользователя")) &&
                     info.contains(QStringLiteral("Sender missing")),
                 qPrintable(info));
        QCOMPARE(m_kannel->receivedCount(), 0);
    }

    void composerMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("latin") << QStringLiteral("Meeting moved to Friday, 15:00 {room 5}");
        QTest::newRow("cyrillic") << QStringLiteral("Встреча переносится на пятницу, 15:00. Ёлка №5");
    }
    void composerMessage()
    {
        QFETCH(QString, text);
        open();
        if (QTest::currentTestFailed()) return;
        // Asked for the user's way: the settings page's box reaches the gateway engine too.
        user().setChecked("cbDeliveryReports", true);
        QVERIFY(engine().statusReportRequest());
        QSignalSpy reports(&engine(), &SmsEngine::deliveryReported);
        user().typePhone(QStringLiteral("+79161234567"));
        user().typeMessage(text);
        user().pressSend();
        QCOMPARE(engine().errorCode(), 0);
        const QList<int> references = engine().sentReferences();
        QCOMPARE(references.size(), 1);

        const QList<KannelBoxes::Received> got = receivedAtLeast(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].to, QStringLiteral("+79161234567"));
        QCOMPARE(got[0].text, text);
        QCOMPARE(user().sentCount(), 1);
        // The fake centre reports delivery at once: it reaches whoever listens to the engine, with the
        // reference the send gave.
        QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 30000);
        const auto report = reports.front().front().value<DeliveryReport>();
        QCOMPARE(report.reference, references.front());
        QCOMPARE(report.recipient, QStringLiteral("+79161234567"));
        QCOMPARE(report.verdict, DeliveryReport::Verdict::Delivered);
        QCOMPARE(m_kannel->received().size(), 1);
        // And the history marks the message delivered.
        const QList<history::Message> sent =
            m_f->history()->messagesOf(history::peerOf(QStringLiteral("+79161234567")));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].verdict, history::Verdict::Sent);
        QCOMPARE(sent[0].text, text);
        QCOMPARE(sent[0].delivery, history::Delivery::Delivered);
    }

    void mailingOfAThousand()
    {
        open();
        if (QTest::currentTestFailed()) return;
        QStringList entries;
        QHash<QString, QString> expected; // number -> text
        for (int i = 0; i < 1000; ++i) {
            const QString number = QStringLiteral("+7900%1").arg(i, 7, 10, QLatin1Char('0'));
            const QString text = i % 3 == 0 ? QStringLiteral("Сообщение номер %1, привет!").arg(i)
                                            : QStringLiteral("Message %1 & more").arg(i);
            entries << number + QLatin1Char(';') + text;
            expected.insert(number, text);
        }
        loadList("LB", entries);
        user().choosePage("TS2");
        user().pressSend();
        QVERIFY2(user().list("LB").isEmpty(), qPrintable(user().status()));

        const QList<KannelBoxes::Received> got = receivedAtLeast(1000);
        QCOMPARE(got.size(), 1000);
        QSet<QString> seen;
        for (const KannelBoxes::Received &r : got) {
            QVERIFY2(!seen.contains(r.to), qPrintable(QStringLiteral("twice: ") + r.to));
            seen.insert(r.to);
            QCOMPARE(r.text, expected.value(r.to));
        }
        QCOMPARE(user().sentCount(), 1000);
    }

    // The fake centre reports delivery at once, often before smsbox's answer to the send is read: every
    // report still marks its message, however many requests are in flight.
    void mailingReportsAllDelivered_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("one in flight") << 1;
        QTest::newRow("sixteen in flight") << 16;
    }
    void mailingReportsAllDelivered()
    {
        QFETCH(int, inFlight);
        open(inFlight);
        if (QTest::currentTestFailed()) return;
        user().setChecked("cbDeliveryReports", true);
        QSignalSpy reports(&engine(), &SmsEngine::deliveryReported);
        QStringList entries;
        for (int i = 0; i < 100; ++i)
            entries << QStringLiteral("+7903%1;Report %1").arg(i, 7, 10, QLatin1Char('0'));
        loadList("LB", entries);
        user().choosePage("TS2");
        user().pressSend();
        QVERIFY2(user().list("LB").isEmpty(), qPrintable(user().status()));
        QCOMPARE(receivedAtLeast(100).size(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 100, 60000);
        const auto delivered = [this] {
            int n = 0;
            m_f->history()->forEachMessage(QString(), [&n](const history::Message &m) {
                n += m.direction == history::Direction::Sent && m.verdict == history::Verdict::Sent &&
                     m.delivery == history::Delivery::Delivered;
                return true;
            });
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(delivered(), 100, 30000);
        QCOMPARE(m_f->history()->messageCount(), 100);
    }

    void incomingMessageReachesTheInbox()
    {
        open();
        if (QTest::currentTestFailed()) return;
        m_kannel->inject(QStringLiteral("+79031112233"), QStringLiteral("Привет из шлюза"));
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<GatewayInbox &>(engine().inbox()).received() == 1, 30000);
        user().readInbox();
        const QStringList lines = user().incoming();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("+79031112233")), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral("Привет из шлюза")), qPrintable(lines[0]));

        // Deleting takes it out of the program's list; nothing is asked of the gateway.
        user().clickLine("lbInputMessages", 0);
        user().deleteIncoming(false);
        QVERIFY2(user().incoming().isEmpty(), qPrintable(user().status()));
        QCOMPARE(static_cast<GatewayInbox &>(engine().inbox()).received(), 0);
    }

    // smsbox ends while the mailing runs: each entry went exactly once and left the list, or is still listed
    // (and went at most once: an entry of unknown fate may have gone).
    void gatewayStoppedMidMailing()
    {
        open(4);
        if (QTest::currentTestFailed()) return;
        QStringList entries;
        for (int i = 0; i < 400; ++i)
            entries << QStringLiteral("+7901%1;Entry %1").arg(i, 7, 10, QLatin1Char('0'));
        loadList("LB", entries);
        int logged = 0;
        m_onLogLine = [&](const QString &line) {
            if (line.startsWith(QLatin1String("+7901")) && ++logged == 40)
                m_kannel->stop(QStringLiteral("smsbox"));
        };
        user().choosePage("TS2");
        user().answerWarnings([this] { user().pressSend(); });
        m_onLogLine = nullptr;
        const QStringList listed = user().list("LB");
        QVERIFY2(!listed.isEmpty() && listed.size() < 400, qPrintable(QString::number(listed.size())));
        QVERIFY2(user().status().contains(QStringLiteral("Нет связи с SMS-шлюзом")),
                 qPrintable(user().status()));

        // bearerbox still runs and passes on everything smsbox handed it.
        const int gone = 400 - int(listed.size());
        const QList<KannelBoxes::Received> got = receivedAtLeast(gone, 30000);
        QMultiHash<QString, int> times;
        for (const KannelBoxes::Received &r : got)
            times.insert(r.to, 1);
        const QSet<QString> stillListed(listed.begin(), listed.end());
        for (const QString &entry : entries) {
            const QString number = entry.section(QLatin1Char(';'), 0, 0);
            const int count = int(times.count(number));
            QVERIFY2(count <= 1, qPrintable(QStringLiteral("sent twice: ") + number));
            if (!stillListed.contains(entry))
                QVERIFY2(count == 1, qPrintable(QStringLiteral("left the list unsent: ") + number));
        }
    }
};

QTEST_MAIN(TestGatewayKannel)
#include "test_gateway_kannel.moc"
