#include "core/directory/phone_book.h"

#include "core/text/cp1251.h"
#include "core/text/text_files.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace {

// The cuts are plain scans rather than patterns: a book of 100,000 lines is cut at every load. A line holds
// no line break (the file's line ends split it), so a field is any run of one character or more.

// "number;name" -> "name;number": the first semicolon with text on both sides cuts; -1 when none does.
qsizetype firstCut(const QByteArray &line)
{
    for (qsizetype i = 1; i + 1 < line.size(); ++i)
        if (line[i] == ';') return i;
    return -1;
}

// Name and number of an entry: the last semicolon with text on both sides cuts; -1 when none does.
qsizetype lastCut(const QByteArray &entry)
{
    for (qsizetype i = entry.size() - 2; i >= 1; --i)
        if (entry[i] == ';') return i;
    return -1;
}

bool isPhoneCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '+';
}

// StripToPhone without a pattern run per entry: digits 0-9 and '+' kept.
QByteArray phoneDigits(QByteArrayView number)
{
    QByteArray out;
    out.reserve(number.size());
    for (const char c : number)
        if (isPhoneCharacter(c)) out.append(c);
    return out;
}

// Weight of one Windows-1251 character in the phone book's order; capitals weigh as small letters.
int collationWeight(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDF) c = static_cast<unsigned char>(c + 32); // А-Я -> а-я
    if (c == 0xA8) c = 0xB8;                                            // Ё -> ё
    if (c >= '0' && c <= '9') return 0x100 + (c - '0');
    if (c >= 'a' && c <= 'z') return 0x200 + (c - 'a');
    // а..е take 0..5, ё 6, ж..я 7..32.
    if (c == 0xB8) return 0x300 + 6;
    if (c >= 0xE0) {
        const int i = c - 0xE0;
        return 0x300 + (i <= 5 ? i : i + 1);
    }
    return c; // blanks, punctuation, signs and the letters of other languages, in code order
}

} // namespace

QString phoneBookPath(const QString &appFolder)
{
    return appFolder + QLatin1String("_phones_.txt");
}

PhoneBookFile readPhoneBook(const QString &path)
{
    const LoadedLines loaded = readListFile(path, kPhoneBookLimits);
    if (loaded.status != TextFileStatus::Ok) return {loaded.status, {}};
    PhoneBookFile book;
    book.entries.reserve(loaded.lines.size());
    for (const QByteArray &line : loaded.lines)
        book.entries.append(phoneBookEntry(line));
    return book;
}

QByteArray phoneBookEntry(const QByteArray &line)
{
    const qsizetype cut = firstCut(line);
    if (cut < 0) return line;
    QByteArray entry;
    entry.reserve(line.size());
    entry.append(line.constData() + cut + 1, line.size() - cut - 1);
    entry.append(';');
    entry.append(line.constData(), cut);
    return entry;
}

QByteArray entryName(const QByteArray &entry)
{
    const qsizetype cut = lastCut(entry);
    return cut < 0 ? entry : entry.left(cut);
}

QByteArray entryNumber(const QByteArray &entry)
{
    const qsizetype cut = lastCut(entry);
    return cut < 0 ? entry : entry.mid(cut + 1);
}

bool phoneBookLess(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = collationWeight(static_cast<unsigned char>(a.at(i)));
        const int wb = collationWeight(static_cast<unsigned char>(b.at(i)));
        if (wa != wb) return wa < wb;
    }
    return a.size() < b.size();
}

void sortPhoneBook(QList<QByteArray> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), phoneBookLess);
}

int findPhone(const QList<QByteArray> &entries, const QByteArray &number)
{
    const QByteArray key = phoneDigits(number);
    if (key.isEmpty()) return -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (phoneDigits(entryNumber(entries.at(i))) == key) return int(i);
    }
    return -1;
}

namespace {

void appendSortKey(QByteArray &out, const QByteArray &entry)
{
    // Each character's weight ranked among all the weights there are: fewer than 256 of them, so one byte
    // each, and comparing keys byte by byte (a shorter key first when one begins the other) is the order.
    static const std::array<char, 256> rank = [] {
        std::array<int, 256> weight{};
        for (int c = 0; c < 256; ++c)
            weight[c] = collationWeight(static_cast<unsigned char>(c));
        std::array<int, 256> sorted = weight;
        std::sort(sorted.begin(), sorted.end());
        const auto end = std::unique(sorted.begin(), sorted.end());
        std::array<char, 256> r{};
        for (int c = 0; c < 256; ++c)
            r[c] = char(std::lower_bound(sorted.begin(), end, weight[c]) - sorted.begin());
        return r;
    }();
    const qsizetype at = out.size();
    out.resize(at + entry.size());
    char *key = out.data() + at;
    for (qsizetype i = 0; i < entry.size(); ++i)
        key[i] = rank[static_cast<unsigned char>(entry[i])];
}

} // namespace

QByteArray phoneBookSortKey(const QByteArray &entry)
{
    QByteArray key;
    appendSortKey(key, entry);
    return key;
}

PhoneBook::PhoneBook(const QList<QByteArray> &entries, bool byName)
{
    m_records.reserve(entries.size());
    for (const QByteArray &entry : entries)
        m_records.append({entry, int(lastCut(entry))});
    if (byName) order();
    buildIndex();
}

QByteArray PhoneBook::name(qsizetype i) const
{
    const Record &r = m_records.at(i);
    return r.cut < 0 ? r.entry : r.entry.left(r.cut);
}

QByteArray PhoneBook::number(qsizetype i) const
{
    const Record &r = m_records.at(i);
    return r.cut < 0 ? r.entry : r.entry.mid(r.cut + 1);
}

void PhoneBook::sortByName()
{
    order();
    buildIndex();
}

void PhoneBook::order()
{
    // The keys one after the other in one buffer: no allocation per entry.
    QByteArray keys;
    qsizetype total = 0;
    for (const Record &r : std::as_const(m_records))
        total += r.entry.size();
    keys.reserve(total);
    QList<qsizetype> keyAt;
    keyAt.reserve(m_records.size() + 1);
    for (const Record &r : std::as_const(m_records)) {
        keyAt.append(keys.size());
        appendSortKey(keys, r.entry);
    }
    keyAt.append(keys.size());
    const auto key = [&](qsizetype i) {
        return std::string_view(keys.constData() + keyAt[i], size_t(keyAt[i + 1] - keyAt[i]));
    };
    QList<qsizetype> byKey(m_records.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    // string_view compares as memcmp does, bytes unsigned, a shorter key first when one begins the other.
    std::stable_sort(byKey.begin(), byKey.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
    QList<Record> sorted;
    sorted.reserve(m_records.size());
    for (const qsizetype i : std::as_const(byKey))
        sorted.append(m_records[i]);
    m_records = std::move(sorted);
}

int PhoneBook::find(const QByteArray &number) const
{
    const QByteArray key = phoneDigits(number);
    if (key.isEmpty()) return -1;
    const size_t hash = qHash(QByteArrayView(key));
    auto it = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), std::pair<size_t, int>(hash, -1));
    // Entries of one hash are in their order: the first with the number answers, as a search from the top
    // would.
    for (; it != m_byNumber.end() && it->first == hash; ++it)
        if (digitsOf(it->second) == QByteArrayView(key)) return it->second;
    return -1;
}

int PhoneBook::findNormalized(const QByteArray &number) const
{
    const QString key = normalizedNumber(cp1251::toUnicode(number));
    if (key.isEmpty()) return -1;
    if (!m_normalizedBuilt) {
        m_byNormalized.clear();
        m_byNormalized.reserve(m_records.size());
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            const QString n = normalizedNumber(cp1251::toUnicode(this->number(i)));
            if (!n.isEmpty() && !m_byNormalized.contains(n)) m_byNormalized.insert(n, int(i));
        }
        m_normalizedBuilt = true;
    }
    return m_byNormalized.value(key, -1);
}

QByteArrayView PhoneBook::digitsOf(qsizetype i) const
{
    return QByteArrayView(m_digits.constData() + m_digitsAt[i], m_digitsAt[i + 1] - m_digitsAt[i]);
}

void PhoneBook::buildIndex()
{
    m_normalizedBuilt = false;
    m_byNormalized.clear();
    m_digits.clear();
    m_digitsAt.clear();
    m_digitsAt.reserve(m_records.size() + 1);
    for (const Record &r : std::as_const(m_records)) {
        m_digitsAt.append(m_digits.size());
        const QByteArrayView number =
            r.cut < 0 ? QByteArrayView(r.entry) : QByteArrayView(r.entry).sliced(r.cut + 1);
        for (const char c : number)
            if (isPhoneCharacter(c)) m_digits.append(c);
    }
    m_digitsAt.append(m_digits.size());
    m_byNumber.clear();
    m_byNumber.reserve(m_records.size());
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const QByteArrayView digits = digitsOf(i);
        // An entry without digits is found by no number.
        if (!digits.isEmpty()) m_byNumber.append({qHash(digits), int(i)});
    }
    std::sort(m_byNumber.begin(), m_byNumber.end());
}
