/*
 * Turns the information lines of AT replies into typed values and keeps no state between calls. A
 * shared layer finds the first "<prefix>:" line, splits its parameters at top-level commas, strips
 * quotes and checks for numbers, digits or hex. Each public parser applies one reply form on top
 * of that layer and gives nothing on a mismatch. The identity parsers go through bareOrPrefixed,
 * so they accept both a bare first line and a prefixed one. The listing and read parsers scan
 * forward past non-hex lines to pair each header with its PDU.
 */
#include "core/modem/at_parsers.h"

#include <cctype>

namespace at::parse {

namespace {

// The text after "<prefix>:" of the first line that has it.
std::optional<QByteArray> payload(const QList<QByteArray> &lines, const char *prefix)
{
    // The colon is part of the match, so "+CPMS" never matches "+CPMSX: ...". Only the first
    // matching line counts; later lines with the same prefix are ignored.
    const QByteArray head = QByteArray(prefix) + ':';
    for (const QByteArray &line : lines) {
        if (line.startsWith(head)) return line.mid(head.size()).trimmed();
    }
    return std::nullopt;
}

// The first line, with an optional "<prefix>:" taken off: the identity commands answer either way.
std::optional<QByteArray> bareOrPrefixed(const QList<QByteArray> &lines, const char *prefix)
{
    // A prefixed line anywhere in the reply wins over the first line. With no lines at all there
    // is nothing; otherwise the whole first line is used, e.g. "490154203237518".
    if (const std::optional<QByteArray> text = payload(lines, prefix)) return text;
    if (lines.isEmpty()) return std::nullopt;
    return lines.first().trimmed();
}

// Splits a parameter list at the commas that stand outside quotes and parentheses.
QList<QByteArray> fields(const QByteArray &text)
{
    QList<QByteArray> result;
    QByteArray current;
    bool quoted = false;
    int depth = 0;
    // Parentheses count only outside quotes, and a ")" at depth 0 is ignored, so
    // `("ME","SM"),("ME")` splits into `("ME","SM")` and `("ME")`.
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && depth > 0)
            --depth;
        if (c == ',' && !quoted && depth == 0) {
            result.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last field is always appended, so the result is never empty: "" gives one empty field
    // and "a,," gives three. Callers rely on this when they call first() or last() without
    // checking the size.
    result.append(current.trimmed());
    return result;
}

QByteArray unquote(const QByteArray &field)
{
    QByteArray text = field.trimmed();
    // Quotes are taken off only when they stand at both ends; a lone `"` stays as it is.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) return text.mid(1, text.size() - 2);
    return text;
}

std::optional<int> number(const QByteArray &field)
{
    bool ok = false;
    // An empty field, such as the skipped <alpha> in "1,1,,24", gives nothing.
    const int value = field.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool allDigits(const QByteArray &text)
{
    // No sign, blank or quote is allowed, so "+7916..." fails.
    if (text.isEmpty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isHex(const QByteArray &text)
{
    // Each octet needs two hex digits, so an odd-length line is never taken as a PDU.
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::optional<QString> digitString(const QList<QByteArray> &lines, const char *prefix)
{
    const std::optional<QByteArray> text = bareOrPrefixed(lines, prefix);
    if (!text) return std::nullopt;
    const QByteArray value = unquote(*text);
    // Quotes are removed before the digit check, so `+CGSN: "490154203237518"` passes while a
    // value with a letter or blank fails.
    return allDigits(value) ? std::optional<QString>(QString::fromLatin1(value)) : std::nullopt;
}

std::optional<QString> identityText(const QList<QByteArray> &lines, const char *prefix)
{
    const std::optional<QByteArray> text = bareOrPrefixed(lines, prefix);
    if (!text) return std::nullopt;
    // The value is trimmed again after unquoting, so `"  "` gives nothing rather than an empty
    // name.
    const QByteArray value = unquote(*text).trimmed();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(value));
}

struct PinEntry
{
    const char *text;
    PinStatus::State state;
    // -1 marks READY, the one code that has no error number.
    int cmeCode;
};

// The codes of +CPIN: (TS 27.007 §8.3) and the +CME ERROR number that stands for each.
constexpr PinEntry PinCodes[] = {
    {"READY", PinStatus::State::Ready, -1},       // +CPIN: READY
    {"SIM PIN", PinStatus::State::SimPin, 11},    // +CPIN: SIM PIN
    {"SIM PUK", PinStatus::State::Locked, 12},    // +CPIN: SIM PUK
    {"PH-SIM PIN", PinStatus::State::Locked, 5},  // +CPIN: PH-SIM PIN
    {"PH-FSIM PIN", PinStatus::State::Locked, 6}, // +CPIN: PH-FSIM PIN
    {"PH-FSIM PUK", PinStatus::State::Locked, 7}, // +CPIN: PH-FSIM PUK
    // PIN2 guards fixed dialling and the like, not SMS: the phone is usable.
    {"SIM PIN2", PinStatus::State::Ready, 17},       // +CPIN: SIM PIN2
    {"SIM PUK2", PinStatus::State::Ready, 18},       // +CPIN: SIM PUK2
    {"PH-NET PIN", PinStatus::State::Locked, 40},    // +CPIN: PH-NET PIN
    {"PH-NET PUK", PinStatus::State::Locked, 41},    // +CPIN: PH-NET PUK
    {"PH-NETSUB PIN", PinStatus::State::Locked, 42}, // +CPIN: PH-NETSUB PIN
    {"PH-NETSUB PUK", PinStatus::State::Locked, 43}, // +CPIN: PH-NETSUB PUK
    {"PH-SP PIN", PinStatus::State::Locked, 44},     // +CPIN: PH-SP PIN
    {"PH-SP PUK", PinStatus::State::Locked, 45},     // +CPIN: PH-SP PUK
    {"PH-CORP PIN", PinStatus::State::Locked, 46},   // +CPIN: PH-CORP PIN
    {"PH-CORP PUK", PinStatus::State::Locked, 47},   // +CPIN: PH-CORP PUK
};

} // namespace

std::optional<QList<Storage>> cpmsRead(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+CPMS");
    if (!text) return std::nullopt;
    const QList<QByteArray> parts = fields(*text);
    // The form is decided by the first field alone: quoted means name,used,total triples,
    // otherwise used,total pairs.
    const bool named = !parts.isEmpty() && parts.first().startsWith('"');
    const int step = named ? 3 : 2;
    // The count must be a positive multiple of the step. For example, `"ME",3,100,"SM",0,50` has 6
    // fields with step 3, which gives two storages.
    if (parts.size() < step || parts.size() % step != 0) return std::nullopt;
    QList<Storage> result;
    for (qsizetype i = 0; i < parts.size(); i += step) {
        Storage storage;
        if (named) storage.name = QString::fromLatin1(unquote(parts.at(i)));
        // used sits at i+1 and total at i+2 for triples, or at i and i+1 for pairs. A non-number
        // anywhere rejects the whole reply, not just that storage.
        const std::optional<int> used = number(parts.at(i + step - 2));
        const std::optional<int> total = number(parts.at(i + step - 1));
        if (!used || !total) return std::nullopt;
        storage.used = *used;
        storage.total = *total;
        result.append(storage);
    }
    return result;
}

std::optional<QList<QStringList>> cpmsTest(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+CPMS");
    if (!text || text->isEmpty()) return std::nullopt;
    QList<QStringList> result;
    for (const QByteArray &group : fields(*text)) {
        QByteArray inner = group.trimmed();
        // A group without parentheses, such as a bare `"ME"`, is still split and taken as a list
        // of one name.
        if (inner.startsWith('(') && inner.endsWith(')')) inner = inner.mid(1, inner.size() - 2);
        QStringList names;
        for (const QByteArray &name : fields(inner)) {
            const QByteArray value = unquote(name);
            if (!value.isEmpty()) names.append(QString::fromLatin1(value));
        }
        // An empty group such as "()" rejects the whole reply.
        if (names.isEmpty()) return std::nullopt;
        result.append(names);
    }
    return result;
}

QList<ListedMessage> cmgl(const QList<QByteArray> &lines)
{
    QList<ListedMessage> result;
    const QByteArray head = QByteArrayLiteral("+CMGL:");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(head)) continue;
        const QList<QByteArray> parts = fields(lines.at(i).mid(head.size()));
        // At least index, stat and length are needed; length is the last field whatever stands
        // before it. A header on the last line has no PDU and is skipped.
        if (parts.size() < 3 || i + 1 >= lines.size()) continue;
        const std::optional<int> index = number(parts.at(0));
        const std::optional<int> stat = number(parts.at(1));
        const std::optional<int> length = number(parts.last());
        if (!index || !stat || !length) continue;
        // A line the phone slipped in on its own (a vendor status line nobody knows) may stand between
        // the header and its PDU: the PDU is the next hex line before the next header.
        qsizetype body = i + 1;
        while (body < lines.size() && !lines.at(body).startsWith(head) && !isHex(lines.at(body).trimmed()))
            ++body;
        // When another header comes first, this entry is dropped. The outer loop then steps over
        // the stray lines because they do not start with the header.
        if (body >= lines.size() || lines.at(body).startsWith(head)) continue;
        // The outer loop resumes after the PDU, so a hex line is never read as a header.
        i = body;
        result.append({*index, *stat, *length, lines.at(body).trimmed().toUpper()});
    }
    return result;
}

std::optional<QString> copsRead(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+COPS");
    if (!text) return std::nullopt;
    const QList<QByteArray> parts = fields(*text);
    // "+COPS: 0" gives an empty name (registered nowhere), while a missing +COPS line gives
    // nothing.
    if (parts.size() < 3) return QString();
    return QString::fromLatin1(unquote(parts.at(2)));
}

std::optional<int> cbc(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+CBC");
    if (!text) return std::nullopt;
    const QList<QByteArray> parts = fields(*text);
    if (parts.size() < 2) return std::nullopt;
    const std::optional<int> percent = number(parts.at(1));
    // "+CBC: 0,85" gives 85; "+CBC: 0,101" gives nothing.
    if (!percent || *percent < 0 || *percent > 100) return std::nullopt;
    return percent;
}

std::optional<QString> cgsn(const QList<QByteArray> &lines)
{
    return digitString(lines, "+CGSN");
}

std::optional<QString> cimi(const QList<QByteArray> &lines)
{
    return digitString(lines, "+CIMI");
}

std::optional<QString> cgmm(const QList<QByteArray> &lines)
{
    return identityText(lines, "+CGMM");
}

std::optional<QString> cgmi(const QList<QByteArray> &lines)
{
    return identityText(lines, "+CGMI");
}

std::optional<PinStatus> cpin(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+CPIN");
    if (!text) return std::nullopt;
    // The comparison is upper-cased, so "ready" matches READY. An unknown code gives nothing
    // rather than a guessed state.
    const QByteArray code = unquote(*text).trimmed().toUpper();
    for (const PinEntry &entry : PinCodes) {
        if (code == entry.text) return PinStatus{entry.state, entry.cmeCode};
    }
    return std::nullopt;
}

std::optional<int> cmgs(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+CMGS");
    if (!text) return std::nullopt;
    // fields never returns an empty list, so first() is always valid. Extra fields after the
    // reference are ignored.
    const std::optional<int> reference = number(fields(*text).first());
    if (!reference || *reference < 0 || *reference > 255) return std::nullopt;
    return reference;
}

std::optional<ListedMessage> cmgr(const QList<QByteArray> &lines)
{
    const QByteArray head = QByteArrayLiteral("+CMGR:");
    // A header on the last line has no room for a PDU and is never considered. Only the first
    // header is examined; the function returns there either way.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).startsWith(head)) continue;
        // <stat>,[<alpha>],<length>
        const QList<QByteArray> parts = fields(lines.at(i).mid(head.size()));
        const std::optional<int> stat = number(parts.first());
        const std::optional<int> length = number(parts.last());
        // With one field, stat and length read that same field, so at least two fields are
        // required.
        if (parts.size() < 2 || !stat || !length) return std::nullopt;
        // As in a listing, a line the phone slipped in may stand before the PDU.
        for (qsizetype body = i + 1; body < lines.size(); ++body) {
            const QByteArray pdu = lines.at(body).trimmed();
            // The index is 0 because the +CMGR header carries none.
            if (isHex(pdu)) return ListedMessage{0, *stat, *length, pdu.toUpper()};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> cdsLength(const QByteArray &line)
{
    // The last field is the length, so both "+CDS: 25" and "+CDS: ,25" give 25.
    const std::optional<QByteArray> text = payload({line.trimmed()}, "+CDS");
    if (!text) return std::nullopt;
    const std::optional<int> length = number(fields(*text).last());
    if (!length || *length < 1 || *length > 255) return std::nullopt;
    return length;
}

std::optional<StoredNotice> storedNotice(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    const qsizetype colon = text.indexOf(':');
    if (colon < 0 || !(text.startsWith("+CDSI:") || text.startsWith("+CMTI:"))) return std::nullopt;
    const QList<QByteArray> parts = fields(text.mid(colon + 1));
    const std::optional<int> index = number(parts.last());
    // A third field rejects the line. `+CMTI: "me",3` gives storage "ME" and index 3, and "+CMTI:
    // 3" gives an empty storage.
    if (parts.size() > 2 || !index || *index < 0) return std::nullopt;
    StoredNotice notice;
    if (parts.size() == 2) notice.storage = QString::fromLatin1(unquote(parts.first())).trimmed().toUpper();
    notice.index = *index;
    return notice;
}

std::optional<QList<QList<int>>> cnmiTest(const QList<QByteArray> &lines)
{
    const std::optional<QByteArray> text = payload(lines, "+CNMI");
    if (!text || text->isEmpty()) return std::nullopt;
    QList<QList<int>> result;
    for (const QByteArray &group : fields(*text)) {
        QByteArray inner = group.trimmed();
        // An empty group "()" becomes one empty item, whose number fails and rejects the reply.
        if (inner.startsWith('(') && inner.endsWith(')')) inner = inner.mid(1, inner.size() - 2);
        QList<int> values;
        for (const QByteArray &item : fields(inner)) {
            // "0-2" is 0, 1 and 2.
            const QList<QByteArray> ends = item.split('-');
            const std::optional<int> from = number(ends.first());
            const std::optional<int> to = number(ends.last());
            // A reversed range or one spanning more than 255 values rejects the reply, which
            // bounds the expansion.
            if (ends.size() > 2 || !from || !to || *from > *to || *to - *from > 255) return std::nullopt;
            for (int v = *from; v <= *to; ++v)
                values.append(v);
        }
        result.append(values);
    }
    return result;
}

} // namespace at::parse
