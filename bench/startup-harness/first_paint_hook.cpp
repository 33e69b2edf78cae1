// Linked beside the program's own src/main.cpp (unchanged) to make the start-up harness: the same main()
// runs, and this hook reports on stdout, as steady-clock nanoseconds (CLOCK_MONOTONIC, shared by every
// process on the machine):
//   app <ns>      while QApplication is being constructed (start-up functions run from its constructor)
//   paint <ns>    when the main window receives its first paint event
//   painted <ns>  when the event loop next turns, after that paint pass has painted every child and flushed
// and then ends the process at once, without tearing anything down.
#include "gui/shell/mainwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void report(const char *what)
{
    std::printf("%s %lld\n", what, nowNs());
    std::fflush(stdout);
}

class FirstPaintWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && qobject_cast<Tf *>(receiver)) {
            m_seen = true;
            report("paint");
            QMetaObject::invokeMethod(
                this,
                [] {
                    report("painted");
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installWatch()
{
    report("app");
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatch(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatch)
