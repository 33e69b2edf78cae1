// A phone behind a real cable: phone-sim paced as a 115200-baud line whose phone takes 20 ms to answer. The
// connection (the engine's connectToPhone, and the connection window's "Подключиться"), a one-part send, and
// a mailing of N entries three ways: the engine alone, through the window hidden, and through the window
// shown. Each figure comes with the wire's own minimum for the same exchange, from the simulator's counts:
// every byte at 86.8 µs plus 20 ms per answer, and the ratio of the two.
#include "core/modem/modem_engine.h"
#include "core/text/cp1251.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "sim_engine.h"
#include "widgets_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include "support/phone_sim.h"
#include "support/sim_connection.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Baud = 115200;
constexpr int LatencyMs = 20;
constexpr double ByteMs = 10.0 * 1000.0 / Baud; // 86.8 µs

PhoneSim *g_sim = nullptr; // lives in main(), inside the application's lifetime

PhoneSim &sim()
{
    return *g_sim;
}

// What went over the wire since the last clear(), as phone-sim counted it.
struct Traffic
{
    double bytesIn = 0;  // from the program to the phone
    double bytesOut = 0; // from the phone to the program
    double answers = 0;  // final results, prompts and verdicts: each waited LatencyMs
    double lines = 0;    // command lines the phone took

    static void clear()
    {
        sim().command(QStringLiteral("traffic clear"));
        sim().command(QStringLiteral("heard clear"));
    }
    static Traffic now()
    {
        Traffic t;
        const QStringList counts = sim().command(QStringLiteral("traffic")).split(QLatin1Char(' '));
        if (counts.size() == 4) {
            t.bytesIn = counts.at(1).toDouble();
            t.bytesOut = counts.at(2).toDouble();
            t.answers = counts.at(3).toDouble();
        }
        t.lines = sim().command(QStringLiteral("heard count")).mid(3).toDouble();
        return t;
    }
    double minimumMs() const { return (bytesIn + bytesOut) * ByteMs + answers * LatencyMs; }
};

// Counters of a run: the wall time per unit, the wire's minimum per unit, their ratio and what was exchanged.
void report(benchmark::State &state, double wallMs, double units, const Traffic &t)
{
    if (units <= 0) return;
    state.counters["ms"] = wallMs / units;
    state.counters["wire_min_ms"] = t.minimumMs() / units;
    state.counters["ratio_to_wire"] = t.minimumMs() > 0 ? wallMs / t.minimumMs() : 0;
    state.counters["bytes"] = (t.bytesIn + t.bytesOut) / units;
    state.counters["answers"] = t.answers / units;
    state.counters["command_lines"] = t.lines / units;
}

// The settings file's defaults (init string AT&F, memory ME), except that nothing waits between messages.
void configure(ModemEngine &engine)
{
    configureForSim(engine, sim().ptyPath(), QStringLiteral("COM7"), 10000, Baud);
}

void BM_LineConnectEngine(benchmark::State &state)
{
    ModemEngine engine;
    configure(engine);
    QElapsedTimer clock;
    double wallMs = 0;
    Traffic::clear();
    for (auto _ : state) {
        clock.start();
        const bool connected = engine.connectToPhone();
        wallMs += double(clock.nsecsElapsed()) / 1e6;
        if (!connected) {
            state.SkipWithError("connect failed");
            return;
        }
        state.PauseTiming();
        engine.disconnectFromPhone();
        state.ResumeTiming();
    }
    report(state, wallMs, double(state.iterations()), Traffic::now());
}
BENCHMARK(BM_LineConnectEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The program over a folder of its own, with settings that send without pauses and no limit in the way.
struct ProgramOnLine
{
    QTemporaryDir dir;
    std::unique_ptr<Program> program;

    bool open()
    {
        QFile ini(dir.filePath(QStringLiteral("_config_.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write(
            "[SMSMode]\r\nSendDelay=0\r\nTimeout=10000\r\nSendRetry=0\r\n[Limit]\r\nPhone1=1000000\r\n");
        ini.close();
        program = assembleProgram(dir.path());
        program->f3->portTable = testui::simPortTable(sim());
        return true;
    }
    // "Подключиться" in the connection window; true when it offers to go on.
    bool pressConnect()
    {
        Tf3 *f3 = program->f3.get();
        f3->edtPort->setText(QStringLiteral("7"));
        f3->btnOpenPort->click();
        return f3->btnNext->isEnabled();
    }
};

void BM_LineConnectWindow(benchmark::State &state)
{
    ProgramOnLine p;
    if (!p.open()) {
        state.SkipWithError("no settings file");
        return;
    }
    p.program->f3->show();
    QElapsedTimer clock;
    double wallMs = 0;
    Traffic::clear();
    for (auto _ : state) {
        clock.start();
        const bool connected = p.pressConnect();
        wallMs += double(clock.nsecsElapsed()) / 1e6;
        if (!connected) {
            state.SkipWithError("the connection window did not connect");
            return;
        }
    }
    report(state, wallMs, double(state.iterations()), Traffic::now());
}
BENCHMARK(BM_LineConnectWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_LineSendOnePart(benchmark::State &state)
{
    ModemEngine engine;
    configure(engine);
    if (!engine.connectToPhone()) {
        state.SkipWithError("connect failed");
        return;
    }
    QElapsedTimer clock;
    double wallMs = 0;
    Traffic::clear();
    for (auto _ : state) {
        clock.start();
        const bool sent =
            engine.sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hello, one part"));
        wallMs += double(clock.nsecsElapsed()) / 1e6;
        if (!sent) {
            state.SkipWithError("send failed");
            return;
        }
    }
    const Traffic t = Traffic::now();
    sim().command(QStringLiteral("clear-submitted"));
    report(state, wallMs, double(state.iterations()), t);
}
BENCHMARK(BM_LineSendOnePart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// Entries of one-part Latin texts, as a list file holds them.
QStringList mailingEntries(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(QStringLiteral("7900%1;Order %2 is ready").arg(1000000 + i).arg(i));
    return out;
}

// way 0: the engine alone, message after message; 1: the list mailing through the hidden window; 2: the same
// through the window on the screen.
void BM_LineMailing(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int way = int(state.range(1));
    const QStringList entries = mailingEntries(n);
    sim().command(QStringLiteral("clear-submitted"));
    QElapsedTimer clock;
    double wallMs = 0;

    if (way == 0) {
        ModemEngine engine;
        configure(engine);
        if (!engine.connectToPhone()) {
            state.SkipWithError("connect failed");
            return;
        }
        Traffic::clear();
        for (auto _ : state) {
            clock.start();
            for (const QString &entry : entries) {
                if (!engine.sendMessage(entry.section(QLatin1Char(';'), 0, 0),
                                        entry.section(QLatin1Char(';'), 1))) {
                    state.SkipWithError("send failed");
                    return;
                }
            }
            wallMs += double(clock.nsecsElapsed()) / 1e6;
        }
        state.SetLabel("engine alone");
    } else {
        ProgramOnLine p;
        if (!p.open()) {
            state.SkipWithError("no settings file");
            return;
        }
        const QString error = testui::connectThroughWindow(*p.program, testui::simPortTable(sim()));
        if (!error.isEmpty()) {
            state.SkipWithError("the connection window did not connect");
            return;
        }
        Tf *f = p.program->f.get();
        if (way == 2)
            f->show();
        else
            f->hide();
        QByteArray file;
        for (const QString &entry : entries)
            file += cp1251::fromUnicode(entry) + "\r\n";
        const QString path = p.dir.filePath(QStringLiteral("list.txt"));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(file);
        out.close();
        auto *pages = f->findChild<QTabWidget *>(QStringLiteral("PC"));
        auto *listPage = f->findChild<QWidget *>(QStringLiteral("TS2"));
        // The list and its menu are made when their page first comes forward.
        if (pages && listPage) pages->setCurrentWidget(listPage);
        auto *load = f->findChild<QAction *>(QStringLiteral("N2_1_Load"));
        auto *list = f->findChild<QListWidget *>(QStringLiteral("LB"));
        auto *send = f->findChild<QAbstractButton *>(QStringLiteral("btnSend"));
        if (!pages || !listPage || !load || !list || !send) {
            state.SkipWithError("the window lacks a control");
            return;
        }
        for (auto _ : state) {
            state.PauseTiming();
            f->OpenDialog1 = [path] { return path; };
            load->trigger();
            // The send button rests a little after a send, as the user sees it.
            const QDeadlineTimer ready(10000);
            while (!send->isEnabled() && !ready.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::processEvents();
            Traffic::clear();
            state.ResumeTiming();
            clock.start();
            send->click();
            wallMs += double(clock.nsecsElapsed()) / 1e6;
        }
        if (list->count() != 0) state.SkipWithError("entries left in the list");
        state.SetLabel(way == 2 ? "window shown" : "window hidden");
    }
    const Traffic t = Traffic::now();
    const int submitted = sim().command(QStringLiteral("submitted count")).mid(3).toInt();
    if (submitted != n * int(state.iterations())) state.SkipWithError("not every entry reached the phone");
    sim().command(QStringLiteral("clear-submitted"));
    state.counters["total_ms"] = wallMs / double(state.iterations());
    report(state, wallMs, double(n) * double(state.iterations()), t);
}
// Three rounds of the three ways in turn, so that the machine's load falls on all alike; bench/run takes each
// way's median. One round alone moved by more than the 5 % the window may add.
void mailingRounds(benchmark::internal::Benchmark *b)
{
    for (int round = 0; round < 3; ++round)
        for (int way = 0; way < 3; ++way)
            b->Args({100, way});
}
BENCHMARK(BM_LineMailing)
    ->ArgNames({"entries", "way"})
    ->Apply(mailingRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PhoneSim phone(QStringLiteral(PHONE_SIM));
    if (!phone.start({QStringLiteral("--baud"), QString::number(Baud), QStringLiteral("--latency"),
                      QString::number(LatencyMs)})) {
        std::fprintf(stderr, "phone-sim: %s\n", qPrintable(phone.errorString()));
        return 1;
    }
    g_sim = &phone;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_sim = nullptr;
    return 0;
}
