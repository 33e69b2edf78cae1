#include "text/sms_length.h"

#include "modem/pdu.h"
#include "text/cp1251.h"
#include "text/linebreak.h"

namespace {

// The text exactly as the send hands it to the engine, measured with the engine's own cut.
SmsMeasure measure(const QByteArray &text)
{
    const QString sent = cp1251::toUnicode(DecodeLineBreaks(text));
    const pdu::Layout layout = pdu::layout(sent, pdu::submitCoding(sent));
    SmsMeasure m;
    m.TextLength = layout.units;
    m.CharsLeft = layout.lastPartFree;
    m.PartCount = sent.isEmpty() ? 0 : layout.parts;
    return m;
}

SmsMeasure measureWithSignature(const QByteArray &line, const QByteArray &signature)
{
    return measure(signature.isEmpty() ? line : line + signature);
}

} // namespace

SmsMeasure CountSmsParts(const QByteArray &text, const QByteArray &signature)
{
    return measureWithSignature(text, signature);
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
        stats.TotalParts += measureWithSignature(line, signature).PartCount;
    const QByteArray caret = caretLine >= 0 && caretLine < lines.size() ? lines[caretLine] : QByteArray();
    const SmsMeasure m = measureWithSignature(caret, signature);
    stats.CharsLeft = m.CharsLeft;
    stats.PartCount = m.PartCount;
    return stats;
}
