#include "text/sms_length.h"

#include "text/linebreak.h"
#include "text/regex.h"

#include <cstring>

namespace {

struct Budget
{
    int single; // characters in one SMS
    int part;   // characters in each part of a long one
};
constexpr Budget kCyrillicBudget{70, 63};
constexpr Budget kLatinBudget{160, 153};

// The rule as patterns. Every text may be measured this way; texts that span lines are, because trimming
// then works across line ends in ways only the pattern engine reproduces faithfully.
const char kTrailingSpaces[] = "^(.+?)( *)$";
const char kRussianLetter[] = "[\xE0-\xFF]"; // [а-я], case-insensitive
const char kCountsTwice[] = R"([\^\[\]\\{}])";

SmsMeasure fromLength(int length, Budget budget)
{
    SmsMeasure m;
    m.TextLength = length;
    if (length <= budget.single) {
        m.PartCount = length == 0 ? 0 : 1;
        m.CharsLeft = budget.single - length;
    } else {
        m.PartCount = (length - 1) / budget.part + 1;
        m.CharsLeft = budget.part * m.PartCount - length;
    }
    return m;
}

SmsMeasure measureByPatterns(const QByteArray &text)
{
    const QByteArray trimmed = RegexReplaceAll(text, kTrailingSpaces, "\\1");
    if (RegexMatches(trimmed, kRussianLetter)) return fromLength(int(trimmed.size()), kCyrillicBudget);
    return fromLength(int(RegexReplaceAll(trimmed, kCountsTwice, "ab").size()), kLatinBudget);
}

// The same figures for a text on one line, without the pattern engine: the composer remeasures every line of
// its memo after each key. On one line the trimming pattern matches once, from the start: the shortest
// non-empty head followed only by spaces.
SmsMeasure measureOneLine(const char *text, qsizetype size)
{
    qsizetype length = size;
    while (length > 1 && text[length - 1] == ' ')
        --length;
    bool russian = false;
    int doubled = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC0) { // а-я and А-Я fill 0xC0..0xFF
            russian = true;
            break;
        }
        if (c == '^' || c == '[' || c == ']' || c == '\\' || c == '{' || c == '}') ++doubled;
    }
    if (russian) return fromLength(int(length), kCyrillicBudget);
    return fromLength(int(length) + doubled, kLatinBudget);
}

bool spansLines(const char *text, qsizetype size)
{
    return std::memchr(text, '\r', size) || std::memchr(text, '\n', size);
}

SmsMeasure measure(const char *text, qsizetype size)
{
    if (spansLines(text, size)) return measureByPatterns(QByteArray(text, size));
    return measureOneLine(text, size);
}

// Measures line + signature, reusing buffer for the joined text.
SmsMeasure measureWithSignature(const QByteArray &line, const QByteArray &signature, QByteArray &buffer)
{
    if (signature.isEmpty()) return measure(line.constData(), line.size());
    buffer.resize(0);
    buffer.append(line);
    buffer.append(signature);
    return measure(buffer.constData(), buffer.size());
}

} // namespace

SmsMeasure CountSmsParts(const QByteArray &text, const QByteArray &signature)
{
    QByteArray buffer;
    return measureWithSignature(text, signature, buffer);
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
    QByteArray buffer;
    for (const QByteArray &line : lines)
        stats.TotalParts += measureWithSignature(line, signature, buffer).PartCount;
    const QByteArray caret = caretLine >= 0 && caretLine < lines.size() ? lines[caretLine] : QByteArray();
    const SmsMeasure m = measureWithSignature(caret, signature, buffer);
    stats.CharsLeft = m.CharsLeft;
    stats.PartCount = m.PartCount;
    return stats;
}
