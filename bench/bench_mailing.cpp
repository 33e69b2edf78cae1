// A mailing list of 100,000 entries: loading it from a file, counting its SMS, sorting it, and sending all
// of it through the window's mailing and the engine to phone-sim with no added latency, with the time per
// entry from the first to the last thousand.
#include "core/modem/modem_engine.h"
#include "core/sending/mailing_texts.h"
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include "support/phone_sim.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Entries = 100000;

// A list as users write them: numbers with and without '+', both separators, Latin and Cyrillic texts of one
// and of two SMS, a few entries without a valid number.
QList<QByteArray> makeEntries(int n)
{
    const QByteArray cyrillic =
        cp1251::fromUnicode(QStringLiteral("Здравствуйте! Ваш заказ №%1 готов к выдаче."));
    QList<QByteArray> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QByteArray number = (i % 2 ? "+7" : "8") + QByteArray::number(9000000000LL + i);
        QByteArray text;
        switch (i % 4) {
        case 0:
            text = "Hello, order " + QByteArray::number(i) + " is ready.";
            break;
        case 1:
            text = cyrillic;
            text.replace("%1", QByteArray::number(i));
            break;
        case 2:
            text = QByteArray(150, 'x') + "~" + cyrillic;
            break; // two parts
        default:
            text = "Reminder~visit us";
            break;
        }
        if (i % 1000 == 999)
            out.append(number.right(9) + ";broken"); // too short: passed over
        else
            out.append(number + (i % 3 ? ";" : "|  ") + text);
    }
    return out;
}

QByteArray fileBytes(const QList<QByteArray> &entries, bool utf8)
{
    QByteArray out;
    for (const QByteArray &e : entries)
        out += (utf8 ? cp1251::toUnicode(e).toUtf8() : e) + "\r\n";
    return out;
}

struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<Tf> f;
    Window()
    {
        f = std::make_unique<Tf>(dir.path());
        f->show();
        f->PC->setCurrentWidget(f->TS2);
    }
};

void BM_LoadList(benchmark::State &state)
{
    const bool utf8 = state.range(0) == 1;
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(fileBytes(makeEntries(Entries), utf8));
    file.close();
    w.f->OpenDialog1 = [path] { return path; };
    for (auto _ : state) {
        // The whole command: read, decode, fill the list, count the entries and their SMS.
        w.f->N2_1_LoadClick();
        QCoreApplication::processEvents();
    }
    if (w.f->LB->count() != Entries) state.SkipWithError("list not loaded");
    state.SetLabel(utf8 ? "UTF-8 file" : "Windows-1251 file");
    state.counters["total_sms"] = w.f->edtKol_mes_mode2->text().toDouble();
}
BENCHMARK(BM_LoadList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CountListParts(benchmark::State &state)
{
    Window w;
    w.f->setListLines(w.f->LB, makeEntries(Entries));
    int total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(total = w.f->CountListParts());
    state.counters["total_sms"] = total;
}
BENCHMARK(BM_CountListParts)->Unit(benchmark::kMillisecond);

// The counting alone, on entries already in Windows-1251.
void BM_CountListPartsCore(benchmark::State &state)
{
    const QList<QByteArray> entries = makeEntries(Entries);
    int total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(total = CountListParts(entries));
    state.counters["total_sms"] = total;
}
BENCHMARK(BM_CountListPartsCore)->Unit(benchmark::kMillisecond);

void BM_CountPersonalParts(benchmark::State &state)
{
    QList<QByteArray> entries;
    for (int i = 0; i < Entries; ++i)
        entries.append("+7" + QByteArray::number(9000000000LL + i) +
                       (i % 3 ? cp1251::fromUnicode(QStringLiteral(";Иван Петрович")) : QByteArray()));
    const MailingTemplates templates{DefaultPersonalTemplateText().replace("\r\n", "~"),
                                     DefaultGeneralTemplateText().replace("\r\n", "~")};
    int total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(total = CountPersonalParts(entries, templates));
    state.counters["total_sms"] = total;
}
BENCHMARK(BM_CountPersonalParts)->Unit(benchmark::kMillisecond);

void BM_SortList(benchmark::State &state)
{
    Window w;
    const QList<QByteArray> entries = makeEntries(Entries);
    for (auto _ : state) {
        state.PauseTiming();
        w.f->setListLines(w.f->LB, entries);
        state.ResumeTiming();
        w.f->N2_1_SortedClick();
    }
}
BENCHMARK(BM_SortList)->Unit(benchmark::kMillisecond)->Iterations(1);

// The list's own share of the time per sent entry: taking the first entry out of a shown list of n and
// letting the window work once, as the mailing does after every accepted message.
void BM_RemoveFirstEntry(benchmark::State &state)
{
    Window w;
    const QList<QByteArray> entries = makeEntries(int(state.range(0)));
    w.f->setListLines(w.f->LB, entries);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (w.f->LB->count() == 0) {
            state.PauseTiming();
            w.f->setListLines(w.f->LB, entries);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        delete w.f->LB->takeItem(0);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RemoveFirstEntry)->Arg(1000)->Arg(Entries)->Unit(benchmark::kMicrosecond);

// The whole mailing of 100,000 entries; counters give the mean time per entry over each tenth of the run.
void BM_SendAll(benchmark::State &state)
{
    PhoneSim sim(QStringLiteral(PHONE_SIM));
    if (!sim.start()) {
        state.SkipWithError("phone-sim did not start");
        return;
    }
    Window w;
    auto *engine = qobject_cast<ModemEngine *>(w.f->SMS1);
    const QString pty = sim.ptyPath();
    engine->setPortResolver([pty](const QString &) { return pty; });
    w.f->ApplyModemSettings(1);
    engine->setSendDelay(0);
    engine->setSendRetry(0);
    engine->setTimeout(10000);
    if (!engine->connectToPhone()) {
        state.SkipWithError("connect failed");
        return;
    }
    w.f->edLimitPhone1->setText(QStringLiteral("999999"));
    const int n = int(state.range(0));
    QList<QByteArray> entries = makeEntries(n);

    QList<qint64> doneAt; // ns since the start, as each accepted entry leaves the list
    QElapsedTimer clock;
    QObject::connect(w.f->edtKolMes_Mode2, &QLineEdit::textChanged, [&](const QString &) {
        doneAt.append(clock.nsecsElapsed());
        // The simulator logs every submission; keep its log small.
        if (doneAt.size() % 1000 == 0) sim.command(QStringLiteral("clear-submitted"));
    });
    for (auto _ : state) {
        state.PauseTiming();
        w.f->setListLines(w.f->LB, entries);
        w.f->ShowListFigures();
        w.f->LB_Log->clear();
        doneAt.clear();
        state.ResumeTiming();
        clock.start();
        w.f->btnSendClick();
    }
    const int sent = int(doneAt.size());
    state.SetItemsProcessed(sent);
    state.counters["left"] = w.f->LB->count();
    const int tenth = sent / 10;
    for (int t = 0; t < 10 && tenth > 0; ++t) {
        const qint64 from = t == 0 ? 0 : doneAt[t * tenth - 1];
        const qint64 to = doneAt[(t + 1) * tenth - 1];
        state.counters[QStringLiteral("ms_per_entry_%1").arg(t + 1, 2, 10, QLatin1Char('0')).toStdString()] =
            double(to - from) / 1e6 / tenth;
    }
}
BENCHMARK(BM_SendAll)->Arg(1000)->Arg(Entries)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
