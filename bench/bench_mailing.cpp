// A mailing list of 100,000 entries: loading it from a file, counting its SMS, sorting it, and sending all
// of it through the window's mailing and the engine to phone-sim with no added latency, with the time per
// entry from the first to the last thousand; and a mailing of a few thousand entries through the window
// shown and hidden: entries per second, processor time per entry, and how often the window was refreshed.
#include "core/modem/sms_engine.h"
#include "core/sending/mailing_texts.h"
#include "core/text/cp1251.h"
#include "gui/sending/mailings.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/editor_support.h"
#include "widgets_main.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "support/phone_sim.h"
#include "support/sim_connection.h"

#include <benchmark/benchmark.h>

#include <ctime>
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

// The program as main() assembles it over a fresh folder, the list mailing's page in front; connected to a
// phone-sim without added latency when one is given.
struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<Program> program;
    Tf *f = nullptr;
    QListWidget *LB = nullptr;
    QString error;

    explicit Window(PhoneSim *sim = nullptr, bool shown = true)
    {
        QFile ini(dir.filePath(QStringLiteral("_config_.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(testui::withQuickPhone("[Limit]\r\nPhone1=100000000\r\n"));
        ini.close();
        program = assembleProgram(dir.path());
        f = program->f.get();
        if (sim) error = testui::connectToSim(*program, *sim);
        if (shown) f->show();
        auto *pages = child<QTabWidget>("PC");
        pages->setCurrentWidget(child<QWidget>("TS2"));
        LB = child<QListWidget>("LB"); // made when its page first comes forward
        QCoreApplication::processEvents();
    }
    template <class T> T *child(const char *name) const { return f->findChild<T *>(QLatin1String(name)); }
    Mailings *mailings() const { return f->findChild<Mailings *>(); }
    void trigger(const char *action) const { child<QAction>(action)->trigger(); }
    QString text(const char *field) const { return child<QLineEdit>(field)->text(); }
    // Fills the list as its "Загрузить" command does, figures included.
    void fill(const QList<QByteArray> &entries) const
    {
        views::setListLines(LB, entries);
        mailings()->showListFigures();
    }
    void send() const { child<QPushButton>("btnSend")->click(); }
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
        w.trigger("N2_1_Load");
        QCoreApplication::processEvents();
    }
    if (w.LB->count() != Entries) state.SkipWithError("list not loaded");
    state.SetLabel(utf8 ? "UTF-8 file" : "Windows-1251 file");
    state.counters["total_sms"] = w.text("edtKol_mes_mode2").toDouble();
}
BENCHMARK(BM_LoadList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CountListParts(benchmark::State &state)
{
    Window w;
    views::setListLines(w.LB, makeEntries(Entries));
    int total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(total = w.mailings()->CountListParts());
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
    const MailingTemplates templates{defaultPersonalTemplateText().replace("\r\n", "~"),
                                     defaultGeneralTemplateText().replace("\r\n", "~")};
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
        views::setListLines(w.LB, entries);
        state.ResumeTiming();
        w.trigger("N2_1_Sorted");
    }
}
BENCHMARK(BM_SortList)->Unit(benchmark::kMillisecond)->Iterations(1);

// The list's own share of the time per sent entry: taking the first entry out of a shown list of n and
// letting the window work once.
void BM_RemoveFirstEntry(benchmark::State &state)
{
    Window w;
    const QList<QByteArray> entries = makeEntries(int(state.range(0)));
    views::setListLines(w.LB, entries);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (w.LB->count() == 0) {
            state.PauseTiming();
            views::setListLines(w.LB, entries);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        delete w.LB->takeItem(0);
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
    Window w(&sim);
    if (!w.error.isEmpty()) {
        state.SkipWithError(qPrintable("connect failed: " + w.error));
        return;
    }
    const int n = int(state.range(0));
    QList<QByteArray> entries = makeEntries(n);

    QList<qint64> doneAt; // ns since the start, as each accepted entry leaves the list
    QElapsedTimer clock;
    QObject::connect(w.LB->model(), &QAbstractItemModel::rowsRemoved, [&] {
        doneAt.append(clock.nsecsElapsed());
        // The simulator logs every submission; keep its log small.
        if (doneAt.size() % 1000 == 0) sim.command(QStringLiteral("clear-submitted"));
    });
    for (auto _ : state) {
        state.PauseTiming();
        w.fill(entries);
        w.trigger("N6_Clear");
        doneAt.clear();
        state.ResumeTiming();
        clock.start();
        w.send();
    }
    const int sent = int(doneAt.size());
    state.SetItemsProcessed(sent);
    state.counters["left"] = w.LB->count();
    const int tenth = sent / 10;
    for (int t = 0; t < 10 && tenth > 0; ++t) {
        const qint64 from = t == 0 ? 0 : doneAt[t * tenth - 1];
        const qint64 to = doneAt[(t + 1) * tenth - 1];
        state.counters[QStringLiteral("ms_per_entry_%1").arg(t + 1, 2, 10, QLatin1Char('0')).toStdString()] =
            double(to - from) / 1e6 / tenth;
    }
}
BENCHMARK(BM_SendAll)->Arg(1000)->Arg(Entries)->Unit(benchmark::kSecond)->Iterations(1);

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Counts the window's paint passes (one update request to the top-level window each).
class PaintCounter : public QObject
{
public:
    int passes = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::UpdateRequest) ++passes;
        return false;
    }
};

// A mailing of MailingEntries entries through the window, shown (1) or hidden (0): entries per second, the
// process's processor time per entry, and how often the window showed new figures. The figures shown at
// the end are checked against the list and the phone.
constexpr int MailingEntries = 3000;

void BM_MailingThroughWindow(benchmark::State &state)
{
    const bool shown = state.range(0) == 1;
    PhoneSim sim(QStringLiteral(PHONE_SIM));
    if (!sim.start()) {
        state.SkipWithError("phone-sim did not start");
        return;
    }
    Window w(&sim, shown);
    if (!w.error.isEmpty()) {
        state.SkipWithError(qPrintable("connect failed: " + w.error));
        return;
    }
    const QList<QByteArray> entries = makeEntries(MailingEntries);
    int counterShown = 0; // times the sent counter showed a new figure
    QObject::connect(w.child<QLineEdit>("edtSMS_Sended1"), &QLineEdit::textChanged, [&] { ++counterShown; });
    PaintCounter paints;
    w.f->installEventFilter(&paints);

    double wallMs = 0;
    double cpuMs = 0;
    int totalBefore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.fill(entries);
        w.trigger("N6_Clear");
        totalBefore = w.text("edtKol_mes_mode2").toInt();
        sim.command(QStringLiteral("clear-submitted"));
        counterShown = 0;
        paints.passes = 0;
        const int sentBefore = w.text("edtSMS_Sended1").toInt();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        const double cpu0 = processCpuMs();
        w.send();
        cpuMs = processCpuMs() - cpu0;
        wallMs = double(clock.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        // What the window shows at the end agrees with the list and with what the phone took.
        const int left = w.LB->count();
        const int totalAfter = w.mailings()->CountListParts();
        const int sentParts = w.text("edtSMS_Sended1").toInt() - sentBefore;
        const bool figures = w.text("edtKolMes_Mode2").toInt() == left &&
                             w.text("edtKol_mes_mode2").toInt() == totalAfter &&
                             sentParts == totalBefore - totalAfter;
        if (!figures)
            state.SkipWithError(
                QStringLiteral("figures shown: %1 entries, %2 SMS, %3 sent; list: %4 entries, %5 SMS, "
                               "%6 sent")
                    .arg(w.text("edtKolMes_Mode2"), w.text("edtKol_mes_mode2"))
                    .arg(sentParts)
                    .arg(left)
                    .arg(totalAfter)
                    .arg(totalBefore - totalAfter)
                    .toStdString()
                    .c_str());
        state.ResumeTiming();
    }
    const int done = MailingEntries - w.LB->count();
    state.SetLabel(shown ? "window shown" : "window hidden");
    state.counters["entries_per_s"] = done / (wallMs / 1000);
    state.counters["cpu_ms_per_entry"] = cpuMs / done;
    state.counters["counter_updates_per_s"] = counterShown / (wallMs / 1000);
    state.counters["paints_per_s"] = paints.passes / (wallMs / 1000);
    state.counters["left"] = w.LB->count();
}
BENCHMARK(BM_MailingThroughWindow)->ArgName("shown")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
