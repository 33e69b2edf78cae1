#include "core/modem/pdu.h"

#include "core/modem/gsm7.h"

namespace pdu {

namespace {

// User-data capacity of one TP-UD (140 octets), by coding, with and without the concatenation header.
// The header "05 00 03 ref total seq" takes 6 octets: 7 septets with its fill bit, or 6 octets.
constexpr int kSingleSeptets = 160;
constexpr int kPartSeptets = 153;
constexpr int kSingleOctets = 140;
constexpr int kPartOctets = 134;
constexpr int kSingleUcs2 = 70;
constexpr int kPartUcs2 = 67;
constexpr int kSubmitPartUcs2 = 63;
constexpr int kMaxParts = 255;
constexpr int kMaxAddressDigits = 20; // TP-DA / TP-OA: at most 10 octets of semi-octets
constexpr int kMaxSmscOctets = 11;    // SMSC field: type octet + at most 10 octets of digits
constexpr int kMaxAlphanumericChars = 11;

// TP-MTI, bits 1..0 of the first octet.
constexpr int kMtiDeliver = 0x00;      // 04 0B 91 ...  SMS-DELIVER
constexpr int kMtiSubmit = 0x01;       // 11 00 0B 91 ...  SMS-SUBMIT
constexpr int kMtiStatusReport = 0x02; // 06 05 0B 91 ...  SMS-STATUS-REPORT

// Other first-octet bits.
constexpr int kDeliverMms = 0x04;        // TP-MMS: no more messages waiting (set in the usual 04 first octet)
constexpr int kSubmitVpfRelative = 0x10; // TP-VPF = 10: one relative TP-VP octet
constexpr int kVpfMask = 0x18;
constexpr int kVpfEnhanced = 0x08; // TP-VPF = 01: 7 octets
constexpr int kVpfAbsolute = 0x18; // TP-VPF = 11: 7 octets, semi-octet time stamp
constexpr int kSrr = 0x20;         // TP-SRR (submit) / TP-SRI (deliver) / TP-SRQ (status report)
constexpr int kUdhi = 0x40;        // TP-UDHI: TP-UD starts with a user-data header

// Type of address octet: 1 TON(3) NPI(4).
constexpr quint8 kTypeInternational = 0x91; // +79161234567 -> 0B 91 9761214365F7
constexpr quint8 kTypeUnknown = 0x81;       // 89161234567  -> 0B 81 9861214365F7
constexpr quint8 kTypeNational = 0xA1;      // 89161234567  -> 0B A1 9861214365F7
constexpr quint8 kTypeAlphanumeric = 0xD0;  // "Beeline"    -> 0D D0 C272999D769701 (length in semi-octets)
constexpr int kTonInternational = 1;
constexpr int kTonNational = 2;
constexpr int kTonAlphanumeric = 5;

// TP-DCS values this program writes.
constexpr quint8 kDcsGsm7 = 0x00;
constexpr quint8 kDcsData8 = 0x04;
constexpr quint8 kDcsUcs2 = 0x08;
constexpr quint8 kDcsClassPresent = 0x10; // bits 1..0 then carry the message class; class 0 = flash

// User-data header information elements.
constexpr quint8 kIeiConcat8 = 0x00;  // 00 03 ref total seq
constexpr quint8 kIeiConcat16 = 0x08; // 08 04 refHi refLo total seq

// ---------------------------------------------------------------------------------------------------------------
// Splitting a text into the user data of its parts.

// What the network carries, for the messages the simulator delivers: UCS-2 parts of the full 67 characters.
Budget fullBudget(Coding coding)
{
    if (coding == Coding::Ucs2) return {kSingleUcs2, kPartUcs2};
    return submitBudget(coding);
}

// Units of the character at i: septets (0 when the GSM alphabet lacks it), UTF-16 units (a surrogate pair
// counts 2 on its first half and 0 on its second, so the pair is never cut) or octets (0 above U+00FF).
int unitsAt(const QString &text, qsizetype i, Coding coding)
{
    const QChar c = text[i];
    switch (coding) {
    case Coding::Gsm7:
        return gsm7::septetCount(c.unicode());
    case Coding::Ucs2:
        if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) return 0;
        return c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    case Coding::Data8:
        return c.unicode() > 0xFF ? 0 : 1;
    }
    return 0;
}

bool encodable(const QString &text, Coding coding)
{
    if (coding == Coding::Ucs2) return true;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (unitsAt(text, i, coding) == 0) return false;
    return true;
}

// One part's payload and the units TP-UDL counts for it, without a header.
struct Payload
{
    QByteArray data;
    int units = 0;
};

struct Split
{
    Error error = Error::None;
    QList<Payload> parts;
};

// The payload of a piece of text: unpacked septets (Gsm7), big-endian UTF-16 (Ucs2) or the bytes (Data8).
Payload payloadOf(QStringView piece, Coding coding)
{
    Payload p;
    switch (coding) {
    case Coding::Gsm7:
        p.data = gsm7::toSeptets(piece.toString());
        p.units = int(p.data.size());
        break;
    case Coding::Ucs2:
        p.data.reserve(2 * piece.size());
        for (QChar c : piece) {
            p.data.append(char(c.unicode() >> 8));
            p.data.append(char(c.unicode() & 0xFF));
        }
        p.units = int(p.data.size());
        break;
    case Coding::Data8:
        p.data.reserve(piece.size());
        for (QChar c : piece)
            p.data.append(char(c.unicode()));
        p.units = int(p.data.size());
        break;
    }
    return p;
}

Split splitText(const QString &text, Coding coding, Budget budget)
{
    Split result;
    if (!encodable(text, coding)) {
        result.error = Error::Unencodable;
        return result;
    }
    QList<qsizetype> ends;
    cutCharacters(
        text.size(), [&](qsizetype i) { return unitsAt(text, i, coding); }, budget, &ends);
    qsizetype start = 0;
    for (qsizetype end : ends) {
        result.parts.append(payloadOf(QStringView(text).mid(start, end - start), coding));
        start = end;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Writing fields.

// Digits as swapped semi-octets with an F filler: "79161234567" -> 97 61 21 43 65 F7.
QByteArray semiOctets(const QString &digits)
{
    QByteArray out;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int lo = digits[i].unicode() - '0';
        const int hi = i + 1 < digits.size() ? digits[i + 1].unicode() - '0' : 0xF;
        out.append(char((hi << 4) | lo));
    }
    return out;
}

bool isDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return !s.isEmpty();
}

// TP-DA / TP-OA: digit count, type, digits. National numbers use the type given.
QByteArray numberAddress(const QString &number, quint8 nationalType)
{
    const bool international = number.startsWith(u'+');
    const QString digits = international ? number.mid(1) : number;
    QByteArray out;
    out.append(char(digits.size()));
    out.append(char(international ? kTypeInternational : nationalType));
    out.append(semiOctets(digits));
    return out;
}

// Alphanumeric TP-OA: GSM 7-bit packed, length in useful semi-octets. "Beeline" -> 0D D0 C272999D769701.
QByteArray alphanumericAddress(const QString &name)
{
    QByteArray septets = gsm7::toSeptets(name);
    int cut = 0;
    while (cut < septets.size()) {
        const int width = septets[cut] == gsm7::kEscape ? 2 : 1; // an escape pair stays whole
        if (cut + width > kMaxAlphanumericChars) break;
        cut += width;
    }
    septets.truncate(cut);
    const QByteArray packed = gsm7::pack(septets);
    QByteArray out;
    out.append(char((septets.size() * 7 + 3) / 4));
    out.append(char(kTypeAlphanumeric));
    out.append(packed);
    return out;
}

// SMSC field: octet count (type + digits), type, digits; "00" (the phone's own) for none or a malformed
// number.
QByteArray smscField(const QString &smsc)
{
    const QStringView digits = smsc.startsWith(u'+') ? QStringView(smsc).mid(1) : QStringView(smsc);
    if (!isDigits(digits) || digits.size() > kMaxAddressDigits) return QByteArray(1, '\0');
    QByteArray address = numberAddress(smsc, kTypeUnknown);
    address[0] = char(address.size() - 1);
    return address;
}

// Semi-octet value "12" <- 0x21.
char bcd(int value)
{
    return char(((value % 10) << 4) | ((value / 10) % 10));
}

// TP-SCTS: YY MM DD hh mm ss TZ, each swapped semi-octets; TZ in quarter hours, bit 3 the sign.
QByteArray timestampField(const QDateTime &when)
{
    const QDateTime t = when.isValid() ? when : QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime h = t.time();
    const int offset = t.offsetFromUtc();
    const int quarters = qMin(qAbs(offset) / 900, 79);
    QByteArray out;
    out.append(bcd(d.year() % 100));
    out.append(bcd(d.month()));
    out.append(bcd(d.day()));
    out.append(bcd(h.hour()));
    out.append(bcd(h.minute()));
    out.append(bcd(h.second()));
    out.append(char(bcd(quarters) | (offset < 0 ? 0x08 : 0)));
    return out;
}

quint8 dcsFor(Coding coding, int messageClass)
{
    quint8 dcs = coding == Coding::Ucs2 ? kDcsUcs2 : coding == Coding::Data8 ? kDcsData8 : kDcsGsm7;
    if (messageClass >= 0 && messageClass <= 3) dcs |= kDcsClassPresent | quint8(messageClass);
    return dcs;
}

// TP-UDL + TP-UD for one part, with the 8-bit reference concatenation header when total > 1.
QByteArray userData(const Payload &payload, Coding coding, int reference, int total, int sequence)
{
    QByteArray header;
    if (total > 1) {
        header = QByteArray::fromRawData("\x05\x00\x03", 3);
        header.append(char(reference & 0xFF));
        header.append(char(total));
        header.append(char(sequence));
    }
    QByteArray out;
    if (coding == Coding::Gsm7) {
        const int headerSeptets = int(header.size() * 8 + 6) / 7;
        const int fill = headerSeptets * 7 - int(header.size()) * 8;
        out.append(char(headerSeptets + payload.units));
        out.append(header);
        out.append(gsm7::pack(payload.data, fill));
    } else {
        out.append(char(header.size() + payload.units));
        out.append(header);
        out.append(payload.data);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading fields. Every read is bounds-checked; the first failure sticks.

class Reader
{
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    Error error() const { return m_error; }
    void fail(Error e)
    {
        if (m_error == Error::None) m_error = e;
    }

    // One octet of a fixed field; TooShort when the PDU ends first.
    int octet()
    {
        if (m_error != Error::None) return 0;
        if (m_pos >= m_data.size()) {
            fail(Error::TooShort);
            return 0;
        }
        return quint8(m_data[m_pos++]);
    }
    // n octets of a fixed field (TooShort) or of a field whose length the PDU gives (BadLength).
    QByteArray take(int n, Error ifMissing = Error::TooShort)
    {
        if (m_error != Error::None) return {};
        if (n < 0 || n > m_data.size() - m_pos) {
            fail(ifMissing);
            return {};
        }
        const QByteArray out = m_data.mid(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
    Error m_error = Error::None;
};

// Swapped semi-octets to digits; F ends the number. A-E are the BCD extras * # a b c.
QString digitsOf(const QByteArray &octets, int count)
{
    static constexpr char kNibble[] = "0123456789*#abc";
    QString out;
    for (int i = 0; i < count && i / 2 < octets.size(); ++i) {
        const int b = quint8(octets[i / 2]);
        const int nibble = i % 2 == 0 ? b & 0x0F : b >> 4;
        if (nibble == 0xF) break;
        out.append(QLatin1Char(kNibble[nibble]));
    }
    return out;
}

// TP-OA / TP-DA / TP-RA: length in semi-octets, type, value.
Address readAddress(Reader &r)
{
    Address a;
    const int length = r.octet();
    const int type = r.octet();
    if (r.error() != Error::None) return a;
    if (length > kMaxAddressDigits) {
        r.fail(Error::BadLength);
        return a;
    }
    const QByteArray value = r.take((length + 1) / 2, Error::BadLength);
    const int ton = (type >> 4) & 0x07;
    if (ton == kTonAlphanumeric) {
        a.type = Address::Type::Alphanumeric;
        a.value = gsm7::fromSeptets(gsm7::unpack(value, length * 4 / 7));
    } else {
        a.type = ton == kTonInternational ? Address::Type::International
                 : ton == kTonNational    ? Address::Type::National
                                          : Address::Type::Unknown;
        a.value = digitsOf(value, length);
        if (ton == kTonInternational && !a.value.isEmpty()) a.value.prepend(u'+');
    }
    return a;
}

// SMSC field: length in octets (type + digits), 0 = none.
QString readSmsc(Reader &r)
{
    const int length = r.octet();
    if (r.error() != Error::None || length == 0) return {};
    if (length > kMaxSmscOctets) {
        r.fail(Error::BadLength);
        return {};
    }
    const QByteArray field = r.take(length, Error::BadLength);
    if (field.isEmpty()) return {};
    QString digits = digitsOf(field.mid(1), 2 * (length - 1));
    if (((quint8(field[0]) >> 4) & 0x07) == kTonInternational && !digits.isEmpty()) digits.prepend(u'+');
    return digits;
}

// Semi-octet value 0x21 -> 12; -1 when a nibble is not a decimal digit.
int bcdValue(int octet)
{
    const int tens = octet & 0x0F, units = octet >> 4;
    return tens > 9 || units > 9 ? -1 : tens * 10 + units;
}

// TP-SCTS / TP-DT. A field with impossible values gives an invalid QDateTime; the message is still read.
QDateTime readTimestamp(Reader &r)
{
    const QByteArray f = r.take(7);
    if (f.size() != 7) return {};
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = bcdValue(quint8(f[i]));
        if (v[i] < 0) return {};
    }
    const int tz = quint8(f[6]);
    const int tens = tz & 0x07, units = tz >> 4;
    if (units > 9) return {};
    int offset = (tens * 10 + units) * 15 * 60;
    if (tz & 0x08) offset = -offset;
    const QDate date(2000 + v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

struct DataCoding
{
    Coding coding = Coding::Gsm7;
    int messageClass = -1;
    bool supported = true;
};

// TP-DCS, TS 23.038 clause 4. Sample octets: 00 GSM 7-bit, 08 UCS-2, 10 GSM 7-bit class 0 (flash), 18 UCS-2
// class 0, 04 8-bit, F0 GSM 7-bit class 0, F5 8-bit class 1, 20 compressed (unsupported).
DataCoding readDcs(int dcs)
{
    DataCoding d;
    const int group = dcs >> 4;
    if (group <= 0x7) {
        // 00xx general data coding, 01xx the same with automatic deletion: bit 5 compressed, bit 4 class
        // present, bits 3..2 alphabet (11 reserved: default alphabet), bits 1..0 class.
        if (dcs & 0x20) d.supported = false;
        const int alphabet = (dcs >> 2) & 0x03;
        d.coding = alphabet == 1 ? Coding::Data8 : alphabet == 2 ? Coding::Ucs2 : Coding::Gsm7;
        if (dcs & 0x10) d.messageClass = dcs & 0x03;
    } else if (group == 0xE) {
        d.coding = Coding::Ucs2; // 1110 message waiting indication, store message, UCS-2
    } else if (group == 0xF) {
        // 1111 data coding / message class: bit 2 alphabet (0 default, 1 8-bit), bits 1..0 class.
        d.coding = dcs & 0x04 ? Coding::Data8 : Coding::Gsm7;
        d.messageClass = dcs & 0x03;
    }
    // 1000..1011 reserved groups and 1100/1101 message waiting groups: default alphabet.
    return d;
}

// Concatenation from the user-data header; other information elements are skipped.
bool readHeader(const QByteArray &header, Concat *concat)
{
    int i = 0;
    while (i < header.size()) {
        if (i + 2 > header.size()) return false;
        const int iei = quint8(header[i]);
        const int length = quint8(header[i + 1]);
        if (i + 2 + length > header.size()) return false;
        const auto at = [&](int k) { return int(quint8(header[i + 2 + k])); };
        Concat c;
        bool isConcat = false;
        if (iei == kIeiConcat8 && length == 3) {
            c = {at(0), at(1), at(2)};
            isConcat = true;
        } else if (iei == kIeiConcat16 && length == 4) {
            c = {at(0) << 8 | at(1), at(2), at(3)};
            isConcat = true;
        }
        // A zero count or sequence, or a sequence past the count, voids the element (TS 23.040 9.2.3.24.1).
        if (isConcat && c.total >= 1 && c.sequence >= 1 && c.sequence <= c.total) *concat = c;
        i += 2 + length;
    }
    return true;
}

// TP-UDL and TP-UD into the message's text and concatenation.
void readUserData(Reader &r, bool hasHeader, Message &m)
{
    const int udl = r.octet();
    if (r.error() != Error::None) return;
    const bool septets = m.coding == Coding::Gsm7;
    if (udl > (septets ? kSingleSeptets : kSingleOctets)) {
        r.fail(Error::BadLength);
        return;
    }
    const int octets = septets ? (udl * 7 + 7) / 8 : udl;
    const QByteArray ud = r.take(octets, Error::BadLength);
    if (r.error() != Error::None) return;

    int headerOctets = 0;
    if (hasHeader && udl > 0) {
        const int udhl = quint8(ud[0]);
        headerOctets = 1 + udhl;
        if (headerOctets > octets || !readHeader(ud.mid(1, udhl), &m.concat)) {
            r.fail(Error::BadLength);
            return;
        }
    }

    if (septets) {
        const int headerSeptets = (headerOctets * 8 + 6) / 7;
        if (headerSeptets > udl) {
            r.fail(Error::BadLength);
            return;
        }
        const int fill = headerSeptets * 7 - headerOctets * 8;
        m.text = gsm7::fromSeptets(gsm7::unpack(ud.mid(headerOctets), udl - headerSeptets, fill));
    } else if (m.coding == Coding::Ucs2) {
        const QByteArray body = ud.mid(headerOctets);
        m.text.reserve(body.size() / 2);
        // A stray odd octet at the end cannot be a character; it is dropped rather than losing the message.
        for (qsizetype i = 0; i + 1 < body.size(); i += 2)
            m.text.append(QChar(char16_t(quint8(body[i]) << 8 | quint8(body[i + 1]))));
    } else {
        m.text = QString::fromLatin1(ud.mid(headerOctets));
    }
}

// Hex text to octets; BadHex for an odd length or a character that is not a hex digit.
Error fromHex(const QByteArray &hex, QByteArray *out)
{
    if (hex.size() % 2 != 0) return Error::BadHex;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out->resize(hex.size() / 2);
    for (qsizetype i = 0; i < out->size(); ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return Error::BadHex;
        (*out)[i] = char(hi << 4 | lo);
    }
    return Error::None;
}

} // namespace

// -------------------------------------------------------------------------------------------------------------------

bool fitsGsm7(const QString &text)
{
    for (QChar c : text)
        if (gsm7::septetCount(c.unicode()) == 0) return false;
    return true;
}

Coding submitCoding(const QString &text, bool ucs2Wanted)
{
    return ucs2Wanted || !fitsGsm7(text) ? Coding::Ucs2 : Coding::Gsm7;
}

Budget submitBudget(Coding coding)
{
    switch (coding) {
    case Coding::Gsm7:
        return {kSingleSeptets, kPartSeptets};
    case Coding::Ucs2:
        return {kSingleUcs2, kSubmitPartUcs2};
    case Coding::Data8:
        break;
    }
    return {kSingleOctets, kPartOctets};
}

Layout layout(const QString &text, Coding coding)
{
    if (!encodable(text, coding)) {
        Layout l;
        l.error = Error::Unencodable;
        l.coding = coding;
        return l;
    }
    Layout l = cutCharacters(
        text.size(), [&](qsizetype i) { return unitsAt(text, i, coding); }, submitBudget(coding));
    l.coding = coding;
    return l;
}

int partCount(const QString &text, Coding coding)
{
    const Layout l = layout(text, coding);
    return l.error == Error::None ? l.parts : -1;
}

int relativeValidity(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 2) return -1;
    const QStringView number = QStringView(t).chopped(1);
    if (!isDigits(number)) return -1;
    qint64 minutesPerUnit = 0;
    switch (t.back().toUpper().unicode()) {
    case u'M':
        minutesPerUnit = 1;
        break;
    case u'H':
        minutesPerUnit = 60;
        break;
    case u'D':
        minutesPerUnit = 24 * 60;
        break;
    case u'W':
        minutesPerUnit = 7 * 24 * 60;
        break;
    default:
        return -1;
    }
    // Saturate: anything beyond 63 weeks is the longest period anyway.
    qint64 minutes = 0;
    for (QChar c : number) {
        minutes = minutes * 10 + (c.unicode() - '0');
        if (minutes > 1'000'000) break;
    }
    minutes *= minutesPerUnit;

    // TP-VP relative (TS 23.040 9.2.3.12.1): the shortest period not shorter than asked.
    //   0..143   (n + 1) * 5 minutes          8F = 12 hours
    //   144..167 12 hours + (n - 143) * 30 min A7 = 1 day
    //   168..196 (n - 166) days               AA = 4 days
    //   197..255 (n - 192) weeks              FF = 63 weeks
    const auto period = [](int n) -> qint64 {
        if (n <= 143) return (n + 1) * 5;
        if (n <= 167) return 12 * 60 + (n - 143) * 30;
        if (n <= 196) return qint64(n - 166) * 24 * 60;
        return qint64(n - 192) * 7 * 24 * 60;
    };
    for (int n = 0; n < 255; ++n)
        if (period(n) >= minutes) return n;
    return 255;
}

SubmitResult encodeSubmit(const SubmitRequest &request)
{
    SubmitResult result;
    const QString &number = request.destination;
    if (number.isEmpty()) {
        result.error = Error::EmptyNumber;
        return result;
    }
    const QStringView digits = number.startsWith(u'+') ? QStringView(number).mid(1) : QStringView(number);
    if (!isDigits(digits) || digits.size() > kMaxAddressDigits) {
        result.error = Error::BadNumber;
        return result;
    }

    const Split split = splitText(request.text, request.coding, submitBudget(request.coding));
    if (split.error != Error::None) {
        result.error = split.error;
        return result;
    }
    const int total = int(split.parts.size());
    const bool linked = request.concatenate && total > 1;
    if (linked && total > kMaxParts) {
        result.error = Error::TooLong;
        return result;
    }

    // First octet: TP-MTI 01, TP-RD 0, TP-VPF, TP-SRR, TP-UDHI, TP-RP 0.
    quint8 first = kMtiSubmit;
    if (request.validity >= 0) first |= kSubmitVpfRelative;
    if (request.statusReport) first |= kSrr;
    if (linked) first |= kUdhi;

    const QByteArray address = numberAddress(number, kTypeUnknown);
    const quint8 dcs = dcsFor(request.coding, request.flash ? 0 : -1);

    for (int i = 0; i < total; ++i) {
        QByteArray tpdu;
        tpdu.append(char(first));
        tpdu.append('\0'); // TP-MR: the phone assigns the reference
        tpdu.append(address);
        tpdu.append('\0'); // TP-PID: plain short message
        tpdu.append(char(dcs));
        if (request.validity >= 0) tpdu.append(char(qMin(request.validity, 255))); // TP-VP, relative
        tpdu.append(
            userData(split.parts[i], request.coding, request.concatReference, linked ? total : 1, i + 1));
        result.parts.append({"00" + tpdu.toHex().toUpper(), int(tpdu.size())});
    }
    return result;
}

QList<QByteArray> encodeDeliver(const DeliverRequest &request)
{
    QList<QByteArray> out;
    const Split split = splitText(request.text, request.coding, fullBudget(request.coding));
    if (split.error != Error::None || split.parts.size() > kMaxParts) return out;
    const int total = int(split.parts.size());

    const QString &sender = request.sender;
    const bool isNumber =
        isDigits(sender.startsWith(u'+') ? QStringView(sender).mid(1) : QStringView(sender)) &&
        sender.size() <= kMaxAddressDigits + 1;
    const QByteArray address = isNumber ? numberAddress(sender, kTypeNational) : alphanumericAddress(sender);
    const QByteArray smsc = smscField(request.smsc).toHex().toUpper();
    const QByteArray scts = timestampField(request.timestamp);
    const quint8 dcs = dcsFor(request.coding, request.messageClass);

    for (int i = 0; i < total; ++i) {
        QByteArray tpdu;
        // First octet: TP-MTI 00, TP-MMS, TP-UDHI when concatenated.
        tpdu.append(char(kMtiDeliver | kDeliverMms | (total > 1 ? kUdhi : 0)));
        tpdu.append(address);
        tpdu.append('\0'); // TP-PID
        tpdu.append(char(dcs));
        tpdu.append(scts);
        tpdu.append(userData(split.parts[i], request.coding, request.concatReference, total, i + 1));
        out.append(smsc + tpdu.toHex().toUpper());
    }
    return out;
}

DecodeResult decode(const QByteArray &hex)
{
    DecodeResult result;
    QByteArray octets;
    const QByteArray trimmed = hex.trimmed();
    if (trimmed.isEmpty()) {
        result.error = Error::TooShort;
        return result;
    }
    result.error = fromHex(trimmed, &octets);
    if (result.error != Error::None) return result;

    Reader r(octets);
    Message &m = result.message;
    m.smsc = readSmsc(r);
    const int first = r.octet();
    const bool hasHeader = first & kUdhi;
    m.statusReportRequest = first & kSrr;

    switch (first & 0x03) {
    case kMtiDeliver: {
        // 04 0B91 9761214365F7 00 08 52107021430521 0C 041F04400438...
        // first, TP-OA, TP-PID, TP-DCS, TP-SCTS, TP-UDL, TP-UD
        m.kind = Message::Kind::Deliver;
        m.address = readAddress(r);
        r.octet(); // TP-PID
        const DataCoding dcs = readDcs(r.octet());
        m.timestamp = readTimestamp(r);
        if (r.error() == Error::None && !dcs.supported) r.fail(Error::Unsupported);
        m.coding = dcs.coding;
        m.messageClass = dcs.messageClass;
        readUserData(r, hasHeader, m);
        break;
    }
    case kMtiSubmit: {
        // 11 00 0B91 9761214365F7 00 00 A7 05 E8329BFD06
        // first, TP-MR, TP-DA, TP-PID, TP-DCS, TP-VP (0, 1 or 7 octets by TP-VPF), TP-UDL, TP-UD
        m.kind = Message::Kind::Submit;
        m.messageReference = r.octet();
        m.address = readAddress(r);
        r.octet(); // TP-PID
        const DataCoding dcs = readDcs(r.octet());
        switch (first & kVpfMask) {
        case kSubmitVpfRelative:
            m.validity = r.octet();
            break;
        case kVpfEnhanced:
        case kVpfAbsolute:
            r.take(7);
            break;
        default:
            break;
        }
        if (r.error() == Error::None && !dcs.supported) r.fail(Error::Unsupported);
        m.coding = dcs.coding;
        m.messageClass = dcs.messageClass;
        readUserData(r, hasHeader, m);
        break;
    }
    case kMtiStatusReport: {
        // 06 2A 0B91 9761214365F7 52107021430521 52107021530521 00
        // first, TP-MR, TP-RA, TP-SCTS, TP-DT, TP-ST, then optionally TP-PI and the fields it announces
        m.kind = Message::Kind::StatusReport;
        m.messageReference = r.octet();
        m.address = readAddress(r);
        m.timestamp = readTimestamp(r);
        m.discharge = readTimestamp(r);
        m.status = r.octet();
        if (r.error() != Error::None || r.atEnd()) break;
        // TP-PI: bit 0 TP-PID, bit 1 TP-DCS, bit 2 TP-UDL; bit 7 announces a further TP-PI octet.
        int pi = r.octet();
        const int indicators = pi;
        while ((pi & 0x80) && r.error() == Error::None)
            pi = r.octet();
        if (indicators & 0x01) r.octet();
        if (indicators & 0x02) {
            const DataCoding dcs = readDcs(r.octet());
            if (r.error() == Error::None && !dcs.supported) r.fail(Error::Unsupported);
            m.coding = dcs.coding;
            m.messageClass = dcs.messageClass;
        }
        if (indicators & 0x04) readUserData(r, hasHeader, m);
        break;
    }
    default:
        // TP-MTI 11 is reserved.
        if (r.error() == Error::None) r.fail(Error::Unsupported);
        break;
    }

    result.error = r.error();
    if (result.error != Error::None) result.message = Message();
    return result;
}

DecodeResult decodeRouted(const QByteArray &hex, int tpduLength)
{
    const QByteArray trimmed = hex.trimmed();
    if (tpduLength > 0 && trimmed.size() == 2 * qsizetype(tpduLength)) return decode("00" + trimmed);
    if (trimmed.size() >= 2) {
        // The SMSC field's first octet counts the octets after it.
        bool ok = false;
        const int smscOctets = trimmed.left(2).toInt(&ok, 16);
        if (ok && trimmed.size() == 2 * qsizetype(1 + smscOctets + tpduLength)) return decode(trimmed);
    }
    DecodeResult result;
    result.error = trimmed.isEmpty() ? Error::TooShort : Error::BadLength;
    return result;
}

DeliveryStatus deliveryStatus(int tpSt)
{
    if (tpSt < 0 || tpSt > 0xFF) return DeliveryStatus::Unknown;
    if (tpSt <= 0x1F) return DeliveryStatus::Delivered;
    if (tpSt <= 0x3F) return DeliveryStatus::Pending;
    if (tpSt <= 0x7F) return DeliveryStatus::Failed;
    return DeliveryStatus::Unknown;
}

QByteArray encodeStatusReport(const StatusReportRequest &request)
{
    // 06 2A 0B91 9761214365F7 52107021430521 52107021530521 00
    // first (TP-MTI 10, TP-MMS), TP-MR, TP-RA, TP-SCTS, TP-DT, TP-ST
    QByteArray tpdu;
    tpdu.append(char(kMtiStatusReport | kDeliverMms));
    tpdu.append(char(request.reference & 0xFF));
    tpdu.append(numberAddress(request.recipient, kTypeUnknown));
    tpdu.append(timestampField(request.submitted));
    tpdu.append(timestampField(request.reached));
    tpdu.append(char(request.status & 0xFF));
    return smscField(request.smsc).toHex().toUpper() + tpdu.toHex().toUpper();
}

} // namespace pdu
