#pragma once

#include <QByteArray>
#include <QList>

// A message is kept as one line of text; this character inside it stands for a line break, which it becomes
// just before the text goes to the phone.
constexpr char LineBreakMarker = '~';

// The text with every marker turned into one carriage return (CR alone, no LF).
QByteArray DecodeLineBreaks(const QByteArray &text);

// The text with every character removed that is neither a digit nor '+', wherever the '+' stands:
// "+7 (900) 123-45-67" gives "+79001234567".
QByteArray StripToPhone(const QByteArray &text);

// A memo's lines as one marked line: every line but the last followed by the marker, the last with its
// trailing characters of codes 0-32 removed. A single line comes back unchanged; no lines give the empty
// text.
QByteArray JoinLinesWithMarker(const QList<QByteArray> &lines);

// The reverse command: a memo's text (lines joined by CR LF) cut at every marker into lines. Pieces are kept
// as they are, CR and LF included, except that the last loses its trailing characters of codes 0-32.
// "a~b~" gives "a", "b" and an empty last line; a text without markers gives one piece.
QList<QByteArray> splitAtMarkers(const QByteArray &text);
