// The message database: its file (created, migrated, set aside when it is not ours), recording sends and
// reads exactly once, delivery reports, and the ways the page reads it back.
#include "core/history/history.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace history;

namespace {

// Fixed moment with a +3 h offset that most tests stamp messages with;
// receivedKeepsWhatThePhoneGave checks that both the moment and its offset come back from the file
// unchanged.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);

// Builds a readable inbox message with one part at the given slot, storage "ME" and a raw PDU
// beside the text; two calls with the same sender and text give the same message unless the time
// differs.
InboxMessage received(const QString &sender, const QString &text, const QDateTime &time = kNoon, int slot = 1)
{
    InboxMessage m;
    m.sender = sender;
    m.text = text;
    m.timestamp = time;
    m.storage = QStringLiteral("ME");
    // The slot is the only thing the "moved to another slot" row changes, so it must not take part
    // in telling messages apart.
    m.parts = {{slot, text, QByteArray("07919761989901F0040B91")}};
    return m;
}

// An undecodable message has no sender, text or time, only its PDU and storage "SM"; the read
// tests expect it to be recognised again by that PDU, even when the hex comes back in other letter
// case or another slot.
InboxMessage unreadable(const QByteArray &pdu, int slot = 1)
{
    InboxMessage m;
    m.readable = false;
    m.storage = QStringLiteral("SM");
    m.parts = {{slot, QString(), pdu}};
    return m;
}

// Builds a report whose raw status follows the verdict (Delivered gives 0, Failed 0x41, anything
// else 0x20) and whose time is kNoon plus the given minutes, so the default 5 gives kNoon+300 s,
// as reportMatchesLatestPartOfItsRecipient expects.
DeliveryReport report(int reference, const QString &to, DeliveryReport::Verdict verdict, int minute = 5)
{
    DeliveryReport r;
    r.reference = reference;
    r.recipient = to;
    r.verdict = verdict;
    r.status = verdict == DeliveryReport::Verdict::Delivered ? 0
               : verdict == DeliveryReport::Verdict::Failed  ? 0x41
                                                             : 0x20;
    r.reported = kNoon.addSecs(60 * minute);
    return r;
}

// A sent message recorded the way the window records one: unknown first, the verdict after.
qint64 sent(History &h, const QString &number, const QString &text, const QList<int> &references,
            Verdict verdict = Verdict::Sent, const QDateTime &time = kNoon)
{
    // The part count is the number of references but at least 1: an empty list records a one-part
    // message, {20, 21, 22} a three-part one.
    const qint64 id = h.beginSent(number, text, int(std::max<qsizetype>(1, references.size())), time,
                                  QStringLiteral("250021234567890"));
    // A failed begin returns 0, so finishing is skipped; the error is 0 for a confirmed send and
    // 500 otherwise.
    if (id > 0) h.finishSent(id, verdict, verdict == Verdict::Sent ? 0 : 500, references);
    return id;
}

// Runs one statement on a file through a connection of its own (to build foreign and old files).
void runOn(const QString &path, const QStringList &statements)
{
    {
        // A connection name of its own keeps this fixture apart from the default connection; the
        // inner scope ends db and q before removeDatabase, because Qt warns when a connection
        // still in use by such objects is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace

// Each test function, and each data row, gets a new temporary folder from init(); the one History
// member is opened in it and closed again in cleanup().
class TestHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by all tests; it is open only between a test's own open() and cleanup().
    History m_h;

    QString folder() const { return m_dir->path(); }
    // Only valid on a new folder, where the history file cannot exist yet, so anything other than
    // Created fails the test.
    void openFresh()
    {
        const OpenResult r = m_h.open(folder());
        QCOMPARE(r.status, OpenResult::Status::Created);
    }

private slots:
    // QtTest calls this before every test function and every data row, so no row sees another
    // row's file.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // The history is closed before the folder goes, so the folder is not removed with the database
    // still open inside it.
    void cleanup()
    {
        m_h.close();
        m_dir.reset();
    }

    // ---- the file ----
    void createsThenReopensWithWal()
    {
        openFresh();
        // The history lives in a file of a fixed name inside the folder given to open().
        QCOMPARE(m_h.path(), QDir(folder()).filePath(QStringLiteral("_history_.db")));
        sent(m_h, QStringLiteral("+79161234567"), QStringLiteral("one"), {1});
        // Write-ahead logging: the write sits in the log beside the file while the history is open.
        QVERIFY(QFile::exists(m_h.path() + QStringLiteral("-wal")));
        m_h.close();
        // The second open of the same file reports Opened rather than Created and still finds the
        // one recorded message.
        const OpenResult again = m_h.open(folder());
        QCOMPARE(again.status, OpenResult::Status::Opened);
        QCOMPARE(m_h.messageCount(), 1);
    }

    // A file that is not a usable history is renamed, kept byte for byte, and a new history begins; a
    // second such file never takes the first one's name.
    void setsAsideWhatIsNotOurs_data()
    {
        // kind picks how the file in the history's place is built: 0 plain bytes, 1 a SQLite
        // database with an unrelated table, 2 a database with the application id and a
        // user_version past ours, 3 a real history with pages overwritten.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reason");
        QTest::newRow("garbage") << 0 << int(OpenResult::Reason::Damaged);
        QTest::newRow("foreign database") << 1 << int(OpenResult::Reason::Foreign);
        QTest::newRow("history of a later version") << 2 << int(OpenResult::Reason::Newer);
        QTest::newRow("truncated history") << 3 << int(OpenResult::Reason::Damaged);
    }
    void setsAsideWhatIsNotOurs()
    {
        QFETCH(int, kind);
        QFETCH(int, reason);
        // pathIn() gives the same path that open() uses for the folder, so the fixture lands
        // exactly where the history looks.
        const QString path = History::pathIn(folder());
        if (kind == 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 5000 bytes of 'x' are not a database at all and are expected to count as Damaged.
            f.write(QByteArray(5000, 'x'));
        } else if (kind == 1) {
            runOn(path, {QStringLiteral("CREATE TABLE contacts(name TEXT)"),
                         QStringLiteral("INSERT INTO contacts VALUES ('Иван')")});
        } else if (kind == 2) {
            // This is the same kind of database as row 1 plus the application id and a higher
            // user_version; row 1, without them, is Foreign, while this one is Newer.
            runOn(path, {QStringLiteral("PRAGMA application_id=%1").arg(0x504C4D52),
                         QStringLiteral("PRAGMA user_version=%1").arg(History::schemaVersion() + 1),
                         QStringLiteral("CREATE TABLE later(x)")});
        } else {
            {
                // Opened straight on the file with openFile(); the inner scope ends it before the
                // file is reopened for overwriting.
                History full;
                QCOMPARE(full.openFile(path).status, OpenResult::Status::Created);
                // 300 messages of 200 characters each make the file big enough (over 20000 bytes)
                // to overwrite pages after the header; i=7 gives the number "+79160000007" and
                // reference 7.
                for (int i = 0; i < 300; ++i)
                    sent(full, QStringLiteral("+7916000%1").arg(i, 4, 10, QLatin1Char('0')),
                         QString(200, QLatin1Char('a' + i % 26)), {i % 256});
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 20000);
            // The header survives; the pages after it are overwritten.
            f.seek(4096 * 2);
            f.write(QByteArray(8192, '\xA5'));
        }
        // The bytes are taken before open() so the set-aside copy can be compared with them
        // exactly.
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        const OpenResult r = m_h.open(folder());
        QCOMPARE(r.status, OpenResult::Status::SetAside);
        QCOMPARE(int(r.reason), reason);
        // The file is moved under another name, its bytes unchanged, and the new history is empty
        // yet writable: a send with no references still gets an id.
        QVERIFY(r.setAsidePath != path);
        QFile kept(r.setAsidePath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QCOMPARE(m_h.messageCount(), 0);
        QVERIFY(sent(m_h, QStringLiteral("+79161234567"), QStringLiteral("new"), {}) > 0);

        // The same thing again: the second file set aside takes a name of its own.
        m_h.close();
        // The log and shared-memory files are removed with the history so the next file stands
        // alone, with nothing of the new history beside it.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path);
        QFile again(path);
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write(QByteArray(5000, 'y'));
        again.close();
        const OpenResult second = m_h.open(folder());
        QCOMPARE(second.status, OpenResult::Status::SetAside);
        // The second set-aside file gets a different name, and the first one is still there, so
        // the first copy is not overwritten.
        QVERIFY(second.setAsidePath != r.setAsidePath);
        QVERIFY(QFile::exists(r.setAsidePath));
        QVERIFY(QFile::exists(second.setAsidePath));
    }

    // An empty file (as a crashed editor or "touch" leaves it) holds nothing to keep: it becomes the history.
    void emptyFileBecomesHistory()
    {
        // A zero-length file in the history's place is opened as a new history rather than set
        // aside.
        QFile f(History::pathIn(folder()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(m_h.open(folder()).status, OpenResult::Status::Created);
        // No file in the folder has "damaged" in its name, so nothing was set aside beside the new
        // history.
        QCOMPARE(QDir(folder()).entryList(QDir::Files).filter(QStringLiteral("damaged")).size(), 0);
    }

    // Something that is no file stands where the history goes: nothing is moved, the program goes on
    // without a history.
    void folderInTheWayFails()
    {
        // A directory with the history's file name blocks the path without being a file.
        QVERIFY(QDir(folder()).mkdir(History::fileName()));
        const OpenResult r = m_h.open(folder());
        QCOMPARE(r.status, OpenResult::Status::Failed);
        QVERIFY(!m_h.isOpen());
        QVERIFY(QFileInfo(History::pathIn(folder())).isDir());
        // With no history open, beginSent returns 0 and recordRead reports failure, so callers can
        // go on without one.
        QCOMPARE(m_h.beginSent(QStringLiteral("+79161234567"), QStringLiteral("x"), 1, kNoon, {}), qint64(0));
        QVERIFY(!m_h.recordRead({received(QStringLiteral("+79161234567"), QStringLiteral("x"))}).ok);
    }

    // ---- sending ----
    void sentVerdicts_data()
    {
        // The last row never calls finishSent: a message that is only begun must still read back
        // after reopening, with verdict Unknown.
        QTest::addColumn<int>("verdict");
        QTest::addColumn<bool>("finished");
        QTest::newRow("confirmed") << int(Verdict::Sent) << true;
        QTest::newRow("refused") << int(Verdict::Failed) << true;
        QTest::newRow("no verdict came") << int(Verdict::Unknown) << true;
        QTest::newRow("killed before the verdict") << int(Verdict::Unknown) << false;
    }
    void sentVerdicts()
    {
        QFETCH(int, verdict);
        QFETCH(bool, finished);
        openFresh();
        // The current time, not kNoon, is used so the exact comparison below also checks that
        // milliseconds survive the file.
        const QDateTime at = QDateTime::currentDateTime();
        // The number is given in national form: it is kept as typed in number, while peer holds
        // the form peerOf() makes of it.
        const qint64 id = m_h.beginSent(QStringLiteral("89161234567"), QStringLiteral("Привет"), 2, at,
                                        QStringLiteral("250021234567890"));
        QVERIFY(id > 0);
        if (finished)
            QVERIFY(m_h.finishSent(id, Verdict(verdict), verdict == int(Verdict::Failed) ? 38 : 0, {7, 8}));
        // Closing and reopening makes the checks below read from the file and not from anything
        // held by the open history.
        m_h.close();
        QCOMPARE(m_h.open(folder()).status, OpenResult::Status::Opened);
        const auto m = m_h.message(id);
        QVERIFY(m);
        QCOMPARE(m->direction, Direction::Sent);
        QCOMPARE(m->number, QStringLiteral("89161234567"));
        QCOMPARE(m->peer, QStringLiteral("+79161234567"));
        QCOMPARE(m->text, QStringLiteral("Привет"));
        QCOMPARE(m->parts, 2);
        QCOMPARE(m->imsi, QStringLiteral("250021234567890"));
        QCOMPARE(m->time, at);
        QCOMPARE(int(m->verdict), verdict);
        QCOMPARE(m->error, verdict == int(Verdict::Failed) ? 38 : 0);
    }

    // ---- reading ----
    void readTwiceRecordsOnce_data()
    {
        // Two batches are read in turn: addedSecond is how many of the second batch are new, total
        // how many messages the history ends with.
        QTest::addColumn<QList<InboxMessage>>("first");
        QTest::addColumn<QList<InboxMessage>>("second");
        QTest::addColumn<int>("addedSecond");
        QTest::addColumn<int>("total");
        const InboxMessage a = received(QStringLiteral("+79161234567"), QStringLiteral("Привет"));
        const InboxMessage b =
            received(QStringLiteral("+79161234567"), QStringLiteral("Как дела?"), kNoon.addSecs(60));
        // Only the slot differs from a, so the history must see it as a again.
        InboxMessage moved = a;
        moved.parts.first().slot = 9; // the phone renumbered it: still the same message
        QTest::newRow("same list") << QList<InboxMessage>{a, b} << QList<InboxMessage>{a, b} << 0 << 2;
        QTest::newRow("one new among known") << QList<InboxMessage>{a} << QList<InboxMessage>{a, b} << 1 << 2;
        QTest::newRow("moved to another slot")
            << QList<InboxMessage>{a} << QList<InboxMessage>{moved} << 0 << 1;
        // One second apart is enough to make an otherwise equal message a new one.
        QTest::newRow("same text, another time")
            << QList<InboxMessage>{a} << QList<InboxMessage>{received(a.sender, a.text, kNoon.addSecs(1))}
            << 1 << 2;
        // Same text and time but another sender is also a new message.
        QTest::newRow("same text and time, another sender")
            << QList<InboxMessage>{a} << QList<InboxMessage>{received(QStringLiteral("MegaFon"), a.text)} << 1
            << 2;
        // The same PDU in other letter case and another slot is recorded once.
        QTest::newRow("unreadable twice") << QList<InboxMessage>{unreadable("0791FFFF")}
                                          << QList<InboxMessage>{unreadable("0791ffff", 3)} << 0 << 1;
        // The second batch repeats the known PDU and adds a new one, so one message is added.
        QTest::newRow("two unreadable")
            << QList<InboxMessage>{unreadable("0791FFFF")}
            << QList<InboxMessage>{unreadable("0791FFFF"), unreadable("0791EEEE", 2)} << 1 << 2;
    }
    void readTwiceRecordsOnce()
    {
        QFETCH(QList<InboxMessage>, first);
        QFETCH(QList<InboxMessage>, second);
        QFETCH(int, addedSecond);
        QFETCH(int, total);
        openFresh();
        const RecordResult r1 = m_h.recordRead(first);
        QVERIFY(r1.ok);
        // No first batch holds a duplicate, so every message in it is added.
        QCOMPARE(r1.added, first.size());
        const RecordResult r2 = m_h.recordRead(second);
        QVERIFY(r2.ok);
        QCOMPARE(r2.added, addedSecond);
        QCOMPARE(m_h.messageCount(), total);
    }

    void receivedKeepsWhatThePhoneGave()
    {
        openFresh();
        InboxMessage long3 = received(QStringLiteral("+79161234567"), QStringLiteral("часть1часть2часть3"));
        // Three parts in slots 4 to 6 make one message that reads back with parts = 3.
        long3.parts = {{4, "часть1", "AA"}, {5, "часть2", "BB"}, {6, "часть3", "CC"}};
        const InboxMessage bad = unreadable("0791DEAD");
        QVERIFY(m_h.recordRead({long3, bad}).ok);
        // The readable message is found under its sender; the unreadable one has no sender and is
        // filed under the empty peer.
        const QList<Message> all = m_h.messagesOf(QStringLiteral("+79161234567"));
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().direction, Direction::Received);
        QCOMPARE(all.first().parts, 3);
        QCOMPARE(all.first().storage, QStringLiteral("ME"));
        // The time compares equal and keeps its +3 h offset.
        QCOMPARE(all.first().time, kNoon);
        QCOMPARE(all.first().time.offsetFromUtc(), 3 * 3600);
        // Unreadable messages are listed under the empty peer, since they carry no sender.
        const QList<Message> unread = m_h.messagesOf(QString(""));
        QCOMPARE(unread.size(), 1);
        QVERIFY(!unread.first().readable);
        QCOMPARE(unread.first().pdu, QByteArray("0791DEAD"));
        QCOMPARE(unread.first().storage, QStringLiteral("SM"));
    }

    // An engine that tells no IMSI and keeps no storage (a gateway) gives null texts: they are recorded all
    // the same, as empty ones.
    void enginesThatTellLess()
    {
        openFresh();
        // A null IMSI is accepted; together with the null storage and empty parts below it must
        // read back as empty strings.
        const qint64 id =
            m_h.beginSent(QStringLiteral("+79161234567"), QStringLiteral("hi"), 1, kNoon, QString());
        QVERIFY(id > 0);
        QVERIFY(m_h.finishSent(id, Verdict::Sent, 0, {7}));
        InboxMessage in = received(QStringLiteral("+79161234567"), QStringLiteral("hello"));
        in.storage = QString();
        in.parts.clear();
        // The message still counts as added even though it has no parts.
        QCOMPARE(m_h.recordRead({in}).added, 1);
        const QList<Message> all = m_h.messagesOf(QStringLiteral("+79161234567"));
        QCOMPARE(all.size(), 2);
        // Both messages carry kNoon, and the test expects the sent one first and the received one
        // second.
        QCOMPARE(all.at(0).imsi, QString(""));
        QCOMPARE(all.at(0).verdict, Verdict::Sent);
        QCOMPARE(all.at(1).storage, QString(""));
    }

    void deleteKeepsTheMessage()
    {
        openFresh();
        const InboxMessage a = received(QStringLiteral("+79161234567"), QStringLiteral("keep me"));
        const InboxMessage b =
            received(QStringLiteral("+79161234567"), QStringLiteral("and me"), kNoon.addSecs(5));
        QVERIFY(m_h.recordRead({a, b}).ok);
        // Marking a known message deleted flags it and stamps deletedAt, but keeps it in the
        // history.
        QVERIFY(m_h.markDeleted(a));
        // A message never read into the history is recorded as it is deleted.
        const InboxMessage c = received(QStringLiteral("+79031112233"), QStringLiteral("unseen"));
        // A message the history has never read is recorded at the moment it is marked deleted,
        // which makes the count 3 (a, b and c).
        QVERIFY(m_h.markDeleted(c));
        QCOMPARE(m_h.messageCount(), 3);
        const QList<Message> conv = m_h.messagesOf(QStringLiteral("+79161234567"));
        QCOMPARE(conv.size(), 2);
        // The conversation lists a (kNoon) before b (kNoon+5 s), so the older one comes first.
        QVERIFY(conv.at(0).deleted);
        QVERIFY(conv.at(0).deletedAt.isValid());
        QVERIFY(!conv.at(1).deleted);
        QVERIFY(m_h.messagesOf(QStringLiteral("+79031112233")).first().deleted);
        // Reading it again (the delete failed on the phone after all) adds nothing.
        QCOMPARE(m_h.recordRead({a}).added, 0);
    }

    // ---- delivery reports ----
    void deliveryReports_data()
    {
        using V = DeliveryReport::Verdict;
        // references are the parts sent; reported and verdicts describe the reports, applied one
        // by one; delivery is the message's outcome.
        QTest::addColumn<QList<int>>("references");
        QTest::addColumn<QList<int>>("reported"); // reference of each report, in order
        QTest::addColumn<QList<int>>("verdicts"); // DeliveryReport::Verdict of each
        QTest::addColumn<int>("delivery");
        QTest::newRow("one part delivered")
            << QList<int>{12} << QList<int>{12} << QList<int>{int(V::Delivered)} << int(Delivery::Delivered);
        QTest::newRow("one part failed")
            << QList<int>{12} << QList<int>{12} << QList<int>{int(V::Failed)} << int(Delivery::Failed);
        QTest::newRow("centre still tries")
            << QList<int>{12} << QList<int>{12} << QList<int>{int(V::Pending)} << int(Delivery::Pending);
        // A part with no report yet keeps the whole message Pending even though the others are
        // delivered.
        QTest::newRow("two of three parts")
            << QList<int>{20, 21, 22} << QList<int>{20, 22}
            << QList<int>{int(V::Delivered), int(V::Delivered)} << int(Delivery::Pending);
        // Reports may arrive in any order; the message is Delivered once every part is.
        QTest::newRow("all three parts")
            << QList<int>{20, 21, 22} << QList<int>{22, 20, 21}
            << QList<int>{int(V::Delivered), int(V::Delivered), int(V::Delivered)}
            << int(Delivery::Delivered);
        // One failed part makes the whole message Failed.
        QTest::newRow("one part of three failed")
            << QList<int>{20, 21, 22} << QList<int>{20, 21, 22}
            << QList<int>{int(V::Delivered), int(V::Failed), int(V::Delivered)} << int(Delivery::Failed);
        // A Pending report that arrives after Delivered does not take the message back to Pending.
        QTest::newRow("late pending after delivered")
            << QList<int>{12} << QList<int>{12, 12} << QList<int>{int(V::Delivered), int(V::Pending)}
            << int(Delivery::Delivered);
        QTest::newRow("pending then delivered")
            << QList<int>{12} << QList<int>{12, 12} << QList<int>{int(V::Pending), int(V::Delivered)}
            << int(Delivery::Delivered);
        // A report for a reference no part carries leaves the message at None.
        QTest::newRow("report for another reference")
            << QList<int>{12} << QList<int>{13} << QList<int>{int(V::Delivered)} << int(Delivery::None);
    }
    void deliveryReports()
    {
        QFETCH(QList<int>, references);
        QFETCH(QList<int>, reported);
        QFETCH(QList<int>, verdicts);
        QFETCH(int, delivery);
        openFresh();
        const qint64 id = sent(m_h, QStringLiteral("89161234567"), QStringLiteral("hello"), references);
        // Report i is stamped minute i+1, so later reports carry later times.
        for (qsizetype i = 0; i < reported.size(); ++i)
            m_h.applyReport(report(reported.at(i), QStringLiteral("+79161234567"),
                                   DeliveryReport::Verdict(verdicts.at(i)), int(i) + 1));
        const auto m = m_h.message(id);
        QVERIFY(m);
        QCOMPARE(int(m->delivery), delivery);
        // deliveryTime is set exactly when the message has any delivery state.
        QCOMPARE(m->deliveryTime.isValid(), delivery != int(Delivery::None));
    }

    // References come round after 256 parts: a report names the latest part sent to its number with it, and
    // never a part sent to another number.
    void reportMatchesLatestPartOfItsRecipient()
    {
        openFresh();
        const QString to = QStringLiteral("+79161234567");
        // All three messages use reference 5 and carry kNoon; old and recent go to the same peer
        // in two forms, other to a different number.
        const qint64 old = sent(m_h, to, QStringLiteral("old"), {5}, Verdict::Sent, kNoon);
        const qint64 other = sent(m_h, QStringLiteral("+79031112233"), QStringLiteral("other"), {5});
        const qint64 recent = sent(m_h, QStringLiteral("89161234567"), QStringLiteral("recent"), {5});
        // The report goes to the most recently recorded of the two same-peer messages, and
        // applyReport returns that message's id.
        QCOMPARE(m_h.applyReport(report(5, to, DeliveryReport::Verdict::Delivered)), recent);
        QCOMPARE(m_h.message(recent)->delivery, Delivery::Delivered);
        QCOMPARE(m_h.message(old)->delivery, Delivery::None);
        QCOMPARE(m_h.message(other)->delivery, Delivery::None);
        // The delivery time is the report's own time, kNoon plus the default 5 minutes.
        QCOMPARE(m_h.message(recent)->deliveryTime, kNoon.addSecs(300));
        // A report that matches no part returns 0.
        QCOMPARE(m_h.applyReport(report(99, to, DeliveryReport::Verdict::Delivered)), qint64(0));
    }

    // A gateway may call back with a report before its answer to the send is read: the report waits for its
    // part. Only a message begun before the report came can be its, and only one to its number.
    void reportBeforeVerdict_data()
    {
        using V = DeliveryReport::Verdict;
        // reportTo is the recipient the reports name; beforeBegin says whether they arrive before
        // the message is begun; verdict is what finishSent is then given.
        QTest::addColumn<QString>("reportTo");
        QTest::addColumn<QList<int>>("verdicts"); // the reports, in the order they came
        QTest::addColumn<bool>("beforeBegin");    // the reports came before the message was begun
        QTest::addColumn<int>("verdict");         // the send's verdict
        QTest::addColumn<int>("delivery");
        QTest::newRow("delivered before the answer")
            << QStringLiteral("+79161234567") << QList<int>{int(V::Delivered)} << false << int(Verdict::Sent)
            << int(Delivery::Delivered);
        QTest::newRow("buffered then delivered, both early")
            << QStringLiteral("89161234567") << QList<int>{int(V::Pending), int(V::Delivered)} << false
            << int(Verdict::Sent) << int(Delivery::Delivered);
        QTest::newRow("failed before the answer")
            << QStringLiteral("+79161234567") << QList<int>{int(V::Failed)} << false << int(Verdict::Sent)
            << int(Delivery::Failed);
        // A report that names no recipient still matches the part by its reference.
        QTest::newRow("report naming no number") << QString() << QList<int>{int(V::Delivered)} << false
                                                 << int(Verdict::Sent) << int(Delivery::Delivered);
        QTest::newRow("report for another number")
            << QStringLiteral("+79031112233") << QList<int>{int(V::Delivered)} << false << int(Verdict::Sent)
            << int(Delivery::None);
        // Reports that arrived before the message was begun are never attached to it.
        QTest::newRow("report older than the message")
            << QStringLiteral("+79161234567") << QList<int>{int(V::Delivered)} << true << int(Verdict::Sent)
            << int(Delivery::None);
        // A refused send keeps no references, so the waiting report has nothing to attach to.
        QTest::newRow("message refused after all")
            << QStringLiteral("+79161234567") << QList<int>{int(V::Delivered)} << false
            << int(Verdict::Failed) << int(Delivery::None);
    }
    void reportBeforeVerdict()
    {
        QFETCH(QString, reportTo);
        QFETCH(QList<int>, verdicts);
        QFETCH(bool, beforeBegin);
        QFETCH(int, verdict);
        QFETCH(int, delivery);
        openFresh();
        // Every report uses reference 777 and is expected to return 0, because a begun message
        // holds no references until finishSent gives them.
        const auto reportAll = [&] {
            for (qsizetype i = 0; i < verdicts.size(); ++i)
                QCOMPARE(m_h.applyReport(
                             report(777, reportTo, DeliveryReport::Verdict(verdicts.at(i)), int(i) + 1)),
                         qint64(0));
        };
        // The message is stamped as the window stamps it: when it is begun.
        if (beforeBegin) reportAll();
        // With beforeBegin the message is stamped one second ahead; every row gives the reports
        // the same reported times, so what sets the "older" row apart is only the order of arrival
        // and that extra second.
        const qint64 id = m_h.beginSent(QStringLiteral("+79161234567"), QStringLiteral("hi"), 1,
                                        QDateTime::currentDateTime().addMSecs(beforeBegin ? 1000 : 0), {});
        QVERIFY(id > 0);
        if (!beforeBegin) reportAll();
        // A report held back does not yet change a message that is only begun.
        QCOMPARE(m_h.message(id)->delivery, Delivery::None);
        // A refused send gets error 2104 and no references; a confirmed one gets 777, the
        // reference the reports named.
        QVERIFY(m_h.finishSent(id, Verdict(verdict), verdict == int(Verdict::Sent) ? 0 : 2104,
                               verdict == int(Verdict::Sent) ? QList<int>{777} : QList<int>{}));
        // finishSent is where a held-back report is applied to the message.
        QCOMPARE(int(m_h.message(id)->delivery), delivery);
        // A report is used once: a later message with the same reference does not take it again.
        const qint64 next = sent(m_h, QStringLiteral("+79161234567"), QStringLiteral("next"), {777},
                                 Verdict::Sent, QDateTime::currentDateTime().addSecs(5));
        QCOMPARE(m_h.message(next)->delivery, Delivery::None);
    }

    // ---- reading back ----
    void conversationsLatestFirst()
    {
        openFresh();
        // Messages come at +0 s, +60 s (from the name sender), +120 s (national form of the first
        // peer) and, recorded last, +30 s.
        sent(m_h, QStringLiteral("+79161234567"), QStringLiteral("first"), {}, Verdict::Sent, kNoon);
        m_h.recordRead({received(QStringLiteral("MegaFon"), QStringLiteral("balance"), kNoon.addSecs(60))});
        m_h.recordRead(
            {received(QStringLiteral("89161234567"), QStringLiteral("answer"), kNoon.addSecs(120))});
        // Recorded last, but older than the answer: it does not become the conversation's latest.
        m_h.recordRead({received(QStringLiteral("+79161234567"), QStringLiteral("late"), kNoon.addSecs(30))});
        const QList<Conversation> all = m_h.conversations();
        // The national and + forms fall into one conversation with three messages; the
        // conversations are ordered by latest message, +120 s ahead of +60 s.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).peer, QStringLiteral("+79161234567"));
        QCOMPARE(all.at(0).count, 3);
        QCOMPARE(all.at(0).latest.text, QStringLiteral("answer"));
        QCOMPARE(all.at(1).peer, QStringLiteral("MegaFon"));
        QStringList texts;
        for (const Message &m : m_h.messagesOf(QStringLiteral("+79161234567")))
            texts << m.text;
        // Within a conversation, messages are ordered by their time, not by the order they were
        // recorded.
        QCOMPARE(texts, (QStringList{"first", "late", "answer"}));
    }

    void search_data()
    {
        // found lists the expected texts newest first, which for these rows means the +20 s
        // message ahead of the kNoon one.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found"); // newest first
        QTest::newRow("word") << "встреча" << QStringList{"Встреча завтра", "встреча отменена"};
        // A word beginning in another letter case finds the Cyrillic words too.
        QTest::newRow("word beginning, any case")
            << "ВСТР" << QStringList{"Встреча завтра", "встреча отменена"};
        // With two words, only messages holding both are found.
        QTest::newRow("two words") << "встреча завтра" << QStringList{"Встреча завтра"};
        QTest::newRow("latin") << "balance" << QStringList{"Your balance 100"};
        // Digits match against the peer as well: both messages are with the same peer, one sent to
        // it in + form, one received from it in national form.
        QTest::newRow("number part") << "1234567" << QStringList{"Встреча завтра", "встреча отменена"};
        // A query in national form finds the message whose sender is +79031112233.
        QTest::newRow("national form") << "8903111" << QStringList{"Your balance 100"};
        QTest::newRow("digits in text") << "100" << QStringList{"Your balance 100"};
        // A leading quote and a trailing star cause no error; the query finds the same messages as
        // the plain word beginning.
        QTest::newRow("quote and star") << "\"встр*" << QStringList{"Встреча завтра", "встреча отменена"};
        QTest::newRow("nothing") << "зонтик" << QStringList{};
        // A query of punctuation alone finds nothing.
        QTest::newRow("punctuation only") << "--" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        openFresh();
        sent(m_h, QStringLiteral("+79161234567"), QStringLiteral("встреча отменена"), {}, Verdict::Sent,
             kNoon);
        m_h.recordRead({received(QStringLiteral("+79031112233"), QStringLiteral("Your balance 100"),
                                 kNoon.addSecs(10))});
        m_h.recordRead(
            {received(QStringLiteral("89161234567"), QStringLiteral("Встреча завтра"), kNoon.addSecs(20))});
        QStringList texts;
        for (const Message &m : m_h.search(query))
            texts << m.text;
        QCOMPARE(texts, found);
    }

    void peers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("peer");
        // peerOf turns +7, national 8 and bare 7 forms of an 11-digit number into one + form and
        // drops blanks, brackets and dashes; short numbers, other country codes and names pass
        // through unchanged.
        QTest::newRow("international") << "+79161234567"
                                       << "+79161234567";
        QTest::newRow("national 8") << "89161234567"
                                    << "+79161234567";
        QTest::newRow("without plus") << "79161234567"
                                      << "+79161234567";
        QTest::newRow("with blanks and dashes") << "+7 (916) 123-45-67"
                                                << "+79161234567";
        QTest::newRow("short number") << "0611"
                                      << "0611";
        QTest::newRow("foreign") << "+380441234567"
                                 << "+380441234567";
        QTest::newRow("name") << "MegaFon"
                              << "MegaFon";
    }
    void peers()
    {
        QFETCH(QString, number);
        QFETCH(QString, peer);
        QCOMPARE(peerOf(number), peer);
    }

    void csvQuoting_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("line");
        // Fields are joined by commas and the line ends in CRLF; a field is quoted when it holds a
        // comma, a quote, a line break or a trailing blank, with inner quotes doubled; text is
        // UTF-8 and empty fields stay unquoted.
        QTest::newRow("plain") << QStringList{"a", "b"} << QByteArray("a,b\r\n");
        QTest::newRow("comma") << QStringList{"a,b", "c"} << QByteArray("\"a,b\",c\r\n");
        QTest::newRow("quote") << QStringList{"say \"hi\""} << QByteArray("\"say \"\"hi\"\"\"\r\n");
        QTest::newRow("line break") << QStringList{"one\ntwo"} << QByteArray("\"one\ntwo\"\r\n");
        QTest::newRow("blank at the end") << QStringList{"x "} << QByteArray("\"x \"\r\n");
        QTest::newRow("cyrillic as UTF-8") << QStringList{"Привет"} << QStringLiteral("Привет\r\n").toUtf8();
        QTest::newRow("empty fields") << QStringList{"", ""} << QByteArray(",\r\n");
    }
    void csvQuoting()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, line);
        QCOMPARE(csvLine(fields), line);
    }
};

// Runs the tests under a QCoreApplication, with no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
