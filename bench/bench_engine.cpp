// SMS engine against phone-sim with no added latency (wall time: the work is waiting for the phone):
// connecting (open, init, identity), the time per one-part and per three-part message, and whether the time
// per message drifts across a run of 1,000 messages.
#include "core/modem/modem_engine.h"
#include "sim_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "support/phone_sim.h"

#include <benchmark/benchmark.h>

namespace {

const QString Number = QStringLiteral("+79161234567");

// One phone-sim for the whole run.
// Lives in main(), inside the application's lifetime.
PhoneSim *g_sim = nullptr;

PhoneSim &sim()
{
    return *g_sim;
}

// The settings file's defaults, except that nothing waits between messages.
void configure(ModemEngine &engine)
{
    configureForSim(engine, sim().ptyPath(), QStringLiteral("COM1"), 60000, 115200);
}

QString threePartText()
{
    QString text;
    for (int i = 0; text.size() < 400; ++i)
        text += QStringLiteral("part%1 ").arg(i);
    return text.left(400);
}

void BM_Connect(benchmark::State &state)
{
    ModemEngine engine;
    configure(engine);
    for (auto _ : state) {
        if (!engine.connectToPhone()) {
            state.SkipWithError("connect failed");
            break;
        }
        state.PauseTiming();
        engine.disconnectFromPhone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Connect)->Unit(benchmark::kMillisecond)->UseRealTime();

void sendLoop(benchmark::State &state, const QString &text, int parts)
{
    ModemEngine engine;
    configure(engine);
    if (!engine.connectToPhone()) {
        state.SkipWithError("connect failed");
        return;
    }
    int sent = 0;
    for (auto _ : state) {
        if (!engine.sendMessage(Number, text)) {
            state.SkipWithError("send failed");
            break;
        }
        // The simulator logs every submission; keep its log small.
        if (++sent % 500 == 0) {
            state.PauseTiming();
            sim().command(QStringLiteral("clear-submitted"));
            state.ResumeTiming();
        }
    }
    state.counters["parts"] = benchmark::Counter(double(sent) * parts, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(sent);
}

void BM_SendOnePart(benchmark::State &state)
{
    sendLoop(state, QStringLiteral("Hello, this is one part"), 1);
}
BENCHMARK(BM_SendOnePart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SendThreeParts(benchmark::State &state)
{
    sendLoop(state, threePartText(), 3);
}
BENCHMARK(BM_SendThreeParts)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 one-part messages in a row: the mean time per message of the first and the last hundred.
void BM_ThousandMessages(benchmark::State &state)
{
    ModemEngine engine;
    configure(engine);
    if (!engine.connectToPhone()) {
        state.SkipWithError("connect failed");
        return;
    }
    double firstHundredMs = 0;
    double lastHundredMs = 0;
    for (auto _ : state) {
        sim().command(QStringLiteral("clear-submitted"));
        QElapsedTimer clock;
        for (int i = 0; i < 1000; ++i) {
            if (i == 0 || i == 900) clock.start();
            if (!engine.sendMessage(Number, QStringLiteral("Message %1").arg(i))) {
                state.SkipWithError("send failed");
                return;
            }
            if (i == 99) firstHundredMs = double(clock.nsecsElapsed()) / 1e6 / 100;
            if (i == 999) lastHundredMs = double(clock.nsecsElapsed()) / 1e6 / 100;
        }
    }
    state.counters["first100_ms_per_msg"] = firstHundredMs;
    state.counters["last100_ms_per_msg"] = lastHundredMs;
}
BENCHMARK(BM_ThousandMessages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PhoneSim phone(QStringLiteral(PHONE_SIM));
    g_sim = &phone;
    if (!phone.start()) {
        fprintf(stderr, "phone-sim did not start: %s\n", qPrintable(phone.errorString()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
