// The composer's send through the real engine and the phone simulator on a pseudo-terminal: what the phone
// receives is decoded from the PDUs it logged.
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "support/phone_sim.h"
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

class TestSendE2E : public QObject
{
    Q_OBJECT

    std::unique_ptr<PhoneSim> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tf> m_f;

    // The messages the phone was handed since the last call, decoded.
    QList<pdu::Message> submitted()
    {
        const QStringList reply = m_sim->command(QStringLiteral("submitted")).split(QLatin1Char(' '));
        QList<pdu::Message> out;
        for (int i = 2; i < reply.size(); ++i) {
            const pdu::DecodeResult r = pdu::decode(reply[i].toLatin1());
            if (r.error == pdu::Error::None) out << r.message;
        }
        m_sim->command(QStringLiteral("clear-submitted"));
        return out;
    }
    void compose(const QString &phone, const QStringList &lines)
    {
        m_f->edtPhone->setText(phone);
        m_f->memMessages->setPlainText(lines.join(QLatin1Char('\n')));
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<PhoneSim>();
        QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
        m_dir = std::make_unique<QTemporaryDir>();
        m_f = std::make_unique<Tf>(m_dir->path());
        const QString error = testui::connectToSim(*m_f, *m_sim);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_f->cbSign->setChecked(false);
    }
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
        m_sim.reset();
    }

    void threeLinesBecomeThreeMessages()
    {
        compose(QStringLiteral("+7 916 123-45-67"), {"Привет, мир!", "Hello {world}", "третья строка"});
        m_f->btnSendClick();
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
        QCOMPARE(m_f->trace(), cp1251::fromUnicode(QStringLiteral("Отправлено успешно")));
        QCOMPARE(m_f->SentCount, 3);
    }

    void onePartsModeSendsOneMessageWithLineBreaks()
    {
        m_f->rgTextAsSMSOne->click();
        m_f->rgSendModeFlash->click();
        compose(QStringLiteral("89161234567"), {"Строка один", "Строка два"});
        m_f->btnSendClick();
        const QList<pdu::Message> got = submitted();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].text, QStringLiteral("Строка один\rСтрока два"));
        QCOMPARE(got[0].address.value, QStringLiteral("89161234567"));
        QCOMPARE(got[0].messageClass, 0); // flash
    }

    void longTextGoesConcatenated()
    {
        compose(QStringLiteral("+79161234567"), {QString(150, QChar(0x0416))});
        m_f->btnSendClick();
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
        testui::ModalWatcher watcher;
        m_f->btnSendClick();
        QCOMPARE(submitted().size(), 1);
        QCOMPARE(watcher.texts().size(), 1);
        QCOMPARE(m_f->SentCount, 3);
    }

    void phoneRefusalShowsTheEngineText()
    {
        QCOMPARE(m_sim->command(QStringLiteral("fail-next-send 38")), QStringLiteral("OK"));
        compose(QStringLiteral("+79161234567"), {"one"});
        m_f->btnSendClick();
        QVERIFY(submitted().isEmpty());
        const QString shown = cp1251::toUnicode(m_f->trace());
        QVERIFY2(!shown.isEmpty() && shown != QStringLiteral("Отправлено успешно"), qPrintable(shown));
        QCOMPARE(shown, m_f->SMS1->errorText());
        QCOMPARE(m_f->SentCount, 0); // a refused message is not counted
        QVERIFY(m_f->LB_Log->item(0)->text().endsWith(QStringLiteral(" — не отправлено: ") + shown));
    }

    void hangUpDuringASendLeavesAWorkingWindow()
    {
        QCOMPARE(m_sim->command(QStringLiteral("slow 200")), QStringLiteral("OK"));
        compose(QStringLiteral("+79161234567"), {"one", "two", "three"});
        // The line goes down while the phone is busy with the first message.
        QTimer::singleShot(100, [this] { m_sim->command(QStringLiteral("hangup")); });
        m_f->btnSendClick();
        QVERIFY(!m_f->busy().isSending());
        // Counted is what the phone holds: nothing when the line went before the PDU was written, the
        // message of unknown fate when it went after.
        QCOMPARE(m_f->SentCount, int(submitted().size()));
        const QString shown = cp1251::toUnicode(m_f->trace());
        QCOMPARE(shown, m_f->SMS1->errorText());
        QVERIFY(!shown.isEmpty());
        QVERIFY(m_f->close());
    }
};

QTEST_MAIN(TestSendE2E)
#include "test_send_e2e.moc"
