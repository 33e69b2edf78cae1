#include "core/directory/phone_book.h"

#include "core/text/linebreak.h"
#include "core/text/regex.h"
#include "core/text/text_files.h"

#include <algorithm>

namespace {

// "number;name" -> "name;number"; lazy on both sides, so the first semicolon with text on both sides cuts.
const char kSwapPattern[] = "^(.+?);(.+?)$";
// Name and number of an entry: the last semicolon with text on both sides cuts.
const char kPartsPattern[] = "^(.+);(.+?)$";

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

QString PhoneBookPath(const QString &appFolder)
{
    return appFolder + QLatin1String("_phones_.txt");
}

PhoneBookFile ReadPhoneBook(const QString &path)
{
    const LoadedLines loaded = ReadListFile(path, kPhoneBookLimits);
    if (loaded.status != TextFileStatus::Ok) return {loaded.status, {}};
    PhoneBookFile book;
    book.entries.reserve(loaded.lines.size());
    for (const QByteArray &line : loaded.lines)
        book.entries.append(PhoneBookEntry(line));
    return book;
}

QByteArray PhoneBookEntry(const QByteArray &line)
{
    return RegexReplaceAll(line, kSwapPattern, "\\2;\\1");
}

QByteArray EntryName(const QByteArray &entry)
{
    return RegexReplaceAll(entry, kPartsPattern, "\\1");
}

QByteArray EntryNumber(const QByteArray &entry)
{
    return RegexReplaceAll(entry, kPartsPattern, "\\2");
}

bool PhoneBookLess(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = collationWeight(static_cast<unsigned char>(a.at(i)));
        const int wb = collationWeight(static_cast<unsigned char>(b.at(i)));
        if (wa != wb) return wa < wb;
    }
    return a.size() < b.size();
}

void SortPhoneBook(QList<QByteArray> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), PhoneBookLess);
}

int FindPhone(const QList<QByteArray> &entries, const QByteArray &number)
{
    const QByteArray key = StripToPhone(number);
    if (key.isEmpty()) return -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (StripToPhone(EntryNumber(entries.at(i))) == key) return int(i);
    }
    return -1;
}
