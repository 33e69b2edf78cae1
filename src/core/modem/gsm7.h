#pragma once

// GSM 7-bit default alphabet and its extension table (3GPP TS 23.038, 6.2.1 and 6.2.1.1), and the packing of
// septets into octets used by the TP-UD field of SMS (TS 23.038, 6.1.2.1).
//
// "Septets" below are unpacked: one septet value (0..127) per byte. An extension-table character is two
// septets, the escape 0x1B followed by its code.

#include <QByteArray>
#include <QString>

namespace gsm7 {

constexpr char kEscape = 0x1B;

// Septets the character takes: 1 in the default alphabet, 2 in the extension table, 0 when it has no GSM
// 7-bit form.
int septetCount(char16_t ch);

// Septets of the text. A character without a GSM 7-bit form becomes '?' and clears *ok.
QByteArray toSeptets(const QString &text, bool *ok = nullptr);

// Text of the septets. An escape before a code the extension table lacks gives that code's default-alphabet
// character; a trailing escape, and an escape followed by another escape, give a space (TS 23.038 6.2.1.1).
QString fromSeptets(const QByteArray &septets);

// Packs septets least significant bit first, after fillBits (0..6) zero bits, the padding that aligns the
// text after a user-data header on a septet boundary.
QByteArray pack(const QByteArray &septets, int fillBits = 0);

// Unpacks count septets from octets whose first fillBits bits are padding. Stops early when the octets run
// out.
QByteArray unpack(const QByteArray &octets, int count, int fillBits = 0);

} // namespace gsm7
