#include "core/text/sms_length.h"

#include "core/modem/gsm7.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"

#include <array>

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

} // namespace

SmsMeasure CountSmsParts(const QByteArray &text, const QByteArray &signature)
{
    return measure(text, signature);
}

ComposerStats MeasureComposer(const QList<QByteArray> &lines, int caretLine, bool asOneMessage,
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
