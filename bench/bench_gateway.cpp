// The gateway engine through Kannel's real boxes and fake SMS centre on loopback (scripts/kannel-test): one
// round trip of sendsms, and mailings of 10,000 entries through the engine's pipeline and through the window,
// with the time until the fake centre has them all.
#include "widgets_main.h"

#include "core/gateway/gateway_engine.h"
#include "core/text/cp1251.h"
#include "e2e/kannel_boxes.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "support/memory_password_store.h"
#include "support/window_driver.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QString kSecret = QStringLiteral("bench0secret");

struct Gateway
{
    KannelBoxes kannel;
    quint16 endpoint = freePort();
    QString error;

    Gateway()
    {
        if (qEnvironmentVariableIsEmpty("PALOMIR_SOURCE_DIR"))
            qputenv("PALOMIR_SOURCE_DIR", PALOMIR_SOURCE_DIR);
        error = kannel.start(QStringLiteral("http://127.0.0.1:%1/%2").arg(endpoint).arg(kSecret));
    }
    GatewaySettings settings(int inFlight) const
    {
        GatewaySettings s;
        s.SendUrl = kannel.sendUrl();
        s.User = kannel.user();
        s.EndpointPort = endpoint;
        s.EndpointSecret = kSecret;
        s.InFlight = inFlight;
        return s;
    }
    // Waits until the fake centre has received n messages; false after the deadline.
    bool receivedAll(int n)
    {
        QDeadlineTimer deadline(600000);
        while (!deadline.hasExpired()) {
            if (kannel.receivedCount() >= n) return true;
            QTest::qWait(50);
        }
        return false;
    }
};

QString number(int i)
{
    return QStringLiteral("+7902%1").arg(i, 7, 10, QLatin1Char('0'));
}

// One message at a time: the cost of one sendsms round trip on loopback.
void BM_GatewayRoundTrip(benchmark::State &state)
{
    Gateway g;
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    GatewayEngine engine(g.settings(1));
    engine.setPassword(g.kannel.password());
    if (!engine.connectToPhone()) return state.SkipWithError("no connection");
    int i = 0;
    for (auto _ : state)
        if (!engine.sendMessage(number(i++), QStringLiteral("Round trip"))) state.SkipWithError("refused");
    state.counters["ms_per_message"] =
        benchmark::Counter(double(i), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GatewayRoundTrip)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

// 10,000 messages through the engine's pipeline with the given number in flight: entries confirmed by smsbox
// per second, and until the fake centre has received them all.
void BM_GatewayPipeline(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const int inFlight = int(state.range(1));
    Gateway g;
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    GatewayEngine engine(g.settings(inFlight));
    engine.setPassword(g.kannel.password());
    if (!engine.connectToPhone()) return state.SkipWithError("no connection");
    double confirmedMs = 0, receivedMs = 0;
    int failed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int started = 0;
        while (started < entries || engine.outstanding() > 0) {
            while (started < entries && engine.outstanding() < engine.pipelineDepth()) {
                engine.startMessage(started, number(started), QStringLiteral("Сообщение %1").arg(started));
                ++started;
            }
            for (const PipelineVerdict &v : engine.takeVerdicts())
                failed += v.errorCode != 0;
        }
        confirmedMs = double(clock.elapsed());
        if (!g.receivedAll(entries)) state.SkipWithError("the fake centre did not receive them all");
        receivedMs = double(clock.elapsed());
    }
    state.counters["confirmed_per_s"] = entries / (confirmedMs / 1000);
    state.counters["received_per_s"] = entries / (receivedMs / 1000);
    state.counters["failed"] = failed;
}
BENCHMARK(BM_GatewayPipeline)
    ->ArgNames({"entries", "inflight"})
    ->Args({10000, 1})
    ->Args({10000, 16})
    ->Args({10000, 64})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A plain HTTP client against the same smsbox: curl with the same number of requests in flight, a new
// connection per request (Connection: close, as the engine's exchanges do), every message confirmed by a
// 202. Messages per second until curl has every answer; -1 when curl did not run or a message was refused.
double plainClientRate(Gateway &g, int entries, int inFlight, int firstNumber)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("curl.cfg")));
    if (!config.open(QIODevice::WriteOnly)) return -1;
    const QByteArray base = g.kannel.sendUrl().toLatin1() + "?username=" + g.kannel.user().toLatin1() +
                            "&password=" + g.kannel.password().toLatin1() + "&charset=UTF-8&coding=2&to=";
    for (int i = 0; i < entries; ++i) {
        const QString n = number(firstNumber + i);
        config.write("url = \"" + base + QUrl::toPercentEncoding(n) +
                     "&text=" + QUrl::toPercentEncoding(QStringLiteral("Сообщение %1").arg(i)) +
                     "\"\noutput = /dev/null\n");
    }
    config.close();
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--no-progress-meter"), QStringLiteral("--parallel"),
                QStringLiteral("--parallel-max"), QString::number(inFlight),
                QStringLiteral("--parallel-immediate"), QStringLiteral("-H"),
                QStringLiteral("Connection: close"), QStringLiteral("-w"), QStringLiteral("%{http_code}\n"),
                QStringLiteral("-K"), config.fileName()});
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) return -1;
    const double seconds = double(clock.elapsed()) / 1000;
    if (curl.readAllStandardOutput().count("202\n") != entries) return -1;
    return entries / seconds;
}

// entries messages through the engine's pipeline: messages per second until smsbox confirmed them all; -1
// when one failed.
double pipelineRate(GatewayEngine &engine, int entries, int firstNumber)
{
    QElapsedTimer clock;
    clock.start();
    int started = 0, failed = 0;
    while (started < entries || engine.outstanding() > 0) {
        while (started < entries && engine.outstanding() < engine.pipelineDepth()) {
            engine.startMessage(started, number(firstNumber + started),
                                QStringLiteral("Сообщение %1").arg(started));
            ++started;
        }
        for (const PipelineVerdict &v : engine.takeVerdicts())
            failed += v.errorCode != 0;
    }
    const double seconds = double(clock.elapsed()) / 1000;
    return failed == 0 ? entries / seconds : -1;
}

// The engine's pipeline against the plain client, by turns on one smsbox (three rounds each, the best of
// each kept, so that a moment of load on the shared machine does not decide the ratio): the program's rate
// over the client's.
void BM_GatewayAgainstPlainClient(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const int inFlight = int(state.range(1));
    Gateway g;
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    GatewayEngine engine(g.settings(inFlight));
    engine.setPassword(g.kannel.password());
    if (!engine.connectToPhone()) return state.SkipWithError("no connection");
    double curlBest = 0, engineBest = 0;
    int sent = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            const double c = plainClientRate(g, entries, inFlight, sent);
            sent += entries;
            const double e = pipelineRate(engine, entries, sent);
            sent += entries;
            if (c < 0) return state.SkipWithError("curl did not send them all");
            if (e < 0) return state.SkipWithError("the engine did not send them all");
            curlBest = std::max(curlBest, c);
            engineBest = std::max(engineBest, e);
        }
        if (!g.receivedAll(sent)) state.SkipWithError("the fake centre did not receive them all");
    }
    state.counters["curl_per_s"] = curlBest;
    state.counters["program_per_s"] = engineBest;
    state.counters["ratio"] = engineBest / curlBest;
}
BENCHMARK(BM_GatewayAgainstPlainClient)
    ->ArgNames({"entries", "inflight"})
    ->Args({5000, 16})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The same 10,000 entries as a list mailing through the window, shown, connected through its connection
// window.
void BM_GatewayMailingThroughWindow(benchmark::State &state)
{
    const int entries = int(state.range(0));
    Gateway g;
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("_config_.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        "[Limit]\r\nPhone1=1000000\r\n[Gateway]\r\nEnabled=1\r\nSendUrl=" + g.kannel.sendUrl().toLatin1() +
        "\r\nUser=" + g.kannel.user().toLatin1() + "\r\nEndpointPort=" + QByteArray::number(g.endpoint) +
        "\r\nEndpointSecret=" + kSecret.toLatin1() + "\r\n");
    ini.close();
    QByteArray list;
    for (int i = 0; i < entries; ++i)
        list += cp1251::fromUnicode(number(i) + QStringLiteral(";Рассылка, сообщение %1").arg(i)) + "\r\n";
    QFile listFile(dir.filePath(QStringLiteral("list.txt")));
    listFile.open(QIODevice::WriteOnly);
    listFile.write(list);
    listFile.close();

    auto program = assembleProgram(dir.path());
    MemoryPasswordStore keyring;
    program->f3->passwordStore = keyring.factory();
    program->f3->show();
    program->f3->edtGatewayPassword->setText(g.kannel.password());
    program->f3->btnOpenPort->click();
    if (!program->f3->btnNext->isEnabled())
        return state.SkipWithError("the connection window did not connect");
    program->f3->btnNext->click();
    Tf &f = *program->f;
    f.show();
    testui::WindowDriver w(&f);
    const QString path = listFile.fileName();
    f.OpenDialog1 = [path] { return path; };
    w.choosePage("TS2");
    w.pressMenuCommand("LB", QStringLiteral("Загрузить"));
    double sentMs = 0, receivedMs = 0;
    // The plain client's rate on the same smsbox, just before, with as many in flight as the window keeps.
    const double curl = plainClientRate(g, entries, GatewaySettings().InFlight, 1000000);
    if (curl < 0) return state.SkipWithError("curl did not send them all");
    if (!g.receivedAll(entries)) return state.SkipWithError("the fake centre did not receive curl's");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w.pressSend();
        sentMs = double(clock.elapsed());
        if (!g.receivedAll(2 * entries)) state.SkipWithError("the fake centre did not receive them all");
        receivedMs = double(clock.elapsed());
    }
    state.counters["entries_per_s"] = entries / (sentMs / 1000);
    state.counters["received_per_s"] = entries / (receivedMs / 1000);
    state.counters["curl_per_s"] = curl;
    state.counters["ratio"] = entries / (sentMs / 1000) / curl;
    state.counters["left"] = w.list("LB").size();
}
BENCHMARK(BM_GatewayMailingThroughWindow)
    ->ArgName("entries")
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
