#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <vector>

// One range of mobile numbers, as the lookup window shows it. All texts are Windows-1251.
struct NumberingPlanRow
{
    QByteArray code;         // the three-digit mobile code
    QByteArray startKey;     // code followed by the range's first seven-digit number
    QByteArray endKey;       // code followed by the range's last seven-digit number
    QByteArray operatorName; // at most 100 bytes
    QByteArray region;       // at most 100 bytes
    QByteArray date;         // dd.mm.yyyy

    bool operator==(const NumberingPlanRow &) const = default;
};

// The table of number ranges with their operators and regions, in the order of its text (not sorted).
// Rows are packed: keys inline, the few distinct operator, region and date texts stored once.
class NumberingPlan
{
public:
    // The table never holds more rows than this; further lines are ignored.
    static constexpr qsizetype kMaxRows = 4000;

    qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    NumberingPlanRow row(qsizetype index) const;

    // Index of the first row whose start and end keys hold the number in ordinal byte order, or -1.
    // Rows of malformed lines (a key that is not the code and seven digits) never answer.
    qsizetype rowHolding(QByteArrayView number) const;

    void clear();

private:
    friend struct NumberingPlanBuilder;

    // A key is a three-digit code and a seven-digit number: ten bytes, held as two big-endian integers
    // (bytes 0-7 and 8-9, a shorter key padded with zero bytes) so that the walk compares integers instead
    // of texts. 32 bytes a row.
    struct PackedRow
    {
        quint64 startHigh = 0;
        quint64 endHigh = 0;
        quint16 startLow = 0;
        quint16 endLow = 0;
        quint16 operatorId = 0;
        quint16 regionId = 0;
        quint16 dateId = 0;
        quint8 startSize = 0;
        quint8 endSize = 0;
        std::array<char, 3> code{};
        quint8 codeSize = 0;
    };

    std::vector<PackedRow> m_rows;
    QList<QByteArray> m_texts; // distinct field texts; m_texts[0] is the empty text
};

// What loading found, for the main window to report.
struct NumberingPlanLoadResult
{
    enum class Status {
        Loaded,       // the text was read (it may still hold malformed lines)
        TableMissing, // the built-in table could not be read; the plan is empty
    };

    Status status = Status::Loaded;
    qsizetype rowsLoaded = 0;     // rows in the table, malformed ones included
    qsizetype linesIgnored = 0;   // lines beyond NumberingPlan::kMaxRows
    qsizetype malformedLines = 0; // rows whose keys are not complete; they never answer a lookup
};

// Fills the plan from the table built into the program.
NumberingPlanLoadResult LoadNumberingPlan(NumberingPlan &plan);

// Fills the plan from the bytes of a table file: lines "code;start;end;operator;region;date", Windows-1251
// (or UTF-8, by the program's usual file rule), ended by CR LF, LF or CR.
NumberingPlanLoadResult LoadNumberingPlan(NumberingPlan &plan, const QByteArray &fileBytes);
