/*
 * Parses mailing-list lines of the form "number;text" or "number|text" and personal lines of the
 * form "number;name" into a phone and the rest. Empty lines and lines without a number are marked
 * with a fault instead.
 */
#include "sending/list_entry.h"

#include "text/regex.h"

namespace {

// Example: "+79161234567; Hi" gives "+79161234567;Hi". The number must be 11 to 14 digits, with an
// optional '+'.
const char kListEntry[] = R"(^((\+)?(\d{11,14}))([;\|] *)(.+))";
// The semicolon is optional, so a bare number gives an empty name.
const char kPersonalEntry[] = R"(^([\+\d]+);?(.*)$)";
// Both groups in one match: the number never holds a ';', so the first one splits them again.
const char kNumberAndRest[] = R"(\1;\5)";
const char kNumberAndName[] = R"(\1;\2)";

bool isBlank(char c)
{
    // Only control bytes and space count as blank, so CP1251 letters at 128 and above are kept.
    return static_cast<unsigned char>(c) <= 32;
}

QByteArray trimmed(const QByteArray &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Splits "number;rest" as the extraction templates above build it.
bool splitExtract(const QByteArray &extracted, QByteArray &number, QByteArray &rest)
{
    const qsizetype semicolon = extracted.indexOf(';');
    // A missing ';', or one at the start, means no number was found.
    if (semicolon <= 0) return false;
    number = extracted.left(semicolon);
    rest = trimmed(extracted.mid(semicolon + 1));
    return true;
}

} // namespace

ListEntry ParseListEntry(const QByteArray &entry)
{
    ListEntry result;
    const QByteArray line = trimmed(entry);
    if (line.isEmpty()) {
        result.fault = EntryFault::Empty;
        return result;
    }
    if (!splitExtract(RegexExtract(kListEntry, kNumberAndRest, line), result.phone, result.text)) {
        // The result is reset so that no half-filled field survives the fault.
        result = ListEntry();
        result.fault = EntryFault::NoNumber;
    }
    return result;
}

PersonalEntry ParsePersonalEntry(const QByteArray &entry)
{
    PersonalEntry result;
    const QByteArray line = trimmed(entry);
    if (line.isEmpty()) {
        result.fault = EntryFault::Empty;
        return result;
    }
    if (!splitExtract(RegexExtract(kPersonalEntry, kNumberAndName, line), result.phone, result.name)) {
        result = PersonalEntry();
        result.fault = EntryFault::NoNumber;
    }
    return result;
}
