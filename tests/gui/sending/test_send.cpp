// The send button, the composer's send and the send limit, against an engine whose verdicts the test chooses.
#include "core/text/cp1251.h"
#include "gui/sending/sound.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {
const QString kLimitWarning = QStringLiteral(
    "Внимание!\nИсчерпан лимит отправки SMS.\n\nК сожалению, отправка сообщений невозможна...");
}

class TestSend : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tf> m_f;
    FakeEngine *m_engine = nullptr;

    void compose(const QString &phone, const QStringList &lines)
    {
        m_f->edtPhone->setText(phone);
        m_f->memMessages->setPlainText(lines.join(QLatin1Char('\n')));
    }
    void setCounters(int limit, int sent)
    {
        m_f->edLimitPhone1->setText(limit == -1 ? QString() : QString::number(limit));
        m_f->SentCount = sent;
        m_f->ShowSentCount();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_f = std::make_unique<Tf>(m_dir->path());
        m_engine = new FakeEngine;
        m_f->setEngine(m_engine);
        m_f->cbSign->setChecked(false);
    }
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
    }

    void linesAreSeparateMessages()
    {
        m_f->edtSign->setText(QStringLiteral("~--Ivan"));
        m_f->cbSign->setChecked(true);
        compose(QStringLiteral("+7 (916) 123-45-67"), {"Привет", "", "line three"});
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 3);
        QCOMPARE(m_engine->sent[0].number, QStringLiteral("+79161234567"));
        QCOMPARE(m_engine->sent[0].text, QStringLiteral("Привет\r--Ivan"));
        QCOMPARE(m_engine->sent[1].text, QStringLiteral("\r--Ivan"));
        QCOMPARE(m_engine->sent[0].character, 2);
        QCOMPARE(m_engine->sent[2].character, 0);
        // Each message is counted once, with the signature it carries.
        QCOMPARE(m_f->SentCount, 3);
        QCOMPARE(m_f->edtSMS_Sended1->text(), QStringLiteral("3"));
        QCOMPARE(m_f->trace(), cp1251::fromUnicode(QStringLiteral("Отправлено успешно")));
        QVERIFY(!m_f->busy().isSending());
        QCOMPARE(m_f->LB_Log->count(), 3);
    }

    void emptyLineWithoutSignatureSendsNothing()
    {
        compose(QStringLiteral("+79161234567"), {"one", "", "three"});
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 2);
        QCOMPARE(m_engine->sent[1].text, QStringLiteral("three"));
        QCOMPARE(m_f->SentCount, 2);
        QCOMPARE(m_f->LB_Log->count(), 2);
    }

    void linesAsOneMessage()
    {
        m_f->rgTextAsSMSOne->click();
        compose(QStringLiteral("89161234567"), {"first", "second", "third  "});
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(m_engine->sent[0].text, QStringLiteral("first\rsecond\rthird"));
        QCOMPARE(m_f->memMessages->toPlainText(), QStringLiteral("first\nsecond\nthird  ")); // the memo stays
    }

    void shortNumberSendsNothing()
    {
        compose(QStringLiteral("123-456"), {"text"});
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 0);
        QCOMPARE(m_f->SentCount, 0);
    }

    void yoAloneGoesAsUcs2AndFlashReachesTheEngine()
    {
        m_f->rgSendModeFlash->click();
        compose(QStringLiteral("+79161234567"), {"ёж? no: ё only"});
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(m_engine->sent[0].character, 2);
        QVERIFY(m_engine->sent[0].flash);
    }

    void statusAndLogLine()
    {
        m_f->cmbNames->setEditText(QStringLiteral("Иван"));
        compose(QStringLiteral("+79161234567"), {"a~b"});
        QByteArray shown;
        m_engine->onSend = [&] { shown = m_f->trace(); };
        m_f->btnSendClick();
        QCOMPARE(cp1251::toUnicode(shown),
                 QStringLiteral("Отправляем SMS...\r\r+79161234567   Иван\r\ra\rb"));
        const QString log = m_f->LB_Log->item(0)->text();
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\+79161234567 \\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\]  a~b$"))
                     .match(log)
                     .hasMatch(),
                 qPrintable(log));

        m_f->cbShowSMS->setChecked(false);
        m_f->btnSendClick();
        QCOMPARE(cp1251::toUnicode(shown), QStringLiteral("Отправляем SMS..."));
        QCOMPARE(m_f->LB_Log->count(), 2);
    }

    void failureShowsTheEngineTextAndIsNotCounted()
    {
        m_engine->failingCalls = {0};
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 2); // the next line still goes
        QCOMPARE(m_f->SentCount, 1);        // only what the phone confirmed
        const QString error = engineErrorText(engine_error::fromCms(500));
        QVERIFY2(m_f->LB_Log->item(0)->text().endsWith(QStringLiteral("  one — не отправлено: ") + error),
                 qPrintable(m_f->LB_Log->item(0)->text()));
        QVERIFY(m_f->LB_Log->item(1)->text().endsWith(QStringLiteral("  two")));

        m_engine->failingCalls = {2};
        compose(QStringLiteral("+79161234567"), {"three"});
        m_f->btnSendClick();
        QCOMPARE(m_f->trace(), cp1251::fromUnicode(error));
        QCOMPARE(m_f->SentCount, 1);
    }

    void limit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("counter");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("counterAfter");
        QTest::addColumn<int>("warnings");
        QTest::newRow("47 of 50: sent, then warned") << 50 << 47 << false << 1 << 48 << 1;
        QTest::newRow("48 of 50: refused") << 50 << 48 << false << 0 << 48 << 1;
        QTest::newRow("48 of 50 with the sound") << 50 << 48 << true << 0 << 48 << 1;
        QTest::newRow("empty limit field: refused") << -1 << 0 << false << 0 << 0 << 1;
        QTest::newRow("plenty left: both lines go") << 50 << 0 << false << 2 << 2 << 0;
    }
    void limit()
    {
        QFETCH(int, limit);
        QFETCH(int, counter);
        QFETCH(bool, alarm);
        QFETCH(int, sends);
        QFETCH(int, counterAfter);
        QFETCH(int, warnings);
        m_f->cbAlarmLimit->setChecked(alarm);
        setCounters(limit, counter);
        QCOMPARE(m_f->SendLimit, limit);
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        testui::ModalWatcher watcher;
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), sends);
        QCOMPARE(m_f->SentCount, counterAfter);
        QCOMPARE(watcher.texts().size(), warnings);
        if (warnings) QCOMPARE(watcher.texts().first(), kLimitWarning);
        QCOMPARE(m_f->Sound->requested().size(), alarm ? 1 : 0);
        if (alarm) QVERIFY(m_f->Sound->requested().first().endsWith(QStringLiteral("/limit.wav")));
    }

    void limitFieldRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::newRow("number") << "120" << 120;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("lone minus keeps the last") << "-" << 77;
    }
    void limitFieldRules()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        m_f->edLimitPhone1->setText(QStringLiteral("77"));
        m_f->edLimitPhone1->setText(text);
        QCOMPARE(m_f->SendLimit, limit);
    }

    void pressOnAnotherPageSendsNothingButSaves()
    {
        compose(QStringLiteral("+79161234567"), {"one"});
        m_f->cbAutoReceive->setChecked(true);
        m_f->PC->setCurrentWidget(m_f->TS5);
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 0);
        QVERIFY(m_f->btnSend->isEnabled());
        QVERIFY(m_f->tmrCheckInputSMS->isActive());
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("_config_.ini"))));
    }

    void buttonComesBackAfterAQuarterSecond()
    {
        compose(QStringLiteral("+79161234567"), {"one"});
        m_f->btnSendClick();
        QVERIFY(!m_f->btnSend->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_f->btnSend->isEnabled(), 2000);
    }

    void pressDuringReadIsRetried()
    {
        compose(QStringLiteral("+79161234567"), {"one"});
        auto reading = std::make_shared<std::optional<BusyState::Guard>>();
        reading->emplace(m_f->busy(), BusyState::Kind::Reading);
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 0);
        QVERIFY(m_f->tmrSendWithDelay->isActive());
        QTimer::singleShot(1500, [reading] { reading->reset(); });
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->sent.size(), 1, 5000);
    }

    void secondPressDuringASendStartsNothing()
    {
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        m_engine->onSend = [this] { m_f->btnSendClick(); };
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 2);
    }

    void resetLinkZeroesAndSaves()
    {
        setCounters(50, 12);
        m_f->acLabel1Click();
        QCOMPARE(m_f->edtSMS_Sended1->text(), QStringLiteral("0"));
        QFile ini(m_dir->filePath(QStringLiteral("_config_.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("[Sended]\r\nPhone1=0"));
    }

    void stopButton()
    {
        m_f->btnStop->setEnabled(true);
        m_f->btnStop->click();
        QVERIFY(m_f->StopRequested);
        QVERIFY(!m_f->btnStop->isEnabled());
    }
};

QTEST_MAIN(TestSend)
#include "test_send.moc"
