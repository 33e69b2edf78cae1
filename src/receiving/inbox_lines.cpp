/*
 * Formats inbox messages as list lines and compares a stored message with a shown one. It also
 * takes a reply number from a line and sorts engine error codes into those that end a delete and
 * those where the phone only refused. The list commands use the comparisons to make sure positions
 * still match before deleting.
 */
#include "receiving/inbox_lines.h"

#include "modem/engine_error.h"
#include "text/cp1251.h"
#include "text/regex.h"

namespace {

// Example: "+79161234567 [..] hi" gives "+7 916 123 4567". The lazy first group leaves exactly ten
// digits for the last three groups.
const char kReplyPattern[] = R"(^(\+\d+?)(\d{3})(\d{3})(\d{4}) .+?$)";
const char kReplyTemplate[] = R"(\1 \2 \3 \4)";

} // namespace

QByteArray InboxLine(const InboxMessage &message, bool noDateTime)
{
    // Carriage returns become '~', which keeps a message on one list line.
    const QByteArray text = RegexReplaceAll(cp1251::fromUnicode(message.text), R"(\x0D)", "~");
    const QByteArray sender = cp1251::fromUnicode(message.sender);
    if (noDateTime) return sender + ' ' + text;
    const QByteArray date = message.timestamp.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toLatin1();
    return sender + " [" + date + "] " + text;
}

bool SameMessage(const InboxMessage &a, const InboxMessage &b)
{
    // The offsets are compared as well, because equal instants with different offsets would
    // otherwise count as the same message.
    return a.sender == b.sender && a.text == b.text && a.timestamp == b.timestamp &&
           a.timestamp.offsetFromUtc() == b.timestamp.offsetFromUtc();
}

bool InboxStillShows(SmsInbox &inbox, const QList<InboxMessage> &shown)
{
    if (inbox.count() != shown.size()) return false;
    for (qsizetype k = 0; k < shown.size(); ++k) {
        const std::optional<InboxMessage> stored = inbox.item(int(k) + 1);
        if (!stored || !SameMessage(*stored, shown.at(k))) return false;
    }
    return true;
}

QByteArray ReplyNumber(const QByteArray &line)
{
    // Only the text before the first line break is matched.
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
    // Any other code, including ones not listed, counts as a refusal by the phone.
    default:
        return DeleteFailure::Refused;
    }
}
