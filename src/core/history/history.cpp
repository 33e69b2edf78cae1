// The message database: its layout and migrations, and the few statements the program runs on it.
#include "core/history/history.h"
#include "core/directory/number_key.h"

#include "core/directory/phone_book.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace history {

namespace {

// Qt SQL binds a null QString as NULL, which the NOT NULL text columns refuse: an engine that tells no IMSI
// or storage (a gateway) would leave its messages unrecorded.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// "PLMR" in the database header: tells our history from any other SQLite file.
constexpr int kApplicationId = 0x504C4D52;

// Each step takes the layout from its index to the next version; user_version names the steps done. A
// later version appends steps and never edits a shipped one: a history written by an older program must
// reach today's layout through the same road as any other.
const QList<QStringList> &migrations()
{
    // Built once, on the first call; schemaVersion() is the number of step lists, and openFile
    // runs each list in its own transaction. The trigger of step 0 keeps the full-text index and
    // the conversations row in step with every insert: a message dated 100 into a conversation
    // whose latest is dated 120 only raises count, while one dated 120 or later becomes the
    // latest.
    static const QList<QStringList> steps{
        // 0 -> 1
        {
            QStringLiteral(
                "CREATE TABLE messages("
                " id INTEGER PRIMARY KEY,"
                " direction INTEGER NOT NULL,"
                " number TEXT NOT NULL,"
                " peer TEXT NOT NULL,"
                " text TEXT NOT NULL DEFAULT '',"
                " parts INTEGER NOT NULL DEFAULT 1,"
                " time INTEGER NOT NULL,"       // ms since 1970 UTC
                " utc_offset INTEGER NOT NULL," // seconds, as the time was given
                " imsi TEXT NOT NULL DEFAULT '',"
                " verdict INTEGER NOT NULL DEFAULT 0,"
                " error INTEGER NOT NULL DEFAULT 0,"
                " storage TEXT NOT NULL DEFAULT '',"
                " readable INTEGER NOT NULL DEFAULT 1,"
                " pdu BLOB,"
                " identity BLOB UNIQUE," // received only: what makes a read of it again add nothing
                " deleted_at INTEGER,"
                " deleted_offset INTEGER,"
                " delivery INTEGER NOT NULL DEFAULT 0,"
                " delivery_time INTEGER,"
                " delivery_offset INTEGER)"),
            QStringLiteral("CREATE INDEX messages_by_peer ON messages(peer, time, id)"),
            // The sent parts a delivery report may name.
            QStringLiteral("CREATE TABLE parts("
                           " message INTEGER NOT NULL,"
                           " part INTEGER NOT NULL,"
                           " reference INTEGER NOT NULL,"
                           " recipient TEXT NOT NULL,"
                           " delivery INTEGER NOT NULL DEFAULT 0,"
                           " status INTEGER,"
                           " reported INTEGER,"
                           " reported_offset INTEGER,"
                           " PRIMARY KEY(message, part)) WITHOUT ROWID"),
            QStringLiteral("CREATE INDEX parts_by_reference ON parts(reference, recipient, message)"),
            // One row a number, kept by the trigger below: the page lists conversations without reading
            // every message.
            QStringLiteral("CREATE TABLE conversations("
                           " peer TEXT PRIMARY KEY,"
                           " latest INTEGER NOT NULL,"
                           " latest_time INTEGER NOT NULL,"
                           " count INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX conversations_by_time ON conversations(latest_time, latest)"),
            QStringLiteral("CREATE VIRTUAL TABLE messages_fts USING fts5(text, content='messages', "
                           "content_rowid='id')"),
            QStringLiteral("CREATE TRIGGER messages_added AFTER INSERT ON messages BEGIN"
                           " INSERT INTO messages_fts(rowid, text) VALUES (new.id, new.text);"
                           " INSERT INTO conversations(peer, latest, latest_time, count)"
                           "  VALUES (new.peer, new.id, new.time, 1)"
                           "  ON CONFLICT(peer) DO UPDATE SET count = count + 1,"
                           "   latest = CASE WHEN new.time >= latest_time THEN new.id ELSE latest END,"
                           "   latest_time = max(latest_time, new.time);"
                           " END"),
        },
        // 1 -> 2: the mailings' safety. The stop-list, one row per number as normalizedNumber gives it; the
        // mailing runs with each entry's verdict as the run goes, so that a run cut off can be resumed
        // without
        // sending anything twice; and the sent messages by card and time, which the quotas count.
        {
            QStringLiteral("CREATE TABLE stop_list("
                           " number TEXT PRIMARY KEY,"
                           " added INTEGER NOT NULL,"
                           " added_offset INTEGER NOT NULL,"
                           " reason INTEGER NOT NULL,"
                           " note TEXT NOT NULL DEFAULT '') WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE runs("
                           " id INTEGER PRIMARY KEY,"
                           " page INTEGER NOT NULL,"
                           " started INTEGER NOT NULL,"
                           " state INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX runs_by_page ON runs(page, id)"),
            QStringLiteral("CREATE TABLE run_entries("
                           " run INTEGER NOT NULL,"
                           " position INTEGER NOT NULL,"
                           " number TEXT NOT NULL," // normalizedNumber
                           " text TEXT NOT NULL,"
                           " verdict INTEGER NOT NULL DEFAULT 0,"
                           " PRIMARY KEY(run, position)) WITHOUT ROWID"),
            QStringLiteral("CREATE INDEX messages_by_card ON messages(direction, imsi, time)"),
        },
    };
    return steps;
}

// The nineteen columns messageFrom reads, in the order of its indices 0 to 18; a query that puts
// other columns first passes their number as messageFrom's first.
const char kColumns[] = "m.id, m.direction, m.number, m.peer, m.text, m.parts, m.time, m.utc_offset, m.imsi, "
                        "m.verdict, m.error, m.storage, m.readable, m.pdu, m.deleted_at, m.deleted_offset, "
                        "m.delivery, m.delivery_time, m.delivery_offset";

// A NULL time stays an invalid QDateTime, which messageFrom uses to tell a message never deleted;
// otherwise the stored offset in seconds brings back the zone the time was given in, not the local
// one.
QDateTime timeOf(const QVariant &ms, const QVariant &offset)
{
    if (ms.isNull()) return {};
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::OffsetFromUTC, offset.toInt());
}

// Reads one row laid out as kColumns, starting at column first. Direction 1 is Received and any
// other value Sent; the enum columns are clamped into range, so a stored verdict of 5 reads as 2
// and a delivery of -1 as 0. deleted has no column of its own and follows from deleted_at.
Message messageFrom(const QSqlQuery &q, int first = 0)
{
    auto v = [&](int i) { return q.value(first + i); };
    Message m;
    m.id = v(0).toLongLong();
    m.direction = v(1).toInt() == 1 ? Direction::Received : Direction::Sent;
    m.number = v(2).toString();
    m.peer = v(3).toString();
    m.text = v(4).toString();
    m.parts = v(5).toInt();
    m.time = timeOf(v(6), v(7));
    m.imsi = v(8).toString();
    m.verdict = static_cast<Verdict>(std::clamp(v(9).toInt(), 0, 2));
    m.error = v(10).toInt();
    m.storage = v(11).toString();
    m.readable = v(12).toInt() != 0;
    m.pdu = v(13).toByteArray();
    m.deletedAt = timeOf(v(14), v(15));
    m.deleted = m.deletedAt.isValid();
    m.delivery = static_cast<Delivery>(std::clamp(v(16).toInt(), 0, 3));
    m.deliveryTime = timeOf(v(17), v(18));
    return m;
}

// What makes two reads of the phone the same message: its sender, the centre's time stamp and its text; a
// message the phone could not decode has only its raw parts.
QByteArray identityOf(const InboxMessage &message)
{
    // Fields are joined by a '\x1f' byte, so sender "ab" with text "c" and sender "a" with text
    // "bc" give different keys, and the leading R or U keeps decoded and undecoded messages apart.
    // The stamp enters as ms and offset, so the same instant at another offset is another message;
    // undecoded parts are upper-cased so their letter case cannot change the key.
    QByteArray key;
    if (message.readable) {
        key = "R\x1f" + message.sender.toUtf8() + '\x1f';
        if (message.timestamp.isValid())
            key += QByteArray::number(message.timestamp.toMSecsSinceEpoch()) + '@' +
                   QByteArray::number(message.timestamp.offsetFromUtc());
        key += '\x1f' + message.text.toUtf8();
    } else {
        key = "U";
        for (const InboxPart &part : message.parts)
            key += '\x1f' + part.pdu.toUpper();
    }
    return QCryptographicHash::hash(key, QCryptographicHash::Sha1);
}

// The PDUs of all parts, in order, joined by single spaces; recordRead stores this only for a
// message that could not be decoded.
QByteArray rawPduOf(const InboxMessage &message)
{
    QList<QByteArray> pdus;
    for (const InboxPart &part : message.parts)
        pdus << part.pdu;
    return pdus.join(' ');
}

// Pending, and any value the switch does not list, falls through to Delivery::Pending.
Delivery deliveryOf(DeliveryReport::Verdict verdict)
{
    switch (verdict) {
    case DeliveryReport::Verdict::Delivered:
        return Delivery::Delivered;
    case DeliveryReport::Verdict::Failed:
        return Delivery::Failed;
    case DeliveryReport::Verdict::Pending:
        break;
    }
    return Delivery::Pending;
}

// The FTS5 query of a search box's words: each word as a word beginning, all of them required.
QString ftsQuery(const QString &query)
{
    // Splits on whitespace and double quotes, drops words without a letter or digit, and quotes
    // each remaining word as a prefix term. Example: hi, "you" - becomes "hi,"* "you"*. Inside
    // quotes, punctuation is not query syntax, and no word can close its own quotes since '"' was
    // a split point. Nothing left gives an empty query, which search() then skips.
    QStringList terms;
    for (QString word : query.split(QRegularExpression(QStringLiteral("[\\s\"]+")), Qt::SkipEmptyParts)) {
        // Punctuation alone names no word of the index.
        if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); })) continue;
        terms << QLatin1Char('"') + word + QStringLiteral("\"*");
    }
    return terms.join(QLatin1Char(' '));
}

// Every connection, probe or open, takes the next number for its name, so no two in this process
// share a name in Qt's registry of connections.
std::atomic<int> g_connections{0};

} // namespace

// The peer column and the conversations are keyed by this, so numbers that normalizedNumber maps
// to one key share one conversation.
QString peerOf(const QString &number)
{
    return normalizedNumber(number);
}

// One CSV record, UTF-8, ending in CRLF. A field is quoted when it holds a comma, a quote, CR or
// LF, or starts or ends with whitespace, and inner quotes are doubled: say "hi" becomes "say
// ""hi""", while a b stays bare.
QByteArray csvLine(const QStringList &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const QString &f = fields.at(i);
        const bool quote = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
                           f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')) ||
                           (!f.isEmpty() && (f.front().isSpace() || f.back().isSpace()));
        if (quote) {
            QString q = f;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += '"' + q.toUtf8() + '"';
        } else {
            line += f.toUtf8();
        }
    }
    return line + "\r\n";
}

// A report that came before the verdict of its message was recorded: a gateway may call back with the
// report before its answer to the send has been read. Kept until the part is recorded, for at most as long
// as a verdict can take (the longest time-out of one send is ten minutes), and never more than a bounded
// number of them: a report for a message this history never held must not stay forever.
struct HeldReport
{
    DeliveryReport report;
    qint64 arrived; // ms since 1970, when it came
};
constexpr qint64 kHeldReportMs = 15 * 60 * 1000;
// At the cap, the oldest held report gives way to the new one.
constexpr qsizetype kHeldReports = 10000;

// connection is empty while nothing is open, which isOpen() tests; error is mutable so that const
// reads can still record why they failed.
struct History::Private
{
    QString connection;
    QString path;
    mutable QString error;
    QList<HeldReport> held;

    // Expired reports go first, then, at the cap, the oldest, since held is kept in arrival order:
    // with 10000 reports all younger than fifteen minutes, the first one held is dropped to make
    // room.
    void hold(const DeliveryReport &report)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        held.removeIf([now](const HeldReport &h) { return now - h.arrived > kHeldReportMs; });
        if (held.size() >= kHeldReports) held.removeFirst();
        held.append({report, now});
    }
    // The reports held for the parts just recorded for a message begun at begun (ms) to the peer: only
    // reports that came after the message was begun can be its.
    QList<DeliveryReport> takeHeld(const QList<int> &references, const QString &peer, qint64 begun)
    {
        // A report without a recipient matches any peer. One that arrived before the message's
        // recorded time is not taken and stays held until it expires; taken reports leave the
        // list, so none is applied twice.
        QList<DeliveryReport> taken;
        held.removeIf([&](const HeldReport &h) {
            const bool its = h.arrived >= begun && references.contains(h.report.reference) &&
                             (h.report.recipient.isEmpty() || peerOf(h.report.recipient) == peer);
            if (its) taken.append(h.report);
            return its;
        });
        return taken;
    }

    // Statements a mailing runs once per entry, prepared once.
    mutable std::unique_ptr<QSqlQuery> stopLookup;
    // Both are reset in drop() before the connection goes, so no prepared statement outlives the
    // database it was made on.
    mutable std::unique_ptr<QSqlQuery> runUpdate;

    // false: only looks the connection up by name and never opens it.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
    // Both overloads keep the driver's message in error for lastError(); neither clears it on
    // success, so it names the latest failure, not the latest call.
    bool exec(QSqlQuery &q) const
    {
        if (q.exec()) return true;
        error = q.lastError().text();
        return false;
    }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        if (q.exec(sql)) return true;
        error = q.lastError().text();
        return false;
    }
    // Runs work in one transaction: all of it is written, or none.
    bool transaction(const std::function<bool()> &work) const
    {
        // False from work or a failed commit rolls everything back. SQLite cannot begin a
        // transaction inside another, so work must not call a method that opens its own;
        // finishSent applies held reports only after its transaction has ended.
        QSqlDatabase d = db();
        if (!d.transaction()) {
            error = d.lastError().text();
            return false;
        }
        if (!work()) {
            d.rollback();
            return false;
        }
        if (d.commit()) return true;
        error = d.lastError().text();
        d.rollback();
        return false;
    }
    // Nothing when closed; otherwise drops the cached statements, closes and unregisters the
    // connection and clears its name, which makes isOpen() false.
    void drop()
    {
        if (connection.isEmpty()) return;
        stopLookup.reset();
        runUpdate.reset();
        {
            // This handle lives in its own block so it is gone before removeDatabase(), which
            // would otherwise find the connection still in use.
            QSqlDatabase d = db();
            if (d.isOpen()) d.close();
        }
        QSqlDatabase::removeDatabase(connection);
        connection.clear();
    }
};

History::History() : d(std::make_unique<Private>()) {}

History::~History()
{
    close();
}

QString History::fileName()
{
    return QStringLiteral("_history_.db");
}

QString History::pathIn(const QString &folder)
{
    return QDir(folder).filePath(fileName());
}

// The user_version a history has once opened; a file that reports more is set aside as newer.
int History::schemaVersion()
{
    return int(migrations().size());
}

OpenResult History::open(const QString &folder)
{
    return openFile(pathIn(folder));
}

namespace {

// How the file found stands before anything is written to it.
enum class Found { Missing, Ours, Empty, Damaged, Foreign, Newer, Unreadable };

Found probe(const QString &path, QString &error)
{
    const QFileInfo info(path);
    if (!info.exists()) return Found::Missing;
    if (!info.isFile() || !info.isReadable()) return Found::Unreadable;
    if (info.size() == 0) return Found::Empty;
    const QString name = QStringLiteral("palomir-history-probe-%1").arg(++g_connections);
    Found found = Found::Damaged;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only: a file that turns out not to be ours is set aside exactly as it was.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            int appId = 0, version = 0, objects = 0;
            bool ok = q.exec(QStringLiteral("PRAGMA application_id")) && q.next();
            if (ok) appId = q.value(0).toInt();
            ok = ok && q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
            if (ok) version = q.value(0).toInt();
            ok = ok && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next();
            if (ok) objects = q.value(0).toInt();
            // A page SQLite cannot read shows here rather than in the middle of a mailing.
            ok = ok && q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next() &&
                 q.value(0).toString() == QLatin1String("ok");
            if (!ok) {
                error = q.lastError().text();
                found = Found::Damaged;
            } else if (appId == kApplicationId) {
                found = version > History::schemaVersion() ? Found::Newer : Found::Ours;
            } else if (appId == 0 && version == 0 && objects == 0) {
                found = Found::Empty;
            } else {
                found = Found::Foreign;
            }
            q.finish();
        }
        db.close();
    }
    // Only after db's scope has ended, for the same reason as in drop().
    QSqlDatabase::removeDatabase(name);
    return found;
}

// path renamed to a name beside it that no file has, with its write-ahead log and shared memory: left in
// place, SQLite would replay an old log into the new history. Empty when the rename failed.
QString setAside(const QString &path, const char *why)
{
    // Example: _history_.db set aside as damaged becomes _history_.damaged-<yyyyMMdd-HHmmss>.db,
    // then with -2, -3 and so on before the suffix while that name, its -wal or its -shm exists.
    // Only the main file's rename decides success; a companion that does not move stays where it
    // is.
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base =
        info.completeBaseName() + QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-') + stamp;
    QString target;
    for (int n = 1;; ++n) {
        target = info.dir().filePath(base + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) +
                                     QLatin1Char('.') + info.suffix());
        if (!QFileInfo::exists(target) && !QFileInfo::exists(target + QLatin1String("-wal")) &&
            !QFileInfo::exists(target + QLatin1String("-shm")))
            break;
    }
    if (!QFile::rename(path, target)) return {};
    for (const char *companion : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from)) QFile::rename(from, target + QLatin1String(companion));
    }
    return target;
}

} // namespace

// Closes any open history, then probes. A damaged, foreign or newer file is renamed away and a new
// history is built in its place, as for a missing or empty one; an unreadable file or a failed
// rename, open or migration leaves nothing open. The status is SetAside when something was
// renamed, Opened for a file that was ours, Created otherwise.
OpenResult History::openFile(const QString &path)
{
    close();
    OpenResult result;
    QString probeError;
    const Found found = probe(path, probeError);
    if (found == Found::Unreadable) {
        result.error = QStringLiteral("cannot read %1").arg(path);
        return result;
    }
    if (found == Found::Damaged || found == Found::Foreign || found == Found::Newer) {
        result.reason = found == Found::Damaged   ? OpenResult::Reason::Damaged
                        : found == Found::Foreign ? OpenResult::Reason::Foreign
                                                  : OpenResult::Reason::Newer;
        result.error = probeError;
        result.setAsidePath = setAside(path, found == Found::Damaged   ? "damaged"
                                             : found == Found::Foreign ? "foreign"
                                                                       : "newer");
        if (result.setAsidePath.isEmpty()) {
            result.error = QStringLiteral("cannot rename %1").arg(path);
            return result;
        }
    }

    d->connection = QStringLiteral("palomir-history-%1").arg(++g_connections);
    d->path = path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        db.setDatabaseName(path);
        // Waits up to 2000 ms on a database locked by another connection before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            result.error = db.lastError().text();
            result.status = OpenResult::Status::Failed;
            d->drop();
            return result;
        }
    }
    // A write-ahead log keeps every committed message through a killed process; NORMAL spares the disk a
    // flush per message, which only a power loss would need.
    bool ok = d->exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
              d->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    int version = 0;
    if (ok) {
        QSqlQuery q(d->db());
        ok = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
        if (ok)
            version = q.value(0).toInt();
        else
            d->error = q.lastError().text();
    }
    const QList<QStringList> &steps = migrations();
    // Starts at the file's own user_version: a new file runs every step, a file at 1 only the step
    // to 2, a current file none. Each step, with its user_version and for step 0 the application
    // id, commits as one, so a process killed midway leaves the file at the last whole step and
    // the next open resumes there.
    for (int step = version; ok && step < steps.size(); ++step) {
        ok = d->transaction([&] {
            if (step == 0 && !d->exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId)))
                return false;
            for (const QString &sql : steps.at(step))
                if (!d->exec(sql)) return false;
            return d->exec(QStringLiteral("PRAGMA user_version=%1").arg(step + 1));
        });
    }
    if (!ok) {
        result.error = d->error;
        result.status = OpenResult::Status::Failed;
        d->drop();
        return result;
    }
    if (!result.setAsidePath.isEmpty())
        result.status = OpenResult::Status::SetAside;
    else
        result.status = found == Found::Ours ? OpenResult::Status::Opened : OpenResult::Status::Created;
    return result;
}

bool History::isOpen() const
{
    return !d->connection.isEmpty();
}

void History::close()
{
    d->drop();
}

QString History::path() const
{
    return d->path;
}

QString History::lastError() const
{
    return d->error;
}

// Records the message before it goes out, with verdict 0, and returns its id for finishSent, or 0
// when closed or when the insert failed.
qint64 History::beginSent(const QString &number, const QString &text, int parts, const QDateTime &time,
                          const QString &imsi)
{
    if (!isOpen()) return 0;
    QSqlQuery q(d->db());
    q.prepare(
        QStringLiteral("INSERT INTO messages(direction, number, peer, text, parts, time, utc_offset, imsi, "
                       "verdict) VALUES (0, ?, ?, ?, ?, ?, ?, ?, 0)"));
    q.addBindValue(notNull(number));
    q.addBindValue(notNull(peerOf(number)));
    q.addBindValue(notNull(text));
    q.addBindValue(parts);
    q.addBindValue(time.toMSecsSinceEpoch());
    q.addBindValue(time.offsetFromUtc());
    q.addBindValue(notNull(imsi));
    if (!d->exec(q)) return 0;
    return q.lastInsertId().toLongLong();
}

// Only a sent row (direction 0) with that id is updated; any other count of rows fails the
// transaction. With references, one parts row per SMS is written, numbered from 0 and carrying the
// row's peer; INSERT OR REPLACE means a second call rewrites the rows with delivery back at its
// default.
bool History::finishSent(qint64 id, Verdict verdict, int error, const QList<int> &references)
{
    if (!isOpen() || id <= 0) return false;
    QString recipient;
    qint64 begun = 0;
    const bool recorded = d->transaction([&] {
        QSqlQuery q(d->db());
        q.prepare(
            QStringLiteral("UPDATE messages SET verdict = ?, error = ? WHERE id = ? AND direction = 0"));
        q.addBindValue(int(verdict));
        q.addBindValue(error);
        q.addBindValue(id);
        if (!d->exec(q)) return false;
        if (q.numRowsAffected() != 1) {
            d->error = QStringLiteral("no sent message %1").arg(id);
            return false;
        }
        if (references.isEmpty()) return true;
        QSqlQuery peer(d->db());
        peer.prepare(QStringLiteral("SELECT peer, time FROM messages WHERE id = ?"));
        peer.addBindValue(id);
        if (!d->exec(peer) || !peer.next()) return false;
        recipient = peer.value(0).toString();
        begun = peer.value(1).toLongLong();
        QSqlQuery part(d->db());
        part.prepare(QStringLiteral("INSERT OR REPLACE INTO parts(message, part, reference, recipient) "
                                    "VALUES (?, ?, ?, ?)"));
        for (qsizetype i = 0; i < references.size(); ++i) {
            part.bindValue(0, id);
            part.bindValue(1, int(i));
            part.bindValue(2, references.at(i));
            part.bindValue(3, notNull(recipient));
            if (!d->exec(part)) return false;
        }
        return true;
    });
    // After the commit: applyReport opens its own transaction, which could not begin inside the
    // one above. Each held report is applied in its own transaction.
    if (recorded && !references.isEmpty())
        for (const DeliveryReport &report : d->takeHeld(references, recipient, begun))
            applyReport(report);
    return recorded;
}

// Adds the batch in one transaction. The unique identity turns a message read again into an
// ignored insert, so isNew[i] is true only for messages[i] added now and added counts them; two
// equal messages in one batch add one row. On failure nothing stays and both are reset.
RecordResult History::recordRead(const QList<InboxMessage> &messages)
{
    RecordResult result;
    if (!isOpen()) return result;
    result.ok = d->transaction([&] {
        result.added = 0;
        result.isNew.clear();
        result.isNew.reserve(messages.size());
        QSqlQuery q(d->db());
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO messages(direction, number, peer, text, parts, time, "
                                 "utc_offset, storage, readable, pdu, identity) "
                                 "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const InboxMessage &m : messages) {
            // A message that could not be decoded has no sender: it goes under an empty number.
            q.bindValue(0, m.sender.isNull() ? QStringLiteral("") : m.sender);
            q.bindValue(1, m.sender.isNull() ? QStringLiteral("") : peerOf(m.sender));
            q.bindValue(2, m.text.isNull() ? QStringLiteral("") : m.text);
            // A message that lists no parts still records one.
            q.bindValue(3, int(std::max<qsizetype>(1, m.parts.size())));
            // A message without a time stamp (one that could not be decoded) takes the time it was read.
            const QDateTime time = m.timestamp.isValid() ? m.timestamp : QDateTime::currentDateTime();
            q.bindValue(4, time.toMSecsSinceEpoch());
            q.bindValue(5, time.offsetFromUtc());
            q.bindValue(6, notNull(m.storage));
            q.bindValue(7, m.readable ? 1 : 0);
            // A decoded message keeps no PDU (a NULL blob); an undecoded one keeps its raw parts.
            q.bindValue(8, m.readable ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(rawPduOf(m)));
            q.bindValue(9, identityOf(m));
            if (!d->exec(q)) return false;
            const bool added = q.numRowsAffected() > 0;
            result.added += added ? 1 : 0;
            result.isNew.append(added);
        }
        return true;
    });
    if (!result.ok) {
        result.added = 0;
        result.isNew.clear();
    }
    return result;
}

// Looks only at identity, so it answers true for exactly what recordRead would ignore as already
// held.
bool History::holdsReceived(const InboxMessage &message) const
{
    if (!isOpen()) return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("SELECT 1 FROM messages WHERE direction = 1 AND identity = ? LIMIT 1"));
    q.addBindValue(identityOf(message));
    return d->exec(q) && q.next();
}

// Records the message first, so one deleted before it was ever listed still has a row to mark; the
// update skips a row that already has deleted_at, keeping the first deletion time. False when
// closed or when either step fails.
bool History::markDeleted(const InboxMessage &message, const QDateTime &when)
{
    if (!isOpen()) return false;
    if (!recordRead({message}).ok) return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("UPDATE messages SET deleted_at = ?, deleted_offset = ? "
                             "WHERE identity = ? AND deleted_at IS NULL"));
    q.addBindValue(when.toMSecsSinceEpoch());
    q.addBindValue(when.offsetFromUtc());
    q.addBindValue(identityOf(message));
    return d->exec(q);
}

// Returns the id of the message whose delivery was rewritten, or 0 when closed, on failure, when a
// late Pending was ignored, or when the report was held. A report whose part is not recorded yet
// is held, the transaction commits nothing, and finishSent applies it later.
qint64 History::applyReport(const DeliveryReport &report)
{
    if (!isOpen()) return 0;
    qint64 changed = 0;
    d->transaction([&] {
        QSqlQuery find(d->db());
        const QString recipient = peerOf(report.recipient);
        // The most recent part with the reference: references come round again after 255 parts.
        if (recipient.isEmpty()) {
            find.prepare(QStringLiteral("SELECT message, part, delivery FROM parts WHERE reference = ? "
                                        "ORDER BY message DESC, part DESC LIMIT 1"));
            find.addBindValue(report.reference);
        } else {
            find.prepare(QStringLiteral("SELECT message, part, delivery FROM parts WHERE reference = ? "
                                        "AND recipient = ? ORDER BY message DESC, part DESC LIMIT 1"));
            find.addBindValue(report.reference);
            find.addBindValue(recipient);
        }
        if (!d->exec(find)) return false;
        if (!find.next()) {
            d->hold(report);
            return true;
        }
        const qint64 id = find.value(0).toLongLong();
        const int part = find.value(1).toInt();
        const auto was = static_cast<Delivery>(find.value(2).toInt());
        const Delivery now = deliveryOf(report.verdict);
        // A late "still trying" does not undo a final word on the part.
        if (now == Delivery::Pending && (was == Delivery::Delivered || was == Delivery::Failed)) return true;

        QSqlQuery update(d->db());
        update.prepare(QStringLiteral("UPDATE parts SET delivery = ?, status = ?, reported = ?, "
                                      "reported_offset = ? WHERE message = ? AND part = ?"));
        // A report without a time of its own is dated when applied; a status below 0 is stored as
        // NULL.
        const QDateTime reported = report.reported.isValid() ? report.reported : QDateTime::currentDateTime();
        update.addBindValue(int(now));
        update.addBindValue(report.status >= 0 ? QVariant(report.status)
                                               : QVariant(QMetaType(QMetaType::Int)));
        update.addBindValue(reported.toMSecsSinceEpoch());
        update.addBindValue(reported.offsetFromUtc());
        update.addBindValue(id);
        update.addBindValue(part);
        if (!d->exec(update)) return false;

        // The message: failed when one part failed, delivered when every part was, else still pending.
        QSqlQuery parts(d->db());
        parts.prepare(
            QStringLiteral("SELECT delivery, reported, reported_offset FROM parts WHERE message = ?"));
        parts.addBindValue(id);
        if (!d->exec(parts)) return false;
        // Example of the recount: parts delivered, failed at T and pending give Failed dated T;
        // three delivered give Delivered dated by the latest report; any other mix stays Pending,
        // also dated by the latest report, or NULL when none came. Of several failed parts, the
        // first the query returns gives the time.
        int total = 0, delivered = 0;
        QVariant failedAt, failedOffset, lastAt, lastOffset;
        while (parts.next()) {
            ++total;
            const auto state = static_cast<Delivery>(parts.value(0).toInt());
            if (state == Delivery::Delivered) ++delivered;
            if (state == Delivery::Failed && failedAt.isNull()) {
                failedAt = parts.value(1);
                failedOffset = parts.value(2);
            }
            if (!parts.value(1).isNull() &&
                (lastAt.isNull() || parts.value(1).toLongLong() > lastAt.toLongLong())) {
                lastAt = parts.value(1);
                lastOffset = parts.value(2);
            }
        }
        Delivery message = Delivery::Pending;
        QVariant at = lastAt, offset = lastOffset;
        if (!failedAt.isNull()) {
            message = Delivery::Failed;
            at = failedAt;
            offset = failedOffset;
        } else if (total > 0 && delivered == total) {
            message = Delivery::Delivered;
        }
        QSqlQuery mark(d->db());
        mark.prepare(
            QStringLiteral("UPDATE messages SET delivery = ?, delivery_time = ?, delivery_offset = ? "
                           "WHERE id = ?"));
        mark.addBindValue(int(message));
        mark.addBindValue(at);
        mark.addBindValue(offset);
        mark.addBindValue(id);
        if (!d->exec(mark)) return false;
        changed = id;
        return true;
    });
    return changed;
}

// Conversations with the most recent message first, ties on time going to the higher message id;
// count is the trigger's tally, and number comes from the latest message, so it shows that
// message's spelling.
QList<Conversation> History::conversations() const
{
    QList<Conversation> out;
    if (!isOpen()) return out;
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT c.count, %1 FROM conversations c JOIN messages m ON m.id = c.latest "
                               "ORDER BY c.latest_time DESC, c.latest DESC")
                    .arg(QLatin1String(kColumns)))) {
        d->error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        Conversation c;
        c.count = q.value(0).toInt();
        c.latest = messageFrom(q, 1);
        c.peer = c.latest.peer;
        c.number = c.latest.number;
        out.append(c);
    }
    return out;
}

QList<Message> History::messagesOf(const QString &peer) const
{
    QList<Message> out;
    // A null peer would mean every message to forEachMessage; made empty, it lists only the
    // messages filed under the empty number.
    forEachMessage(peer.isNull() ? QStringLiteral("") : peer, [&](const Message &m) {
        out.append(m);
        return true;
    });
    return out;
}

// Streams messages oldest first, ties by id, until sink returns false; a null peer streams the
// whole history. False only when closed or when the query fails, not when sink stopped early.
bool History::forEachMessage(const QString &peer, const std::function<bool(const Message &)> &sink) const
{
    if (!isOpen()) return false;
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    if (peer.isNull())
        q.prepare(
            QStringLiteral("SELECT %1 FROM messages m ORDER BY m.time, m.id").arg(QLatin1String(kColumns)));
    else {
        q.prepare(QStringLiteral("SELECT %1 FROM messages m WHERE m.peer = ? ORDER BY m.time, m.id")
                      .arg(QLatin1String(kColumns)));
        q.addBindValue(peer);
    }
    if (!d->exec(q)) return false;
    while (q.next())
        if (!sink(messageFrom(q))) break;
    return true;
}

std::optional<Message> History::message(qint64 id) const
{
    if (!isOpen()) return std::nullopt;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("SELECT %1 FROM messages m WHERE m.id = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(id);
    if (!d->exec(q) || !q.next()) return std::nullopt;
    return messageFrom(q);
}

// Gathers two lists, newest first, and merges them. Text matches take the limit highest rowids the
// index finds, then are sorted by time. Number matches come when the query, once spaces, dashes
// and parentheses are gone, is digits with an optional '+': "8 (912) 345" becomes 8912345 and
// finds peers containing it or starting with +7912345.
QList<Message> History::search(const QString &query, int limit) const
{
    QList<Message> out;
    if (!isOpen() || limit <= 0) return out;
    const auto collect = [&](QSqlQuery &q, QList<Message> &into) {
        if (!d->exec(q)) return;
        while (q.next())
            into.append(messageFrom(q));
    };

    const auto newer = [](const Message &a, const Message &b) {
        return a.time.toMSecsSinceEpoch() != b.time.toMSecsSinceEpoch()
                   ? a.time.toMSecsSinceEpoch() > b.time.toMSecsSinceEpoch()
                   : a.id > b.id;
    };
    QList<Message> byText;
    const QString fts = ftsQuery(query);
    if (!fts.isEmpty()) {
        QSqlQuery q(d->db());
        q.setForwardOnly(true);
        // The index walks its matches from the last recorded back and stops at the limit; sorting every match
        // by time first would cost as much as the matches are many (a common word: half the history).
        q.prepare(QStringLiteral("SELECT %1 FROM (SELECT rowid FROM messages_fts WHERE messages_fts MATCH ? "
                                 "ORDER BY rowid DESC LIMIT ?) f JOIN messages m ON m.id = f.rowid")
                      .arg(QLatin1String(kColumns)));
        q.addBindValue(fts);
        q.addBindValue(limit);
        collect(q, byText);
        std::sort(byText.begin(), byText.end(), newer);
    }

    QList<Message> byNumber;
    QString digits = query.trimmed();
    digits.remove(QRegularExpression(QStringLiteral("[\\s\\-()]")));
    if (QRegularExpression(QStringLiteral("^\\+?\\d+$")).match(digits).hasMatch()) {
        digits.replace(QLatin1Char('%'), QString()).replace(QLatin1Char('_'), QString());
        // A national "8..." finds the "+7..." the conversations are kept under.
        const QString national =
            digits.startsWith(QLatin1Char('8')) ? QStringLiteral("+7") + digits.mid(1) : digits;
        QSqlQuery q(d->db());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1 FROM messages m WHERE m.peer IN (SELECT peer FROM conversations "
                                 "WHERE peer LIKE ? OR peer LIKE ?) ORDER BY m.time DESC, m.id DESC LIMIT ?")
                      .arg(QLatin1String(kColumns)));
        q.addBindValue(QLatin1Char('%') + digits + QLatin1Char('%'));
        q.addBindValue(national + QLatin1Char('%'));
        q.addBindValue(limit);
        collect(q, byNumber);
    }

    // The two lists, newest first, each message once.
    out.reserve(std::min<qsizetype>(limit, byText.size() + byNumber.size()));
    qsizetype i = 0, j = 0;
    QSet<qint64> seen;
    // On equal time and id the text match is taken first; an id already taken is skipped, and the
    // merge stops at limit.
    while (out.size() < limit && (i < byText.size() || j < byNumber.size())) {
        const Message &next =
            j >= byNumber.size() || (i < byText.size() && !newer(byNumber.at(j), byText.at(i)))
                ? byText.at(i++)
                : byNumber.at(j++);
        if (!seen.contains(next.id)) {
            seen.insert(next.id);
            out.append(next);
        }
    }
    return out;
}

// 0 also when the count cannot be read.
int History::messageCount() const
{
    if (!isOpen()) return 0;
    QSqlQuery q(d->db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM messages")) || !q.next()) return 0;
    return q.value(0).toInt();
}

// ---- the stop-list ----

bool History::addToStopList(const QString &number, StopReason reason, const QString &note,
                            const QDateTime &when)
{
    // True when the number was listed now or was listed already; false only when closed or when
    // the write failed.
    return addToStopList(QStringList{number}, reason, note, when) >= 0;
}

// Returns how many numbers were newly listed, or -1 when closed or on failure, in which case none
// is. Numbers that normalize to empty are skipped, and one already listed or repeated in the list
// is counted once.
int History::addToStopList(const QStringList &numbers, StopReason reason, const QString &note,
                           const QDateTime &when)
{
    if (!isOpen()) return -1;
    int added = 0;
    const bool ok = d->transaction([&] {
        QSqlQuery q(d->db());
        // A number listed already keeps the first reason it was listed for.
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO stop_list(number, added, added_offset, reason, note) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (const QString &number : numbers) {
            const QString key = normalizedNumber(number);
            if (key.isEmpty()) continue;
            q.bindValue(0, key);
            q.bindValue(1, when.toMSecsSinceEpoch());
            q.bindValue(2, when.offsetFromUtc());
            q.bindValue(3, int(reason));
            q.bindValue(4, notNull(note));
            if (!d->exec(q)) return false;
            added += q.numRowsAffected() > 0 ? 1 : 0;
        }
        return true;
    });
    return ok ? added : -1;
}

// True also when the number was not listed.
bool History::removeFromStopList(const QString &number)
{
    if (!isOpen()) return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("DELETE FROM stop_list WHERE number = ?"));
    q.addBindValue(normalizedNumber(number));
    return d->exec(q);
}

// The prepared lookup is kept for a mailing's many checks; finish() at the end releases its result
// so the statement is ready for the next number. A stored reason outside 0 to 2 is clamped.
std::optional<StopListEntry> History::stopListEntry(const QString &number) const
{
    if (!isOpen()) return std::nullopt;
    if (!d->stopLookup) {
        d->stopLookup = std::make_unique<QSqlQuery>(d->db());
        d->stopLookup->prepare(QStringLiteral(
            "SELECT number, added, added_offset, reason, note FROM stop_list WHERE number = ?"));
    }
    QSqlQuery &q = *d->stopLookup;
    q.bindValue(0, normalizedNumber(number));
    if (!d->exec(q)) return std::nullopt;
    std::optional<StopListEntry> out;
    if (q.next()) {
        StopListEntry e;
        e.number = q.value(0).toString();
        e.added = timeOf(q.value(1), q.value(2));
        e.reason = static_cast<StopReason>(std::clamp(q.value(3).toInt(), 0, 2));
        e.note = q.value(4).toString();
        out = e;
    }
    q.finish();
    return out;
}

bool History::isStopListed(const QString &number) const
{
    return stopListEntry(number).has_value();
}

int History::stopListSize() const
{
    if (!isOpen()) return 0;
    QSqlQuery q(d->db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM stop_list")) || !q.next()) return 0;
    return q.value(0).toInt();
}

// ---- quotas ----

QList<qint64> History::sendTimesSince(const QString &imsi, const QDateTime &since) const
{
    // Times, in ms since 1970, of the card's sent messages strictly after since, every verdict but
    // Failed; the query asks for no order.
    QList<qint64> out;
    if (!isOpen()) return out;
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    // A message of unknown fate may have gone: the operator counted it.
    q.prepare(QStringLiteral("SELECT time FROM messages WHERE direction = 0 AND imsi = ? AND time > ? "
                             "AND verdict <> ?"));
    q.addBindValue(notNull(imsi));
    q.addBindValue(since.toMSecsSinceEpoch());
    q.addBindValue(int(Verdict::Failed));
    if (!d->exec(q)) return out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// ---- mailing runs ----

qint64 History::beginRun(int page, const QList<RunEntry> &entries, const QDateTime &when)
{
    // Stores the run as Running with its entries at positions 0, 1, 2 and on in list order,
    // numbers normalized, all in one transaction: the run's id, or 0 with nothing stored.
    if (!isOpen()) return 0;
    qint64 id = 0;
    const bool ok = d->transaction([&] {
        QSqlQuery run(d->db());
        run.prepare(QStringLiteral("INSERT INTO runs(page, started, state) VALUES (?, ?, ?)"));
        run.addBindValue(page);
        run.addBindValue(when.toMSecsSinceEpoch());
        run.addBindValue(int(RunState::Running));
        if (!d->exec(run)) return false;
        id = run.lastInsertId().toLongLong();
        QSqlQuery q(d->db());
        q.prepare(QStringLiteral(
            "INSERT INTO run_entries(run, position, number, text, verdict) VALUES (?, ?, ?, ?, ?)"));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            q.bindValue(0, id);
            q.bindValue(1, int(i));
            q.bindValue(2, notNull(normalizedNumber(entries.at(i).number)));
            q.bindValue(3, notNull(entries.at(i).text));
            q.bindValue(4, int(entries.at(i).verdict));
            if (!d->exec(q)) return false;
        }
        return true;
    });
    return ok ? id : 0;
}

// The cached update is reused for every entry; only a statement error fails it, so a run or
// position with no entry still returns true.
bool History::setRunVerdict(qint64 run, int position, RunVerdict verdict)
{
    if (!isOpen() || run <= 0) return false;
    if (!d->runUpdate) {
        d->runUpdate = std::make_unique<QSqlQuery>(d->db());
        d->runUpdate->prepare(
            QStringLiteral("UPDATE run_entries SET verdict = ? WHERE run = ? AND position = ?"));
    }
    QSqlQuery &q = *d->runUpdate;
    q.bindValue(0, int(verdict));
    q.bindValue(1, run);
    q.bindValue(2, position);
    return d->exec(q);
}

// True also when no run has that id.
bool History::endRun(qint64 run, RunState state)
{
    if (!isOpen() || run <= 0) return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("UPDATE runs SET state = ? WHERE id = ?"));
    q.addBindValue(int(state));
    q.addBindValue(run);
    return d->exec(q);
}

// Runs come newest first, with Settled runs and runs without entries left out by the query; the
// loop stops at the first that sent something or left something unknown, passing over a Finished
// run with nothing unknown. Example: a newest run Finished with 5 sent and 0 unknown is passed
// over for an older one with 3 sent in any other state.
std::optional<RunSummary> History::lastOpenRun(int page) const
{
    if (!isOpen()) return std::nullopt;
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    // The latest run that left something to ask about, so that a later run of another list does not hide
    // it: one that sent nothing asks nothing, nor one that finished leaving nothing of unknown fate.
    q.prepare(QStringLiteral("SELECT r.id, r.state, sum(e.verdict = ?), sum(e.verdict = ?) FROM runs r "
                             "JOIN run_entries e ON e.run = r.id WHERE r.page = ? AND r.state <> ? "
                             "GROUP BY r.id ORDER BY r.id DESC"));
    q.addBindValue(int(RunVerdict::Sent));
    q.addBindValue(int(RunVerdict::Unknown));
    q.addBindValue(page);
    q.addBindValue(int(RunState::Settled));
    if (!d->exec(q)) return std::nullopt;
    RunSummary run;
    while (q.next()) {
        run.id = q.value(0).toLongLong();
        run.state = static_cast<RunState>(std::clamp(q.value(1).toInt(), 0, 3));
        run.sent = q.value(2).toInt();
        run.unknown = q.value(3).toInt();
        if (run.state == RunState::Finished && run.unknown == 0) continue;
        if (run.sent == 0 && run.unknown == 0) continue;
        break;
    }
    // Also catches the loop running out: run then holds the last row it passed over, or id 0 when
    // no row came.
    if (run.id == 0 || (run.sent == 0 && run.unknown == 0) ||
        (run.state == RunState::Finished && run.unknown == 0))
        return std::nullopt;
    // Ends the first query before the second runs on the same connection.
    q.finish();
    QSqlQuery e(d->db());
    e.setForwardOnly(true);
    e.prepare(
        QStringLiteral("SELECT number, text, verdict FROM run_entries WHERE run = ? ORDER BY position"));
    e.addBindValue(run.id);
    if (!d->exec(e)) return std::nullopt;
    while (e.next())
        run.entries.append({e.value(0).toString(), e.value(1).toString(),
                            static_cast<RunVerdict>(std::clamp(e.value(2).toInt(), 0, 4))});
    return run;
}

} // namespace history
