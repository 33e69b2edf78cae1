#pragma once

#include <QByteArray>
#include <QList>

// One text measured as it will be sent: with its line-break markers turned into line breaks, in GSM 7-bit
// (160 septets in one SMS, 153 per part of a long one; ^ [ ] \ { } | euro take two) or, when the GSM
// alphabet cannot carry it (any Cyrillic letter, "ё", "№", "«", a tab, ...), in UCS-2 (70 characters in one
// SMS, 63 per part). The figures come from the cut the PDU encoder makes, so they are the parts sent.
struct SmsMeasure
{
    int TextLength = 0; // septets (an extension character counts twice) or UCS-2 characters
    int CharsLeft = 0;  // free in the last part; the whole single SMS for an empty text
    int PartCount = 0;  // 0 for an empty text
};

// Measures text followed directly by signature (the empty text when no signature is to be added), every
// character counted, trailing spaces too, since they are sent.
SmsMeasure CountSmsParts(const QByteArray &text, const QByteArray &signature);

// The composer's figures: those of the caret line (or of the whole message) and the memo's total.
struct ComposerStats
{
    int CharsLeft = 0;
    int PartCount = 0;
    int TotalParts = 0;
};

// Measures the composer memo. lines are the memo's lines (a final empty line is not one of them, though the
// caret may stand on it: caretLine == lines.size() measures the empty text, as does any other line number
// outside the memo). With asOneMessage the lines are measured as the one message that is sent, joined with
// the line-break marker; otherwise every line is its own message, TotalParts sums their parts and the other
// figures are the caret line's.
ComposerStats MeasureComposer(const QList<QByteArray> &lines, int caretLine, bool asOneMessage,
                              const QByteArray &signature);
