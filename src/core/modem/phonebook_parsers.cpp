/*
 * Turns the information lines of phone-book replies into values. Each parser but cpbr finds its
 * one line with infoLine, while cpbr tries every line, and each matches with a static regular
 * expression built once. Replies that cannot be read give nullopt or are left out. phoneText
 * decodes the raw names and numbers that cpbr keeps as bytes.
 */
#include "core/modem/phonebook_parsers.h"

#include <QRegularExpression>

namespace at::parse {

namespace {

// Only the first line with the prefix counts; the rest of it is trimmed, and no such line gives an
// empty array.
QByteArray infoLine(const QList<QByteArray> &lines, const QByteArray &prefix)
{
    for (const QByteArray &line : lines)
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    return {};
}

bool isHex(const QByteArray &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    }
    // An empty text is not hex, so phoneText returns it as it stands.
    return !text.isEmpty();
}

} // namespace

std::optional<QStringList> cpbsTest(const QList<QByteArray> &lines)
{
    const QByteArray body = infoLine(lines, "+CPBS:");
    if (body.isEmpty()) return std::nullopt;
    static const QRegularExpression name(QStringLiteral("\"([A-Za-z0-9]+)\""));
    QStringList names;
    for (auto it = name.globalMatch(QString::fromLatin1(body)); it.hasNext();) {
        const QString found = it.next().captured(1).toUpper();
        // Names are compared after upper-casing, so "sm" and "SM" count once, at the place of the
        // first.
        if (!names.contains(found)) names.append(found);
    }
    if (names.isEmpty()) return std::nullopt;
    return names;
}

std::optional<BookRange> cpbrTest(const QList<QByteArray> &lines)
{
    const QByteArray body = infoLine(lines, "+CPBR:");
    static const QRegularExpression form(QStringLiteral(
        "^\\(\\s*(\\d+)\\s*(?:-\\s*(\\d+))?\\s*\\)\\s*(?:,\\s*(\\d*)\\s*)?(?:,\\s*(\\d*)\\s*)?"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(body));
    if (!match.hasMatch()) return std::nullopt;
    BookRange range;
    range.first = match.captured(1).toInt();
    // A single place such as "(5)" has no second capture, so first and last are both 5.
    range.last = match.capturedStart(2) >= 0 ? match.captured(2).toInt() : range.first;
    bool ok = false;
    // An empty length field fails toInt, leaving -1 for "not given".
    if (const int n = match.captured(3).toInt(&ok); ok) range.numberLength = n;
    if (const int n = match.captured(4).toInt(&ok); ok) range.textLength = n;
    // "(0-0)" is refused here because last is 0; "()" has already failed the match, which needs a
    // digit.
    if (range.first < 0 || range.last < range.first || range.last == 0) return std::nullopt;
    return range;
}

QList<BookEntry> cpbr(const QList<QByteArray> &lines)
{
    static const QRegularExpression form(
        QStringLiteral("^\\+CPBR:\\s*(\\d+)\\s*,\\s*\"([^\"]*)\"\\s*,\\s*(\\d*)\\s*(?:,\\s*\"([^\"]*)\")?"));
    QList<BookEntry> entries;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(line));
        if (!match.hasMatch()) continue;
        BookEntry entry;
        entry.index = match.captured(1).toInt();
        entry.number = match.captured(2).toLatin1();
        bool ok = false;
        entry.type = match.captured(3).toInt(&ok);
        // An empty type field becomes -1 rather than 0.
        if (!ok) entry.type = -1;
        entry.text = match.captured(4).toLatin1();
        entries.append(entry);
    }
    return entries;
}

std::optional<QByteArray> cscsRead(const QList<QByteArray> &lines)
{
    const QByteArray body = infoLine(lines, "+CSCS:");
    if (body.size() < 2 || !body.startsWith('"') || !body.endsWith('"')) return std::nullopt;
    return body.mid(1, body.size() - 2);
}

QString phoneText(const QByteArray &text, bool ucs2)
{
    if (!ucs2) return QString::fromLatin1(text);
    // Non-hex text, or hex whose length is not a multiple of four (whole UTF-16 units), is
    // returned as Latin-1.
    if (!isHex(text) || text.size() % 4 != 0) return QString::fromLatin1(text);
    const QByteArray octets = QByteArray::fromHex(text);
    QString out;
    for (qsizetype i = 0; i + 1 < octets.size(); i += 2)
        out += QChar(char16_t((uchar(octets.at(i)) << 8) | uchar(octets.at(i + 1))));
    return out;
}

} // namespace at::parse
