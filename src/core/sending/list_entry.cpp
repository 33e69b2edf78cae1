#include "core/sending/list_entry.h"

#include "core/text/regex.h"

namespace {

const char kListEntry[] = R"(^((\+)?(\d{11,14}))([;\|] *)(.+))";
const char kPersonalEntry[] = R"(^([\+\d]+);?(.*)$)";
// Both groups in one match: the number never holds a ';', so the first one splits them again.
const char kNumberAndRest[] = R"(\1;\5)";
const char kNumberAndName[] = R"(\1;\2)";

bool isBlank(char c)
{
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
    if (semicolon <= 0) return false;
    number = extracted.left(semicolon);
    rest = trimmed(extracted.mid(semicolon + 1));
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool spansLines(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n');
}

// The list-entry pattern on a text of one line, without the pattern engine: totals walk every entry of lists
// of 100,000. Same result as the pattern: a '+' at most, 11 to 14 digits, ';' or '|' right after them, then
// at least one character after the spaces.
bool matchListEntry(const QByteArray &line, QByteArray &number, QByteArray &text)
{
    const qsizetype n = line.size();
    qsizetype i = line.startsWith('+') ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < n && isDigit(line[i]))
        ++i;
    const qsizetype digits = i - digitsFrom;
    if (digits < 11 || digits > 14 || i >= n || (line[i] != ';' && line[i] != '|')) return false;
    number = line.left(i);
    ++i;
    while (i < n && line[i] == ' ')
        ++i;
    text = trimmed(line.mid(i));
    return !text.isEmpty();
}

// The personal-entry pattern on a text of one line: the leading run of '+' and digits, an optional ';', the
// rest.
bool matchPersonalEntry(const QByteArray &line, QByteArray &number, QByteArray &name)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && (isDigit(line[i]) || line[i] == '+'))
        ++i;
    if (i == 0) return false;
    number = line.left(i);
    if (i < n && line[i] == ';') ++i;
    name = trimmed(line.mid(i));
    return true;
}

} // namespace

ListEntry parseListEntry(const QByteArray &entry)
{
    ListEntry result;
    const QByteArray line = trimmed(entry);
    if (line.isEmpty()) {
        result.fault = EntryFault::Empty;
        return result;
    }
    const bool matched = spansLines(line) ? splitExtract(RegexExtract(kListEntry, kNumberAndRest, line),
                                                         result.phone, result.text)
                                          : matchListEntry(line, result.phone, result.text);
    if (!matched) {
        result = ListEntry();
        result.fault = EntryFault::NoNumber;
    }
    return result;
}

PersonalEntry parsePersonalEntry(const QByteArray &entry)
{
    PersonalEntry result;
    const QByteArray line = trimmed(entry);
    if (line.isEmpty()) {
        result.fault = EntryFault::Empty;
        return result;
    }
    const bool matched = spansLines(line) ? splitExtract(RegexExtract(kPersonalEntry, kNumberAndName, line),
                                                         result.phone, result.name)
                                          : matchPersonalEntry(line, result.phone, result.name);
    if (!matched) {
        result = PersonalEntry();
        result.fault = EntryFault::NoNumber;
    }
    return result;
}
