#include "core/modem/ussd.h"

#include "core/modem/gsm7.h"

#include <QRegularExpression>

namespace ussd {

namespace {

bool isHex(const QByteArray &text)
{
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Characters a plain request may hold: what operators' codes and menu answers are made of, and nothing that
// could close the quotes or the command line.
bool plainRequestCharacter(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
           c == '#' || c == '+' || c == ' ';
}

QString fromUcs2(const QByteArray &octets)
{
    QString text;
    text.reserve(octets.size() / 2);
    for (qsizetype i = 0; i + 1 < octets.size(); i += 2)
        text += QChar(char16_t((uchar(octets.at(i)) << 8) | uchar(octets.at(i + 1))));
    return text;
}

QString fromPacked(const QByteArray &octets)
{
    int count = int(octets.size() * 8 / 7);
    QByteArray septets = gsm7::unpack(octets, count);
    // Seven octets hold eight septets: a last septet of zero bits is padding, not '@'. A CR there is the
    // padding TS 23.038 6.1.2.3.1 prescribes for a text of seven characters short of a full octet.
    if (octets.size() % 7 == 0 && !septets.isEmpty() && (septets.back() == 0 || septets.back() == '\r'))
        septets.chop(1);
    return gsm7::fromSeptets(septets);
}

} // namespace

std::optional<QByteArray> requestString(const QString &text, Form form)
{
    if (text.isEmpty() || text.size() > kMaxRequestLength) return std::nullopt;
    if (form == Form::Text) {
        for (const QChar ch : text)
            if (!plainRequestCharacter(ch)) return std::nullopt;
        return text.toLatin1();
    }
    bool ok = true;
    QByteArray septets = gsm7::toSeptets(text, &ok);
    if (!ok || septets.size() > kMaxRequestLength) return std::nullopt;
    // Seven septets short of a full octet would leave a zero septet the network reads as '@': CR instead.
    if (septets.size() % 8 == 7) septets.append('\r');
    return gsm7::pack(septets).toHex().toUpper();
}

Alphabet alphabetOf(int dcs)
{
    if (dcs < 0) return Alphabet::Gsm7;
    const int group = (dcs >> 4) & 0x0F;
    switch (group) {
    case 0x0: // languages, GSM 7-bit
    case 0x2:
    case 0x3:
        return Alphabet::Gsm7;
    case 0x1:
        // 0x10: GSM 7-bit after a language; 0x11: UCS-2 after a language.
        return (dcs & 0x0F) == 1 ? Alphabet::Ucs2 : Alphabet::Gsm7;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x9: {
        if (group != 0x9 && (dcs & 0x20)) return Alphabet::Compressed;
        const int alphabet = (dcs >> 2) & 0x03;
        return alphabet == 1 ? Alphabet::Data8 : alphabet == 2 ? Alphabet::Ucs2 : Alphabet::Gsm7;
    }
    case 0xF:
        return (dcs & 0x04) ? Alphabet::Data8 : Alphabet::Gsm7;
    default:
        // Reserved groups: TS 23.038 says to take them as GSM 7-bit.
        return Alphabet::Gsm7;
    }
}

std::optional<QString> decodeText(const QByteArray &str, int dcs, TextForm form)
{
    switch (alphabetOf(dcs)) {
    case Alphabet::Compressed:
        return std::nullopt;
    case Alphabet::Ucs2: {
        if (!isHex(str) || str.size() % 4 != 0) return QString::fromUtf8(str);
        QString text = fromUcs2(QByteArray::fromHex(str));
        // With a language first (0x11), two characters name it.
        if (dcs == 0x11 && text.size() >= 2) text.remove(0, 2);
        return text;
    }
    case Alphabet::Data8:
        if (!isHex(str)) return QString::fromLatin1(str);
        return QString::fromLatin1(QByteArray::fromHex(str));
    case Alphabet::Gsm7:
        break;
    }
    if (form == TextForm::PackedHex && isHex(str)) return fromPacked(QByteArray::fromHex(str));
    return QString::fromLatin1(str);
}

std::optional<Result> cusd(const QByteArray &line)
{
    // The text may hold commas and is quoted; what follows the closing quote is the coding scheme.
    static const QRegularExpression form(
        QStringLiteral("^\\+CUSD:\\s*(\\d+)\\s*(?:,\\s*\"([^\"]*)\"?\\s*(?:,\\s*(\\d+))?)?\\s*$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(line));
    if (!match.hasMatch()) return std::nullopt;
    Result result;
    result.status = match.captured(1).toInt();
    result.hasStr = match.capturedStart(2) >= 0;
    result.str = match.captured(2).toLatin1();
    result.dcs = match.capturedStart(3) >= 0 ? match.captured(3).toInt() : -1;
    if (result.status < 0 || result.status > 5) return std::nullopt;
    return result;
}

} // namespace ussd
