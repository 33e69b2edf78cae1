// The automatic inbox check, its three settings controls, and the window going to the tray and back, against
// an engine whose inbox the test fills. Ticks are given by hand where their count matters.
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/text.h"
#include "support/ui.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

InboxMessage message(int n)
{
    return {QStringLiteral("+7900000000%1").arg(n), QStringLiteral("text %1").arg(n),
            QDateTime(QDate(2009, 3, 5), QTime(14, n), QTimeZone(3 * 3600))};
}

// What holds an automatic check back.
enum Hold { Typing, OtherPage, Sending, Reading, ClearingInbox };

} // namespace

class TestAutoCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tf> m_f;
    FakeEngine *m_engine = nullptr;

    int reads() const { return m_engine->box.refreshes; }
    void deliver(int n)
    {
        for (int i = m_engine->box.count() + 1; i <= n; ++i)
            m_engine->box.messages << message(i);
    }
    // Automatic checking on with the interval, the timer left to the test's own ticks.
    void checkEvery(int seconds)
    {
        m_f->edtInterval->setText(QString::number(seconds));
        m_f->cbAutoReceive->setChecked(true);
        QVERIFY(m_f->tmrCheckInputSMS->isActive());
        m_f->tmrCheckInputSMS->stop();
    }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_f->tmrCheckInputSMSTimer();
    }
    void start(const QByteArray &ini = {})
    {
        if (!ini.isEmpty()) {
            QFile file(m_dir->filePath(QStringLiteral("_config_.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        m_f = std::make_unique<Tf>(m_dir->path());
        m_engine = new FakeEngine;
        m_f->setEngine(m_engine);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
    }

    void firstCheckAtTheFirstTickThenEveryInterval()
    {
        start();
        deliver(1);
        checkEvery(10);
        QCOMPARE(m_f->SecondsSinceCheck, 10);
        tick();
        QCOMPARE(reads(), 1);
        QCOMPARE(m_f->SecondsSinceCheck, 0);
        QCOMPARE(m_f->lbInputMessages->count(), 1);
        tick(9);
        QCOMPARE(reads(), 1);
        tick();
        QCOMPARE(reads(), 2);
        QVERIFY(!m_f->busy().isReading());
    }

    void theTimerTicksByItself()
    {
        start();
        deliver(2);
        m_f->edtInterval->setText(QStringLiteral("5"));
        m_f->cbAutoReceive->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->lbInputMessages->count(), 2, 10000);
        QCOMPARE(u(m_f->trace()), QStringLiteral("Сообщений: 2"));
    }

    void manualCheckRestartsTheCount()
    {
        start();
        deliver(1);
        checkEvery(10);
        tick(6);
        QCOMPARE(reads(), 1);
        m_f->N1_1_CheckClick();
        QCOMPARE(reads(), 2);
        QCOMPARE(m_f->SecondsSinceCheck, 0);
        tick(9);
        QCOMPARE(reads(), 2);
    }

    void heldBack_data()
    {
        QTest::addColumn<int>("hold");
        QTest::newRow("typing in the composer") << int(Typing);
        QTest::newRow("another page shown") << int(OtherPage);
        QTest::newRow("a send running") << int(Sending);
        QTest::newRow("a read running") << int(Reading);
        QTest::newRow("a delete-all running") << int(ClearingInbox);
    }
    void heldBack()
    {
        QFETCH(int, hold);
        start();
        deliver(1);
        checkEvery(5);
        std::optional<BusyState::Guard> held;
        switch (hold) {
        case Typing:
            m_f->memMessages->setFocus();
            testui::typeText(m_f->memMessages, QStringLiteral("Привет"));
            QVERIFY(m_f->busy().isTyping());
            break;
        case OtherPage:
            m_f->PC->setCurrentWidget(m_f->TS5);
            break;
        case Sending:
            held.emplace(m_f->busy(), BusyState::Kind::Sending);
            break;
        case Reading:
            held.emplace(m_f->busy(), BusyState::Kind::Reading);
            break;
        case ClearingInbox:
            held.emplace(m_f->busy(), BusyState::Kind::ClearingInbox);
            break;
        }
        tick(12);
        QCOMPARE(reads(), 0);
        QCOMPARE(m_f->SecondsSinceCheck, 17); // the count goes on while held back

        switch (hold) {
        case Typing:
            // Two seconds after the last key the composer lets checks through again.
            QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isTyping(), 10000);
            break;
        case OtherPage:
            m_f->PC->setCurrentWidget(m_f->TS1);
            break;
        case Sending:
        case Reading:
        case ClearingInbox:
            held.reset();
            break;
        }
        tick();
        QCOMPARE(reads(), 1);
        QCOMPARE(m_f->SecondsSinceCheck, 0);
    }

    void aSendStopsTheTimerAndNoCheckRunsInside()
    {
        start();
        deliver(1);
        m_f->cbSign->setChecked(false);
        m_f->edtPhone->setText(QStringLiteral("+79161234567"));
        m_f->memMessages->setPlainText(QStringLiteral("one"));
        m_f->cbAutoReceive->setChecked(true);
        bool timerOnDuringSend = true;
        m_engine->onSend = [&] {
            timerOnDuringSend = m_f->tmrCheckInputSMS->isActive();
            m_f->tmrCheckInputSMSTimer(); // a tick that was already queued
        };
        m_f->btnSendClick();
        QCOMPARE(m_engine->sent.size(), 1);
        QVERIFY(!timerOnDuringSend);
        QCOMPARE(reads(), 0);
        QVERIFY(m_f->tmrCheckInputSMS->isActive());
        tick();
        QCOMPARE(reads(), 1);
    }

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
        m_f->edtInterval->clear();
        testui::typeText(m_f->edtInterval, typed);
        QCOMPARE(m_f->CheckInterval, interval);
        QCOMPARE(m_f->edtInterval->text(), field);
        QCOMPARE(u(m_f->trace()), QStringLiteral("Изменен интервал: %1 сек.").arg(interval));
    }

    void emptyIntervalChangesNothing()
    {
        start();
        m_f->edtInterval->setText(QStringLiteral("45"));
        m_f->setTrace("x");
        m_f->edtInterval->clear();
        QCOMPARE(m_f->CheckInterval, 45);
        QCOMPARE(m_f->trace(), QByteArray("x"));
    }

    void shortIntervalBecomesFiveAtTheNextCheck()
    {
        start();
        deliver(1);
        checkEvery(2);
        tick();
        QCOMPARE(reads(), 1);
        QCOMPARE(m_f->CheckInterval, 5);
        QCOMPARE(m_f->edtInterval->text(), QStringLiteral("5"));
        tick(4);
        QCOMPARE(reads(), 1);
        tick();
        QCOMPARE(reads(), 2);
    }

    void balloonOptionNeedsAutomaticChecking()
    {
        start();
        QVERIFY(!m_f->cbAutoReceive->isChecked());
        m_f->cbReceivedSMS->setChecked(true);
        QVERIFY(!m_f->cbReceivedSMS->isChecked());
        m_f->cbAutoReceive->setChecked(true);
        m_f->cbReceivedSMS->setChecked(true);
        QVERIFY(m_f->cbReceivedSMS->isChecked());
        m_f->cbAutoReceive->setChecked(false);
        QVERIFY(!m_f->cbReceivedSMS->isChecked());
        QVERIFY(!m_f->tmrCheckInputSMS->isActive());
    }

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
    void settingsLoadActsAsTheUser()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, autoReceive);
        QFETCH(bool, balloon);
        QFETCH(int, interval);
        start(ini);
        QCOMPARE(m_f->cbAutoReceive->isChecked(), autoReceive);
        QCOMPARE(m_f->tmrCheckInputSMS->isActive(), autoReceive);
        QCOMPARE(m_f->cbReceivedSMS->isChecked(), balloon);
        QCOMPARE(m_f->CheckInterval, interval);
        QCOMPARE(m_f->edtInterval->text(), QString::number(interval));
        QCOMPARE(u(m_f->trace()), QStringLiteral("Изменен интервал: %1 сек.").arg(interval));
    }

    void trayTakesTheCountsAlong()
    {
        start();
        deliver(4);
        m_f->N1_1_CheckClick();
        m_f->showMinimized();
        QVERIFY(m_f->InTray);
        QCOMPARE(m_f->SeenCount, 4);
        deliver(5);
        m_f->N15Click();
        QVERIFY(!m_f->InTray);
        QVERIFY(!m_f->isMinimized());
        QCOMPARE(m_f->SeenCount, 4); // MessageCount of the last read, not what the phone holds now
        m_f->N1_1_CheckClick();
        m_f->showMinimized();
        QCOMPARE(m_f->SeenCount, 5);
        m_f->showNormal();
        QVERIFY(!m_f->InTray);
    }

    void closingTheWindowEndsTheTrayWatchFirst()
    {
        // The watcher filters the window's events and reads the window: it must be gone before any of the
        // window's widgets, whose last events would otherwise reach it after ~Tf. (Under the sanitizers this
        // test also shows no access to the window after its destructor.)
        start();
        m_f->show();
        m_f->showMinimized();
        QVERIFY(m_f->InTray);
        m_f->showNormal();
        const QPointer<QObject> watcher = m_f->findChild<QObject *>(QStringLiteral("trayWatcher"));
        QVERIFY(watcher);
        bool watcherOutlivedTheNotice = false;
        QObject::connect(m_f->lblNotice, &QObject::destroyed,
                         [&] { watcherOutlivedTheNotice = !watcher.isNull(); });
        m_f.reset();
        QVERIFY(watcher.isNull());
        QVERIFY(!watcherOutlivedTheNotice);
    }

    void trayMenu()
    {
        start();
        QCOMPARE(m_f->pmTray->objectName(), QStringLiteral("pmTray"));
        QStringList items;
        for (QAction *a : m_f->pmTray->actions())
            items << a->objectName() + QLatin1Char('=') +
                         (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"N15=Развернуть", "N16=-", "N17=Закрыть"}));
    }

    void closeFromTheTrayMenuFollowsTheCloseRules()
    {
        start();
        m_f->show();
        m_f->showMinimized();
        std::optional<BusyState::Guard> reading(std::in_place, m_f->busy(), BusyState::Kind::Reading);
        m_f->findChild<QAction *>(QStringLiteral("N17"))->trigger();
        QCOMPARE(
            u(m_f->trace()),
            QStringLiteral("Невозможно закрыть программу\r(выполняется чтение SMS, дождитесь завершения)"));
        QVERIFY(m_f->isVisible());
        reading.reset();
        m_f->findChild<QAction *>(QStringLiteral("N17"))->trigger();
        QVERIFY(!m_f->isVisible());
    }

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
        m_f->cbReceivedSMS->setChecked(option);
        tick();
        m_f->showMinimized();
        QCOMPARE(m_f->SeenCount, 4);
        deliver(onPhone);
        tick(5);
        QStringList shown;
        for (const QByteArray &text : m_f->BalloonTexts)
            shown << u(text);
        QCOMPARE(shown, balloons);
        QCOMPARE(m_f->lbInputMessages->count(), onPhone);
        QCOMPARE(m_f->lblNotice->isVisibleTo(m_f.get()), !balloons.isEmpty());
        if (!balloons.isEmpty())
            QCOMPARE(m_f->lblNotice->text(), QStringLiteral("Palomir\n") + balloons.first());
    }

    void balloonRepeatsUntilItClosesThenCountsFromThere()
    {
        start();
        deliver(4);
        checkEvery(5);
        m_f->cbReceivedSMS->setChecked(true);
        tick();
        m_f->showMinimized();
        deliver(5);
        tick(5);
        deliver(6);
        tick(5);
        QCOMPARE(m_f->BalloonTexts,
                 (QList<QByteArray>{cp1251::fromUnicode(QStringLiteral("Входящее SMS... (1)")),
                                    cp1251::fromUnicode(QStringLiteral("Входящие SMS... (2)"))}));
        // A click on the balloon: what it told is seen.
        QTest::mouseClick(m_f->lblNotice, Qt::LeftButton);
        QCOMPARE(m_f->SeenCount, 6);
        QVERIFY(!m_f->lblNotice->isVisibleTo(m_f.get()));
        deliver(7);
        m_f->BalloonTimeoutMs = 50;
        tick(5);
        QCOMPARE(m_f->BalloonTexts.last(), cp1251::fromUnicode(QStringLiteral("Входящее SMS... (1)")));
        // Its time-out does the same.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->SeenCount, 7, 5000);
        QVERIFY(!m_f->lblNotice->isVisibleTo(m_f.get()));
        tick(5);
        QCOMPARE(m_f->BalloonTexts.size(), 3);
    }

    void restoringEndsTheBalloons()
    {
        start();
        deliver(4);
        checkEvery(5);
        m_f->cbReceivedSMS->setChecked(true);
        tick();
        m_f->showMinimized();
        deliver(5);
        tick(5);
        QCOMPARE(m_f->BalloonTexts.size(), 1);
        m_f->showNormal();
        QCOMPARE(m_f->SeenCount, 5);
        m_f->showMinimized();
        tick(5);
        QCOMPARE(m_f->BalloonTexts.size(), 1);
    }
};

QTEST_MAIN(TestAutoCheck)
#include "test_auto_check.moc"
