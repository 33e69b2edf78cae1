#pragma once

// PDU codec for SMS in PDU mode (3GPP TS 23.040, alphabets of TS 23.038).
// Pure functions: no I/O, no state. Hex strings are upper-case ASCII, as AT+CMGS / +CMGL carry them.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <limits>

namespace pdu {

enum class Coding { Gsm7, Data8, Ucs2 };

// TP-DA / TP-OA. International numbers carry a leading '+'.
struct Address
{
    enum class Type { Unknown, International, National, Alphanumeric };
    Type type = Type::Unknown;
    QString value; // "+79161234567", "89161234567", "Beeline"
};

// Concatenation info from the user-data header (IEI 0x00 8-bit ref or 0x08 16-bit ref).
struct Concat
{
    int reference = 0;
    int total = 1; // 1 = a message of one part
    int sequence = 1;
};

struct SubmitRequest
{
    QString destination;          // '+' and up to 20 digits; anything else is refused
    QString text;                 // Unicode text of the whole message
    Coding coding = Coding::Gsm7; // Data8 sends the text's characters as octets (U+0000..U+00FF only)
    bool flash = false;           // message class 0 (TP-DCS bit 4 + class bits 00)
    int validity = -1;            // TP-VP relative octet 0..255 (above: 255), -1 = no validity field
    bool statusReport = false;    // TP-SRR
    int concatReference = 0;      // TP-UDH reference used when the text needs several parts (0..255)
    bool concatenate = true;      // false: the parts go as separate messages, without a header
};

struct EncodedPart
{
    QByteArray hex; // "00" (use the phone's SMSC) + TPDU, hex
    int tpduLength; // the length AT+CMGS wants: TPDU octets, without the SMSC field
};

// TooLong: a concatenated text would need more than 255 parts (the most an 8-bit reference header can
// number).
enum class Error {
    None,
    BadNumber,
    EmptyNumber,
    Unencodable,
    TooShort,
    BadLength,
    BadHex,
    Unsupported,
    TooLong
};

struct SubmitResult
{
    Error error = Error::None;
    QList<EncodedPart> parts;
};

// SMS-SUBMIT for the request. Gsm7 texts with characters outside the default alphabet and its extension table
// fail with Unencodable (the caller chooses Ucs2 for those), as do Data8 texts with characters above U+00FF.
// The text is cut as layout() cuts it, whether the parts are linked or separate messages.
SubmitResult encodeSubmit(const SubmitRequest &request);

// The coding a text is sent in: UCS-2 when asked for or when the GSM alphabet cannot carry the text (a
// Cyrillic letter, "«", "№", a tab, ...), else GSM 7-bit.
Coding submitCoding(const QString &text, bool ucs2Wanted = false);

// How encodeSubmit cuts a text, and the one measure of it the window counts with, so the count cannot
// drift from what is sent. A text that fits one SMS (160 septets, 70 UTF-16 units, 140 octets) is one part;
// a longer one is cut into parts of 153 septets, 63 UTF-16 units or 134 octets, the same cut for linked
// parts and for separate messages. An extension character (^ { } [ ] \ ~ | euro, form feed) takes two
// septets, and neither it nor a surrogate pair is cut: it opens the next part. An empty text is one empty
// part.
struct Layout
{
    Error error = Error::None; // Unencodable when the text cannot be written in the coding
    Coding coding = Coding::Gsm7;
    int units = 0;        // septets, UTF-16 units or octets of the whole text
    int parts = 0;        // the parts encodeSubmit makes (above 255 it refuses the text with TooLong)
    int lastPartFree = 0; // units still free in the last part
};
Layout layout(const QString &text, Coding coding);

// Units a part holds: in a text that fits one SMS, and in each part of a longer one.
struct Budget
{
    int single;
    int part;
};
// The budget the program sends with (UCS-2 parts of 63 characters, though 67 would fit: the size the
// window has always counted with).
Budget submitBudget(Coding coding);

// The cut itself, shared by encodeSubmit, layout() and the window's count of Windows-1251 text (which
// gives the widths from its own table, without building a QString for every line it measures): count
// characters, unitsAt(i) units each (0 for the second half of a surrogate pair, which then stays with the
// first), placed in order, a part full when the next character would not fit. ends, when given, receives
// the character index where each part ends. The layout's coding is left to the caller.
template <class UnitsAt>
Layout cutCharacters(qsizetype count, UnitsAt unitsAt, Budget budget, QList<qsizetype> *ends = nullptr)
{
    qint64 units = 0;
    for (qsizetype i = 0; i < count; ++i)
        units += unitsAt(i);
    const int per = units <= budget.single ? budget.single : budget.part;
    int used = 0;
    int parts = 1;
    for (qsizetype i = 0; i < count; ++i) {
        const int width = unitsAt(i);
        if (used + width > per) {
            if (ends) ends->append(i);
            ++parts;
            used = 0;
        }
        used += width;
    }
    if (ends) ends->append(count);
    Layout l;
    l.units = int(qMin<qint64>(units, std::numeric_limits<int>::max()));
    l.parts = parts;
    l.lastPartFree = per - used;
    return l;
}

// layout(text, coding).parts, or -1 when the text cannot be written in the coding.
int partCount(const QString &text, Coding coding);

// Relative validity period octet for a validity text such as "1D", "12H", "30M", "2W" (TP-VP, relative
// format). Returns -1 for an empty or malformed text.
int relativeValidity(const QString &text);

// SMS-DELIVER, SMS-STATUS-REPORT and (for the simulator and tests) SMS-SUBMIT, decoded.
struct Message
{
    enum class Kind { Deliver, Submit, StatusReport };
    Kind kind = Kind::Deliver;
    QString smsc;             // service centre address, may be empty
    Address address;          // TP-OA (deliver), TP-DA (submit), TP-RA (status report)
    QDateTime timestamp;      // TP-SCTS with its time-zone offset (deliver, status report)
    QDateTime discharge;      // TP-DT (status report)
    int status = -1;          // TP-ST (status report)
    int messageReference = 0; // TP-MR (submit, status report)
    Coding coding = Coding::Gsm7;
    int messageClass = -1;            // 0..3, -1 = none
    int validity = -1;                // relative TP-VP (submit)
    bool statusReportRequest = false; // TP-SRR (submit), TP-SRI (deliver), TP-SRQ (status report)
    Concat concat;
    QString text; // Data8 text is the bytes as Latin-1
};

struct DecodeResult
{
    Error error = Error::None;
    Message message;
};

// hex: as +CMGL / +CMGR show it, starting with the SMSC field.
DecodeResult decode(const QByteArray &hex);

// A PDU that came after a notice giving its TP-DU length (+CDS: 25, +CMT: ,24). Most phones put the SMSC
// field first, as a listing does; some send the bare TP-DU: the length tells which. Anything else is
// BadLength.
DecodeResult decodeRouted(const QByteArray &hex, int tpduLength);

// What the network says of a delivery, from TP-ST (TS 23.040 9.2.3.15).
enum class DeliveryStatus {
    Delivered, // 0x00..0x1F: transaction completed
    Pending,   // 0x20..0x3F: temporary error, the centre still tries
    Failed,    // 0x40..0x7F: permanent error, or temporary with no more tries
    Unknown,   // 0x80..0xFF: reserved values, no verdict
};
DeliveryStatus deliveryStatus(int tpSt);

// An SMS-STATUS-REPORT as a network sends it, with the SMSC field first (for the simulator and tests).
struct StatusReportRequest
{
    int reference = 0;   // TP-MR of the submitted part
    QString recipient;   // TP-RA: '+' and digits, or digits
    QDateTime submitted; // TP-SCTS; invalid = the current time
    QDateTime reached;   // TP-DT; invalid = the current time
    int status = 0;      // TP-ST
    QString smsc = "+79168999100";
};
QByteArray encodeStatusReport(const StatusReportRequest &request);

// SMS-DELIVER parts for a message arriving from `sender` (digits with optional '+', or alphanumeric text).
// Used by the phone simulator and by tests to build realistic incoming messages.
struct DeliverRequest
{
    QString sender;
    QString text;
    Coding coding = Coding::Gsm7;
    QDateTime timestamp; // with its offset from UTC (quarter hours); invalid = the current time
    QString smsc = "+79168999100";
    int concatReference = 0;
    int messageClass = -1;
};
// Each part is hex with the SMSC field, as +CMGL shows it. Empty when the text cannot be written in the
// coding. An alphanumeric sender is cut to 11 characters; a character outside the GSM alphabet becomes '?'.
QList<QByteArray> encodeDeliver(const DeliverRequest &request);

// Whether every character of the text is in the GSM 7-bit default alphabet or its extension table.
bool fitsGsm7(const QString &text);

} // namespace pdu
