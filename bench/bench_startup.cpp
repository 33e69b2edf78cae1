// Start-up to first paint, offscreen, two ways:
//
// BM_ConstructionToFirstPaint (in this process, QApplication already running): what main() does after
// creating the application - name, Fusion style, the program assembled on a fresh folder (no settings, no
// phone book) and started: the main window shown, the modal connection window Tf3 after its first paint - up
// to the end of the main window's first paint pass (the lookup window Tf2 is made by the first lookup). The
// very first construction in the process pays for fonts, style and plugin loading; it is reported apart as
// cold_first_ms, the time per iteration is the warm figure.
//
// BM_ProcessToFirstPaint: the whole process. The harness (bench/startup-harness) is the program's own
// src/main.cpp linked with a hook that prints steady-clock stamps and ends the process at the main
// window's first paint; the time runs from just before the process is spawned to the end of that paint pass.
// BM_BareLabelProcessToFirstPaint times a bare Qt Widgets program with one label the same way
// (bench/startup-harness/bare_label.cpp): the start-up goal is a ratio to it.
// BM_FirstPictureTextsProcessToFirstPaint times that bare program showing the text of the program's first
// picture in its fonts (bench/startup-harness/first_picture_texts.cpp finds it): what that text alone costs a
// fresh process, a floor no window showing it can go below. The three are started in turns.
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PaintWaitMs = 30000;

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Stops the loop when the watched window's first paint pass is over (the loop turns after the paint event).
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, QEventLoop *loop) : m_loop(loop) { window->installEventFilter(this); }
    long long paintNs = 0;
    long long paintedNs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (paintNs == 0 && event->type() == QEvent::Paint) {
            paintNs = nowNs();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    paintedNs = nowNs();
                    m_loop->quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QEventLoop *m_loop;
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool g_coldDone = false;
double g_coldMs = 0;

void BM_ConstructionToFirstPaint(benchmark::State &state)
{
    QTemporaryDir folder;
    std::vector<double> paintStartMs;
    for (auto _ : state) {
        QEventLoop loop;
        const long long start = nowNs();
        QApplication::setApplicationName(QStringLiteral("palomir"));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const std::unique_ptr<Program> program = assembleProgram(folder.path());
        FirstPaintWatch watch(program->f.get(), &loop);
        startProgram(*program);
        QTimer::singleShot(PaintWaitMs, &loop, &QEventLoop::quit);
        if (watch.paintedNs == 0) loop.exec();
        if (watch.paintedNs == 0) {
            state.SkipWithError("the main window was not painted");
            break;
        }
        const double ms = double(watch.paintedNs - start) / 1e6;
        state.SetIterationTime(ms / 1e3);
        paintStartMs.push_back(double(watch.paintNs - start) / 1e6);
        if (!g_coldDone) {
            g_coldDone = true;
            g_coldMs = ms;
        }
    }
    state.counters["cold_first_ms"] = g_coldMs;
    state.counters["paint_event_ms"] = median(paintStartMs);
}
BENCHMARK(BM_ConstructionToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// One start of a harness; false when it did not report a paint.
bool runHarness(const QString &program, const QStringList &arguments, double &appMs, double &paintMs,
                double &paintedMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long start = nowNs();
    process.start();
    long long app = 0, paint = 0, painted = 0;
    const long long deadline = start + PaintWaitMs * 1000000LL;
    while (painted == 0 && nowNs() < deadline) {
        if (!process.canReadLine() && !process.waitForReadyRead(PaintWaitMs)) break;
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            if (words.size() != 2) continue;
            const long long at = words[1].toLongLong();
            if (words[0] == "app") app = at;
            if (words[0] == "paint") paint = at;
            if (words[0] == "painted") painted = at;
        }
    }
    if (!process.waitForFinished(PaintWaitMs)) process.kill();
    if (painted == 0) return false;
    appMs = double(app - start) / 1e6;
    paintMs = double(paint - start) / 1e6;
    paintedMs = double(painted - start) / 1e6;
    return true;
}

// The texts of the program's first picture by font, as first_picture_texts writes them, in a file of the
// folder given; empty when they could not be had.
QString writeFirstPictureTexts(const QTemporaryDir &folder, QString &error)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(FIRST_PICTURE_TEXTS), {});
    if (!tool.waitForFinished(PaintWaitMs) || tool.exitCode() != 0) {
        error = QStringLiteral("first_picture_texts did not finish");
        tool.kill();
        return {};
    }
    const QByteArray texts = tool.readAllStandardOutput();
    const QString path = folder.filePath(QStringLiteral("first_picture_texts.txt"));
    QFile file(path);
    if (texts.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(texts) != texts.size()) {
        error = QStringLiteral("no texts written");
        return {};
    }
    return path;
}

// The starts of each harness, taken in turns (program, bare label, first picture's texts, program, ...), so
// that a change in the shared machine's load falls on all of them alike.
struct Series
{
    std::vector<double> app, paint, painted;
    QString error;
};
constexpr int kRounds = 15;

const Series &series(const char *which)
{
    static std::map<std::string, Series> all;
    static QTemporaryDir folder;
    if (all.empty()) {
        QString error;
        const QString texts = writeFirstPictureTexts(folder, error);
        const struct
        {
            const char *name;
            QString program;
            QStringList arguments;
        } harnesses[] = {{"program", QStringLiteral(STARTUP_HARNESS), {}},
                         {"bare", QStringLiteral(BARE_LABEL_HARNESS), {}},
                         {"texts", QStringLiteral(BARE_LABEL_HARNESS), {texts}}};
        if (texts.isEmpty()) all["texts"].error = error;
        for (int round = 0; round < kRounds; ++round) {
            for (const auto &h : harnesses) {
                Series &s = all[h.name];
                if (!s.error.isEmpty()) continue;
                double a = 0, p = 0, d = 0;
                if (!runHarness(h.program, h.arguments, a, p, d)) {
                    s.error = QStringLiteral("the harness did not report a paint");
                    continue;
                }
                s.app.push_back(a);
                s.paint.push_back(p);
                s.painted.push_back(d);
            }
        }
    }
    return all[which];
}

void processToFirstPaint(benchmark::State &state, const char *which)
{
    const Series &s = series(which);
    if (!s.error.isEmpty() || s.painted.empty()) {
        state.SkipWithError(qPrintable(s.error.isEmpty() ? QStringLiteral("no start measured") : s.error));
        return;
    }
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(s.painted[i++ % s.painted.size()] / 1e3);
    state.counters["median_ms"] = median(s.painted);
    state.counters["min_ms"] = *std::min_element(s.painted.begin(), s.painted.end());
    state.counters["max_ms"] = *std::max_element(s.painted.begin(), s.painted.end());
    state.counters["to_qapplication_ms"] = median(s.app);
    state.counters["paint_event_ms"] = median(s.paint);
}

void BM_ProcessToFirstPaint(benchmark::State &state)
{
    processToFirstPaint(state, "program");
}
BENCHMARK(BM_ProcessToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

// The yardstick: a bare Qt Widgets program with one label, started and timed the same way.
void BM_BareLabelProcessToFirstPaint(benchmark::State &state)
{
    processToFirstPaint(state, "bare");
}
BENCHMARK(BM_BareLabelProcessToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds);

// The floor: the same bare program showing the text of the program's first picture in its fonts, in a window
// of the main window's size, and nothing else of the program.
void BM_FirstPictureTextsProcessToFirstPaint(benchmark::State &state)
{
    processToFirstPaint(state, "texts");
}
BENCHMARK(BM_FirstPictureTextsProcessToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds);

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
