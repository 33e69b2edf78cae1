#include "gui/inbox/inbox_texts.h"

#include "core/text/cp1251.h"
#include "core/text/regex.h"

#include <QList>

namespace {

const char kUnreadable[] = "Не удалось прочитать сообщение (";
const char kStorage[] = "память ";
const char kSlot[] = "ячейка ";
const char kNoMessages[] = "Нет сообщений";
const char kMessages[] = "Сообщений: ";
const char kStorageFull[] = "Память SMS заполнена (";
const char kOf[] = " из ";
const char kReadFailed[] = "Сообщения не прочитаны: ";
const char kListOfLastRead[] = "(список сообщений остался от последнего успешного чтения)";

QByteArray unreadableLine(const InboxMessage &message)
{
    QByteArray where;
    if (!message.storage.isEmpty())
        where = cp1251::fromUtf8(kStorage) + cp1251::fromUnicode(message.storage) + ", ";
    QList<QByteArray> places;
    for (const InboxPart &part : message.parts)
        places.append(QByteArray::number(part.slot));
    return cp1251::fromUtf8(kUnreadable) + where + cp1251::fromUtf8(kSlot) + places.join(", ") + ')';
}

} // namespace

QByteArray InboxLine(const InboxMessage &message, bool noDateTime)
{
    if (!message.readable) return unreadableLine(message);
    const QByteArray text = RegexReplaceAll(cp1251::fromUnicode(message.text), R"(\x0D)", "~");
    const QByteArray sender = cp1251::fromUnicode(message.sender);
    if (noDateTime) return sender + ' ' + text;
    const QByteArray date = message.timestamp.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toLatin1();
    return sender + " [" + date + "] " + text;
}

QByteArray ReadStatus(int count, const InboxStorage &storage)
{
    QByteArray status =
        count > 0 ? cp1251::fromUtf8(kMessages) + QByteArray::number(count) : cp1251::fromUtf8(kNoMessages);
    if (storage.isFull())
        status += '\r' + cp1251::fromUtf8(kStorageFull) + cp1251::fromUnicode(storage.name) +
                  (storage.name.isEmpty() ? "" : ": ") + QByteArray::number(storage.used) +
                  cp1251::fromUtf8(kOf) + QByteArray::number(storage.total) + ')';
    return status;
}

QByteArray ReadFailureStatus(const QString &errorText)
{
    return cp1251::fromUtf8(kReadFailed) + cp1251::fromUnicode(errorText) + '\r' +
           cp1251::fromUtf8(kListOfLastRead);
}
