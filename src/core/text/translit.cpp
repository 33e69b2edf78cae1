#include "core/text/translit.h"

#include <array>
#include <cstring>

namespace {

// One byte and what it becomes; bytes are Windows-1251 codes.
struct ByteRow
{
    unsigned char from;
    const char *to;
};

// Russian to Latin, one row per letter.
constexpr ByteRow kRussianToLatin[] = {
    {0xC0, "A"},   {0xE0, "a"},   // А а
    {0xC1, "B"},   {0xE1, "b"},   // Б б
    {0xC2, "V"},   {0xE2, "v"},   // В в
    {0xC3, "G"},   {0xE3, "g"},   // Г г
    {0xC4, "D"},   {0xE4, "d"},   // Д д
    {0xC5, "E"},   {0xE5, "e"},   // Е е
    {0xA8, "Yo"},  {0xB8, "yo"},  // Ё ё
    {0xC6, "Zh"},  {0xE6, "zh"},  // Ж ж
    {0xC7, "Z"},   {0xE7, "z"},   // З з
    {0xC8, "I"},   {0xE8, "i"},   // И и
    {0xC9, "J"},   {0xE9, "j"},   // Й й
    {0xCA, "K"},   {0xEA, "k"},   // К к
    {0xCB, "L"},   {0xEB, "l"},   // Л л
    {0xCC, "M"},   {0xEC, "m"},   // М м
    {0xCD, "N"},   {0xED, "n"},   // Н н
    {0xCE, "O"},   {0xEE, "o"},   // О о
    {0xCF, "P"},   {0xEF, "p"},   // П п
    {0xD0, "R"},   {0xF0, "r"},   // Р р
    {0xD1, "S"},   {0xF1, "s"},   // С с
    {0xD2, "T"},   {0xF2, "t"},   // Т т
    {0xD3, "U"},   {0xF3, "u"},   // У у
    {0xD4, "F"},   {0xF4, "f"},   // Ф ф
    {0xD5, "H"},   {0xF5, "h"},   // Х х
    {0xD6, "C"},   {0xF6, "c"},   // Ц ц
    {0xD7, "Ch"},  {0xF7, "ch"},  // Ч ч
    {0xD8, "Sh"},  {0xF8, "sh"},  // Ш ш
    {0xD9, "Sch"}, {0xF9, "sch"}, // Щ щ
    {0xDA, "'"},   {0xFA, "'"},   // Ъ ъ
    {0xDB, "Y"},   {0xFB, "y"},   // Ы ы
    {0xDC, "'"},   {0xFC, "'"},   // Ь ь
    {0xDD, "E"},   {0xFD, "e"},   // Э э
    {0xDE, "Yu"},  {0xFE, "yu"},  // Ю ю
    {0xDF, "Ya"},  {0xFF, "ya"},  // Я я
};

// Latin letter groups to Russian, in the order they are applied: "sch" before "ch", so "sch" is always щ.
struct GroupRule
{
    const char *latin;
    unsigned char letter;
};
constexpr GroupRule kGroupsToRussian[] = {
    {"sch", 0xF9}, // щ
    {"Sch", 0xD9}, // Щ
    {"yo", 0xB8},  // ё
    {"zh", 0xE6},  // ж
    {"ch", 0xF7},  // ч
    {"sh", 0xF8},  // ш
    {"yu", 0xFE},  // ю
    {"ya", 0xFF},  // я
    {"Yo", 0xA8},  // Ё
    {"Zh", 0xC6},  // Ж
    {"Ch", 0xD7},  // Ч
    {"Sh", 0xD8},  // Ш
    {"Yu", 0xDE},  // Ю
    {"Ya", 0xDF},  // Я
};

// Single Latin characters to Russian; q, w and x have no letter.
constexpr ByteRow kLatinToRussian[] = {
    {'A', "\xC0"},  {'a', "\xE0"}, // А а
    {'B', "\xC1"},  {'b', "\xE1"}, // Б б
    {'C', "\xD6"},  {'c', "\xF6"}, // Ц ц
    {'D', "\xC4"},  {'d', "\xE4"}, // Д д
    {'E', "\xC5"},  {'e', "\xE5"}, // Е е
    {'F', "\xD4"},  {'f', "\xF4"}, // Ф ф
    {'G', "\xC3"},  {'g', "\xE3"}, // Г г
    {'H', "\xD5"},  {'h', "\xF5"}, // Х х
    {'I', "\xC8"},  {'i', "\xE8"}, // И и
    {'J', "\xC9"},  {'j', "\xE9"}, // Й й
    {'K', "\xCA"},  {'k', "\xEA"}, // К к
    {'L', "\xCB"},  {'l', "\xEB"}, // Л л
    {'M', "\xCC"},  {'m', "\xEC"}, // М м
    {'N', "\xCD"},  {'n', "\xED"}, // Н н
    {'O', "\xCE"},  {'o', "\xEE"}, // О о
    {'P', "\xCF"},  {'p', "\xEF"}, // П п
    {'R', "\xD0"},  {'r', "\xF0"}, // Р р
    {'S', "\xD1"},  {'s', "\xF1"}, // С с
    {'T', "\xD2"},  {'t', "\xF2"}, // Т т
    {'U', "\xD3"},  {'u', "\xF3"}, // У у
    {'V', "\xC2"},  {'v', "\xE2"}, // В в
    {'Y', "\xD3"},  {'y', "\xF3"}, // У у, as U: no rule gives Ы
    {'Z', "\xC7"},  {'z', "\xE7"}, // З з
    {'\'', "\xFC"},                // ь: both signs went to the apostrophe
};

// A byte-indexed replacement table: up to three output bytes per input byte.
struct ByteMap
{
    std::array<std::array<char, 3>, 256> replacement{};
    std::array<unsigned char, 256> length{};

    explicit ByteMap(const ByteRow *rows, std::size_t count)
    {
        for (int b = 0; b < 256; ++b) {
            replacement[b][0] = static_cast<char>(b);
            length[b] = 1;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t n = std::strlen(rows[i].to);
            std::memcpy(replacement[rows[i].from].data(), rows[i].to, n);
            length[rows[i].from] = static_cast<unsigned char>(n);
        }
    }

    // Writes the replacement of b at out (always three bytes, only length[b] of them meant) and returns the
    // position after it.
    char *put(char *out, unsigned char b) const
    {
        const std::array<char, 3> &bytes = replacement[b];
        out[0] = bytes[0];
        out[1] = bytes[1];
        out[2] = bytes[2];
        return out + length[b];
    }
};

const ByteMap &russianToLatin()
{
    static const ByteMap map(kRussianToLatin, std::size(kRussianToLatin));
    return map;
}

const ByteMap &latinToRussian()
{
    static const ByteMap map(kLatinToRussian, std::size(kLatinToRussian));
    return map;
}

// The group rules as a lookup on their first two letters, for one left-to-right pass. That pass gives what
// applying the rules one after another does: the groups end in h, o, u or a and start with none of those, so
// no two can overlap; only "sch" and "Sch" contain another group ("ch"), and they are tried first.
struct GroupIndex
{
    std::array<std::array<unsigned char, 256>, 256> twoLetter{}; // 0: no group starts with this pair
    std::array<unsigned char, 256> threeLetter{};                // by first letter, for "?ch"

    GroupIndex()
    {
        for (const GroupRule &r : kGroupsToRussian) {
            const auto first = static_cast<unsigned char>(r.latin[0]);
            const auto second = static_cast<unsigned char>(r.latin[1]);
            if (r.latin[2] == '\0')
                twoLetter[first][second] = r.letter;
            else
                threeLetter[first] = r.letter; // both are <letter>"ch"
        }
    }
};

const GroupIndex &groupIndex()
{
    static const GroupIndex index;
    return index;
}

} // namespace

// Both directions write into a buffer sized for the longest output and cut it to size at the end: a megabyte
// of text is transliterated in a few milliseconds. The output for one byte is at most three bytes, and put()
// always writes three, so the buffer keeps two spare bytes at its end.
QByteArray Rus2Translit(const QByteArray &text)
{
    const ByteMap &map = russianToLatin();
    QByteArray out(3 * text.size() + 2, Qt::Uninitialized);
    char *at = out.data();
    for (const char c : text)
        at = map.put(at, static_cast<unsigned char>(c));
    out.truncate(at - out.constData());
    return out;
}

QByteArray Translit2Rus(const QByteArray &text)
{
    const ByteMap &map = latinToRussian();
    const GroupIndex &groups = groupIndex();
    const auto *p = reinterpret_cast<const unsigned char *>(text.constData());
    const qsizetype n = text.size();
    QByteArray out(n + 2, Qt::Uninitialized);
    char *at = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (i + 2 < n && groups.threeLetter[c] && p[i + 1] == 'c' && p[i + 2] == 'h') {
            *at++ = static_cast<char>(groups.threeLetter[c]);
            i += 2;
        } else if (i + 1 < n && groups.twoLetter[c][p[i + 1]]) {
            *at++ = static_cast<char>(groups.twoLetter[c][p[i + 1]]);
            i += 1;
        } else {
            at = map.put(at, c);
        }
    }
    out.truncate(at - out.constData());
    return out;
}
