#include "core/text/pcre_tables.h"

#include "core/text/cp1251.h"

#include <QChar>

#include <array>

namespace {

// Offsets and bits of pcre2_maketables()'s layout (pcre2_internal.h; unchanged throughout PCRE2 10.x).
constexpr int kLowerCaseOffset = 0;
constexpr int kFlipCaseOffset = 256;
constexpr int kClassBitsOffset = 512;
constexpr int kTypesOffset = kClassBitsOffset + 320;

enum ClassBitmap : int {
    BitsSpace = 0,
    BitsXDigit = 32,
    BitsDigit = 64,
    BitsUpper = 96,
    BitsLower = 128,
    BitsWord = 160,
    BitsGraph = 192,
    BitsPrint = 224,
    BitsPunct = 256,
    BitsCntrl = 288,
};

enum TypeBit : unsigned char {
    TypeSpace = 0x01,
    TypeLetter = 0x02,
    TypeLowerLetter = 0x04,
    TypeDigit = 0x08,
    TypeWord = 0x10, // letter, digit or '_'
};

struct Traits
{
    bool upper = false;
    bool lower = false;
    bool letter = false; // a letter without case would still count
    bool digit = false;
    bool xdigit = false;
    bool space = false;
    bool graph = false;
    bool print = false;
    bool cntrl = false;
    unsigned char toLower = 0;
    unsigned char toUpper = 0;
};

// ASCII keeps the C locale's classes, so patterns written for plain Latin text behave as everywhere else.
Traits asciiTraits(unsigned char b)
{
    Traits t;
    t.toLower = t.toUpper = b;
    t.upper = b >= 'A' && b <= 'Z';
    t.lower = b >= 'a' && b <= 'z';
    t.letter = t.upper || t.lower;
    t.digit = b >= '0' && b <= '9';
    t.xdigit = t.digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
    t.space = b == ' ' || (b >= '\t' && b <= '\r');
    t.graph = b > ' ' && b < 0x7F;
    t.print = b >= ' ' && b < 0x7F;
    t.cntrl = b < ' ' || b == 0x7F;
    if (t.upper) t.toLower = b + ('a' - 'A');
    if (t.lower) t.toUpper = b - ('a' - 'A');
    return t;
}

unsigned char encode(char16_t u, unsigned char fallback)
{
    const QByteArray b = cp1251::fromUnicode(QString(QChar(u)));
    // A character the code page lacks comes back as '?'; keep the byte itself then.
    return (b.size() == 1 && (b[0] != '?' || u == u'?')) ? static_cast<unsigned char>(b[0]) : fallback;
}

// The upper half takes its classes from the Unicode character each byte stands for. Only Cyrillic letters
// are letters there: the micro sign is left out, as a Russian user would not expect it in \w.
Traits upperHalfTraits(unsigned char b)
{
    Traits t;
    t.toLower = t.toUpper = b;
    const QChar u = cp1251::toUnicode(QByteArray(1, static_cast<char>(b))).at(0);
    const bool cyrillic = u.unicode() >= 0x0400 && u.unicode() <= 0x04FF;
    t.letter = cyrillic && u.isLetter();
    t.upper = t.letter && u.isUpper();
    t.lower = t.letter && u.isLower();
    if (t.upper) t.toLower = encode(u.toLower().unicode(), b);
    if (t.lower) t.toUpper = encode(u.toUpper().unicode(), b);
    t.print = u.isPrint() && u.category() != QChar::Other_Format;
    t.graph = t.print && !u.isSpace();
    t.cntrl = u.category() == QChar::Other_Control;
    return t;
}

struct Tables
{
    std::array<unsigned char, Cp1251PcreTablesLength> bytes{};

    Tables()
    {
        unsigned char *lower = bytes.data() + kLowerCaseOffset;
        unsigned char *flip = bytes.data() + kFlipCaseOffset;
        unsigned char *bits = bytes.data() + kClassBitsOffset;
        unsigned char *types = bytes.data() + kTypesOffset;
        for (int i = 0; i < 256; ++i) {
            const auto b = static_cast<unsigned char>(i);
            const Traits t = b < 0x80 ? asciiTraits(b) : upperHalfTraits(b);
            lower[i] = t.toLower;
            flip[i] = t.lower ? t.toUpper : t.toLower;
            const auto set = [&](int bitmap, bool on) {
                if (on) bits[bitmap + i / 8] |= static_cast<unsigned char>(1u << (i & 7));
            };
            const bool alnum = t.letter || t.digit;
            set(BitsSpace, t.space);
            set(BitsXDigit, t.xdigit);
            set(BitsDigit, t.digit);
            set(BitsUpper, t.upper);
            set(BitsLower, t.lower);
            set(BitsWord, alnum || b == '_');
            set(BitsGraph, t.graph);
            set(BitsPrint, t.print);
            set(BitsPunct, t.graph && !alnum);
            set(BitsCntrl, t.cntrl);
            unsigned char type = 0;
            if (t.space) type |= TypeSpace;
            if (t.letter) type |= TypeLetter;
            if (t.lower) type |= TypeLowerLetter;
            if (t.digit) type |= TypeDigit;
            if (alnum || b == '_') type |= TypeWord;
            types[i] = type;
        }
    }
};

} // namespace

const unsigned char *cp1251PcreTables()
{
    static const Tables tables;
    return tables.bytes.data();
}
