#include "core/text/sms_length.h"

#include "core/modem/gsm7.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"

#include <array>
#include <limits>

namespace {

// Septets each Windows-1251 byte takes once the send has made it Unicode (the line-break marker a CR), 0
// when the GSM alphabet lacks it. Taken from the same conversions the send uses, so the count sees the text
// the engine gets; the composer remeasures every line after each key, so no QString is built per line.
const std::array<quint8, 256> &septetTable()
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QString sent = cp1251::toUnicode(DecodeLineBreaks(QByteArray(1, char(b))));
            t[b] = sent.size() == 1 ? quint8(gsm7::septetCount(sent[0].unicode())) : 0;
        }
        return t;
    }();
    return table;
}

// The text line + signature as sent: GSM 7-bit when every character has a GSM form, else UCS-2, one UTF-16
// unit per Windows-1251 character; cut as the encoder cuts it.
SmsMeasure measure(const QByteArray &line, const QByteArray &signature)
{
    const std::array<quint8, 256> &septets = septetTable();
    const qsizetype n = line.size();
    const qsizetype count = n + signature.size();
    const auto byteAt = [&](qsizetype i) { return quint8(i < n ? line[i] : signature[i - n]); };
    bool gsm = true;
    for (qsizetype i = 0; i < count && gsm; ++i)
        gsm = septets[byteAt(i)] != 0;
    const pdu::Coding coding = gsm ? pdu::Coding::Gsm7 : pdu::Coding::Ucs2;
    const pdu::Layout layout =
        gsm ? pdu::cutCharacters(
                  count, [&](qsizetype i) { return int(septets[byteAt(i)]); }, pdu::submitBudget(coding))
            : pdu::cutCharacters(
                  count, [](qsizetype) { return 1; }, pdu::submitBudget(coding));
    SmsMeasure m;
    m.TextLength = layout.units;
    m.CharsLeft = layout.lastPartFree;
    m.PartCount = count == 0 ? 0 : layout.parts;
    return m;
}

using Shape = ComposerTally::Shape;

Shape shapeOf(const char *bytes, qsizetype size)
{
    const std::array<quint8, 256> &septets = septetTable();
    Shape s;
    s.count = size;
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 w = septets[quint8(bytes[i])];
        s.septets += w;
        if (w == 0) s.gsm = false;
        if (w > 1) s.wide = true;
    }
    return s;
}

Shape shapeOf(const QByteArray &text)
{
    return shapeOf(text.constData(), text.size());
}

// A text made of pieces (lines, markers, the signature), cut as measure() cuts the whole: first the coding
// and the part size from the totals, then the pieces placed in order. A piece of characters one unit wide
// each is placed in one step; only a GSM piece holding two-septet characters is placed character by
// character, since such a character never straddles two parts.
class PieceCut
{
public:
    // forEach(visit) calls visit(bytes, size, shape) for every piece in order.
    template <class ForEach> static SmsMeasure measure(ForEach forEach)
    {
        bool gsm = true;
        qint64 count = 0;
        qint64 septets = 0;
        forEach([&](const char *, qsizetype, const Shape &s) {
            gsm = gsm && s.gsm;
            count += s.count;
            septets += s.septets;
        });
        const pdu::Budget budget = pdu::submitBudget(gsm ? pdu::Coding::Gsm7 : pdu::Coding::Ucs2);
        const qint64 units = gsm ? septets : count;
        PieceCut cut(units <= budget.single ? budget.single : budget.part);
        const std::array<quint8, 256> &widths = septetTable();
        forEach([&](const char *bytes, qsizetype size, const Shape &s) {
            if (!gsm || !s.wide) {
                cut.place(s.count);
                return;
            }
            for (qsizetype i = 0; i < size; ++i)
                cut.placeOne(widths[quint8(bytes[i])]);
        });
        SmsMeasure m;
        m.TextLength = int(qMin<qint64>(units, std::numeric_limits<int>::max()));
        m.CharsLeft = cut.m_per - cut.m_used;
        m.PartCount = count == 0 ? 0 : cut.m_parts;
        return m;
    }

private:
    explicit PieceCut(int per) : m_per(per) {}
    // n characters one unit each: a part is full when the next would not fit.
    void place(qint64 n)
    {
        if (n <= 0) return;
        const qint64 total = m_used + n;
        if (total <= m_per) {
            m_used = int(total);
            return;
        }
        const qint64 breaks = (total - 1) / m_per;
        m_parts += int(breaks);
        m_used = int(total - breaks * m_per);
    }
    void placeOne(int width)
    {
        if (m_used + width > m_per) {
            ++m_parts;
            m_used = 0;
        }
        m_used += width;
    }

    int m_per;
    int m_used = 0;
    int m_parts = 1;
};

qsizetype withoutTrailingControlsSize(const QByteArray &text)
{
    qsizetype end = text.size();
    while (end > 0 && quint8(text[end - 1]) <= 32)
        --end;
    return end;
}

const Shape &markerShape()
{
    static const Shape shape = shapeOf(QByteArray(1, LineBreakMarker));
    return shape;
}

} // namespace

SmsMeasure CountSmsParts(const QByteArray &text, const QByteArray &signature)
{
    return measure(text, signature);
}

ComposerStats measureComposer(const QList<QByteArray> &lines, int caretLine, bool asOneMessage,
                              const QByteArray &signature)
{
    ComposerStats stats;
    if (asOneMessage) {
        // Measured as sent: the send joins the lines with the marker, so that is the text counted.
        const SmsMeasure m = CountSmsParts(JoinLinesWithMarker(lines), signature);
        stats.CharsLeft = m.CharsLeft;
        stats.PartCount = m.PartCount;
        stats.TotalParts = m.PartCount;
        return stats;
    }
    for (const QByteArray &line : lines)
        stats.TotalParts += measure(line, signature).PartCount;
    const QByteArray caret = caretLine >= 0 && caretLine < lines.size() ? lines[caretLine] : QByteArray();
    const SmsMeasure m = measure(caret, signature);
    stats.CharsLeft = m.CharsLeft;
    stats.PartCount = m.PartCount;
    return stats;
}

ComposerTally::ComposerTally()
{
    m_lines.append(measured(QByteArray()));
    m_parts = m_lines.front().parts;
}

ComposerTally::Line ComposerTally::measured(const QByteArray &text) const
{
    Line line;
    line.text = text;
    line.shape = shapeOf(text);
    const SmsMeasure m = PieceCut::measure([&](auto visit) {
        visit(line.text.constData(), line.text.size(), line.shape);
        visit(m_signature.constData(), m_signature.size(), m_signShape);
    });
    line.parts = m.PartCount;
    line.charsLeft = m.CharsLeft;
    return line;
}

void ComposerTally::replaceLines(qsizetype first, qsizetype removed, const QList<QByteArray> &added)
{
    first = qBound<qsizetype>(0, first, m_lines.size());
    removed = qBound<qsizetype>(0, removed, m_lines.size() - first);
    for (qsizetype i = first; i < first + removed; ++i)
        m_parts -= m_lines[i].parts;
    QList<Line> lines;
    lines.reserve(added.size());
    for (const QByteArray &text : added) {
        lines.append(measured(text));
        m_parts += lines.constLast().parts;
    }
    const qsizetype common = qMin(removed, lines.size());
    for (qsizetype i = 0; i < common; ++i)
        m_lines[first + i] = std::move(lines[i]);
    if (removed > common)
        m_lines.remove(first + common, removed - common);
    else if (lines.size() > common)
        m_lines.insert(first + common, lines.size() - common, Line());
    for (qsizetype i = common; i < lines.size(); ++i)
        m_lines[first + i] = std::move(lines[i]);
}

void ComposerTally::setSignature(const QByteArray &signature)
{
    if (signature == m_signature) return;
    m_signature = signature;
    m_signShape = shapeOf(signature);
    m_parts = 0;
    for (Line &line : m_lines) {
        line = measured(line.text);
        m_parts += line.parts;
    }
}

ComposerStats ComposerTally::stats(int caretLine, bool asOneMessage) const
{
    // The memo's lines as measureComposer takes them: a final empty line is none.
    const bool finalEmpty = m_lines.size() > 0 && m_lines.constLast().text.isEmpty();
    const qsizetype n = m_lines.size() - (finalEmpty ? 1 : 0);
    ComposerStats stats;
    if (asOneMessage) {
        // The lines joined with the marker, the last without its trailing blanks and controls (a single line
        // is kept whole), then the signature.
        const SmsMeasure m = PieceCut::measure([&](auto visit) {
            for (qsizetype i = 0; i + 1 < n; ++i) {
                const Line &line = m_lines[i];
                visit(line.text.constData(), line.text.size(), line.shape);
                visit(&LineBreakMarker, 1, markerShape());
            }
            if (n == 1) {
                const Line &line = m_lines[0];
                visit(line.text.constData(), line.text.size(), line.shape);
            } else if (n > 1) {
                const QByteArray &last = m_lines[n - 1].text;
                const qsizetype size = withoutTrailingControlsSize(last);
                visit(last.constData(), size,
                      size == last.size() ? m_lines[n - 1].shape : shapeOf(last.constData(), size));
            }
            visit(m_signature.constData(), m_signature.size(), m_signShape);
        });
        stats.CharsLeft = m.CharsLeft;
        stats.PartCount = m.PartCount;
        stats.TotalParts = m.PartCount;
        return stats;
    }
    stats.TotalParts = int(m_parts - (finalEmpty ? m_lines.constLast().parts : 0));
    // A caret outside the lines (or on the final empty one) measures the empty text, as that line does.
    const Line empty = caretLine >= 0 && caretLine < m_lines.size() ? Line() : measured(QByteArray());
    const Line &caret = caretLine >= 0 && caretLine < m_lines.size() ? m_lines[caretLine] : empty;
    stats.CharsLeft = caret.charsLeft;
    stats.PartCount = caret.parts;
    return stats;
}
