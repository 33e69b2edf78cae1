// What the history keeps for safe mailings: the stop-list, the send times the quotas count (kept across a
// restart), and the mailing runs a cut-off mailing resumes from.
#include "core/history/history.h"
#include "core/sending/pacing.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace history;

namespace {

const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
const QString kCard = QStringLiteral("250021234567890");

} // namespace

class TestHistorySafety : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void reopen(History &h)
    {
        h.close();
        QCOMPARE(h.open(m_dir.path()).status, OpenResult::Status::Opened);
    }

private slots:
    void init()
    {
        QFile::remove(History::pathIn(m_dir.path()));
        QFile::remove(History::pathIn(m_dir.path()) + QStringLiteral("-wal"));
        QFile::remove(History::pathIn(m_dir.path()) + QStringLiteral("-shm"));
    }

    // A number is listed once, under its normalised form, with the reason it was first listed for.
    void stopList()
    {
        History h;
        QCOMPARE(h.open(m_dir.path()).status, OpenResult::Status::Created);
        QVERIFY(h.addToStopList(QStringLiteral("8 (916) 123-45-67"), StopReason::StopWord,
                                QStringLiteral("СТОП"), kNoon));
        QCOMPARE(h.addToStopList({QStringLiteral("+79161234567"), QStringLiteral("79031112233"),
                                  QStringLiteral(" "), QStringLiteral("+7 903 111 22 33")},
                                 StopReason::Imported, QStringLiteral("list.txt"), kNoon.addDays(1)),
                 1);
        QCOMPARE(h.stopListSize(), 2);
        for (const char *form : {"+79161234567", "79161234567", "89161234567", "+7 916 123-45-67"})
            QVERIFY2(h.isStopListed(QLatin1String(form)), form);
        QVERIFY(!h.isStopListed(QStringLiteral("+79161234568")));
        reopen(h);
        const auto e = h.stopListEntry(QStringLiteral("89161234567"));
        QVERIFY(e);
        QCOMPARE(e->number, QStringLiteral("+79161234567"));
        QCOMPARE(e->reason, StopReason::StopWord);
        QCOMPARE(e->note, QStringLiteral("СТОП"));
        QCOMPARE(e->added, kNoon);
        QVERIFY(h.removeFromStopList(QStringLiteral("8 916 123 45 67")));
        QVERIFY(!h.isStopListed(QStringLiteral("+79161234567")));
        QVERIFY(h.isStopListed(QStringLiteral("89031112233")));
    }

    // The quotas count what the card sent by the history, so a restart of the program changes nothing: a
    // message refused by the phone does not count, one of unknown fate does, another card's does not.
    void quotasSurviveARestart()
    {
        History h;
        QCOMPARE(h.open(m_dir.path()).status, OpenResult::Status::Created);
        const auto send = [&](const QDateTime &at, Verdict verdict, const QString &card = kCard) {
            const qint64 id = h.beginSent(QStringLiteral("+79161234567"), QStringLiteral("x"), 1, at, card);
            QVERIFY(id > 0);
            if (verdict != Verdict::Unknown) QVERIFY(h.finishSent(id, verdict, 0, {}));
        };
        send(kNoon.addSecs(-23 * 3600), Verdict::Sent);
        send(kNoon.addSecs(-25 * 3600), Verdict::Sent); // older than a day
        send(kNoon.addSecs(-50), Verdict::Sent);
        send(kNoon.addSecs(-40), Verdict::Failed);
        send(kNoon.addSecs(-30), Verdict::Unknown);
        send(kNoon.addSecs(-20), Verdict::Sent, QStringLiteral("250990000000001"));
        reopen(h);
        const QList<qint64> times = h.sendTimesSince(kCard, kNoon.addMSecs(-pacing::kDayMs));
        QCOMPARE(times.size(), 3);
        const qint64 now = kNoon.toMSecsSinceEpoch();
        // Two a minute: the one 50 s ago leaves the minute in 10 s.
        QCOMPARE(pacing::nextAllowed(times, now, {2, 0, 0}) - now, qint64(10000));
        QCOMPARE(pacing::nextAllowed(times, now, {3, 0, 0}), now);
        // Three a day: the one 23 hours ago leaves the day in an hour.
        QCOMPARE(pacing::nextAllowed(times, now, {0, 0, 3}) - now, qint64(3600 * 1000));
        QCOMPARE(h.sendTimesSince(QStringLiteral("250990000000001"), kNoon.addDays(-1)).size(), 1);
    }

    // A run left running (the program was killed) or stopped is the page's open run with its counts until
    // it is settled; one that finished with everything confirmed is not; each page has its own.
    void runs()
    {
        History h;
        QCOMPARE(h.open(m_dir.path()).status, OpenResult::Status::Created);
        const QList<RunEntry> entries{{QStringLiteral("89161234567"), QStringLiteral("a")},
                                      {QStringLiteral("+79161234568"), QStringLiteral("b")},
                                      {QStringLiteral("79161234569"), QStringLiteral("c")},
                                      {QStringLiteral("79161234570"), QStringLiteral("d")}};
        const qint64 run = h.beginRun(1, entries, kNoon);
        QVERIFY(run > 0);
        QVERIFY(!h.lastOpenRun(1)); // nothing has gone yet
        QVERIFY(h.setRunVerdict(run, 0, RunVerdict::Unknown));
        QVERIFY(h.setRunVerdict(run, 0, RunVerdict::Sent));
        QVERIFY(h.setRunVerdict(run, 1, RunVerdict::Failed));
        QVERIFY(h.setRunVerdict(run, 2, RunVerdict::Unknown)); // killed during this send
        reopen(h);
        auto open = h.lastOpenRun(1);
        QVERIFY(open);
        QCOMPARE(open->id, run);
        QCOMPARE(open->state, RunState::Running);
        QCOMPARE(open->sent, 1);
        QCOMPARE(open->unknown, 1);
        QCOMPARE(open->entries.size(), 4);
        QCOMPARE(open->entries.at(0).number, QStringLiteral("+79161234567"));
        QCOMPARE(open->entries.at(3).verdict, RunVerdict::Waiting);
        QVERIFY(!h.lastOpenRun(2));

        QVERIFY(h.endRun(run, RunState::Stopped));
        QCOMPARE(h.lastOpenRun(1)->state, RunState::Stopped);
        QVERIFY(h.endRun(run, RunState::Settled));
        QVERIFY(!h.lastOpenRun(1));

        const qint64 clean = h.beginRun(1, entries.mid(0, 1), kNoon);
        QVERIFY(h.setRunVerdict(clean, 0, RunVerdict::Sent));
        QVERIFY(h.endRun(clean, RunState::Finished));
        QVERIFY(!h.lastOpenRun(1));
        const qint64 doubtful = h.beginRun(1, entries.mid(0, 1), kNoon);
        QVERIFY(h.setRunVerdict(doubtful, 0, RunVerdict::Unknown));
        QVERIFY(h.endRun(doubtful, RunState::Finished));
        QCOMPARE(h.lastOpenRun(1)->unknown, 1);
    }

    // A history of the first layout gains the new tables and keeps its messages.
    void migratesFromTheFirstLayout()
    {
        const QString path = History::pathIn(m_dir.path());
        {
            History h;
            QCOMPARE(h.open(m_dir.path()).status, OpenResult::Status::Created);
            QVERIFY(h.beginSent(QStringLiteral("+79161234567"), QStringLiteral("old"), 1, kNoon, kCard) > 0);
        }
        {
            // Back to the first layout, as a program of that version left it.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("downgrade"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char *sql : {"DROP TABLE stop_list", "DROP TABLE run_entries", "DROP TABLE runs",
                                    "DROP INDEX messages_by_card", "PRAGMA user_version=1"})
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("downgrade"));
        History h;
        QCOMPARE(h.open(m_dir.path()).status, OpenResult::Status::Opened);
        QCOMPARE(h.messageCount(), 1);
        QVERIFY(h.addToStopList(QStringLiteral("+79161234567"), StopReason::Manual, {}, kNoon));
        QVERIFY(h.beginRun(1, {{QStringLiteral("+79161234567"), QStringLiteral("x")}}, kNoon) > 0);
    }
};

QTEST_GUILESS_MAIN(TestHistorySafety)
#include "test_history_safety.moc"
