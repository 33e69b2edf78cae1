// The same phone through ModemManager (its test mode on a private bus, phone-sim on a unix socket) and
// through the program's own engine (phone-sim on a terminal): connecting, one one-part message, and reading
// an inbox of 50 messages. The difference is what ModemManager's D-Bus round trips and its own AT traffic
// cost.
#include "core/modem/modem_engine.h"
#include "core/modemmanager/mm_engine.h"
#include "sim_engine.h"
#include "support/modem_manager_daemon.h"
#include "support/phone_sim.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

const QString Number = QStringLiteral("+79161234567");
constexpr int InboxSize = 50;

ModemManagerDaemon *g_daemon = nullptr;
PhoneSim *g_own = nullptr;

// 50 short messages in the phone memory, from ten senders.
bool fillInbox(PhoneSim &sim)
{
    for (int i = 0; i < InboxSize; ++i) {
        const QString text = QStringLiteral("Inbox message %1").arg(i);
        const QString reply = sim.command(QStringLiteral("deliver ME +7916123450%1 gsm7 %2")
                                              .arg(i % 10)
                                              .arg(QString::fromLatin1(text.toLatin1().toHex())));
        if (!reply.startsWith(QStringLiteral("OK"))) return false;
    }
    return true;
}

std::unique_ptr<SmsEngine> makeEngine(int kind)
{
    if (kind == 0) {
        auto engine = std::make_unique<ModemManagerEngine>();
        engine->setPort(g_daemon->modemPath());
        return engine;
    }
    auto engine = std::make_unique<ModemEngine>();
    configureForSim(*engine, g_own->ptyPath(), QStringLiteral("COM1"), 60000, 115200);
    engine->setMessageMemory(QString());
    return engine;
}

PhoneSim &simOf(int kind)
{
    return kind == 0 ? g_daemon->sim() : *g_own;
}

void label(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "ModemManager" : "own engine");
}

void BM_Connect(benchmark::State &state)
{
    label(state);
    auto engine = makeEngine(int(state.range(0)));
    for (auto _ : state) {
        if (!engine->connectToPhone()) {
            state.SkipWithError("connect failed");
            break;
        }
        state.PauseTiming();
        engine->disconnectFromPhone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Connect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SendOnePart(benchmark::State &state)
{
    label(state);
    auto engine = makeEngine(int(state.range(0)));
    if (!engine->connectToPhone()) {
        state.SkipWithError("connect failed");
        return;
    }
    for (auto _ : state) {
        if (!engine->sendMessage(Number, QStringLiteral("Hello, this is one part"))) {
            state.SkipWithError("send failed");
            break;
        }
    }
    simOf(int(state.range(0))).command(QStringLiteral("clear-submitted"));
}
BENCHMARK(BM_SendOnePart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Inbox50(benchmark::State &state)
{
    label(state);
    auto engine = makeEngine(int(state.range(0)));
    if (!engine->connectToPhone()) {
        state.SkipWithError("connect failed");
        return;
    }
    for (auto _ : state) {
        if (!engine->inbox().refresh(2) || engine->inbox().count() < InboxSize) {
            state.SkipWithError("the inbox was not read whole");
            break;
        }
    }
}
BENCHMARK(BM_Inbox50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qputenv("PALOMIR_SOURCE_DIR", PALOMIR_SOURCE_DIR);
    qputenv("PHONE_SIM", PHONE_SIM);
    PhoneSim own(QStringLiteral(PHONE_SIM));
    ModemManagerDaemon daemon;
    g_own = &own;
    g_daemon = &daemon;
    // The messages are in the phone before ModemManager first reads it, as on a phone just plugged in.
    if (!own.start() || !fillInbox(own) || !daemon.startSim() || !fillInbox(daemon.sim()) ||
        !daemon.startDaemon()) {
        fprintf(stderr, "the phones did not start: %s %s\n", qPrintable(own.errorString()),
                qPrintable(daemon.errorString()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
