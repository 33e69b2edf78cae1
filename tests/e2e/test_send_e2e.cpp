// The composer's send through the real engine and the phone simulator on a pseudo-terminal: what the phone
// receives is decoded from the PDUs it logged.
#include "core/modem/engine_error.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_window.h"

#include <QTest>
#include <QTimer>

class TestSendE2E : public QObject, testui::SimWindow
{
    Q_OBJECT

    // The program over the simulator, with no signature under the texts it sends.
    void open(const QByteArray &ini = {})
    {
        start(ini);
        if (m_f) user().setChecked("cbSign", false);
    }
    void compose(const QString &phone, const QStringList &lines)
    {
        user().typePhone(phone);
        user().typeMessage(lines.join(QLatin1Char('\n')));
    }

private slots:
    void cleanup() { finish(); }

    void threeLinesBecomeThreeMessages()
    {
        open();
        compose(QStringLiteral("+7 916 123-45-67"), {"Привет, мир!", "Hello {world}", "третья строка"});
        user().pressSend();
        const QList<pdu::Message> got = submitted();
        QCOMPARE(got.size(), 3);
        const QStringList texts{"Привет, мир!", "Hello {world}", "третья строка"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(got[i].kind, pdu::Message::Kind::Submit);
            QCOMPARE(got[i].address.value, QStringLiteral("+79161234567"));
            QCOMPARE(got[i].text, texts[i]);
        }
        QCOMPARE(got[0].coding, pdu::Coding::Ucs2);
        QCOMPARE(got[1].coding, pdu::Coding::Gsm7);
        QCOMPARE(user().status(), QStringLiteral("Отправлено успешно"));
        QCOMPARE(user().sentCount(), 3);
    }

    void onePartsModeSendsOneMessageWithLineBreaks()
    {
        open();
        user().press("rgTextAsSMS_1"); // parts of one message
        user().press("rgSendMode_1");  // flash
        compose(QStringLiteral("89161234567"), {"Строка один", "Строка два"});
        user().pressSend();
        const QList<pdu::Message> got = submitted();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].text, QStringLiteral("Строка один\rСтрока два"));
        QCOMPARE(got[0].address.value, QStringLiteral("89161234567"));
        QCOMPARE(got[0].messageClass, 0); // flash
    }

    void longTextGoesConcatenated()
    {
        open();
        compose(QStringLiteral("+79161234567"), {QString(150, QChar(0x0416))});
        user().pressSend();
        const QList<pdu::Message> got = submitted();
        QCOMPARE(got.size(), 3);
        QString joined;
        for (const auto &m : got) {
            QCOMPARE(m.concat.total, 3);
            joined += m.text;
        }
        QCOMPARE(joined, QString(150, QChar(0x0416)));
        QCOMPARE(user().sentCount(), 3);
    }

    void limitStopsBeforeTheNextMessage()
    {
        open("[Limit]\r\nPhone1=5\r\n[Sended]\r\nPhone1=2\r\n");
        QCOMPARE(user().sentCount(), 2);
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        const QStringList warnings = user().answerWarnings([this] { user().pressSend(); });
        QCOMPARE(submitted().size(), 1);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(user().sentCount(), 3);
    }

    void phoneRefusalShowsTheEngineText()
    {
        open();
        QCOMPARE(m_sim->command(QStringLiteral("fail-next-send 38")), QStringLiteral("OK"));
        compose(QStringLiteral("+79161234567"), {"one"});
        user().pressSend();
        QVERIFY(submitted().isEmpty());
        const QString shown = user().status();
        QCOMPARE(shown, engineErrorText(engine_error::fromCms(38)));
        QCOMPARE(user().sentCount(), 0); // a refused message is not counted
        QVERIFY(user().log().value(0).endsWith(QStringLiteral(" — не отправлено: ") + shown));
    }

    void hangUpDuringASendLeavesAWorkingWindow()
    {
        open();
        QCOMPARE(m_sim->command(QStringLiteral("slow 200")), QStringLiteral("OK"));
        compose(QStringLiteral("+79161234567"), {"one", "two", "three"});
        // The line goes down while the phone is busy with the first message.
        QTimer::singleShot(100, [this] { m_sim->command(QStringLiteral("hangup")); });
        user().pressSend();
        QVERIFY(!m_f->busy().isSending());
        // Counted is what the phone holds: nothing when the line went before the PDU was written, the
        // message of unknown fate when it went after.
        QCOMPARE(user().sentCount(), int(submitted().size()));
        // The engine's own words for the lost line, or for a message the phone took but never confirmed.
        const QString shown = user().status();
        const QStringList engineTexts{
            engineErrorText(engine_error::code(engine_error::EngineError::LineHungUp)),
            engineErrorText(engine_error::code(engine_error::EngineError::UnknownFate))};
        QVERIFY2(engineTexts.contains(shown), qPrintable(shown));
        QVERIFY(m_f->close());
    }
};

QTEST_MAIN(TestSendE2E)
#include "test_send_e2e.moc"
