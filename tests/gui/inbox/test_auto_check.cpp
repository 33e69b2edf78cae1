// The automatic inbox check, its three settings controls, and the window going to the tray and back, against
// an engine whose inbox the test fills. Ticks are given by hand where their count matters.
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/text.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <functional>

namespace {

InboxMessage message(int n)
{
    return {QStringLiteral("+7900000000%1").arg(n), QStringLiteral("text %1").arg(n),
            QDateTime(QDate(2009, 3, 5), QTime(14, n), QTimeZone(3 * 3600))};
}

// What holds an automatic check back.
enum Hold { Typing, OtherPage, SendRunning, Reading, ClearingInbox };

const QString kCheck = QStringLiteral("Получить входящие сообщения");

} // namespace

// QObject lets QtTest run each private slot as a test, and FakeWindow supplies start, finish,
// user(), the window m_f and the fake engine m_engine; cleanup finishes the window after every
// test so each one starts fresh.
class TestAutoCheck : public QObject, testui::FakeWindow
{
    Q_OBJECT

    // How often the phone was read.
    int reads() const { return m_engine->box.refreshes; }
    // Tops the phone up to n messages in all, numbered on from what it already holds: with four
    // held, deliver(6) adds messages 5 and 6, and an n at or below the count adds nothing.
    void deliver(int n)
    {
        for (int i = m_engine->box.count() + 1; i <= n; ++i)
            m_engine->box.messages << message(i);
    }
    // The check timer is looked up by its object name on every call.
    QTimer *checkTimer() const { return user().widget<QTimer>("tmrCheckInputSMS"); }
    // Automatic checking on with the interval typed, the timer left to the test's own ticks.
    void checkEvery(int seconds)
    {
        // The interval is typed before the box is ticked so that the timer starts with the typed
        // value.
        user().type("edtInterval", QString::number(seconds));
        user().setChecked("cbAutoReceive", true);
        // Ticking the box must start the timer; stopping it at once leaves tick() as the only way
        // a check happens, so counts in the tests never depend on wall time.
        QVERIFY(checkTimer()->isActive());
        checkTimer()->stop();
    }
    // Each call fires the timer once, and the tests treat one firing as one second of the count.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            user().tick("tmrCheckInputSMS");
    }
    // The seconds from now to the next check; -1 when none comes within the longest interval.
    int secondsToTheNextCheck()
    {
        // Compared with the reads before the first tick, so the result is the tick number of the
        // first new check: after a manual read with 45 seconds set, it returns 45.
        const int before = reads();
        // 400 ticks is more than the 300-second cap, so any accepted interval is found; the ticks
        // taken are not undone.
        for (int n = 1; n <= 400; ++n) {
            tick();
            if (reads() > before) return n;
        }
        return -1;
    }
    // A command of the tray's menu, by its caption.
    void trayCommand(const QString &caption)
    {
        // If two actions share a caption, the later one in the menu wins.
        QAction *chosen = nullptr;
        for (QAction *a : user().widget<QMenu>("pmTray")->actions())
            if (a->text() == caption) chosen = a;
        // QVERIFY2 returns from this helper on failure, so trigger is never called on a null
        // action.
        QVERIFY2(chosen, qPrintable(caption));
        chosen->trigger();
    }
    QStringList balloons() const
    {
        // The window's balloon texts, in the order they were shown, turned into strings for
        // comparison.
        QStringList shown;
        for (const QByteArray &text : m_f->balloonTexts())
            shown << u(text);
        return shown;
    }
    // isVisibleTo the window is asked rather than isVisible, so the answer holds while the window
    // itself is minimized.
    bool noticeShown() const { return user().widget<QLabel>("lblNotice")->isVisibleTo(m_f); }

    // Runs the steps while the hold keeps the automatic check back, and ends the hold after them.
    void whileHeld(Hold hold, const std::function<void()> &steps)
    {
        // The guard runs the steps exactly once, however often a hook fires, and the final QVERIFY
        // fails the test when a hold never reached them.
        bool ran = false;
        const auto once = [&] {
            if (ran) return;
            ran = true;
            steps();
        };
        // A copy of the driver shadows user() for the rest of the function.
        const testui::WindowDriver user = this->user();
        switch (hold) {
        case Typing:
            // Typing in the message box is what makes the window report that the user is typing;
            // endTyping ends it.
            user.type("memMessages", QStringLiteral("Привет"));
            QVERIFY(m_f->busy().isTyping());
            once();
            user.endTyping();
            QVERIFY(!m_f->busy().isTyping());
            break;
        case OtherPage:
            // The steps run with a page other than the composer in front; going back to TS1 is the
            // release.
            user.choosePage("TS5");
            once();
            user.choosePage("TS1");
            break;
        case SendRunning:
            // onSend is called from inside the fake engine's send, so the steps run while the send
            // is still going on.
            user.setChecked("cbSign", false);
            user.typePhone(QStringLiteral("+79161234567"));
            user.typeMessage(QStringLiteral("one"));
            user.endTyping();
            m_engine->onSend = once;
            user.pressSend();
            // Exactly one message must have gone out, or the steps ran during some other send.
            QCOMPARE(m_engine->sent.size(), 1);
            // The send starts the timer again; the ticks stay the test's.
            checkTimer()->stop();
            break;
        case Reading:
            // The automatic check's own read.
            m_engine->box.onRefresh = once;
            tick();
            break;
        case ClearingInbox:
            // Delete-all looks at the phone's list before anything else, the list shown being empty.
            m_engine->box.onRefresh = once;
            user.pressMenuCommand("lbInputMessages", QStringLiteral("Удалить все сообщения"));
            break;
        }
        // Both hooks are cleared so that later sends and reads in the test do not try to run the
        // steps again.
        m_engine->onSend = nullptr;
        m_engine->box.onRefresh = nullptr;
        QVERIFY(ran);
    }

private slots:
    void cleanup() { finish(); }

    // With 10 seconds set, the first tick checks at once; the next nine do not, and the tenth
    // checks again.
    void firstCheckAtTheFirstTickThenEveryInterval()
    {
        start();
        deliver(1);
        checkEvery(10);
        tick();
        QCOMPARE(reads(), 1);
        QCOMPARE(user().incoming().size(), 1);
        tick(9);
        QCOMPARE(reads(), 1);
        tick();
        QCOMPARE(reads(), 2);
        QVERIFY(!m_f->busy().isReading());
    }

    // The only test left to the real timer: the two messages show up within ten seconds of real
    // time with a 5-second interval.
    void theTimerTicksByItself()
    {
        start();
        deliver(2);
        user().type("edtInterval", QStringLiteral("5"));
        user().setChecked("cbAutoReceive", true);
        QTRY_COMPARE_WITH_TIMEOUT(user().incoming().size(), 2, 10000);
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 2"));
    }

    // A check by hand at the sixth tick starts the count again: nine ticks later there is still no
    // check, and the tenth one reads.
    void manualCheckRestartsTheCount()
    {
        start();
        deliver(1);
        checkEvery(10);
        tick(6);
        QCOMPARE(reads(), 1);
        user().readInbox();
        QCOMPARE(reads(), 2);
        tick(9);
        QCOMPARE(reads(), 2);
        tick();
        QCOMPARE(reads(), 3);
    }

    void heldBack_data()
    {
        QTest::addColumn<int>("hold");
        QTest::newRow("typing in the composer") << int(Typing);
        QTest::newRow("another page shown") << int(OtherPage);
        QTest::newRow("a send running") << int(SendRunning);
        QTest::newRow("a read running") << int(Reading);
        QTest::newRow("a delete-all running") << int(ClearingInbox);
    }
    // Twelve ticks during any hold give no read, yet with 5 seconds set the count has run past the
    // interval, so the first tick after the release checks.
    void heldBack()
    {
        QFETCH(int, hold);
        start();
        deliver(1);
        checkEvery(5);
        int before = -1, after = -1;
        whileHeld(Hold(hold), [&] {
            before = reads();
            tick(12);
            after = reads();
        });
        QCOMPARE(after, before);
        // The count went on while held back: the first free tick checks.
        const int released = reads();
        tick();
        QCOMPARE(reads(), released + 1);
        // ... and starts the count again.
        tick(4);
        QCOMPARE(reads(), released + 1);
        tick();
        QCOMPARE(reads(), released + 2);
    }

    // The default interval is kept and the timer is left running; the hook records whether the
    // send had stopped it.
    void aSendStopsTheTimerAndNoCheckRunsInside()
    {
        start();
        deliver(1);
        const testui::WindowDriver user = this->user();
        user.setChecked("cbSign", false);
        user.typePhone(QStringLiteral("+79161234567"));
        user.typeMessage(QStringLiteral("one"));
        user.endTyping();
        user.setChecked("cbAutoReceive", true);
        bool timerOnDuringSend = true;
        m_engine->onSend = [&] {
            timerOnDuringSend = checkTimer()->isActive();
            // A tick fired during the send must not read: reads stay 0, and the first tick after
            // the send checks at once.
            tick(); // a tick that was already queued
        };
        user.pressSend();
        QCOMPARE(m_engine->sent.size(), 1);
        QVERIFY(!timerOnDuringSend);
        QCOMPARE(reads(), 0);
        QVERIFY(checkTimer()->isActive());
        tick();
        QCOMPARE(reads(), 1);
    }

    // The interval is capped at 300, and the field is rewritten to the capped value; 2 is still
    // taken here and is raised only at the next check.
    void interval_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("field");

        QTest::newRow("1000 is cut to 300") << QStringLiteral("1000") << 300 << QStringLiteral("300");
        QTest::newRow("300 stays") << QStringLiteral("300") << 300 << QStringLiteral("300");
        QTest::newRow("45") << QStringLiteral("45") << 45 << QStringLiteral("45");
        QTest::newRow("2 is accepted for now") << QStringLiteral("2") << 2 << QStringLiteral("2");
    }
    void interval()
    {
        QFETCH(QString, typed);
        QFETCH(int, interval);
        QFETCH(QString, field);
        start();
        // 120 seconds is set first so that the typed value is seen to replace a different one.
        checkEvery(120);
        user().readInbox(); // the count starts from here
        user().type("edtInterval", typed);
        QCOMPARE(user().text("edtInterval"), field);
        QCOMPARE(user().status(), QStringLiteral("Изменен интервал: %1 сек.").arg(interval));
        // The typed interval is the one the count uses: with 1000 typed, the next check comes on
        // the 300th tick.
        QCOMPARE(secondsToTheNextCheck(), interval);
    }

    // An empty field leaves both the status line and the 45-second count unchanged.
    void emptyIntervalChangesNothing()
    {
        start();
        checkEvery(45);
        user().readInbox();
        const QString shown = user().status();
        user().type("edtInterval", QString());
        QCOMPARE(user().status(), shown);
        QCOMPARE(secondsToTheNextCheck(), 45);
    }

    // Two seconds is used for the first check, after which the field shows 5 and the checks come
    // five ticks apart.
    void shortIntervalBecomesFiveAtTheNextCheck()
    {
        start();
        deliver(1);
        checkEvery(2);
        tick();
        QCOMPARE(reads(), 1);
        QCOMPARE(user().text("edtInterval"), QStringLiteral("5"));
        tick(4);
        QCOMPARE(reads(), 1);
        tick();
        QCOMPARE(reads(), 2);
    }

    // The balloon box refuses a tick while checking is off, and turning checking off clears it and
    // stops the timer.
    void balloonOptionNeedsAutomaticChecking()
    {
        start();
        const testui::WindowDriver user = this->user();
        QVERIFY(!user.isChecked("cbAutoReceive"));
        user.setChecked("cbReceivedSMS", true);
        QVERIFY(!user.isChecked("cbReceivedSMS"));
        user.setChecked("cbAutoReceive", true);
        user.setChecked("cbReceivedSMS", true);
        QVERIFY(user.isChecked("cbReceivedSMS"));
        user.setChecked("cbAutoReceive", false);
        QVERIFY(!user.isChecked("cbReceivedSMS"));
        QVERIFY(!checkTimer()->isActive());
    }

    // Each row gives stored options and the state the controls must end up in; the balloon is off
    // whenever checking is off, and 1000 is capped as if it had been typed.
    void settingsLoadActsAsTheUser_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("autoReceive");
        QTest::addColumn<bool>("balloon");
        QTest::addColumn<int>("interval");

        QTest::newRow("balloon off without checking")
            << QByteArray("[Options]\r\nAutoReceive=0\r\nInfoAboutReceivedSMS=1\r\nInterval=45\r\n") << false
            << false << 45;
        QTest::newRow("both on")
            << QByteArray("[Options]\r\nAutoReceive=1\r\nInfoAboutReceivedSMS=1\r\nInterval=30\r\n") << true
            << true << 30;
        QTest::newRow("stored interval above 300")
            << QByteArray("[Options]\r\nAutoReceive=1\r\nInfoAboutReceivedSMS=0\r\nInterval=1000\r\n") << true
            << false << 300;
    }
    // The status line shows the interval message after loading, as if the user had typed the
    // interval.
    void settingsLoadActsAsTheUser()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, autoReceive);
        QFETCH(bool, balloon);
        QFETCH(int, interval);
        start(ini);
        const testui::WindowDriver user = this->user();
        QCOMPARE(user.isChecked("cbAutoReceive"), autoReceive);
        QCOMPARE(checkTimer()->isActive(), autoReceive);
        QCOMPARE(user.isChecked("cbReceivedSMS"), balloon);
        QCOMPARE(user.text("edtInterval"), QString::number(interval));
        QCOMPARE(user.status(), QStringLiteral("Изменен интервал: %1 сек.").arg(interval));
        // The interval loaded is the one the checks keep.
        user.setChecked("cbAutoReceive", true);
        checkTimer()->stop();
        user.readInbox();
        QCOMPARE(secondsToTheNextCheck(), interval);
    }

    // Four messages are seen before minimizing; the fifth comes in while the window is in the
    // tray.
    void trayTakesTheCountsAlong()
    {
        start();
        deliver(4);
        checkEvery(5);
        user().setChecked("cbReceivedSMS", true);
        user().readInbox();
        QCOMPARE(user().incoming().size(), 4);
        m_f->showMinimized();
        deliver(5);
        trayCommand(QStringLiteral("Развернуть"));
        QVERIFY(!m_f->isMinimized());
        // What the last read counted is seen, not what the phone holds now: a check shows the fifth, and
        // tells of it by no balloon, the window being back.
        user().readInbox();
        QCOMPARE(user().incoming().size(), 5);
        QCOMPARE(balloons(), QStringList{});
        // To the tray again: what the phone holds is seen from there.
        m_f->showMinimized();
        deliver(6);
        tick(5);
        QCOMPARE(balloons(), QStringList{"Входящее SMS... (1)"});
        // Back from the tray, reads tell of nothing.
        m_f->showNormal();
        deliver(7);
        tick(5);
        QCOMPARE(user().incoming().size(), 7);
        QCOMPARE(balloons().size(), 1);
    }

    void closingTheWindowEndsTheTrayWatchFirst()
    {
        // The watcher filters the window's events and reads the window: it must be gone before any of the
        // window's widgets, whose last events would otherwise reach it after ~Tf. (Under the sanitizers this
        // test also shows no access to the window after its destructor.)
        start();
        // Minimizing and restoring once makes sure the tray watcher exists before the close.
        m_f->show();
        m_f->showMinimized();
        m_f->showNormal();
        // The QPointer turns null when the watcher is destroyed, and the notice's destroyed
        // handler records whether it was still alive at that moment.
        const QPointer<QObject> watcher = m_f->findChild<QObject *>(QStringLiteral("trayWatcher"));
        QVERIFY(watcher);
        bool watcherOutlivedTheNotice = false;
        QObject::connect(user().widget<QLabel>("lblNotice"), &QObject::destroyed,
                         [&] { watcherOutlivedTheNotice = !watcher.isNull(); });
        finish();
        QVERIFY(watcher.isNull());
        QVERIFY(!watcherOutlivedTheNotice);
    }

    void trayMenu()
    {
        start();
        QStringList items;
        // Separators are written as "-", since their text is empty.
        for (QAction *a : user().widget<QMenu>("pmTray")->actions())
            items << a->objectName() + QLatin1Char('=') +
                         (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"N15=Развернуть", "N16=-", "N17=Закрыть"}));
    }

    void closeFromTheTrayMenuFollowsTheCloseRules()
    {
        start();
        checkEvery(5);
        m_f->show();
        m_f->showMinimized();
        QString shownWhileReading;
        bool visibleWhileReading = false;
        // The close is asked for from inside the inbox refresh, while the read is still running.
        m_engine->box.onRefresh = [&] {
            trayCommand(QStringLiteral("Закрыть"));
            shownWhileReading = user().status();
            visibleWhileReading = m_f->isVisible();
        };
        // The first tick after checkEvery starts the read that runs the hook.
        tick();
        m_engine->box.onRefresh = nullptr;
        QCOMPARE(
            shownWhileReading,
            QStringLiteral("Невозможно закрыть программу\n(выполняется чтение SMS, дождитесь завершения)"));
        QVERIFY(visibleWhileReading);
        QVERIFY(m_f->isVisible());
        // With the read over, the same command now hides the window.
        trayCommand(QStringLiteral("Закрыть"));
        QVERIFY(!m_f->isVisible());
    }

    // Four messages are seen before minimizing: six on the phone gives two new and the plural
    // wording, five gives one, four gives no balloon, and with the option off there is none at
    // all.
    void balloonInTheTray_data()
    {
        QTest::addColumn<int>("onPhone");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QStringList>("balloons");

        QTest::newRow("two new") << 6 << true << QStringList{"Входящие SMS... (2)"};
        QTest::newRow("one new") << 5 << true << QStringList{"Входящее SMS... (1)"};
        QTest::newRow("none new") << 4 << true << QStringList{};
        QTest::newRow("option off") << 6 << false << QStringList{};
    }
    void balloonInTheTray()
    {
        QFETCH(int, onPhone);
        QFETCH(bool, option);
        QFETCH(QStringList, balloons);
        start();
        deliver(4);
        checkEvery(5);
        user().setChecked("cbReceivedSMS", option);
        // This first check reads the four while the window is shown, and that becomes the baseline
        // for the count of new ones.
        tick();
        m_f->showMinimized();
        deliver(onPhone);
        tick(5);
        QCOMPARE(this->balloons(), balloons);
        // The list is read whether or not the balloon option is on.
        QCOMPARE(user().incoming().size(), onPhone);
        QCOMPARE(noticeShown(), !balloons.isEmpty());
        // The notice label repeats the balloon text below a title line.
        if (!balloons.isEmpty()) QCOMPARE(user().notice(), QStringLiteral("Palomir\n") + balloons.first());
    }

    void balloonRepeatsUntilItClosesThenCountsFromThere()
    {
        start();
        deliver(4);
        checkEvery(5);
        user().setChecked("cbReceivedSMS", true);
        tick();
        m_f->showMinimized();
        deliver(5);
        // The first balloon tells of one new message; the next still counts from the four seen,
        // because no balloon has closed yet, and so tells of two.
        tick(5);
        deliver(6);
        tick(5);
        QCOMPARE(balloons(), (QStringList{"Входящее SMS... (1)", "Входящие SMS... (2)"}));
        // A click on the balloon: what it told is seen.
        QTest::mouseClick(user().widget<QLabel>("lblNotice"), Qt::LeftButton);
        QVERIFY(!noticeShown());
        deliver(7);
        // A short time-out lets the notice close by itself during the test.
        m_f->setBalloonTimeout(50);
        tick(5);
        QCOMPARE(balloons().size(), 3);
        QCOMPARE(balloons().last(), QStringLiteral("Входящее SMS... (1)"));
        // Its time-out does the same.
        QTRY_VERIFY_WITH_TIMEOUT(!noticeShown(), 5000);
        // With nothing new since the time-out, no fourth balloon appears, so the time-out also
        // made seven the seen count.
        tick(5);
        QCOMPARE(balloons().size(), 3);
    }

    void restoringEndsTheBalloons()
    {
        start();
        deliver(4);
        checkEvery(5);
        user().setChecked("cbReceivedSMS", true);
        tick();
        m_f->showMinimized();
        deliver(5);
        tick(5);
        QCOMPARE(balloons().size(), 1);
        // Restoring makes the fifth message seen, so after minimizing again the next check finds
        // nothing new.
        m_f->showNormal();
        m_f->showMinimized();
        tick(5);
        QCOMPARE(balloons().size(), 1);
    }
};

// QTEST_MAIN builds the main function that runs every private slot, and the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAutoCheck)
#include "test_auto_check.moc"
