#include "core/inbox/inbox_lines.h"

#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "core/text/regex.h"

#include <algorithm>

namespace {

const char kReplyPattern[] = R"(^(\+\d+?)(\d{3})(\d{3})(\d{4}) .+?$)";
const char kReplyTemplate[] = R"(\1 \2 \3 \4)";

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

bool samePart(const InboxPart &a, const InboxPart &b)
{
    return a.slot == b.slot && a.text == b.text && a.pdu == b.pdu;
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

bool SameMessage(const InboxMessage &a, const InboxMessage &b)
{
    return a.sender == b.sender && a.text == b.text && a.timestamp == b.timestamp &&
           a.timestamp.offsetFromUtc() == b.timestamp.offsetFromUtc() && a.readable == b.readable &&
           a.storage == b.storage &&
           std::equal(a.parts.begin(), a.parts.end(), b.parts.begin(), b.parts.end(), samePart);
}

int FindInInbox(SmsInbox &inbox, const InboxMessage &message)
{
    const int n = inbox.count();
    for (int position = 1; position <= n; ++position) {
        const std::optional<InboxMessage> stored = inbox.item(position);
        if (stored && SameMessage(*stored, message)) return position;
    }
    return 0;
}

int CheckingReadKind(int kind)
{
    return kind == 0 || kind == 1 ? 1 : 2;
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

QByteArray ReplyNumber(const QByteArray &line)
{
    qsizetype end = line.size();
    for (const char lineEnd : {'\n', '\r'}) {
        const qsizetype at = line.indexOf(lineEnd);
        if (at >= 0 && at < end) end = at;
    }
    return RegexExtract(kReplyPattern, kReplyTemplate, line.left(end));
}

DeleteFailure ClassifyDeleteFailure(int errorCode)
{
    using engine_error::EngineError;
    switch (static_cast<EngineError>(errorCode)) {
    case EngineError::NoSuchPort:
    case EngineError::PortUnavailable:
    case EngineError::NoAnswer:
    case EngineError::LineHungUp:
    case EngineError::Busy:
    case EngineError::NotConnected:
    case EngineError::SimPinRequired:
    case EngineError::UnexpectedReply:
        return DeleteFailure::EngineFailed;
    default:
        return DeleteFailure::Refused;
    }
}
