#pragma once

// PDU codec for SMS in PDU mode (3GPP TS 23.040, alphabets of TS 23.038).
// Pure functions: no I/O, no state. Hex strings are upper-case ASCII, as AT+CMGS / +CMGL carry them.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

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
    bool concatenate = true;      // false: a text longer than one part is cut into separate messages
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
// An escape pair and a surrogate pair are never split across parts. Parts are 160/153 septets, 140/134 octets
// or 70/67 UTF-16 units (single/concatenated); with concatenate = false every piece is a full single message.
SubmitResult encodeSubmit(const SubmitRequest &request);

// Number of parts the text takes with the coding: the same cut encodeSubmit makes with the same
// `concatenate`. -1 when the text cannot be written in the coding (Unencodable). A concatenated count above
// 255 is returned as counted, although encodeSubmit refuses such a text with TooLong.
int partCount(const QString &text, Coding coding, bool concatenate = true);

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
