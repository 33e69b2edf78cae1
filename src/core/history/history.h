#pragma once

#include "core/modem/sms_engine.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace history {

// Which way a message went.
enum class Direction { Sent = 0, Received = 1 };

// What the phone said of a sent message. Unknown is recorded before the message is handed to the engine and
// stays when the program ends before the verdict, or when the engine could not tell (the message may have
// gone).
enum class Verdict { Unknown = 0, Sent = 1, Failed = 2 };

// What the delivery reports said of a sent message: None until the first report comes.
enum class Delivery { None = 0, Pending = 1, Delivered = 2, Failed = 3 };

// One message of the history.
struct Message
{
    qint64 id = 0;
    Direction direction = Direction::Sent;
    QString number; // as sent to or received from
    QString peer;   // the conversation it belongs to (peerOf(number))
    QString text;   // empty for a received message that could not be decoded
    int parts = 1;  // SMS parts
    QDateTime time; // sent: when it was handed to the phone; received: the service centre's time
    QString imsi;   // sent: the phone's IMSI at the time
    Verdict verdict = Verdict::Unknown; // sent only
    int error = 0;                      // sent only: the engine's error code, 0 for none
    QString storage;                    // received only: "ME", "SM"
    bool readable = true;               // received only: false for a message the phone could not decode
    QByteArray pdu;                     // received only, unreadable: the raw PDU (hex) of its parts
    bool deleted = false;               // received only: deleted from the phone
    QDateTime deletedAt;
    Delivery delivery = Delivery::None; // sent only
    QDateTime deliveryTime;             // when the verdict of the reports was reached
};

// Why a number is on the stop-list.
enum class StopReason { Manual = 0, Imported = 1, StopWord = 2 };

// A number no mailing may write to.
struct StopListEntry
{
    QString number; // normalizedNumber
    QDateTime added;
    StopReason reason = StopReason::Manual;
    QString note; // the stop message's text, the file it was imported from, ...
};

// How a mailing run stands: running until it ends (a run still "running" in the file was cut off), stopped by
// the user, finished, or settled once the user answered for what it left.
enum class RunState { Running = 0, Stopped = 1, Finished = 2, Settled = 3 };
// An entry of a run: waiting, sent, refused by the phone, handed to the phone with no verdict back (it may
// have gone; set before each send), or passed over.
enum class RunVerdict { Waiting = 0, Sent = 1, Failed = 2, Unknown = 3, PassedOver = 4 };

struct RunEntry
{
    QString number; // normalizedNumber once recorded
    QString text;
    RunVerdict verdict = RunVerdict::Waiting;
};

// A run the next mailing of its page has to ask about.
struct RunSummary
{
    qint64 id = 0;
    RunState state = RunState::Running;
    int sent = 0;
    int unknown = 0;
    QList<RunEntry> entries; // in their order
};

// One conversation: every message to and from one number.
struct Conversation
{
    QString peer;   // the conversation's key (peerOf)
    QString number; // the number as its latest message gave it
    int count = 0;
    Message latest;
};

// How opening the history went; the window turns it into words.
struct OpenResult
{
    enum class Status {
        Opened,   // an existing history, brought up to date
        Created,  // a new, empty history
        SetAside, // the file found was not a usable history: it was renamed to setAsidePath, a new one
                  // started
        Failed,   // no history could be opened; the program works without one
    };
    enum class Reason {
        None,
        Damaged, // not a database, or a database SQLite cannot read
        Foreign, // an SQLite database of another program
        Newer,   // a history of a later version of this program, whose layout this one does not know
    };
    Status status = Status::Failed;
    Reason reason = Reason::None;
    QString setAsidePath;
    QString error; // the database's own words when something failed, for the log of a developer
};

// What a batch of read messages added.
struct RecordResult
{
    bool ok = false;
    int added = 0; // messages new to the history
    // For each message given, in order, whether it is one of those: true for a message the history never
    // recorded before, on any earlier read or start. Empty when the batch was not recorded.
    QList<bool> isNew;
};

// The conversation key of a number: its normalizedNumber, so that the Russian forms "8XXXXXXXXXX" and
// "7XXXXXXXXXX" join "+7XXXXXXXXXX" and names ("MegaFon") stay as they are.
QString peerOf(const QString &number);

// One CSV line (RFC 4180): fields separated by commas, quoted when they hold a comma, a quote, a line break
// or blanks at their ends; CR LF at the end.
QByteArray csvLine(const QStringList &fields);

// The message database beside the settings file: every message the program sent and read, with verdicts,
// deletions and delivery reports. SQLite through Qt SQL in write-ahead-log mode; its layout is versioned by
// PRAGMA user_version and brought up to date when opened.
class History
{
public:
    History();
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // The file name in the program's folder.
    static QString fileName();
    static QString pathIn(const QString &folder);
    // The layout version this program writes.
    static int schemaVersion();

    // Opens folder + fileName(): creates it when missing, brings an older layout up to date, and sets a
    // file that is not a usable history aside under a new name (never over another file) to start anew.
    OpenResult open(const QString &folder);
    // Opens an exact file; what open(folder) does.
    OpenResult openFile(const QString &path);
    bool isOpen() const;
    void close();
    QString path() const;

    // ---- sent messages ----
    // Records a message about to be handed to the engine, as of unknown fate; its id, 0 when it could not be
    // recorded. Written at once, so that a program killed during the send leaves it recorded.
    qint64 beginSent(const QString &number, const QString &text, int parts, const QDateTime &time,
                     const QString &imsi);
    // The engine's verdict on a message begun above, with the references of the parts it confirmed; the
    // reports held for those parts (see applyReport) are applied now.
    bool finishSent(qint64 id, Verdict verdict, int error, const QList<int> &references);

    // ---- received messages ----
    // Records a read of the phone's messages in one transaction; a message the history holds already (the
    // same sender, service-centre time and text; for an unreadable one the same raw PDU) adds nothing.
    RecordResult recordRead(const QList<InboxMessage> &messages);
    // Whether the history holds this received message (the same sender, service-centre time and text; for an
    // unreadable one the same raw PDU): a message it holds may leave the phone without being lost.
    bool holdsReceived(const InboxMessage &message) const;
    // Marks a message deleted from the phone (recording it first when the history lacks it).
    bool markDeleted(const InboxMessage &message, const QDateTime &when = QDateTime::currentDateTime());

    // ---- delivery reports ----
    // Applies a report to the most recent part sent to its recipient with its reference (a phone's
    // references wrap at 256, so older parts may share it). The id of the message it changed, 0 when no part
    // matches. A report no recorded part matches is held (in memory, for a quarter of an hour) until
    // finishSent records its part: a gateway may report on a message before it has answered its request.
    qint64 applyReport(const DeliveryReport &report);

    // ---- reading ----
    // Every conversation, the latest first.
    QList<Conversation> conversations() const;
    // A conversation's messages in time order.
    QList<Message> messagesOf(const QString &peer) const;
    std::optional<Message> message(qint64 id) const;
    // Messages whose text holds every word of the query (as word beginnings), or whose number holds the
    // query's digits; the newest first, at most limit. Of more text matches than the limit, the ones recorded
    // last are taken.
    QList<Message> search(const QString &query, int limit = 500) const;
    // Every message of a conversation (peer empty: of all), in time order, handed one by one to the sink
    // (which returns false to stop). False when the database could not be read.
    bool forEachMessage(const QString &peer, const std::function<bool(const Message &)> &sink) const;
    int messageCount() const;

    // ---- the stop-list ----
    // Puts numbers on the stop-list (normalised first); one listed already keeps its first reason. The count
    // added, -1 when nothing could be written (one transaction).
    int addToStopList(const QStringList &numbers, StopReason reason, const QString &note,
                      const QDateTime &when);
    bool addToStopList(const QString &number, StopReason reason, const QString &note, const QDateTime &when);
    bool removeFromStopList(const QString &number);
    std::optional<StopListEntry> stopListEntry(const QString &number) const;
    bool isStopListed(const QString &number) const;
    int stopListSize() const;

    // ---- quotas ----
    // When the messages sent from a card (its IMSI; empty for a gateway) after a moment were handed over:
    // ms since 1970, those refused by the phone left out.
    QList<qint64> sendTimesSince(const QString &imsi, const QDateTime &since) const;

    // ---- mailing runs ----
    // Records a run of a mailing page with its entries; its id, 0 when it could not be recorded.
    qint64 beginRun(int page, const QList<RunEntry> &entries, const QDateTime &when);
    // An entry's verdict, written at once: Unknown before the message is handed over, the phone's after.
    bool setRunVerdict(qint64 run, int position, RunVerdict verdict);
    bool endRun(qint64 run, RunState state);
    // The page's last run when it was cut off or stopped with something sent, or ended with entries of
    // unknown fate, and the user has not answered for it yet.
    std::optional<RunSummary> lastOpenRun(int page) const;

    // The database's words for the last failure.
    QString lastError() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace history
