#pragma once

#include <QByteArray>
#include <QList>

// One text measured against the SMS budgets: a text holding a letter а-я or А-Я (ё does not count) against
// the Cyrillic one (70 characters in one SMS, 63 per part of a long one), any other against the Latin one
// (160, 153), in which ^ [ ] \ { } count twice.
struct SmsMeasure
{
    int TextLength =
        0;             // after the signature is appended, trailing spaces dropped, doubled characters doubled
    int CharsLeft = 0; // free in the last part; the whole single SMS for an empty text
    int PartCount = 0; // 0 for an empty text
};

// Measures text followed directly by signature (the empty text when no signature is to be added). Trailing
// spaces of each line do not count, though a line made only of spaces keeps one.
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
