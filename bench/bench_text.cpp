// The composer recount runs on every key in the memo; compression and transliteration act on whole texts.
#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/sms_length.h"
#include "core/text/translit.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

// Lines like the ones people send: Russian and Latin, punctuation with loose spaces, numbers, a marker.
QList<QByteArray> memoLines(int count)
{
    // Ten phrases, cycled by i % 10. The empty one yields empty lines, so the measured code also
    // sees empty input.
    static const char *const phrases[] = {
        "Здравствуйте , Иван Петрович !",
        "Ваш заказ № 12345 готов к выдаче .",
        "Meeting moved to 15:30 , room {B} .",
        "Скидка 20 % до конца недели ( только сегодня ) ",
        "Call me back: +7 (900) 123-45-67",
        "Напоминаем о записи на завтра в 10:00~Ждём вас!",
        "Ok, see you [tomorrow] ^_^   ",
        "Поздравляем с днём рождения! Желаем счастья , здоровья и успехов во всём .",
        "",
        "Code: 4821. Do not share it with anyone.",
    };
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The UTF-8 source literal is decoded and then encoded with cp1251::fromUnicode, so each
        // line is in the byte form the text functions take.
        QByteArray line = cp1251::fromUnicode(QString::fromUtf8(phrases[i % std::size(phrases)]));
        // Indices 3, 10, 17 and so on are doubled. Because 7 and 10 share no factor, across 70
        // lines each of the ten phrases gets doubled once.
        if (i % 7 == 3) line += line; // some lines run into a second part
        lines.append(line);
    }
    return lines;
}

QByteArray megabyteOfText()
{
    QByteArray text;
    // Whole passes over the same 100 lines, each followed by CRLF. The size is checked only
    // between passes, so the text overshoots before being cut.
    const QList<QByteArray> lines = memoLines(100);
    while (text.size() < (1 << 20))
        for (const QByteArray &line : lines)
            text += line + "\r\n";
    // Cuts to exactly 1048576 bytes, possibly in the middle of a line or of a CRLF.
    text.truncate(1 << 20);
    return text;
}

void BM_MeasureComposer(benchmark::State &state)
{
    // range(0) is the line count and range(1) the one-message flag. The lines and the signature
    // are built before the loop, so only measureComposer is timed.
    const QList<QByteArray> lines = memoLines(int(state.range(0)));
    const bool asOneMessage = state.range(1) != 0;
    const QByteArray signature = cp1251::fromUnicode(QStringLiteral(u" -- Ваш магазин"));
    for (auto _ : state) {
        // The second argument is the middle index; for 1000 lines it is 500.
        benchmark::DoNotOptimize(measureComposer(lines, int(lines.size() / 2), asOneMessage, signature));
    }
}
// Each of the two line counts is run with the flag off and with it on.
BENCHMARK(BM_MeasureComposer)
    ->ArgNames({"lines", "oneMessage"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_CompressText(benchmark::State &state)
{
    const QByteArray text = megabyteOfText();
    for (auto _ : state)
        benchmark::DoNotOptimize(CompressText(text));
    // Throughput is counted in input bytes, one megabyte per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_CompressText)->Unit(benchmark::kMillisecond);

void BM_DeCompressText(benchmark::State &state)
{
    // The input here is the compressed megabyte, and the bytes counted below are the compressed
    // size, not the size it expands to.
    const QByteArray text = CompressText(megabyteOfText());
    for (auto _ : state)
        benchmark::DoNotOptimize(DeCompressText(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_DeCompressText)->Unit(benchmark::kMillisecond);

void BM_Rus2Translit(benchmark::State &state)
{
    const QByteArray text = megabyteOfText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Rus2Translit(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_Rus2Translit)->Unit(benchmark::kMillisecond);

void BM_Translit2Rus(benchmark::State &state)
{
    // left() keeps the input at no more than one megabyte even when the transliterated text comes
    // out longer.
    const QByteArray text = Rus2Translit(megabyteOfText()).left(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Translit2Rus(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_Translit2Rus)->Unit(benchmark::kMillisecond);

} // namespace

// A plain main with no QApplication, unlike PALOMIR_WIDGETS_BENCHMARK_MAIN.
BENCHMARK_MAIN();
