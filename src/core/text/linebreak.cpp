/*
 * Converts between the one-line marked form of a message and its lines or phone-ready text, and
 * filters phone numbers; withoutTrailingControls trims the last line both when joining and when
 * splitting.
 */
#include "core/text/linebreak.h"

#include "core/text/regex.h"

namespace {

QByteArray withoutTrailingControls(const QByteArray &text)
{
    qsizetype end = text.size();
    // Bytes are compared unsigned, so Cyrillic bytes above 0x7F are never trimmed.
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.left(end);
}

} // namespace

QByteArray DecodeLineBreaks(const QByteArray &text)
{
    QByteArray out = text;
    out.replace(LineBreakMarker, '\r');
    return out;
}

QByteArray StripToPhone(const QByteArray &text)
{
    return RegexReplaceAll(text, R"([^+\d])", QByteArray());
}

QByteArray JoinLinesWithMarker(const QList<QByteArray> &lines)
{
    if (lines.isEmpty()) return {};
    if (lines.size() == 1) return lines.front();
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 1;
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        out.append(lines[i]);
        out.append(LineBreakMarker);
    }
    out.append(withoutTrailingControls(lines.back()));
    return out;
}

QList<QByteArray> splitAtMarkers(const QByteArray &text)
{
    QList<QByteArray> pieces = text.split(LineBreakMarker);
    // split always yields at least one piece, so back() exists even for empty text.
    pieces.back() = withoutTrailingControls(pieces.back());
    return pieces;
}
