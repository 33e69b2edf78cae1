/*
 * Converts between Unicode and Windows-1251 bytes, and decides how to read a text file's bytes.
 * Decoding takes bytes 0x80..0xBF from kHigh and computes the alphabet at 0xC0..0xFF. Encoding
 * uses a reverse table for U+0400..U+045F, built once on first use, and a linear search of kHigh
 * for the other extras. fileBytesToUnicode and fromFileBytes detect UTF-8 by a byte-order mark or
 * a full validity check, and otherwise treat the bytes as Windows-1251.
 */
#include "core/text/cp1251.h"

#include <array>

namespace cp1251 {
namespace {

// Code points of bytes 0x80..0xFF. 0x98 is unassigned in the code page; it maps to U+0098 so that
// every byte survives a round trip.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8 (0xA8 = Ё)
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8 (0xB8 = ё, 0xB9 = №)
};

// Entries left at zero mean the code point has no byte, which encodeOne turns into '?'. U+0401
// gets cyrillic[1] = 0xA8 from the first loop; U+0410 gets cyrillic[0x10] = 0xC0 from the second.
struct ReverseTable
{
    // U+0400..U+045F map densely; the rest are looked up in the short list.
    std::array<unsigned char, 0x60> cyrillic{};
    ReverseTable()
    {
        for (int i = 0; i < 128; ++i) {
            const char16_t u = kHigh[i];
            if (u >= 0x0400 && u < 0x0460) cyrillic[u - 0x0400] = static_cast<unsigned char>(0x80 + i);
        }
        for (int i = 0; i < 32; ++i) { // А..Я, а..я at 0xC0..0xFF
            cyrillic[0x10 + i] = static_cast<unsigned char>(0xC0 + i);
            cyrillic[0x30 + i] = static_cast<unsigned char>(0xE0 + i);
        }
    }
};

const ReverseTable &reverse()
{
    static const ReverseTable table;
    return table;
}

// U+2116 lies outside the Cyrillic block, so the search finds it at index 0x39 and returns 0xB9;
// U+0098 returns 0x98, keeping the unassigned byte's round trip.
char encodeOne(char16_t u)
{
    if (u < 0x80) return static_cast<char>(u);
    if (u >= 0x0400 && u < 0x0460) {
        const unsigned char b = reverse().cyrillic[u - 0x0400];
        return b ? static_cast<char>(b) : '?';
    }
    for (int i = 0; i < 64; ++i) // 0x80..0xBF hold the non-letter extras
        if (kHigh[i] == u) return static_cast<char>(0x80 + i);
    return '?';
}

// Pure ASCII returns false, so such files stay on the Windows-1251 path. Lead bytes C0, C1 and
// F5..FF, stray continuation bytes and truncated sequences fail; e.g. D0 90 builds (0x10 << 6) |
// 0x10 = U+0410.
bool isValidUtf8WithNonAscii(const QByteArray &bytes)
{
    bool nonAscii = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF are
        // rejected too.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return nonAscii;
}

} // namespace

QByteArray fromUnicode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character and gives one '?', not two; a lone surrogate reaches
        // encodeOne and also becomes '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character outside the BMP: one '?'
            out.append('?');
            continue;
        }
        out.append(encodeOne(c.unicode()));
    }
    return out;
}

QString toUnicode(const QByteArray &bytes)
{
    // One QChar per byte, so the result has exactly the input's length.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    // Bytes 0xC0..0xFF are computed as U+0410 onward rather than read from kHigh, whose entries
    // past the first 64 are zero.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            d[i] = QChar(b);
        else if (b >= 0xC0)
            d[i] = QChar(char16_t(0x0410 + (b - 0xC0)));
        else
            d[i] = QChar(kHigh[b - 0x80]);
    }
    return out;
}

QString fileBytesToUnicode(const QByteArray &bytes)
{
    // The three-byte mark is dropped before decoding, so it never appears as a character.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (isValidUtf8WithNonAscii(bytes)) return QString::fromUtf8(bytes);
    return toUnicode(bytes);
}

QByteArray fromUtf8(const char *utf8)
{
    return fromUnicode(QString::fromUtf8(utf8));
}

QByteArray fromFileBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || isValidUtf8WithNonAscii(bytes))
        return fromUnicode(fileBytesToUnicode(bytes));
    // Bytes not recognised as UTF-8 come back as they are, with no decode-encode round trip.
    return bytes;
}

} // namespace cp1251
