// The composer's send through the real engine and the phone simulator on a pseudo-terminal: what the phone
// receives is decoded from the PDUs it logged.
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/phone_sim.h"
#include "support/sim_window.h"
#include "support/ui.h"
#include "support/window_sim.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestSendE2E : public QObject, testui::SimWindow
{
    Q_OBJECT

    void compose(const QString &phone, const QStringList &lines)
    {
        user().typePhone(phone);
        user().typeMessage(lines.join(QLatin1Char('\n')));
    }

private slots:
    void init()
    {
        start();
        m_f->cbSign->setChecked(false);
    }
    void cleanup() { finish(); }

    void threeLinesBecomeThreeMessages()
    {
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
        QCOMPARE(m_f->SentCount, 3);
    }

    void onePartsModeSendsOneMessageWithLineBreaks()
    {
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
        QCOMPARE(m_f->SentCount, 3);
    }

    void limitStopsBeforeTheNextMessage()
    {
        m_f->edLimitPhone1->setText(QStringLiteral("5"));
        m_f->SentCount = 2;
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        const QStringList warnings = user().answerWarnings([this] { user().pressSend(); });
        QCOMPARE(submitted().size(), 1);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(m_f->SentCount, 3);
    }

    void phoneRefusalShowsTheEngineText()
    {
        QCOMPARE(m_sim->command(QStringLiteral("fail-next-send 38")), QStringLiteral("OK"));
        compose(QStringLiteral("+79161234567"), {"one"});
        user().pressSend();
        QVERIFY(submitted().isEmpty());
        const QString shown = cp1251::toUnicode(m_f->trace());
        QVERIFY2(!shown.isEmpty() && shown != QStringLiteral("Отправлено успешно"), qPrintable(shown));
        QCOMPARE(shown, engineErrorText(m_f->SMS1->errorCode()));
        QCOMPARE(m_f->SentCount, 0); // a refused message is not counted
        QVERIFY(user().log().value(0).endsWith(QStringLiteral(" — не отправлено: ") + shown));
    }

    void hangUpDuringASendLeavesAWorkingWindow()
    {
        QCOMPARE(m_sim->command(QStringLiteral("slow 200")), QStringLiteral("OK"));
        compose(QStringLiteral("+79161234567"), {"one", "two", "three"});
        // The line goes down while the phone is busy with the first message.
        QTimer::singleShot(100, [this] { m_sim->command(QStringLiteral("hangup")); });
        user().pressSend();
        QVERIFY(!m_f->busy().isSending());
        // Counted is what the phone holds: nothing when the line went before the PDU was written, the
        // message of unknown fate when it went after.
        QCOMPARE(m_f->SentCount, int(submitted().size()));
        const QString shown = cp1251::toUnicode(m_f->trace());
        QCOMPARE(shown, engineErrorText(m_f->SMS1->errorCode()));
        QVERIFY(!shown.isEmpty());
        QVERIFY(m_f->close());
    }
};

QTEST_MAIN(TestSendE2E)
#include "test_send_e2e.moc"
