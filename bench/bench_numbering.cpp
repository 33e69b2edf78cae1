// Numbering plan: start-up load of the built-in table, one lookup at its worst, and the table's memory.
#include "core/directory/numbering_plan.h"
#include "core/directory/operator_lookup.h"

#include <QFile>
#include <QResource>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

QByteArray shippedFile()
{
    QFile file(QStringLiteral(PALOMIR_SOURCE_DIR "/data/numbering_plan.txt"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What start-up does: decompress the built-in table and fill the plan.
void BM_LoadBuiltInTable(benchmark::State &state)
{
    for (auto _ : state) {
        NumberingPlan plan;
        benchmark::DoNotOptimize(LoadNumberingPlan(plan));
    }
    NumberingPlan plan;
    state.counters["rows"] = double(LoadNumberingPlan(plan).rowsLoaded);
}
BENCHMARK(BM_LoadBuiltInTable)->Unit(benchmark::kMillisecond);

// The parse alone, from bytes already in memory.
void BM_LoadFromBytes(benchmark::State &state)
{
    const QByteArray bytes = shippedFile();
    for (auto _ : state) {
        NumberingPlan plan;
        benchmark::DoNotOptimize(LoadNumberingPlan(plan, bytes));
    }
}
BENCHMARK(BM_LoadFromBytes)->Unit(benchmark::kMillisecond);

// The worst lookups walk the whole table: a number of the last row, and a number no row holds.
void BM_LookupWorstCase(benchmark::State &state, const char *typed)
{
    NumberingPlan plan;
    LoadNumberingPlan(plan);
    const QByteArray number(typed);
    for (auto _ : state)
        benchmark::DoNotOptimize(LookupOperator(plan, number));
    state.counters["row"] = double(LookupOperator(plan, number).rowIndex);
}
BENCHMARK_CAPTURE(BM_LookupWorstCase, last_row, "+7 997 699 9999")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LookupWorstCase, no_row, "+7 999 000 0000")->Unit(benchmark::kMicrosecond);

// Heap the loaded table holds, measured by the allocator, beside the size of the text and of its compressed
// form inside the program.
void BM_TableMemory(benchmark::State &state)
{
    double heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto *plan = new NumberingPlan;
        LoadNumberingPlan(*plan);
        heapBytes = double(mallinfo2().uordblks - before);
        delete plan;
    }
    const QResource resource(QStringLiteral(":/directory/numbering_plan.txt"));
    state.counters["heap_bytes"] = heapBytes;
    state.counters["text_bytes"] = double(resource.uncompressedSize());
    state.counters["compressed_bytes"] = double(resource.size());
}
BENCHMARK(BM_TableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
