// The incoming list end to end: the window, the real engine and the phone simulator on a pseudo-terminal.
#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_connection.h"
#include "support/sim_window.h"
#include "support/text.h"
#include "support/ui.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Timestamps handed to deliver; the list shows each one as dd.MM.yyyy hh:mm, so kTime1 appears as
// [05.03.2009 14:07].
const char kTime1[] = "2009-03-05T14:07:00+03:00";
const char kTime2[] = "2009-03-06T09:30:00+03:00";
const char kTime3[] = "2010-12-31T23:59:00+03:00";

} // namespace

// Each test gets a simulator and a folder from init, opens the window with its own start()
// arguments, and cleanup() closes everything with finish().
class TestInboxE2E : public QObject, testui::SimWindow
{
    Q_OBJECT

    QStringList lines() const { return user().incoming(); }
    // The inbox is read as the user would read it, and the read must be over on return, so the
    // next step of a test never overlaps a read.
    void check()
    {
        user().readInbox();
        QVERIFY(!m_f->busy().isReading());
    }
    // The window goes to the tray and comes back: the user has seen what was read.
    void seeAll()
    {
        // Minimising and restoring counts what was read as seen; later reads that find no more
        // messages than that leave the list and the balloons alone.
        m_f->showMinimized();
        m_f->showNormal();
    }
    void clickLine(int k) { user().clickLine("lbInputMessages", k); }
    // The automatic check on, its timer left to the test's ticks: it is due at the next tick.
    void holdAutomaticCheck()
    {
        // Ticking the box starts the check's timer, and stopping it leaves the check to the test's
        // own tick calls, so nothing reads at a moment the test did not choose.
        user().setChecked("cbAutoReceive", true);
        user().widget<QTimer>("tmrCheckInputSMS")->stop();
    }
    // Runs the work; the first time busyNow() holds while it runs, runs the act.
    void during(const std::function<void()> &work, const std::function<bool()> &busyNow,
                const std::function<void()> &act)
    {
        // The poll fires only while work lets events through, so act runs inside work; acted keeps
        // it to one run, and the check at the end fails the test if busyNow never held.
        QTimer poll;
        poll.setInterval(5);
        bool acted = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (acted || !busyNow()) return;
            acted = true;
            poll.stop();
            act();
        });
        poll.start();
        work();
        poll.stop();
        QVERIFY2(acted, "the work never got busy");
    }

private slots:
    // Only the simulator and the folder are made here; every test calls start itself, with its own
    // settings text or phone book.
    void init()
    {
        startSim();
        makeFolder();
    }
    void cleanup() { finish(); }

    void threeMessages_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("expected");

        // An empty settings text keeps the date in each line, while NoDateTime=1 drops it; a CRLF
        // inside a message text shows as "~\n" in both rows.
        QTest::newRow("with date") << QByteArray()
                                   << QStringList{"+79161234567 [05.03.2009 14:07] Привет, мир",
                                                  "Beeline [06.03.2009 09:30] Баланс: 10 р.",
                                                  "+79031112233 [31.12.2010 23:59] two~\nlines"};
        QTest::newRow("without date")
            << QByteArray("[Options]\r\nNoDateTime=1\r\n")
            << QStringList{"+79161234567 Привет, мир", "Beeline Баланс: 10 р.", "+79031112233 two~\nlines"};
    }
    void threeMessages()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, expected);
        start(ini);
        holdAutomaticCheck();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("Привет, мир"), kTime1);
        deliver(QStringLiteral("Beeline"), QStringLiteral("Баланс: 10 р."), kTime2);
        deliver(QStringLiteral("+79031112233"), QStringLiteral("two\r\nlines"), kTime3);
        // The read comes from the list's menu command rather than from check(), so the test covers
        // that command path.
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Получить входящие сообщения"));
        QCOMPARE(lines(), expected);
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 3"));
        QVERIFY(!m_f->busy().isReading());
        // The read started the automatic check's count anew: its next tick does not read.
        deliverNumbered(4, 4);
        user().tick("tmrCheckInputSMS");
        QCOMPARE(lines(), expected);
    }

    void concatenatedMessageIsOneLine()
    {
        start();
        // 106 UCS-2 characters cannot fit in one SMS, so the phone holds the text in parts, and
        // the list must still show it as one line.
        const QString longText = QString(100, QChar(0x0416)) + QStringLiteral(" конец");
        deliver(QStringLiteral("+79161234567"), longText);
        check();
        QCOMPARE(lines(), QStringList{QStringLiteral("+79161234567 [05.03.2009 14:07] ") + longText});
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 1"));
    }

    // A character the code page lacks is a '?' in the list, but the whole text is offered on the line and
    // kept whole in the history.
    void charactersTheCodePageLacks()
    {
        start();
        const QString text = QStringLiteral("Привет \U0001F600 გამარჯობა");
        deliver(QStringLiteral("+79161234567"), text);
        check();
        QCOMPARE(lines().size(), 1);
        const QString line = lines().at(0);
        QVERIFY2(line.startsWith(QStringLiteral("+79161234567 [05.03.2009 14:07] Привет ?")),
                 qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(" ?????????")), qPrintable(line));
        auto *list = user().widget<QListWidget>("lbInputMessages");
        QCOMPARE(list->item(0)->toolTip(), text);
        // The history view on page TS7 fills in later, so the row count is awaited for up to five
        // seconds; column 4 must hold the text whole.
        user().choosePage("TS7");
        auto *view = user().widget<QTreeView>("lvHistory");
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 1, 5000);
        QCOMPARE(view->model()->index(0, 4).data().toString(), text);
        const QString path = m_dir->filePath(QStringLiteral("export"));
        // The save dialog is replaced to answer a path with no extension; the export writes path
        // plus ".csv", and the UTF-8 file must hold the text whole between commas.
        m_f->SaveDialog1 = [path] { return path; };
        user().press("btnExportAll");
        QFile csv(path + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(csv.readAll()).contains(QLatin1Char(',') + text + QLatin1Char(',')));
    }

    void emptyPhoneKeepsTheList()
    {
        start();
        deliverNumbered(1, 2);
        check();
        // The simulator answers "OK" followed by the number of messages it cleared.
        QCOMPARE(m_sim->command(QStringLiteral("clear-inbox")), QStringLiteral("OK 2"));
        // A read of an empty phone reports no messages but leaves both lines from the earlier read
        // on show.
        check();
        QCOMPARE(user().status(), QStringLiteral("Нет сообщений"));
        QCOMPARE(lines().size(), 2);
    }

    void noRebuildWhenNothingNewIsCounted()
    {
        start();
        deliverNumbered(1, 3);
        check();
        seeAll();
        const QStringList before = lines();
        // Three messages are replaced by three new ones after all were seen; the read counts
        // nothing new, so the list is not rebuilt, the status says 3 and no balloon comes.
        QCOMPARE(m_sim->command(QStringLiteral("clear-inbox")), QStringLiteral("OK 3"));
        deliverNumbered(4, 6);
        check();
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 3"));
        QCOMPARE(lines(), before);
        QVERIFY(m_f->balloonTexts().isEmpty());
    }

    void checkRefusedWhileBusy_data()
    {
        // The codes match the switch below: 0 typing, 1 another page, 2 sending, 3 reading, 4
        // clearing the inbox.
        QTest::addColumn<int>("situation");
        QTest::newRow("typing") << 0;
        QTest::newRow("another page") << 1;
        QTest::newRow("sending") << 2;
        QTest::newRow("reading") << 3;
        QTest::newRow("clearing the inbox") << 4;
    }
    void checkRefusedWhileBusy()
    {
        QFETCH(int, situation);
        start();
        deliverNumbered(1, 1);
        holdAutomaticCheck();
        // Clearing the inbox needs a shown line for the delete-all to work on.
        if (situation == 4) {
            check(); // something to delete
            QCOMPARE(lines().size(), 1);
        }
        QString statusBefore;
        QString statusAfter;
        QStringList linesBefore;
        QStringList linesAfter;
        bool pressed = false;
        // The status and the lines are taken on each side of the press; equal values mean the
        // check was turned down without a word.
        const auto pressCheck = [&] {
            statusBefore = user().status();
            linesBefore = lines();
            user().readInbox();
            statusAfter = user().status();
            linesAfter = lines();
            pressed = true;
        };
        switch (situation) {
        case 0:
            // A key in the composer; the pause that ends typing is left to the test.
            testui::typeText(user().widget("memMessages"), QStringLiteral("a"));
            // Stopping the keyboard timer keeps the typing state on until the test ticks that
            // timer itself.
            user().widget<QTimer>("tmrKeyboard")->stop();
            QVERIFY(m_f->busy().isTyping());
            pressCheck();
            break;
        case 1:
            // The check is pressed while page TS6 is in front, and TS1 is brought back afterwards.
            user().choosePage("TS6");
            pressCheck();
            user().choosePage("TS1");
            break;
        case 2:
            user().typePhone(QStringLiteral("+79161234567"));
            user().typeMessage(QStringLiteral("hi"));
            // The simulator is slowed so that the send stays busy long enough for the 5 ms poll in
            // during to catch it.
            control(QStringLiteral("slow 300"));
            during([this] { user().pressSend(); }, [this] { return m_f->busy().isSending(); }, pressCheck);
            break;
        case 3:
            control(QStringLiteral("slow 300"));
            during([this] { user().readInbox(); }, [this] { return m_f->busy().isReading(); }, pressCheck);
            break;
        case 4:
            control(QStringLiteral("slow 300"));
            during([this] { user().deleteIncoming(true); }, [this] { return m_f->busy().isClearingInbox(); },
                   pressCheck);
            break;
        }
        QVERIFY(pressed);
        QCOMPARE(statusAfter, statusBefore);
        QCOMPARE(linesAfter, linesBefore);
        // Only rows 0 to 2 held the check back without reading the phone themselves; rows 3 and 4
        // read during their work, so this check would prove nothing there.
        if (situation <= 2) {
            // Nor did it start the automatic check's count anew: the check is still due at the next tick.
            control(QStringLiteral("slow 0"));
            user().tick("tmrKeyboard");
            QVERIFY(!m_f->busy().isTyping() && !m_f->busy().isSending());
            user().tick("tmrCheckInputSMS");
            QCOMPARE(lines().size(), 1);
        }
    }

    void balloon_data()
    {
        QTest::addColumn<int>("arriving");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QStringList>("balloons");

        // One new message gets the singular text and two get the plural, each with the count in
        // brackets; with the option off, no balloon is shown.
        QTest::newRow("one new") << 1 << true << QStringList{"Входящее SMS... (1)"};
        QTest::newRow("two new") << 2 << true << QStringList{"Входящие SMS... (2)"};
        QTest::newRow("option off") << 2 << false << QStringList{};
    }
    void balloon()
    {
        QFETCH(int, arriving);
        QFETCH(bool, option);
        QFETCH(QStringList, balloons);
        start();
        holdAutomaticCheck();
        user().setChecked("cbReceivedSMS", option);
        // Four messages are read before the window goes down, so the balloon counts only what
        // arrives after that read.
        deliverNumbered(1, 4);
        check();
        // Arrives after the last read: going to the tray counts what the engine read, not what the phone
        // holds.
        deliverNumbered(5, 4 + arriving);
        m_f->showMinimized();
        QVERIFY(m_f->isMinimized());
        check();
        QStringList shown;
        for (const QByteArray &text : m_f->balloonTexts())
            shown << u(text);
        QCOMPARE(shown, balloons);
        QCOMPARE(lines().size(), 4 + arriving);
        // Back from the tray, the messages are seen: the next read tells of none.
        m_f->showNormal();
        m_f->showMinimized();
        check();
        QCOMPARE(m_f->balloonTexts().size(), balloons.size());
    }

    void automaticCheckReadsThePhone()
    {
        start();
        deliverNumbered(1, 2);
        // The interval of 5 is typed before the box is ticked, and the real timer then does the
        // reads, which the test waits for with long timeouts.
        user().type("edtInterval", QStringLiteral("5"));
        user().setChecked("cbAutoReceive", true);
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 2, 10000);
        deliverNumbered(3, 3);
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 3, 15000);
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 3"));
    }

    void deleteAllFive()
    {
        start();
        deliverNumbered(1, 5);
        check();
        seeAll();
        testui::TraceRecorder recorder(m_f);
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Удалить все сообщения"));
        QCOMPARE(onPhone(), 0);
        // One status per step: the heading, then a row of dots that shrinks by one dot per delete,
        // ending at two dots; other statuses the recorder saw are filtered out before the compare.
        const QStringList rows{"Удаляем все сообщения...", "......", ".....", "....", "...", ".."};
        QStringList dotted;
        for (const QString &seen : recorder.seen())
            if (rows.contains(seen)) dotted << seen;
        QCOMPARE(dotted, rows);
        QCOMPARE(user().status(), QStringLiteral("Нет сообщений"));
        QVERIFY(lines().isEmpty());
        QVERIFY(!m_f->busy().isClearingInbox() && !m_f->busy().isDeleting() && !m_f->busy().isReading());
        // The counts start from nothing and the phone is read again: one new message is a new list.
        deliverNumbered(6, 6);
        check();
        QCOMPARE(lines().size(), 1);
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 1"));
    }

    void deleteLineZero()
    {
        start();
        deliverNumbered(1, 3);
        check();
        clickLine(0);
        user().deleteIncoming(false);
        QCOMPARE(onPhone(), 2);
        QCOMPARE(lines().size(), 2);
        QVERIFY(lines().at(0).startsWith(QStringLiteral("+79160000002 ")));
        QVERIFY(lines().at(1).startsWith(QStringLiteral("+79160000003 ")));
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 2"));
        QVERIFY(!m_f->busy().isDeleting());
    }

    void messageChangedUnderTheListIsNotDeleted_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("notice");
        QTest::newRow("delete one")
            << false << QStringLiteral("Сообщение не удалено\n(список сообщений устарел и прочитан заново)");
        QTest::newRow("delete all")
            << true << QStringLiteral("Сообщения не удалены\n(список сообщений устарел и прочитан заново)");
    }
    void messageChangedUnderTheListIsNotDeleted()
    {
        QFETCH(bool, all);
        QFETCH(QString, notice);
        start();
        deliverNumbered(1, 3);
        check();
        seeAll();
        // The phone loses its messages and gets as many new ones: a read counts nothing new, the list stays.
        QCOMPARE(m_sim->command(QStringLiteral("clear-inbox")), QStringLiteral("OK 3"));
        deliverNumbered(4, 6);
        check();
        QVERIFY(lines().at(0).startsWith(QStringLiteral("+79160000001 ")));
        clickLine(0);
        // The delete finds that the list no longer matches the phone and deletes nothing; the list
        // is read again, and message 4 comes first.
        user().deleteIncoming(all);
        QCOMPARE(onPhone(), 3);
        QCOMPARE(user().status(), notice);
        QCOMPARE(lines().size(), 3);
        QVERIFY(lines().at(0).startsWith(QStringLiteral("+79160000004 ")));
        QVERIFY(!m_f->busy().isDeleting() && !m_f->busy().isClearingInbox() && !m_f->busy().isReading());

        // Now that the list shows what the phone holds, the delete goes through (after a delete-all, once a
        // read has counted the messages again).
        check();
        clickLine(0);
        user().deleteIncoming(false);
        QCOMPARE(onPhone(), 2);
    }

    void lostPhoneInADeleteIsToldInTheWindowsWay_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("head");
        // The phone is read before anything is deleted; that read finds it gone, so nothing was deleted.
        QTest::newRow("delete one") << false << QStringLiteral("Сообщение не удалено\n");
        QTest::newRow("delete all") << true << QStringLiteral("Сообщения не удалены\n");
    }
    void lostPhoneInADeleteIsToldInTheWindowsWay()
    {
        QFETCH(bool, all);
        QFETCH(QString, head);
        start();
        deliverNumbered(1, 3);
        check();
        clickLine(1);
        // Hanging up the simulated line makes the delete's first read fail, so exactly one warning
        // is shown.
        QVERIFY(m_sim->command(QStringLiteral("hangup")).startsWith(QLatin1String("OK")));
        const QStringList warnings = user().answerWarnings([this, all] { user().deleteIncoming(all); });
        QCOMPARE(warnings.size(), 1);
        const QString shown = warnings.first();
        QVERIFY2(shown.startsWith(head) && shown.size() > head.size(), qPrintable(shown));
        QCOMPARE(shown.mid(head.size()),
                 engineErrorText(engine_error::code(engine_error::EngineError::LineHungUp)));
        QVERIFY(!m_f->busy().isDeleting() && !m_f->busy().isClearingInbox() && !m_f->busy().isReading());
        // The window must still close after the failure.
        QVERIFY(m_f->close());
    }

    void reply_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");

        const QByteArray noDate("[Options]\r\nNoDateTime=1\r\n");
        const QString unknown = QStringLiteral("== НЕИЗВЕСТНЫЙ АБОНЕНТ ==");
        // Book lines are "number;name"; "8 (900)..." does not match the +7 sender, so the name is
        // unknown and the phone field gets the grouped form "+7 900 000 0001", while a match shows
        // the name and the number as stored in the book.
        QTest::newRow("8 and +7 differ: unknown, grouped number")
            << QByteArray() << QStringLiteral("+79000000001")
            << QByteArray("1;Anna\r\n8 (900) 000-00-01;Иван\r\n") << unknown
            << QStringLiteral("+7 900 000 0001");
        QTest::newRow("found: the name and the number as stored")
            << QByteArray() << QStringLiteral("+79000000001")
            << QByteArray("1;Anna\r\n+7 900 000-00-01;Иван\r\n") << QStringLiteral("Иван")
            << QStringLiteral("+7 900 000-00-01");
        QTest::newRow("line without date, found")
            << noDate << QStringLiteral("+79000000001") << QByteArray("1;Anna\r\n+7 900 000-00-01;Иван\r\n")
            << QStringLiteral("Иван") << QStringLiteral("+7 900 000-00-01");
        QTest::newRow("line without date, unknown")
            << noDate << QStringLiteral("+380000000001") << QByteArray("1;Anna\r\n") << unknown
            << QStringLiteral("+38 000 000 0001");
        QTest::newRow("no phone book") << QByteArray() << QStringLiteral("+79000000001") << QByteArray()
                                       << unknown << QStringLiteral("+7 900 000 0001");
        // An alphanumeric sender finds no name and leaves the phone field empty, even with a book
        // line that has no semicolon.
        QTest::newRow("alphanumeric sender empties the phone field")
            << QByteArray() << QStringLiteral("Beeline") << QByteArray("Ivan\r\n1;Anna\r\n") << unknown
            << QString();
    }
    void reply()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, sender);
        QFETCH(QByteArray, book);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        start(ini, book);
        deliver(QStringLiteral("+79161234567"), QStringLiteral("first"));
        deliver(sender, QStringLiteral("Привет"));
        check();
        clickLine(1);
        auto *names = user().widget<QComboBox>("cmbNames");
        QCOMPARE(names->currentText(), name);
        QCOMPARE(user().text("edtPhone"), phone);
        // Putting another number into the field afterwards (pasted: one change) is an ordinary change again.
        user().widget<QLineEdit>("edtPhone")->setText(QStringLiteral("+79990000000"));
        if (names->count() > 0) QCOMPARE(names->currentIndex(), 0);
    }

    void keyboardMoveAnswersToo()
    {
        start({}, "+7 916 000-00-02;Борис\r\n");
        deliverNumbered(1, 3);
        check();
        clickLine(0);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 916 000 0001"));
        QTest::keyClick(user().widget("lbInputMessages"), Qt::Key_Down);
        QCOMPARE(user().widget<QComboBox>("cmbNames")->currentText(), QStringLiteral("Борис"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 916 000-00-02"));
    }

    void copyAndSave()
    {
        start();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("Привет"), kTime1);
        deliver(QStringLiteral("+79031112233"), QStringLiteral("a\r\nb"), kTime2);
        check();
        QClipboard *clipboard = QGuiApplication::clipboard();

        clipboard->setText(QStringLiteral("before"));
        // With no line selected, copying leaves the clipboard as it was.
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Копировать выделенное сообщение в буфер"));
        // nothing selected
        QCOMPARE(clipboard->text(), QStringLiteral("before"));

        clickLine(0);
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Копировать выделенное сообщение в буфер"));
        QCOMPARE(clipboard->text(), QStringLiteral("+79161234567 [05.03.2009 14:07] Привет"));

        user().pressMenuCommand("lbInputMessages", QStringLiteral("Копировать все сообщения в буфер"));
        // Copying all joins the lines with CRLF and ends with one; a newline inside a message text
        // is kept as "~\n".
        QCOMPARE(clipboard->text(), QStringLiteral("+79161234567 [05.03.2009 14:07] Привет\r\n"
                                                   "+79031112233 [06.03.2009 09:30] a~\nb\r\n"));

        // The saved file is the same text encoded in cp1251.
        const QByteArray file =
            cp1251::fromUnicode(QStringLiteral("+79161234567 [05.03.2009 14:07] Привет\r\n"
                                               "+79031112233 [06.03.2009 09:30] a~\nb\r\n"));
        QString answer;
        m_f->SaveDialog1 = [&answer] { return answer; };
        // A typed name with no extension gets ".txt"; a name that already ends in ".txt" is
        // written as given, not doubled.
        const QList<std::pair<QString, QString>> saves{{"log", "log.txt"}, {"inbox.txt", "inbox.txt"}};
        for (const auto &[typed, written] : saves) {
            answer = m_dir->filePath(typed);
            user().pressMenuCommand("lbInputMessages", QStringLiteral("Сохранить все сообщения в файл"));
            QFile saved(m_dir->filePath(written));
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(written));
            QCOMPARE(saved.readAll(), file);
        }
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("inbox.txt.txt"))));

        // Cancelled: nothing written.
        answer.clear();
        const int files = QDir(m_dir->path()).count();
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Сохранить все сообщения в файл"));
        QCOMPARE(int(QDir(m_dir->path()).count()), files);
    }
};

QTEST_MAIN(TestInboxE2E)
#include "test_inbox_e2e.moc"
