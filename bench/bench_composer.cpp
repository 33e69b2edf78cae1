// The composer's recount as the window runs it on every key: the memo's lines taken out of the widget,
// converted and measured, and the three figures shown.
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>

namespace {

QString memoText(int lines)
{
    static const char *const phrases[] = {
        "Здравствуйте , Иван Петрович !",
        "Meeting moved to 15:30 , room {B} .",
        "Напоминаем о записи на завтра в 10:00~Ждём вас!",
        "Поздравляем с днём рождения! Желаем счастья , здоровья и успехов во всём .",
        "Code: 4821. Do not share it with anyone.",
    };
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QString::fromUtf8(phrases[i % std::size(phrases)]);
    return out.join(QLatin1Char('\n'));
}

void recount(benchmark::State &state, bool oneMessage)
{
    QTemporaryDir dir;
    Tf f(dir.path());
    if (oneMessage) f.rgTextAsSMSOne->setChecked(true);
    f.memMessages->setPlainText(memoText(int(state.range(0))));
    f.memMessages->moveCursor(QTextCursor::End);
    for (auto _ : state)
        f.UpdateComposerStats();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UpdateComposerStats_Separate(benchmark::State &state)
{
    recount(state, false);
}
void BM_UpdateComposerStats_OneMessage(benchmark::State &state)
{
    recount(state, true);
}

} // namespace

BENCHMARK(BM_UpdateComposerStats_Separate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateComposerStats_OneMessage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

PALOMIR_WIDGETS_BENCHMARK_MAIN()
