#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Parsers of the phone book's replies (3GPP TS 27.007 +CPBS, +CPBR, +CSCS), as at_parsers.h has them for
// messages: each takes the information lines of a reply.
namespace at::parse {

// AT+CPBS=?    +CPBS: ("SM","ME","ON","FD")
// The storages the phone offers, in its order.
std::optional<QStringList> cpbsTest(const QList<QByteArray> &lines);

struct BookRange
{
    int first = 0;
    int last = 0;
    int numberLength = -1; // the longest number, -1 when not given
    int textLength = -1;   // the longest name in the character set's units, -1 when not given
};

// AT+CPBR=?    +CPBR: (1-250),40,14
// A storage with no places at all answers +CPBR: (0-0) or (): nothing then.
std::optional<BookRange> cpbrTest(const QList<QByteArray> &lines);

struct BookEntry
{
    int index = 0;
    QByteArray number; // as the phone wrote it: in UCS-2 hex when the character set is UCS2, on some phones
    int type = -1;
    QByteArray text; // the name as the phone wrote it, in the character set
};

// AT+CPBR=1,50    +CPBR: 1,"+79161234567",145,"0418043204300430043D"
// Every entry line; a line of another form is passed over. A quoted name may hold commas.
QList<BookEntry> cpbr(const QList<QByteArray> &lines);

// AT+CSCS?     +CSCS: "GSM"
std::optional<QByteArray> cscsRead(const QList<QByteArray> &lines);

// A text the phone wrote in its character set: UCS-2 as hex when ucs2, else taken as Latin-1. A UCS-2 text
// that is no hex is taken as it stands.
QString phoneText(const QByteArray &text, bool ucs2);

} // namespace at::parse
