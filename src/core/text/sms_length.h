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
ComposerStats measureComposer(const QList<QByteArray> &lines, int caretLine, bool asOneMessage,
                              const QByteArray &signature);

// measureComposer kept up to date line by line, for a memo of many lines edited a key at a time: each line
// is measured when it changes, the total is kept as a running sum, and a figure asked for costs no
// measuring of the lines that did not change (as one message, one step per line to place the part ends).
// Its figures are always those measureComposer gives for the same lines, caret, mode and signature.
class ComposerTally
{
public:
    // The lines of an empty memo: one empty line.
    ComposerTally();

    // The memo's lines (Windows-1251), all of them: a final empty line is one here, as the caret may stand
    // on it; stats() leaves it out as measureComposer's caller does.
    qsizetype lineCount() const { return m_lines.size(); }
    // Replaces removed lines from first on with added ones.
    void replaceLines(qsizetype first, qsizetype removed, const QList<QByteArray> &added);
    // The signature added to every message (empty when it is off).
    void setSignature(const QByteArray &signature);
    // measureComposer(the lines without a final empty one, caretLine, asOneMessage, the signature).
    ComposerStats stats(int caretLine, bool asOneMessage) const;

    // What the count needs of a text: its length, its septets, whether the GSM alphabet carries all of it
    // and whether any character of it takes two septets.
    struct Shape
    {
        qsizetype count = 0;
        qint64 septets = 0;
        bool gsm = true;
        bool wide = false;
    };

private:
    struct Line
    {
        QByteArray text;
        Shape shape;
        int parts = 0;     // parts of the line with the signature, as its own message
        int charsLeft = 0; // room left in its last part
    };
    Line measured(const QByteArray &text) const;

    QList<Line> m_lines;
    qint64 m_parts = 0; // the sum of every line's parts
    QByteArray m_signature;
    Shape m_signShape;
};
