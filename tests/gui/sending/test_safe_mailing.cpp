// Safe mailings through the real window, engine and phone simulator: the stop-list, repeated numbers, the
// quotas with their countdown (on a clock the test moves), quiet hours by the recipients' regions, stop
// words in replies, and a mailing killed in its middle that a new program resumes without a duplicate.
#include "core/history/history.h"
#include "gui/sending/mailing_safety.h"
#include "gui/shell/mainwindow.h"
#include "support/manual_clock.h"
#include "support/sim_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

QStringList entries(int count, const char *prefix = "7900")
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1%2;message %3").arg(QLatin1String(prefix)).arg(1000000 + i).arg(i);
    return out;
}

QString numberOf(const QString &entry)
{
    return entry.section(QLatin1Char(';'), 0, 0);
}

} // namespace

class TestSafeMailing : public QObject, testui::SimWindow
{
    Q_OBJECT

    ManualClock m_clock{QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC)};

    void open(const QByteArray &ini = {})
    {
        start("[Limit]\r\nPhone1=100000\r\n" + ini);
        if (!m_f) return;
        safety().setClock(&m_clock);
        watchLog();
    }
    MailingSafety &safety()
    {
        auto *s = m_f->findChild<MailingSafety *>();
        if (!s) qFatal("the window has no mailing safety");
        return *s;
    }
    history::History &records()
    {
        history::History *h = m_f->history();
        if (!h) qFatal("the window has no history");
        return *h;
    }
    // Runs the steps while answering every question box with the button answer() picks for its text; the
    // texts, in order.
    QStringList answerQuestions(const std::function<void()> &steps,
                                const std::function<QMessageBox::StandardButton(const QString &)> &answer)
    {
        QStringList texts;
        QPointer<QMessageBox> last;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == last) return;
            last = box;
            texts << box->text();
            if (QAbstractButton *b = box->button(answer(box->text())))
                b->click();
            else
                box->reject();
        });
        poll.start();
        steps();
        return texts;
    }
    QStringList sendList(const std::function<QMessageBox::StandardButton(const QString &)> &answer)
    {
        return answerQuestions(
            [&] {
                user().choosePage("TS2");
                user().pressSend();
                QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isSending(), 60000);
            },
            answer);
    }
    static QMessageBox::StandardButton yes(const QString &) { return QMessageBox::Yes; }
    QStringList unique(const QStringList &numbers)
    {
        const QSet<QString> set(numbers.begin(), numbers.end());
        return QStringList(set.begin(), set.end());
    }

private slots:
    void cleanup() { finish(); }

    // A number on the stop-list, in whatever form the list gives it, is passed over, named in the log and the
    // end status, and not counted among the unsent.
    void stopListedPassedOver()
    {
        open();
        QVERIFY(records().addToStopList(QStringLiteral("+79000000002"), history::StopReason::Manual, {},
                                        QDateTime::currentDateTime()));
        loadList("LB", {"79000000001;one", "89000000002;two", "79000000003;three"});
        QCOMPARE(sendList(&yes), QStringList{});
        QCOMPARE(submittedNumbers(), (QStringList{"79000000001", "79000000003"}));
        QCOMPARE(user().list("LB"), QStringList{"89000000002;two"});
        QVERIFY(user().log().contains(QStringLiteral("Номер в стоп-листе, не отправлено: 89000000002")));
        const QString status = user().status();
        QVERIFY2(status.contains(QStringLiteral("В стоп-листе (пропущены): 89000000002")),
                 qPrintable(status));
        QVERIFY2(!status.contains(QStringLiteral("Не отправлено сообщений")), qPrintable(status));
    }

    // Numbers that repeat once normalised are counted and asked about before anything goes: once each (the
    // first entry), all as listed, or nothing.
    void repeatsAskedFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("received");
        QTest::newRow("once each") << int(QMessageBox::Yes)
                                   << QStringList{"79000000001", "79000000002", "79000000003"};
        QTest::newRow("all as listed")
            << int(QMessageBox::No)
            << QStringList{"79000000001", "89000000001", "79000000002", "+79000000001", "79000000003"};
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringList{};
    }
    void repeatsAskedFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, received);
        open();
        loadList("LB",
                 {"79000000001;a", "89000000001;b", "79000000002;c", "+79000000001;d", "79000000003;e"});
        const QStringList asked =
            sendList([answer](const QString &) { return QMessageBox::StandardButton(answer); });
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("2 повторяющихся")), qPrintable(asked.first()));
        QCOMPARE(submittedNumbers(), received);
        if (answer == QMessageBox::Yes) {
            QCOMPARE(user().list("LB"), (QStringList{"89000000001;b", "+79000000001;d"}));
            QVERIFY(user().log().contains(QStringLiteral("Повтор номера, не отправлено: 89000000001")));
        }
    }

    // A message typed in the composer to a listed number asks first; "No" sends nothing.
    void composerAsksForAListedNumber_data()
    {
        QTest::addColumn<bool>("send");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void composerAsksForAListedNumber()
    {
        QFETCH(bool, send);
        open();
        QVERIFY(records().addToStopList(QStringLiteral("89161234567"), history::StopReason::Manual, {},
                                        QDateTime::currentDateTime()));
        user().typePhone(QStringLiteral("+7 916 123-45-67"));
        user().typeMessage(QStringLiteral("hello"));
        user().endTyping();
        const QStringList asked = answerQuestions(
            [&] {
                user().pressSend();
                QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isSending(), 20000);
            },
            [send](const QString &) { return send ? QMessageBox::Yes : QMessageBox::No; });
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("в стоп-листе")), qPrintable(asked.first()));
        QCOMPARE(submittedNumbers().size(), send ? 1 : 0);
    }

    // Two a minute from the card: the third message waits, the status counting down, and goes once the clock
    // has moved on; the count comes from the history, so a new program on the same folder waits too. Stop
    // ends the wait at once (the clock never moves: without Stop the mailing would wait for ever).
    void quotaWaits_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("stop");
        QTest::newRow("in one mailing") << false << false;
        QTest::newRow("after a restart") << true << false;
        QTest::newRow("Stop ends the wait") << false << true;
    }
    void quotaWaits()
    {
        QFETCH(bool, restart);
        QFETCH(bool, stop);
        const QByteArray quota = "[Safety]\r\nPerMinute=2\r\n";
        open(quota);
        if (restart) {
            loadList("LB", {"79000000001;a", "79000000002;b"});
            QCOMPARE(sendList(&yes), QStringList{});
            QCOMPARE(submittedNumbers().size(), 2);
            closeProgram();
            openWindow();
            safety().setClock(&m_clock);
            watchLog();
            m_clock.advance(10 * 1000);
            loadList("LB", {"79000000003;c"});
        } else {
            loadList("LB", {"79000000001;a", "79000000002;b", "79000000003;c"});
        }
        QString waiting;
        int sentWhileWaiting = -1;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!waiting.isEmpty() || !user().status().contains(QStringLiteral("Лимит SIM-карты"))) return;
            waiting = user().status();
            sentWhileWaiting = int(submittedSoFar().size());
            if (stop)
                user().press("btnStop");
            else
                m_clock.advance(60 * 1000);
        });
        poll.start();
        const QStringList asked = answerQuestions(
            [&] {
                user().choosePage("TS2");
                user().pressSend();
                QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isSending(), 30000);
            },
            &yes);
        poll.stop();
        QVERIFY2(asked.size() <= 1, qPrintable(asked.join('|'))); // the stop warning
        QCOMPARE(sentWhileWaiting, 2);
        const QString left = restart ? QStringLiteral("через 0:50") : QStringLiteral("через 1:00");
        QVERIFY2(waiting.contains(left), qPrintable(waiting));
        QCOMPARE(submittedNumbers().size(), stop ? 2 : 3);
        QCOMPARE(user().list("LB").size(), stop ? 1 : 0);
    }

    // Quiet hours with recipients in three zones at 06:30 UTC: Kaliningrad (08:30) waits for its 09:00 while
    // Moscow (09:30) and Kamchatka (18:30) go; once the clock reaches 07:00 UTC the waiting one goes too.
    void quietHoursInThreeZones()
    {
        m_clock.set(QDateTime(QDate(2026, 6, 1), QTime(6, 30), Qt::UTC));
        open("[Safety]\r\nQuietHours=1\r\n");
        // Ranges of the built-in plan: 901 390 Kaliningrad, 916 Moscow, 901 445 Kamchatka.
        const QString kaliningrad = QStringLiteral("79013900001"), moscow = QStringLiteral("79161234567"),
                      kamchatka = QStringLiteral("79014450001");
        loadList("LB", {kaliningrad + ";a", moscow + ";b", kamchatka + ";c"});
        QTimer poll;
        poll.setInterval(20);
        QString waiting;
        QStringList sentBefore;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!waiting.isEmpty() || !user().status().contains(QStringLiteral("Тихие часы"))) return;
            waiting = user().status();
            sentBefore = submittedNumbers();
            m_clock.set(QDateTime(QDate(2026, 6, 1), QTime(7, 0), Qt::UTC));
        });
        poll.start();
        QCOMPARE(sendList(&yes), QStringList{});
        QCOMPARE(sentBefore, (QStringList{moscow, kamchatka}));
        QVERIFY2(waiting.contains(QStringLiteral("через 30:00")), qPrintable(waiting));
        QCOMPARE(submittedNumbers(), (QStringList{moscow, kamchatka, kaliningrad}));
        QVERIFY(user()
                    .log()
                    .filter(QStringLiteral("Тихие часы получателя, ждёт до 10:00 (МСК): ") + kaliningrad)
                    .size() == 1);
    }

    // A reply that is only a stop word puts its sender on the stop-list, with a log line and a notice; other
    // replies do not.
    void stopWordReplies()
    {
        open("[Safety]\r\nStopWordsOn=1\r\n");
        deliver(QStringLiteral("+79161234567"), QStringLiteral("Стоп!"));
        deliver(QStringLiteral("+79161234568"), QStringLiteral("не стоп"), "2009-03-05T14:08:00+03:00");
        user().readInbox();
        QVERIFY(records().isStopListed(QStringLiteral("89161234567")));
        QVERIFY(!records().isStopListed(QStringLiteral("89161234568")));
        QCOMPARE(records().stopListEntry(QStringLiteral("+79161234567"))->reason,
                 history::StopReason::StopWord);
        const QString line = QStringLiteral("Номер +79161234567 добавлен в стоп-лист: ответ «Стоп!»");
        QCOMPARE(user().log().filter(QStringLiteral("стоп-лист")), QStringList{line});
        QVERIFY2(user().notice().endsWith(line), qPrintable(user().notice()));
        // Read again: said once.
        user().readInbox();
        QCOMPARE(user().log().filter(QStringLiteral("стоп-лист")).size(), 1);
    }

    // The commands: the sender of an incoming message, and numbers imported from a file.
    void stopListCommands()
    {
        open();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("hello"));
        user().readInbox();
        user().clickLine("lbInputMessages", 0);
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Добавить отправителя в стоп-лист"));
        QVERIFY(records().isStopListed(QStringLiteral("+79161234567")));
        writeFile(QStringLiteral("stop.txt"),
                  "8 (903) 111-22-33\r\n79031112233;x\r\nnot a number\r\n\r\n+79035556677\r\n");
        const QString path = m_dir->filePath(QStringLiteral("stop.txt"));
        m_f->OpenDialog1 = [path] { return path; };
        user().choosePage("TS7");
        auto *import = m_f->findChild<QAction *>(QStringLiteral("N_HistoryStopImport"));
        QVERIFY(import);
        import->trigger();
        QCOMPARE(records().stopListSize(), 3);
        QVERIFY2(user().status().contains(
                     QStringLiteral("добавлено номеров: 2 (уже были в нём: 1, строк без номера: 1)")),
                 qPrintable(user().status()));
    }

    // The program killed (SIGKILL) while the phone holds a message it has not confirmed; a new program on the
    // same folder, the same list loaded: the resume question with the counts of the history, the entry of
    // unknown fate asked about separately and not sent again, no number received twice, and that entry
    // marked in the list.
    void resumeAfterKill()
    {
        const QString helper = qEnvironmentVariable("HISTORY_KILL_HELPER");
        QVERIFY2(QFile::exists(helper), "HISTORY_KILL_HELPER names no file");
        startSim();
        makeFolder();
        control(QStringLiteral("slow 5"));
        writeFile(QStringLiteral("_config_.ini"),
                  testui::withQuickPhone("[Limit]\r\nPhone1=100000\r\n[SMSMode]\r\nTimeout=60000\r\n"));
        const QStringList list = entries(200);
        QByteArray bytes;
        for (const QString &e : list)
            bytes += e.toLatin1() + "\r\n";
        writeFile(QStringLiteral("list.txt"), bytes);

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(helper, {m_dir->path(), m_sim->ptyPath(), m_dir->filePath(QStringLiteral("list.txt"))});
        QVERIFY(run.waitForStarted());
        const auto count = [&] {
            return m_sim->command(QStringLiteral("submitted count")).section(' ', 1).toInt();
        };
        QTRY_VERIFY_WITH_TIMEOUT(count() >= 10, 30000);
        // The next message is taken and its answer held back: the program waits for it when it is killed.
        control(QStringLiteral("late-send 1500"));
        const int before = count();
        QTRY_VERIFY_WITH_TIMEOUT(count() > before, 10000);
        ::kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished(10000));
        const QStringList taken = submittedNumbers();
        QVERIFY2(taken.size() < list.size(), "the mailing ended before the kill");
        control(QStringLiteral("slow 0"));

        openWindow();
        loadList("LB", list);
        const QStringList asked = sendList([](const QString &text) {
            return text.contains(QStringLiteral("Продолжить")) ? QMessageBox::Yes : QMessageBox::No;
        });
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0),
                 QStringLiteral("Рассылка была прервана: %1 сообщений уже отправлены, 1 — статус "
                                "неизвестен. Продолжить с места остановки?")
                     .arg(taken.size() - 1));
        QVERIFY2(asked.at(1).contains(QStringLiteral("Статус 1 сообщений неизвестен")),
                 qPrintable(asked.at(1)));

        const QStringList received = submittedNumbers();
        QCOMPARE(unique(received).size(), received.size()); // no number twice
        QCOMPARE(received.size(), list.size());
        // Only the entry of unknown fate stays, marked in the list itself.
        auto *lb = user().widget<QListWidget>("LB");
        QCOMPARE(lb->count(), 1);
        QCOMPARE(numberOf(lb->item(0)->text()), taken.last());
        QVERIFY(lb->item(0)->data(MailingSafety::kUnknownFate).toBool());
        QVERIFY(!lb->item(0)->toolTip().isEmpty());

        // A press after the end asks again about that entry alone, and by default sends it not.
        m_sim->command(QStringLiteral("clear-submitted"));
        const QStringList again = sendList([](const QString &text) {
            return text.contains(QStringLiteral("Продолжить")) ? QMessageBox::Yes : QMessageBox::No;
        });
        QCOMPARE(submittedNumbers(), QStringList{});
        QCOMPARE(again.size(), 2);
        QVERIFY2(again.first().contains(QStringLiteral(": 0 сообщений уже отправлены, 1 — статус")),
                 qPrintable(again.first()));
    }
};

QTEST_MAIN(TestSafeMailing)
#include "test_safe_mailing.moc"
