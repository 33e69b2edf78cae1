#include "directory/numbering_plan.h"

#include "text/cp1251.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <mutex>

// Outside any namespace: Q_INIT_RESOURCE declares the initialiser at the enclosing namespace.
static void initNumberingPlanResource()
{
    Q_INIT_RESOURCE(numbering_plan);
}

namespace {

const char kResourcePath[] = ":/directory/numbering_plan.txt";

// Field widths of the table; longer texts are cut.
constexpr qsizetype kOperatorWidth = 100;
constexpr qsizetype kRegionWidth = 100;
constexpr qsizetype kDateWidth = 10;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool digitsThenSemicolon(QByteArrayView line, qsizetype from, qsizetype count)
{
    if (line.size() < from + count + 1) return false;
    for (qsizetype i = from; i < from + count; ++i)
        if (!isDigit(line[i])) return false;
    return line[from + count] == ';';
}

// Leading and trailing bytes 0..32 go, as with every extracted field.
QByteArrayView trimmed(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && static_cast<unsigned char>(v[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(v[e - 1]) <= 32)
        --e;
    return v.sliced(b, e - b);
}

QByteArrayView cut(QByteArrayView v, qsizetype width)
{
    return v.first(std::min(v.size(), width));
}

struct LineFields
{
    QByteArrayView code, start, end, operatorName, region, date;
};

// The fields exactly as the line patterns of the table format take them, each capture trimmed:
//   code      ^(\d{3});
//   start     ^\d{3};(\d{7});
//   end       ^\d{3};\d{7};(\d{7});
//   operator  ^\d{3};\d{7};\d{7};(.+?);
//   region    ^\d{3};\d{7};\d{7};.+?;(.+?);
//   date      ^\d{3};\d{7};\d{7};.+?;.+?;(.+?)$
// Scanning directly keeps start-up fast: running six pattern matches on each of thousands of lines costs
// far more. A lazy ".+?;" takes at least one byte, so a field ends at the first ";" after its first byte;
// when that choice fails, no longer one can succeed, so no backtracking is needed.
LineFields splitLine(QByteArrayView line)
{
    LineFields f;
    if (!digitsThenSemicolon(line, 0, 3)) return f;
    f.code = line.sliced(0, 3);
    if (!digitsThenSemicolon(line, 4, 7)) return f;
    f.start = line.sliced(4, 7);
    if (!digitsThenSemicolon(line, 12, 7)) return f;
    f.end = line.sliced(12, 7);

    const qsizetype operatorEnd = line.indexOf(';', 21);
    if (operatorEnd < 0) return f;
    f.operatorName = trimmed(line.sliced(20, operatorEnd - 20));

    const qsizetype regionEnd = line.indexOf(';', operatorEnd + 2);
    if (regionEnd < 0) return f;
    f.region = trimmed(line.sliced(operatorEnd + 1, regionEnd - operatorEnd - 1));

    if (regionEnd + 1 < line.size()) f.date = trimmed(line.sliced(regionEnd + 1));
    return f;
}

// Calls fn(line) for each line of the text; CR LF, LF and CR all end a line, and a final line end does
// not start another line.
template <typename Fn> void forEachLine(QByteArrayView text, Fn fn)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *eol = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
        fn(QByteArrayView(p, eol - p));
        if (eol == end) return;
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n') ++p;
    }
}

} // namespace

struct NumberingPlanBuilder
{
    NumberingPlan &plan;
    QHash<QByteArrayView, quint16> ids; // views into the loaded text, alive while building

    explicit NumberingPlanBuilder(NumberingPlan &p) : plan(p)
    {
        plan.clear();
        ids.insert(QByteArrayView(), 0);
    }

    quint16 textId(QByteArrayView text)
    {
        const auto it = ids.constFind(text);
        if (it != ids.cend()) return *it;
        const auto id = static_cast<quint16>(plan.m_texts.size());
        plan.m_texts.append(text.toByteArray());
        ids.insert(text, id);
        return id;
    }

    static NumberingPlan::Key key(QByteArrayView code, QByteArrayView number)
    {
        NumberingPlan::Key k;
        std::copy(code.begin(), code.end(), k.bytes.begin());
        std::copy(number.begin(), number.end(), k.bytes.begin() + code.size());
        k.size = static_cast<quint8>(code.size() + number.size());
        return k;
    }

    void addLine(QByteArrayView line)
    {
        const LineFields f = splitLine(line);
        NumberingPlan::PackedRow r;
        std::copy(f.code.begin(), f.code.end(), r.code.begin());
        r.codeSize = static_cast<quint8>(f.code.size());
        r.start = key(f.code, f.start);
        r.end = key(f.code, f.end);
        r.operatorId = textId(cut(f.operatorName, kOperatorWidth));
        r.regionId = textId(cut(f.region, kRegionWidth));
        r.dateId = textId(cut(f.date, kDateWidth));
        plan.m_rows.push_back(r);
    }

    NumberingPlanLoadResult load(QByteArrayView text)
    {
        NumberingPlanLoadResult result;
        plan.m_rows.reserve(size_t(std::min<qsizetype>(text.count('\n') + 1, NumberingPlan::kMaxRows)));
        forEachLine(text, [&](QByteArrayView line) {
            if (plan.rowCount() == NumberingPlan::kMaxRows) {
                ++result.linesIgnored;
                return;
            }
            addLine(line);
            const NumberingPlan::PackedRow &added = plan.m_rows.back();
            if (!added.start.isComplete() || !added.end.isComplete()) ++result.malformedLines;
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
            r.start.view().toByteArray(),
            r.end.view().toByteArray(),
            m_texts.at(r.operatorId),
            m_texts.at(r.regionId),
            m_texts.at(r.dateId)};
}

qsizetype NumberingPlan::rowHolding(QByteArrayView number) const
{
    // QByteArrayView compares bytes as unsigned values, and a text that begins another is the smaller:
    // the ordinal order the table's keys are made for.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PackedRow &r = m_rows[i];
        // A malformed line's key is a bare code or empty; as a bound it would take in numbers of every
        // range of its code (or an empty number), so such a row never answers.
        if (!r.start.isComplete() || !r.end.isComplete()) continue;
        if (number >= r.start.view() && number <= r.end.view()) return qsizetype(i);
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
