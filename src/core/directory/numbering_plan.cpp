#include "core/directory/numbering_plan.h"

#include "core/text/cp1251.h"
#include "core/text/regex.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <tuple>

// Outside any namespace: Q_INIT_RESOURCE declares the initialiser at the enclosing namespace.
static void initNumberingPlanResource()
{
    Q_INIT_RESOURCE(numbering_plan);
}

namespace {

const char kResourcePath[] = ":/directory/numbering_plan.txt";

// Field widths of the table; longer texts are cut.
constexpr qsizetype kCodeWidth = 3;
constexpr qsizetype kKeySize = 10;
constexpr qsizetype kOperatorWidth = 100;
constexpr qsizetype kRegionWidth = 100;
constexpr qsizetype kDateWidth = 10;

// The line format: each field is the first group of its pattern, trimmed; a field whose pattern does not
// match is empty.
const QByteArray kCodePattern = "^(\\d{3});";
const QByteArray kStartPattern = "^\\d{3};(\\d{7});";
const QByteArray kEndPattern = "^\\d{3};\\d{7};(\\d{7});";
const QByteArray kOperatorPattern = "^\\d{3};\\d{7};\\d{7};(.+?);";
const QByteArray kRegionPattern = "^\\d{3};\\d{7};\\d{7};.+?;(.+?);";
const QByteArray kDatePattern = "^\\d{3};\\d{7};\\d{7};.+?;.+?;(.+?)$";

QByteArray field(const QByteArray &pattern, const QByteArray &line, qsizetype width)
{
    return RegexExtract(pattern, "\\1", line).left(width);
}

// The first ten bytes of a text as two big-endian integers, padded with zero bytes.
struct KeyValue
{
    quint64 high = 0;
    quint16 low = 0;
};

KeyValue keyValue(QByteArrayView text)
{
    KeyValue v;
    for (qsizetype i = 0; i < kKeySize; ++i) {
        const quint8 b = i < text.size() ? static_cast<quint8>(text[i]) : 0;
        if (i < 8)
            v.high = (v.high << 8) | b;
        else
            v.low = static_cast<quint16>((v.low << 8) | b);
    }
    return v;
}

QByteArray keyText(quint64 high, quint16 low, quint8 size)
{
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = static_cast<char>(i < 8 ? high >> (8 * (7 - i)) : low >> (8 * (9 - i)));
    return text;
}

// Calls fn(line) for each line of the text; CR LF, LF and CR all end a line, and a final line end does
// not start another line.
template <typename Fn> void forEachLine(const QByteArray &text, Fn fn)
{
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char *eol = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
        fn(QByteArray(p, eol - p));
        if (eol == end) return;
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n') ++p;
    }
}

} // namespace

struct NumberingPlanBuilder
{
    NumberingPlan &plan;
    QHash<QByteArray, quint16> ids;

    explicit NumberingPlanBuilder(NumberingPlan &p) : plan(p)
    {
        plan.clear();
        ids.insert(QByteArray(), 0);
    }

    // Operators, regions and dates repeat across thousands of rows; each distinct text is kept once.
    quint16 textId(const QByteArray &text)
    {
        const auto it = ids.constFind(text);
        if (it != ids.cend()) return *it;
        const auto id = static_cast<quint16>(plan.m_texts.size());
        plan.m_texts.append(text);
        ids.insert(text, id);
        return id;
    }

    void addLine(const QByteArray &line)
    {
        const QByteArray code = field(kCodePattern, line, kCodeWidth);
        const QByteArray startKey = (code + field(kStartPattern, line, kKeySize)).left(kKeySize);
        const QByteArray endKey = (code + field(kEndPattern, line, kKeySize)).left(kKeySize);

        NumberingPlan::PackedRow r;
        std::copy(code.begin(), code.end(), r.code.begin());
        r.codeSize = static_cast<quint8>(code.size());
        const KeyValue start = keyValue(startKey);
        r.startHigh = start.high;
        r.startLow = start.low;
        r.startSize = static_cast<quint8>(startKey.size());
        const KeyValue end = keyValue(endKey);
        r.endHigh = end.high;
        r.endLow = end.low;
        r.endSize = static_cast<quint8>(endKey.size());
        r.operatorId = textId(field(kOperatorPattern, line, kOperatorWidth));
        r.regionId = textId(field(kRegionPattern, line, kRegionWidth));
        r.dateId = textId(field(kDatePattern, line, kDateWidth));
        plan.m_rows.push_back(r);
    }

    NumberingPlanLoadResult load(const QByteArray &text)
    {
        NumberingPlanLoadResult result;
        plan.m_rows.reserve(size_t(std::min<qsizetype>(text.count('\n') + 1, NumberingPlan::kMaxRows)));
        forEachLine(text, [&](const QByteArray &line) {
            if (plan.rowCount() == NumberingPlan::kMaxRows) {
                ++result.linesIgnored;
                return;
            }
            addLine(line);
            const NumberingPlan::PackedRow &added = plan.m_rows.back();
            if (added.startSize != kKeySize || added.endSize != kKeySize) ++result.malformedLines;
        });
        plan.m_rows.shrink_to_fit();
        plan.m_texts.squeeze();
        result.rowsLoaded = plan.rowCount();
        return result;
    }
};

NumberingPlanRow NumberingPlan::row(qsizetype index) const
{
    if (index < 0 || index >= rowCount()) return {};
    const PackedRow &r = m_rows[size_t(index)];
    return {QByteArray(r.code.data(), r.codeSize),
            keyText(r.startHigh, r.startLow, r.startSize),
            keyText(r.endHigh, r.endLow, r.endSize),
            m_texts.at(r.operatorId),
            m_texts.at(r.regionId),
            m_texts.at(r.dateId)};
}

qsizetype NumberingPlan::rowHolding(QByteArrayView number) const
{
    // Complete keys are ten digits. Against them, comparing the zero-padded first ten bytes of the number
    // gives the ordinal order, except that a number longer than ten bytes whose first ten equal a key lies
    // just above it.
    const KeyValue n = keyValue(number);
    const bool longer = number.size() > kKeySize;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PackedRow &r = m_rows[i];
        // A malformed line's key is a bare code or empty; as a bound it would take in the bare code or an
        // empty number and answer with empty fields, so such a row never answers.
        if (r.startSize != kKeySize || r.endSize != kKeySize) continue;
        if (std::tie(n.high, n.low) < std::tie(r.startHigh, r.startLow)) continue;
        const auto toEnd = std::tie(n.high, n.low) <=> std::tie(r.endHigh, r.endLow);
        if (toEnd < 0 || (toEnd == 0 && !longer)) return qsizetype(i);
    }
    return -1;
}

void NumberingPlan::clear()
{
    m_rows.clear();
    m_texts.clear();
    m_texts.append(QByteArray());
}

NumberingPlanLoadResult LoadNumberingPlan(NumberingPlan &plan, const QByteArray &fileBytes)
{
    return NumberingPlanBuilder(plan).load(cp1251::fromFileBytes(fileBytes));
}

NumberingPlanLoadResult LoadNumberingPlan(NumberingPlan &plan)
{
    static std::once_flag resourceRegistered;
    std::call_once(resourceRegistered, initNumberingPlanResource);

    QFile file(QString::fromLatin1(kResourcePath));
    if (!file.open(QIODevice::ReadOnly)) {
        plan.clear();
        NumberingPlanLoadResult missing;
        missing.status = NumberingPlanLoadResult::Status::TableMissing;
        return missing;
    }
    return LoadNumberingPlan(plan, file.readAll());
}
