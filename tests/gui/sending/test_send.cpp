// The send button, the composer's send and the send limit, against an engine whose verdicts the test chooses.
#include "core/modem/engine_error.h"
#include "gui/common/engine_texts.h"
#include "gui/sending/sound.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// The exact text of the box shown when the send limit blocks a message; the limit test compares it
// with the first box that pops up.
const QString kLimitWarning = QStringLiteral(
    "Внимание!\nИсчерпан лимит отправки SMS.\n\nК сожалению, отправка сообщений невозможна...");

// The settings file with the send limit and the counter (-1: an empty limit field).
QByteArray counters(int limit, int sent)
{
    // For example, counters(50, 47) gives "[Limit]\r\nPhone1=50\r\n[Sended]\r\nPhone1=47\r\n", so
    // the window starts with a limit of 50 and a counter of 47.
    return QByteArray("[Limit]\r\nPhone1=") + QByteArray::number(limit) +
           "\r\n[Sended]\r\nPhone1=" + QByteArray::number(sent) + "\r\n";
}
} // namespace

// Each slot opens a fresh window on the fake engine through open(), drives it as a user would, and
// then checks what m_engine received; cleanup() finishes the window after every slot.
class TestSend : public QObject, testui::FakeWindow
{
    Q_OBJECT

    void open(const QByteArray &ini = {})
    {
        start(ini);
        // With the signature box cleared, messages carry only the typed text;
        // linesAreSeparateMessages turns it back on to test the signature.
        user().setChecked("cbSign", false);
    }
    void compose(const QString &phone, const QStringList &lines)
    {
        user().typePhone(phone);
        // Lines are joined with '\n', so each entry becomes one line of the memo; whether lines go
        // as separate messages or as one depends on the window's mode buttons.
        user().typeMessage(lines.join(QLatin1Char('\n')));
        user().endTyping();
    }
    // The timer that holds back a Send pressed while the phone is being read; the two
    // press-during-read tests check whether it is still running.
    QTimer *retryTimer() const { return user().widget<QTimer>("tmrSendWithDelay"); }
    // A check of the incoming list, the steps given running while the phone is read.
    void readWhile(const std::function<void()> &steps)
    {
        bool ran = false;
        m_engine->box.onRefresh = [&] {
            // The guard makes the steps run only at the first refresh, even if a read refreshes
            // the box more than once.
            if (ran) return;
            ran = true;
            steps();
        };
        user().readInbox();
        // Clearing the hook before returning keeps later reads from calling a lambda that captures
        // the local `ran`.
        m_engine->box.onRefresh = nullptr;
        QVERIFY(ran);
    }
    // These are the sound requests recorded by the window's SoundPlayer; the limit test checks how
    // many there are and the file name.
    QStringList soundsAsked() const { return m_f->findChild<SoundPlayer *>()->requested(); }

private slots:
    void cleanup() { finish(); }

    void linesAreSeparateMessages()
    {
        open();
        user().type("edtSign", QStringLiteral("~--Ivan"));
        user().setChecked("cbSign", true);
        // The empty middle line is still sent because the signature gives it text: three lines
        // make three messages, and "~" in the signature becomes "\r".
        compose(QStringLiteral("+7 (916) 123-45-67"), {"Привет", "", "line three"});
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 3);
        QCOMPARE(m_engine->sent[0].number, QStringLiteral("+79161234567"));
        QCOMPARE(m_engine->sent[0].text, QStringLiteral("Привет\r--Ivan"));
        QCOMPARE(m_engine->sent[1].text, QStringLiteral("\r--Ivan"));
        // The Cyrillic first line is sent with character 2 and the Latin third line with 0.
        QCOMPARE(m_engine->sent[0].character, 2);
        QCOMPARE(m_engine->sent[2].character, 0);
        // Each message is counted once, with the signature it carries.
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("3"));
        QCOMPARE(user().status(), QStringLiteral("Отправлено успешно"));
        QVERIFY(!m_f->busy().isSending());
        QCOMPARE(user().log().size(), 3);
    }

    void emptyLineWithoutSignatureSendsNothing()
    {
        open();
        compose(QStringLiteral("+79161234567"), {"one", "", "three"});
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 2);
        // Without a signature the empty line is dropped, so the second message sent is the third
        // line.
        QCOMPARE(m_engine->sent[1].text, QStringLiteral("three"));
        QCOMPARE(user().sentCount(), 2);
        QCOMPARE(user().log().size(), 2);
    }

    void linesAsOneMessage()
    {
        open();
        // This mode sends all the lines as one message: they are joined with "\r" and the trailing
        // spaces of the last line are cut off.
        user().press("rgTextAsSMS_1");
        compose(QStringLiteral("89161234567"), {"first", "second", "third  "});
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(m_engine->sent[0].text, QStringLiteral("first\rsecond\rthird"));
        QCOMPARE(user().text("memMessages"), QStringLiteral("first\nsecond\nthird  ")); // the memo stays
    }

    void shortNumberSendsNothing()
    {
        open();
        compose(QStringLiteral("123-456"), {"text"});
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 0);
        QCOMPARE(user().sentCount(), 0);
    }

    void yoAloneGoesAsUcs2AndFlashReachesTheEngine()
    {
        open();
        user().press("rgSendMode_1");
        // A lone "ё" in otherwise Latin text is still enough for character 2; rgSendMode_1 sets
        // the flash flag on the message.
        compose(QStringLiteral("+79161234567"), {"ёж? no: ё only"});
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(m_engine->sent[0].character, 2);
        QVERIFY(m_engine->sent[0].flash);
    }

    void statusAndLogLine()
    {
        open();
        QLineEdit *name = user().widget<QComboBox>("cmbNames")->lineEdit();
        QVERIFY(name);
        testui::typeText(name, QStringLiteral("Иван"));
        compose(QStringLiteral("+79161234567"), {"a~b"});
        QString shown;
        // The status is captured while the message is in flight, because it changes once the send
        // ends.
        m_engine->onSend = [&] { shown = user().status(); };
        user().pressSend();
        // In the status, "~" splits the text into lines, while the log line below keeps "a~b" as
        // it was typed and adds the date and time.
        QCOMPARE(shown, QStringLiteral("Отправляем SMS...\n\n+79161234567   Иван\n\na\nb"));
        const QString log = user().log().first();
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\+79161234567 \\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\]  a~b$"))
                     .match(log)
                     .hasMatch(),
                 qPrintable(log));

        // With cbShowSMS off, the status shows only its header, and the send is still logged.
        user().setChecked("cbShowSMS", false);
        user().pressSend();
        QCOMPARE(shown, QStringLiteral("Отправляем SMS..."));
        QCOMPARE(user().log().size(), 2);
    }

    void failureShowsTheEngineTextAndIsNotCounted()
    {
        open();
        // The engine call with index 0 fails, so the first line is logged with the engine's error
        // text and the counter counts only the second line.
        m_engine->failingCalls = {0};
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 2); // the next line still goes
        QCOMPARE(user().sentCount(), 1);    // only what the phone confirmed
        const QString error = engineErrorText(engine_error::fromCms(500));
        const QStringList log = user().log();
        QVERIFY2(log.at(0).endsWith(QStringLiteral("  one — не отправлено: ") + error),
                 qPrintable(log.at(0)));
        QVERIFY(log.at(1).endsWith(QStringLiteral("  two")));

        // The calls are counted from the start of the test: index 2 is the "three" message, the
        // third call in all.
        m_engine->failingCalls = {2};
        compose(QStringLiteral("+79161234567"), {"three"});
        user().pressSend();
        // The status shows the error text with "\r" turned into "\n".
        QCOMPARE(user().status(), QString(error).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        QCOMPARE(user().sentCount(), 1);
    }

    void limit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("counter");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("counterAfter");
        QTest::addColumn<int>("warnings");
        // In these rows a counter of 48 of 50 already refuses. At 47 the first line goes, which
        // brings the counter to 48, and then the second line is refused with one warning.
        QTest::newRow("47 of 50: sent, then warned") << 50 << 47 << false << 1 << 48 << 1;
        QTest::newRow("48 of 50: refused") << 50 << 48 << false << 0 << 48 << 1;
        QTest::newRow("48 of 50 with the sound") << 50 << 48 << true << 0 << 48 << 1;
        // A limit of -1 writes an empty field, and then nothing is sent at all.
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
        open(counters(limit, counter));
        // An empty limit field is shown as an empty text, not as "-1".
        QCOMPARE(user().text("edLimitPhone1"), limit == -1 ? QString() : QString::number(limit));
        QCOMPARE(user().sentCount(), counter);
        user().setChecked("cbAlarmLimit", alarm);
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        // answerWarnings returns the texts of the warning boxes answered while Send runs.
        const QStringList shown = user().answerWarnings([this] { user().pressSend(); });
        QCOMPARE(m_engine->sent.size(), sends);
        QCOMPARE(user().sentCount(), counterAfter);
        QCOMPARE(shown.size(), warnings);
        if (warnings) QCOMPARE(shown.first(), kLimitWarning);
        QCOMPARE(soundsAsked().size(), alarm ? 1 : 0);
        if (alarm) QVERIFY(soundsAsked().first().endsWith(QStringLiteral("/limit.wav")));
    }

    void limitFieldRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::newRow("number") << "120" << 120;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("empty") << "" << -1;
        // A lone "-" is not taken as a new limit, so the 77 typed before stays in force and is
        // saved.
        QTest::newRow("lone minus keeps the last") << "-" << 77;
    }
    void limitFieldRules()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        open();
        user().type("edLimitPhone1", QStringLiteral("77"));
        // The new text replaces the selected one at the first key, as typing over a selection does.
        auto *field = user().widget<QLineEdit>("edLimitPhone1");
        // Ctrl+A selects "77", so the first key typed replaces it instead of adding to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            testui::typeText(field, text);
        QCOMPARE(field->text(), text);
        // The limit in force is the one saved.
        user().press("btnSaveIni");
        const QByteArray ini = readBytes(filePath(QStringLiteral("_config_.ini")));
        QVERIFY2(ini.contains("[Limit]\r\nPhone1=" + QByteArray::number(limit) + "\r\n"), ini.constData());
    }

    void pressOnAnotherPageSendsNothingButSaves()
    {
        open();
        compose(QStringLiteral("+79161234567"), {"one"});
        user().setChecked("cbAutoReceive", true);
        // On page TS5, Send sends nothing, but the settings are still saved and the auto-receive
        // timer is started.
        user().choosePage("TS5");
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 0);
        QVERIFY(user().isEnabled("btnSend"));
        QVERIFY(user().widget<QTimer>("tmrCheckInputSMS")->isActive());
        QVERIFY(QFile::exists(filePath(QStringLiteral("_config_.ini"))));
    }

    void buttonComesBackAfterAQuarterSecond()
    {
        open();
        compose(QStringLiteral("+79161234567"), {"one"});
        user().pressSend();
        // The button is disabled right after the send and must come back within the 2 s timeout.
        QVERIFY(!user().isEnabled("btnSend"));
        QTRY_VERIFY_WITH_TIMEOUT(user().isEnabled("btnSend"), 2000);
    }

    void pressDuringReadIsRetried()
    {
        open();
        compose(QStringLiteral("+79161234567"), {"one"});
        qsizetype sentDuringRead = -1;
        bool retryWaits = false;
        readWhile([&] {
            user().pressSend();
            // The retry falls while the read still runs: it waits again.
            user().tick("tmrSendWithDelay");
            sentDuringRead = m_engine->sent.size();
            retryWaits = retryTimer()->isActive();
        });
        QCOMPARE(sentDuringRead, 0);
        QVERIFY(retryWaits);
        // Once the read ends, the pending retry sends the message exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->sent.size(), 1, 5000);
        QVERIFY(!retryTimer()->isActive());
    }

    void secondPressDuringASendStartsNothing()
    {
        open();
        compose(QStringLiteral("+79161234567"), {"one", "two"});
        // A press during a read leaves a retry waiting; the user presses again once the read is over, and
        // the retry falls in the middle of that send.
        readWhile([&] { user().pressSend(); });
        QVERIFY(retryTimer()->isActive());
        m_engine->onSend = [&] {
            // The retry fires after the first of the two messages; a total of 2, not 4, shows that
            // it started no second send, and the timer is stopped.
            if (m_engine->sent.size() == 1) user().tick("tmrSendWithDelay");
        };
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 2);
        QVERIFY(!retryTimer()->isActive());
    }

    void resetLinkZeroesAndSaves()
    {
        open(counters(50, 12));
        QCOMPARE(user().sentCount(), 12);
        // The label's linkActivated signal is invoked directly with "reset", as a click on that
        // link would do.
        QVERIFY(QMetaObject::invokeMethod(user().widget<QLabel>("acLabel1"), "linkActivated",
                                          Qt::DirectConnection, Q_ARG(QString, QStringLiteral("reset"))));
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("0"));
        QVERIFY(readBytes(filePath(QStringLiteral("_config_.ini"))).contains("[Sended]\r\nPhone1=0"));
    }

    void stopButton()
    {
        open();
        QVERIFY(!user().isEnabled("btnStop"));
        writeFile(QStringLiteral("list.txt"), "+79000000001;one\r\n+79000000002;two\r\n");
        // The file dialog is replaced so that "Загрузить" loads list.txt without asking.
        m_f->OpenDialog1 = [this] { return filePath(QStringLiteral("list.txt")); };
        user().choosePage("TS2");
        user().pressMenuCommand("LB", QStringLiteral("Загрузить"));
        QCOMPARE(user().list("LB").size(), 2);
        bool stopOnDuringSend = false;
        m_engine->onSend = [&] {
            // Only the first send checks the button and presses Stop; there is no second send
            // because the mailing stops before the next entry.
            if (m_engine->sent.size() > 1) return;
            stopOnDuringSend = user().isEnabled("btnStop");
            user().pressStop();
        };
        const QStringList warnings = user().answerWarnings([this] { user().pressSend(); });
        QVERIFY(stopOnDuringSend);
        // Stop makes exactly one cancel call on the engine and disables the Stop button again.
        QCOMPARE(m_engine->cancels, 1);
        QVERIFY(!user().isEnabled("btnStop"));
        // The mailing ends before the next entry, and says so.
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(warnings, QStringList{QStringLiteral("Внимание!\nОтправка SMS остановлена.")});
    }
};

QTEST_MAIN(TestSend)
#include "test_send.moc"
