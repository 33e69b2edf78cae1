// The program at rest: how often its main thread wakes while nothing happens. The program is assembled as
// main() makes it (main window, lookup window, connection window) over a fresh folder, and left alone for a
// few seconds in two situations: at the connection window, and connected to phone-sim with the automatic
// check on. Counted are the times the event loop went to sleep and woke again, the timer events delivered
// (with the objects that got them, as the label), and the main thread's voluntary context switches.
#include "core/text/cp1251.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include "support/phone_sim.h"
#include "support/sim_connection.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSettleMs = 1500;
constexpr int kMeasureMs = 10000;

// The main thread's voluntary context switches so far (each is one sleep of the thread).
long long voluntarySwitches()
{
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return -1;
}

QString describe(const QObject *o)
{
    QString name = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty())
        name += QLatin1Char('(') + o->objectName() + QLatin1Char(')');
    else if (o->parent() && !o->parent()->objectName().isEmpty())
        name += QStringLiteral(" in ") + o->parent()->objectName();
    return name;
}

// Counts, from start() to stop(), what wakes the main thread. The harness's own stopping timer is left out
// of the timer events; its one wake-up is taken off the others.
class WakeCounter : public QObject
{
public:
    explicit WakeCounter(const QObject *own) : m_own(own)
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_counting) ++m_sleeps;
        });
    }
    void start()
    {
        m_counting = true;
        m_switches = voluntarySwitches();
    }
    void stop()
    {
        m_counting = false;
        m_switches = voluntarySwitches() - m_switches;
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (m_counting && e->type() == QEvent::Timer && o != m_own) {
            ++m_timerEvents;
            ++m_byReceiver[describe(o)];
            // The automatic check counts the seconds to its next read with a 1 s tick.
            if (o->objectName() != QLatin1String("tmrCheckInputSMS")) ++m_otherTimerEvents;
        }
        return false;
    }

    long long sleeps() const { return std::max(0LL, m_sleeps - 1); }
    long long timerEvents() const { return m_timerEvents; }
    long long otherTimerEvents() const { return m_otherTimerEvents; }
    long long switches() const { return std::max(0LL, m_switches - 1); }
    std::string receivers() const
    {
        QStringList out;
        for (auto it = m_byReceiver.begin(); it != m_byReceiver.end(); ++it)
            out << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        return out.isEmpty() ? std::string("no timer events") : out.join(QStringLiteral(", ")).toStdString();
    }

private:
    const QObject *m_own;
    bool m_counting = false;
    long long m_sleeps = 0;
    long long m_timerEvents = 0;
    long long m_otherTimerEvents = 0;
    long long m_switches = 0;
    QMap<QString, int> m_byReceiver;
};

// Lets the event loop run for ms, woken by nothing but the program itself and the one timer that ends the
// wait.
void runFor(QTimer &stopper, int ms)
{
    QEventLoop loop;
    stopper.setSingleShot(true);
    stopper.setInterval(ms);
    const auto c = QObject::connect(&stopper, &QTimer::timeout, &loop, &QEventLoop::quit);
    stopper.start();
    loop.exec();
    QObject::disconnect(c);
}

void measure(benchmark::State &state, QTimer &stopper)
{
    WakeCounter counter(&stopper);
    runFor(stopper, kSettleMs);
    QElapsedTimer clock;
    for (auto _ : state) {
        counter.start();
        clock.start();
        runFor(stopper, kMeasureMs);
        counter.stop();
    }
    const double seconds = clock.elapsed() / 1000.0;
    state.counters["wakeups_per_s"] = counter.sleeps() / seconds;
    state.counters["timer_events_per_s"] = counter.timerEvents() / seconds;
    state.counters["other_timer_events_per_s"] = counter.otherTimerEvents() / seconds;
    state.counters["ctx_switches_per_s"] = counter.switches() / seconds;
    // A text field with the focus in the active window blinks its cursor: two wake-ups a second of its own.
    const QWidget *focus = QApplication::focusWidget();
    const QWidget *active = QApplication::activeWindow();
    state.SetLabel(counter.receivers() +
                   "; active window: " + (active ? describe(active).toStdString() : std::string("none")) +
                   ", focus: " + (focus ? describe(focus).toStdString() : std::string("none")));
}

// At the connection window, as the program starts: the main window behind it, the device list filled, no
// attempt running.
void BM_IdleAtConnectionWindow(benchmark::State &state)
{
    PhoneSim sim(QStringLiteral(PHONE_SIM));
    if (!sim.start()) {
        state.SkipWithError("phone-sim did not start");
        return;
    }
    QTemporaryDir dir;
    const std::unique_ptr<Program> program = assembleProgram(dir.path());
    program->f3->portTable = testui::simPortTable(sim);
    program->f->show();
    program->f3->show();
    QTimer stopper;
    measure(state, stopper);
}
BENCHMARK(BM_IdleAtConnectionWindow)->Unit(benchmark::kSecond)->Iterations(1);

// Connected to the phone with the automatic check on (the default interval), the main window shown and
// active; with the focus where the window puts it (0) or in the message memo (1).
void BM_IdleConnectedAutoCheck(benchmark::State &state)
{
    PhoneSim sim(QStringLiteral(PHONE_SIM));
    if (!sim.start()) {
        state.SkipWithError("phone-sim did not start");
        return;
    }
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("_config_.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(testui::withQuickPhone("[Options]\r\nAutoReceive=1\r\n")) < 0) {
        state.SkipWithError("settings not written");
        return;
    }
    ini.close();
    const std::unique_ptr<Program> program = assembleProgram(dir.path());
    program->f->show();
    const QString error = testui::connectToSim(*program, sim);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable("connect failed: " + error));
        return;
    }
    // The connection window is gone; the main window takes the input again, as on a desktop, with the focus
    // where it lands by itself or, for the second figure, in the message memo.
    program->f->activateWindow();
    if (state.range(0) == 1) {
        auto *memo = program->f->findChild<QWidget *>(QStringLiteral("memMessages"));
        if (!memo) {
            state.SkipWithError("no memMessages");
            return;
        }
        memo->setFocus();
    }
    if (!program->f->options().AutoReceive) {
        state.SkipWithError("the automatic check is off");
        return;
    }
    QTimer stopper;
    measure(state, stopper);
}
BENCHMARK(BM_IdleConnectedAutoCheck)
    ->ArgName("focusInMemo")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
