// The history through the real window, engine and phone simulator: the verdicts of a mailing with faults, a
// read twice, a delete, a program killed in the middle of a mailing, and a history file that is not ours.
#include "core/history/history.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_connection.h"
#include "support/sim_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>

using history::Direction;
using history::Message;
using history::Verdict;

class TestHistoryE2E : public QObject, testui::SimWindow
{
    Q_OBJECT

    history::History &records()
    {
        history::History *h = m_f->history();
        if (!h) qFatal("the window has no history");
        return *h;
    }
    QList<Message> all()
    {
        QList<Message> out;
        records().forEachMessage(QString(), [&](const Message &m) {
            out << m;
            return true;
        });
        return out;
    }
    QList<Message> sentTo(const QString &number) { return records().messagesOf(history::peerOf(number)); }
    void open(const QByteArray &ini = {}) { start(ini + "[Limit]\r\nPhone1=100000\r\n"); }

private slots:
    void cleanup() { finish(); }

    // Each attempt's verdict as the phone gave it: confirmed, refused (with the phone's code), or of unknown
    // fate when the answer came after the time limit; only what the phone took is marked sent. A refused
    // entry stays on the list and is tried again by a later pass: both attempts are recorded.
    void mailingVerdicts()
    {
        open();
        watchLog();
        loadList("LB", {"79000000001;one", "79000000002;two", "79000000003;three", "79000000004;four"});
        bool refused = false, late = false;
        m_onLogLine = [&](const QString &line) {
            if (line == QLatin1String("79000000002") && !refused) {
                refused = true;
                control(QStringLiteral("fail-next-send 38"));
            }
            if (line == QLatin1String("79000000003") && !late) {
                late = true;
                control(QStringLiteral("late-send 4000"));
            }
        };
        user().choosePage("TS2");
        user().pressSend();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isSending(), 30000);
        m_onLogLine = nullptr;
        QVERIFY(refused && late);

        // Four passes: the second entry twice, the last one not reached.
        QCOMPARE(submittedNumbers(), (QStringList{"79000000001", "79000000002", "79000000003"}));
        const struct
        {
            const char *number;
            QList<Verdict> verdicts;
            QList<int> errors;
        } expected[] = {{"79000000001", {Verdict::Sent}, {0}},
                        {"79000000002", {Verdict::Failed, Verdict::Sent}, {38, 0}},
                        {"79000000003", {Verdict::Unknown}, {2019}},
                        {"79000000004", {}, {}}};
        for (const auto &e : expected) {
            const QList<Message> got = sentTo(QLatin1String(e.number));
            QList<Verdict> verdicts;
            QList<int> errors;
            for (const Message &m : got) {
                QCOMPARE(m.direction, Direction::Sent);
                QCOMPARE(m.number, QLatin1String(e.number));
                QCOMPARE(m.imsi, QStringLiteral("250021234567890"));
                verdicts << m.verdict;
                errors << m.error;
            }
            QCOMPARE(verdicts, e.verdicts);
            QCOMPARE(errors, e.errors);
        }
        QCOMPARE(records().messageCount(), 4);
    }

    void readTwiceRecordsOnce()
    {
        open();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("Привет"));
        deliver(QStringLiteral("MegaFon"), QStringLiteral("Баланс 10 р."), "2009-03-06T09:30:00+03:00");
        user().readInbox();
        QCOMPARE(user().incoming().size(), 2);
        user().readInbox();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("Ещё"), "2009-03-07T09:30:00+03:00");
        user().readInbox();
        QCOMPARE(user().incoming().size(), 3);
        const QList<Message> got = all();
        QCOMPARE(got.size(), 3);
        QStringList texts;
        for (const Message &m : got) {
            QCOMPARE(m.direction, Direction::Received);
            QCOMPARE(m.storage, QStringLiteral("ME"));
            texts << m.text;
        }
        QCOMPARE(texts, (QStringList{"Привет", "Баланс 10 р.", "Ещё"}));
    }

    void deleteKeepsHistory_data()
    {
        QTest::addColumn<bool>("everything");
        QTest::addColumn<QList<bool>>("deleted"); // per message, in time order
        QTest::newRow("the selected one") << false << QList<bool>{false, true};
        QTest::newRow("all") << true << QList<bool>{true, true};
    }
    void deleteKeepsHistory()
    {
        QFETCH(bool, everything);
        QFETCH(QList<bool>, deleted);
        open();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("first"), "2009-03-05T14:07:00+03:00");
        deliver(QStringLiteral("+79161234567"), QStringLiteral("second"), "2009-03-06T14:07:00+03:00");
        user().readInbox();
        user().clickLine("lbInputMessages", 1);
        user().deleteIncoming(everything);
        QCOMPARE(onPhone(), everything ? 0 : 1);
        const QList<Message> got = all();
        QCOMPARE(got.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(got.at(i).deleted, deleted.at(i));
        // The page says so.
        user().choosePage("TS7");
        auto *view = user().widget<QAbstractItemView>("lvHistory");
        QCOMPARE(view->model()->index(1, 3).data().toString(), QStringLiteral("удалено с телефона"));
    }

    // Delivery reports asked for in the settings come back by the route the phone offers and mark the sent
    // message in the history; a long message is delivered only once every part is.
    void deliveryReportsReachTheHistory_data()
    {
        QTest::addColumn<QStringList>("phone"); // simulator commands before the program connects
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("readToCollect"); // stored reports are taken at the next call to the phone
        QTest::addColumn<int>("delivery");
        const int delivered = int(history::Delivery::Delivered), failed = int(history::Delivery::Failed);
        QTest::newRow("routed, delivered") << QStringList{"reports delivered 100"} << 1 << false << delivered;
        QTest::newRow("routed, failed") << QStringList{"reports failed 100"} << 1 << false << failed;
        QTest::newRow("routed, long, pending first")
            << QStringList{"reports pending-then-delivered 100"} << 3 << false << delivered;
        QTest::newRow("stored and announced")
            << QStringList{"cnmi-ds 0,2", "reports delivered 100"} << 1 << true << delivered;
        QTest::newRow("stored apart, long")
            << QStringList{"cnmi-ds 0,2", "report-storage SR", "reports delivered 100"} << 3 << true
            << delivered;
    }
    void deliveryReportsReachTheHistory()
    {
        QFETCH(QStringList, phone);
        QFETCH(int, parts);
        QFETCH(bool, readToCollect);
        QFETCH(int, delivery);
        startSim();
        if (QTest::currentTestFailed()) return;
        for (const QString &command : std::as_const(phone))
            control(command);
        open("[Options]\r\nDeliveryReports=1\r\n[SMSMode]\r\nLongMessage=3\r\n");
        user().setChecked("cbSign", false);
        // 67 Cyrillic letters fill one part of a concatenated UCS-2 message.
        const QString text = QString(parts == 1 ? 40 : 67 * 2 + 20, QChar(0x0416));
        user().typePhone(QStringLiteral("+79161234567"));
        user().typeMessage(text);
        user().endTyping();
        user().pressSend();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isSending(), 20000);
        const auto state = [&] {
            const QList<Message> sent = sentTo(QStringLiteral("+79161234567"));
            return sent.size() == 1 ? int(sent.first().delivery) : -1;
        };
        QCOMPARE(sentTo(QStringLiteral("+79161234567")).value(0).parts, parts);
        QCOMPARE(sentTo(QStringLiteral("+79161234567")).value(0).verdict, Verdict::Sent);
        const auto reached = [&] {
            if (readToCollect) user().readInbox();
            return state() == delivery;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), 15000);
        QVERIFY(sentTo(QStringLiteral("+79161234567")).first().deliveryTime.isValid());
        // Reports are no messages: nothing shows in the incoming list.
        user().readInbox();
        QCOMPARE(user().incoming().size(), 0);
    }

    // The program killed with SIGKILL in the middle of a mailing: the database is whole, and every message
    // the phone took is in it (as sent, or at worst as of unknown fate).
    void survivesKillMidMailing()
    {
        const QString helper = qEnvironmentVariable("HISTORY_KILL_HELPER");
        QVERIFY2(QFile::exists(helper), "HISTORY_KILL_HELPER names no file");
        startSim();
        makeFolder();
        control(QStringLiteral("slow 15"));
        writeFile(QStringLiteral("_config_.ini"), testui::withQuickPhone("[Limit]\r\nPhone1=100000\r\n"));
        QByteArray list;
        for (int i = 0; i < 400; ++i)
            list += "79001" + QByteArray::number(100000 + i) + ";message " + QByteArray::number(i) + "\r\n";
        writeFile(QStringLiteral("list.txt"), list);

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(helper, {m_dir->path(), m_sim->ptyPath(), m_dir->filePath(QStringLiteral("list.txt"))});
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_sim->command(QStringLiteral("submitted count")).section(' ', 1).toInt() >= 12, 30000);
        ::kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        const QStringList taken = submittedNumbers();
        QVERIFY(taken.size() >= 12);
        QVERIFY2(taken.size() < 400, "the mailing ended before the kill");

        const QString path = history::History::pathIn(m_dir->path());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));

        history::History h;
        QCOMPARE(h.open(m_dir->path()).status, history::OpenResult::Status::Opened);
        QHash<QString, Message> recorded;
        h.forEachMessage(QString(), [&](const Message &m) {
            recorded.insert(m.number, m);
            return true;
        });
        for (const QString &number : taken) {
            QVERIFY2(recorded.contains(number), qPrintable(number));
            QVERIFY(recorded.value(number).verdict != Verdict::Failed);
        }
        // Nothing is recorded as sent that the phone did not take.
        for (const Message &m : std::as_const(recorded))
            if (m.verdict == Verdict::Sent) QVERIFY2(taken.contains(m.number), qPrintable(m.number));
    }

    // A history file that is not ours is set aside (kept as it was) with a clear warning, once, and a new
    // history begins; a file that cannot be opened leaves the program working without one.
    void fileNotOursIsSetAside_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("asideName");
        QTest::newRow("damaged") << 0 << "Файл истории сообщений повреждён"
                                 << "_history_.damaged-*.db";
        QTest::newRow("foreign") << 1 << "принадлежит другой программе"
                                 << "_history_.foreign-*.db";
        QTest::newRow("a folder in the way") << 2 << "Не удалось открыть историю сообщений"
                                             << "";
    }
    void fileNotOursIsSetAside()
    {
        QFETCH(int, kind);
        QFETCH(QString, warning);
        QFETCH(QString, asideName);
        startSim();
        makeFolder();
        const QString path = m_dir->filePath(history::History::fileName());
        QByteArray original;
        if (kind == 0) {
            original = QByteArray("SQLite format 3") + QByteArray(4000, '\x01');
            writeFile(history::History::fileName(), original);
        } else if (kind == 1) {
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE notes(body TEXT)")));
                QVERIFY(q.exec(QStringLiteral("INSERT INTO notes VALUES ('не трогать')")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            original = f.readAll();
        } else {
            QVERIFY(QDir(m_dir->path()).mkdir(history::History::fileName()));
        }
        open();
        deliver(QStringLiteral("+79161234567"), QStringLiteral("Привет"));
        const QStringList warnings = user().answerWarnings([&] { user().readInbox(); });
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(warning), qPrintable(warnings.first()));
        // The read went on.
        QCOMPARE(user().incoming().size(), 1);
        // Said once.
        QCOMPARE(user().answerWarnings([&] { user().readInbox(); }), QStringList{});

        if (asideName.isEmpty()) {
            QVERIFY2(warnings.first().contains(path), qPrintable(warnings.first()));
            QVERIFY(!m_f->history());
            QVERIFY(QFileInfo(path).isDir());
            return;
        }
        const QStringList aside = QDir(m_dir->path()).entryList({asideName}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY2(warnings.first().contains(aside.first()), qPrintable(warnings.first()));
        QFile kept(m_dir->filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original);
        QVERIFY(m_f->history());
        QCOMPARE(records().messageCount(), 1);
    }
};

QTEST_MAIN(TestHistoryE2E)
#include "test_history_e2e.moc"
