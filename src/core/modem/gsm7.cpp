#include "core/modem/gsm7.h"

#include <QHash>

namespace gsm7 {

namespace {

// Default alphabet, indexed by septet. 0x1B is the escape to the extension table; it has no character of its
// own.
constexpr char16_t kDefault[128] = {
    // 0x00 - 0x0F: @ £ $ ¥ è é ù ì ò Ç LF Ø ø CR Å å
    u'@', u'\u00A3', u'$', u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', u'\u00F2', u'\u00C7', u'\n',
    u'\u00D8', u'\u00F8', u'\r', u'\u00C5', u'\u00E5',
    // 0x10 - 0x1F: Δ _ Φ Γ Λ Ω Π Ψ Σ Θ Ξ ESC Æ æ ß É
    u'\u0394', u'_', u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', u'\u03A3', u'\u0398',
    u'\u039E', u' ', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    // 0x20 - 0x2F: space ! " # ¤ % & ' ( ) * + , - . /
    u' ', u'!', u'"', u'#', u'\u00A4', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    // 0x30 - 0x3F: 0-9 : ; < = > ?
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    // 0x40 - 0x5F: ¡ A-Z Ä Ö Ñ Ü §
    u'\u00A1', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O', u'P',
    u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC',
    u'\u00A7',
    // 0x60 - 0x7F: ¿ a-z ä ö ñ ü à
    u'\u00BF', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o', u'p',
    u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC',
    u'\u00E0'};

struct Extension
{
    char code; // septet after the escape
    char16_t ch;
};

// Extension table: ESC + code. Sample: "{" is sent as the septets 1B 28.
constexpr Extension kExtension[] = {
    {0x0A, u'\f'},     // 1B 0A  form feed
    {0x14, u'^'},      // 1B 14
    {0x28, u'{'},      // 1B 28
    {0x29, u'}'},      // 1B 29
    {0x2F, u'\\'},     // 1B 2F
    {0x3C, u'['},      // 1B 3C
    {0x3D, u'~'},      // 1B 3D
    {0x3E, u']'},      // 1B 3E
    {0x40, u'|'},      // 1B 40
    {0x65, u'\u20AC'}, // 1B 65  euro sign
};

// Character -> septet; values above 0xFF are extension codes + 0x100.
const QHash<char16_t, int> &reverseTable()
{
    static const QHash<char16_t, int> table = [] {
        QHash<char16_t, int> t;
        for (int i = 0; i < 128; ++i)
            if (i != kEscape) t.insert(kDefault[i], i);
        for (const Extension &e : kExtension)
            t.insert(e.ch, 0x100 | e.code);
        return t;
    }();
    return table;
}

} // namespace

int septetCount(char16_t ch)
{
    const auto it = reverseTable().constFind(ch);
    if (it == reverseTable().constEnd()) return 0;
    return *it > 0xFF ? 2 : 1;
}

QByteArray toSeptets(const QString &text, bool *ok)
{
    const QHash<char16_t, int> &table = reverseTable();
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    for (QChar c : text) {
        const auto it = table.constFind(c.unicode());
        if (it == table.constEnd()) {
            all = false;
            out.append('?');
        } else if (*it > 0xFF) {
            out.append(kEscape);
            out.append(char(*it & 0x7F));
        } else {
            out.append(char(*it));
        }
    }
    if (ok) *ok = all;
    return out;
}

QString fromSeptets(const QByteArray &septets)
{
    QString out;
    out.reserve(septets.size());
    for (qsizetype i = 0; i < septets.size(); ++i) {
        const int s = septets[i] & 0x7F;
        if (s != kEscape) {
            out.append(QChar(kDefault[s]));
            continue;
        }
        if (i + 1 >= septets.size()) {
            out.append(u' ');
            break;
        }
        const int code = septets[++i] & 0x7F;
        if (code == kEscape) {
            // Reserved for a further extension table, which none defines yet: shown as a space.
            out.append(u' ');
            continue;
        }
        char16_t ch = kDefault[code];
        for (const Extension &e : kExtension)
            if (e.code == code) ch = e.ch;
        out.append(QChar(ch));
    }
    return out;
}

QByteArray pack(const QByteArray &septets, int fillBits)
{
    const qsizetype bits = fillBits + 7 * septets.size();
    QByteArray out((bits + 7) / 8, '\0');
    qsizetype bit = fillBits;
    for (char c : septets) {
        const unsigned v = unsigned(c) & 0x7F;
        const qsizetype byte = bit / 8;
        const int shift = int(bit % 8);
        out[byte] = char(quint8(out[byte]) | quint8(v << shift));
        if (shift > 1) out[byte + 1] = char(quint8(out[byte + 1]) | quint8(v >> (8 - shift)));
        bit += 7;
    }
    return out;
}

QByteArray unpack(const QByteArray &octets, int count, int fillBits)
{
    QByteArray out;
    if (count <= 0) return out;
    out.reserve(count);
    const qsizetype available = (qsizetype(octets.size()) * 8 - fillBits) / 7;
    const qsizetype n = qMin<qsizetype>(count, qMax<qsizetype>(available, 0));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype bit = fillBits + 7 * i;
        const qsizetype byte = bit / 8;
        const int shift = int(bit % 8);
        unsigned v = quint8(octets[byte]) >> shift;
        if (shift > 1) v |= unsigned(quint8(octets[byte + 1])) << (8 - shift);
        out.append(char(v & 0x7F));
    }
    return out;
}

} // namespace gsm7
