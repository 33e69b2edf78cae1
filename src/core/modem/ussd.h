#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// USSD as the phone carries it (3GPP TS 27.007 +CUSD, TS 23.038 for the coding of its text).
namespace ussd {

// The two ways phones take a request's text.
enum class Form {
    PackedHex, // the text packed into GSM 7-bit septets, as hex ("AA180C3602" for "*100#"); most USB modems
    Text,      // the text itself, in the phone's character set; most handsets
};

// The coding scheme every request is sent with: GSM 7-bit, no language given.
constexpr int kRequestCoding = 15;

// The longest request in characters: 160 octets of packed septets hold 182, phones take far less.
constexpr int kMaxRequestLength = 160;

// The quoted <str> of AT+CUSD=1,<str>,15 for the text, without its quotes; nothing when the form cannot carry
// the text: an empty text, one too long, one the GSM alphabet lacks, and in the Text form anything but
// letters, digits, '*', '#', '+' and blanks, so that no request can end the command early or add one.
std::optional<QByteArray> requestString(const QString &text, Form form);

// How the text of an answer is written on the line.
enum class TextForm {
    Plain,     // the characters themselves
    PackedHex, // GSM 7-bit septets packed into octets, as hex
};

// The text of an answer: str as the phone gave it, dcs its coding scheme (-1 when the phone gave none, taken
// as GSM 7-bit). GSM 7-bit comes plain or packed as the form says (a plain text that is no hex is taken
// plain whatever the form says); 8-bit and UCS-2 come as hex. A UCS-2 text that is no hex is taken as it
// stands. Compressed text (TS 23.042) is not decoded: nothing then.
std::optional<QString> decodeText(const QByteArray &str, int dcs, TextForm form);

// What TS 23.038 (CBS coding groups) says the coding scheme holds.
enum class Alphabet { Gsm7, Data8, Ucs2, Compressed };
Alphabet alphabetOf(int dcs);

// One +CUSD result.
struct Result
{
    int status = -1; // <m>: 0 done, 1 the network waits for a reply, 2 ended, 3 another client answered,
                     // 4 not supported, 5 the network timed out
    QByteArray str;  // <str> without its quotes; empty when absent
    bool hasStr = false;
    int dcs = -1; // <dcs>, -1 when absent
};

// +CUSD: 0,"04110430043B0430043D0441",72      (a result, also the unsolicited one)
// +CUSD: 1,"1. Balance 2. Tariff",15
// +CUSD: 4
std::optional<Result> cusd(const QByteArray &line);

} // namespace ussd
