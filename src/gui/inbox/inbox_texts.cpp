/*
 * Builds the Windows-1251 lines of the incoming list and the status texts of a read, converting
 * each Unicode field through the cp1251 helpers and joining it with fixed message texts and
 * numbers. inboxLine hands a message the engine could not decode to unreadableLine, which names
 * the storage and the slots in place of the sender and text.
 */
#include "gui/inbox/inbox_texts.h"

#include "core/text/cp1251.h"
#include "core/text/regex.h"
#include "gui/common/messages.h"

#include <QList>

namespace {

QByteArray unreadableLine(const InboxMessage &message)
{
    QByteArray where;
    if (!message.storage.isEmpty())
        where = cp1251::fromUtf8(msg::kStorage) + cp1251::fromUnicode(message.storage) + ", ";
    // Each part gives one slot number: a message in three parts kept in slots 4, 5 and 6 gives "4,
    // 5, 6".
    QList<QByteArray> places;
    for (const InboxPart &part : message.parts)
        places.append(QByteArray::number(part.slot));
    return cp1251::fromUtf8(msg::kUnreadable) + where + cp1251::fromUtf8(msg::kSlot) + places.join(", ") +
           ')';
}

} // namespace

QByteArray inboxLine(const InboxMessage &message, bool noDateTime)
{
    if (!message.readable) return unreadableLine(message);
    const QByteArray text = RegexReplaceAll(cp1251::fromUnicode(message.text), R"(\x0D)", "~");
    const QByteArray sender = cp1251::fromUnicode(message.sender);
    if (noDateTime) return sender + ' ' + text;
    const QByteArray date = message.timestamp.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toLatin1();
    return sender + " [" + date + "] " + text;
}

QByteArray readStatus(int count, const InboxStorage &storage)
{
    QByteArray status = count > 0 ? cp1251::fromUtf8(msg::kMessages) + QByteArray::number(count)
                                  : cp1251::fromUtf8(msg::kNoMessages);
    // The full-storage part follows a CR, so it shows as a second line. With an empty storage name
    // the ": " is left out as well, leaving just the counts, for example "100 из 100".
    if (storage.isFull())
        status += '\r' + cp1251::fromUtf8(msg::kStorageFull) + cp1251::fromUnicode(storage.name) +
                  (storage.name.isEmpty() ? "" : ": ") + QByteArray::number(storage.used) +
                  cp1251::fromUtf8(msg::kOf) + QByteArray::number(storage.total) + ')';
    return status;
}

QByteArray readFailureStatus(const QString &errorText)
{
    return cp1251::fromUtf8(msg::kReadFailed) + cp1251::fromUnicode(errorText) + '\r' +
           cp1251::fromUtf8(msg::kListOfLastRead);
}
