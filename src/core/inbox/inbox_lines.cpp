/*
 * Implements the incoming-list rules: field-by-field message identity, a linear search of the
 * engine's inbox by that identity, the checking read kind, sender-number extraction by regex, and
 * delete-error classification.
 */
#include "core/inbox/inbox_lines.h"

#include "core/modem/engine_error.h"
#include "core/text/regex.h"

#include <algorithm>

namespace {

const char kReplyPattern[] = R"(^(\+\d+?)(\d{3})(\d{3})(\d{4}) .+?$)";
const char kReplyTemplate[] = R"(\1 \2 \3 \4)";

bool samePart(const InboxPart &a, const InboxPart &b)
{
    return a.slot == b.slot && a.text == b.text && a.pdu == b.pdu;
}

} // namespace

bool sameMessage(const InboxMessage &a, const InboxMessage &b)
{
    // QDateTime equality compares instants only, so the zone offset is compared separately: the
    // same moment stamped in two zones counts as different.
    return a.sender == b.sender && a.text == b.text && a.timestamp == b.timestamp &&
           a.timestamp.offsetFromUtc() == b.timestamp.offsetFromUtc() && a.readable == b.readable &&
           a.storage == b.storage &&
           std::equal(a.parts.begin(), a.parts.end(), b.parts.begin(), b.parts.end(), samePart);
}

int findInInbox(SmsInbox &inbox, const InboxMessage &message)
{
    const int n = inbox.count();
    // First match wins, so duplicates report the lowest position.
    for (int position = 1; position <= n; ++position) {
        const std::optional<InboxMessage> stored = inbox.item(position);
        if (stored && sameMessage(*stored, message)) return position;
    }
    return 0;
}

int checkingReadKind(int kind)
{
    // Kinds 0 and 1 map to 1; any other value, negative included, maps to 2.
    return kind == 0 || kind == 1 ? 1 : 2;
}

QByteArray replyNumber(const QByteArray &line)
{
    qsizetype end = line.size();
    // Cut at whichever of LF or CR comes first.
    for (const char lineEnd : {'\n', '\r'}) {
        const qsizetype at = line.indexOf(lineEnd);
        if (at >= 0 && at < end) end = at;
    }
    return RegexExtract(kReplyPattern, kReplyTemplate, line.left(end));
}

DeleteFailure classifyDeleteFailure(int errorCode)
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
    // Any code not listed, unknown ones included, counts as a refusal.
    default:
        return DeleteFailure::Refused;
    }
}
