// Safe mailings: the repeat check of a 100,000-entry list, a look-up in a stop-list of 1,000,000 numbers,
// and the whole mailing through the window and phone-sim with the stop-list and the repeat check on (pacing
// off) beside the same mailing without them: the time per entry of each.
#include "core/history/history.h"
#include "core/sending/repeats.h"
#include "gui/sending/mailing_safety.h"
#include "gui/sending/mailings.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/editor_support.h"
#include "widgets_main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "support/phone_sim.h"
#include "support/window_sim.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 100000;
constexpr int kStopListed = 1000000;

// Numbers as lists hold them: national and international forms, blanks and dashes, a repeat in every fifty.
QStringList makeNumbers(int n)
{
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const qint64 subscriber = 9000000000LL + (i % 50 == 49 ? i - 1 : i);
        switch (i % 3) {
        case 0:
            out << QStringLiteral("8%1").arg(subscriber);
            break;
        case 1:
            out << QStringLiteral("+7%1").arg(subscriber);
            break;
        default:
            out << QStringLiteral("+7 %1-%2")
                       .arg(subscriber / 10000)
                       .arg(subscriber % 10000, 4, 10, QLatin1Char('0'));
        }
    }
    return out;
}

// A history beside the program with a stop-list of n numbers none of the mailing's entries is on.
void fillStopList(const QString &folder, int n)
{
    history::History h;
    h.open(folder);
    QStringList numbers;
    numbers.reserve(n);
    for (int i = 0; i < n; ++i)
        numbers << QStringLiteral("+7%1").arg(9500000000LL + i);
    h.addToStopList(numbers, history::StopReason::Imported, QStringLiteral("bench"),
                    QDateTime::currentDateTime());
}

QTemporaryDir &stopListFolder()
{
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        fillStopList(dir.path(), kStopListed);
        filled = true;
    }
    return dir;
}

} // namespace

void BM_RepeatCheck(benchmark::State &state)
{
    const QStringList numbers = makeNumbers(int(state.range(0)));
    qsizetype repeats = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(repeats = laterRepeats(numbers).size());
    state.counters["repeats"] = double(repeats);
}
BENCHMARK(BM_RepeatCheck)->Arg(kEntries)->Unit(benchmark::kMillisecond);

// One number looked up in the stop-list of a million, as the mailing does before each message.
void BM_StopListLookup(benchmark::State &state)
{
    history::History h;
    h.open(stopListFolder().path());
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(h.isStopListed(QStringLiteral("+7%1").arg(9000000000LL + (i++ % kEntries))));
    state.counters["stop_list"] = h.stopListSize();
}
BENCHMARK(BM_StopListLookup)->Unit(benchmark::kMicrosecond);

// The mailing of n entries through the window and phone-sim; arg 1: with the stop-list of a million and the
// repeat check (the run recorded), arg 0: as the mailing went before them.
void BM_SafeMailing(benchmark::State &state)
{
    const bool safe = state.range(1) == 1;
    const int n = int(state.range(0));
    PhoneSim sim(QStringLiteral(PHONE_SIM));
    if (!sim.start()) {
        state.SkipWithError("phone-sim did not start");
        return;
    }
    QTemporaryDir dir;
    QFile::copy(history::History::pathIn(stopListFolder().path()), history::History::pathIn(dir.path()));
    QFile ini(dir.filePath(QStringLiteral("_config_.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write(testui::withQuickPhone("[Limit]\r\nPhone1=100000000\r\n"));
    ini.close();
    std::unique_ptr<Program> program = assembleProgram(dir.path());
    Tf *f = program->f.get();
    const QString error = testui::connectToSim(*program, sim);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    f->show();
    f->findChild<QTabWidget *>(QStringLiteral("PC"))
        ->setCurrentWidget(f->findChild<QWidget *>(QStringLiteral("TS2")));
    QCoreApplication::processEvents();
    auto *mailings = f->findChild<Mailings *>();
    if (!safe) mailings->setSafety(nullptr);
    auto *list = f->findChild<QListWidget *>(QStringLiteral("LB"));
    QList<QByteArray> entries;
    for (int i = 0; i < n; ++i)
        entries << "+7" + QByteArray::number(9000000000LL + i) + ";Hello, order " + QByteArray::number(i);
    QElapsedTimer clock;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        views::setListLines(list, entries);
        mailings->showListFigures();
        sim.command(QStringLiteral("clear-submitted"));
        state.ResumeTiming();
        clock.start();
        f->findChild<QPushButton *>(QStringLiteral("btnSend"))->click();
        ns = clock.nsecsElapsed();
    }
    state.counters["left"] = list->count();
    state.counters["ms_per_entry"] = double(ns) / 1e6 / n;
    state.SetLabel(safe ? "stop-list of 1,000,000, repeat check, run recorded" : "as before");
}
BENCHMARK(BM_SafeMailing)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({kEntries, 0})
    ->Args({kEntries, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

PALOMIR_WIDGETS_BENCHMARK_MAIN()
