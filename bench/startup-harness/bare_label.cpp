// The yardstick for the start-up figure: a bare Qt Widgets program with one label, reporting the same stamps
// as first_paint_hook.cpp does for the program (app, paint, painted; steady-clock nanoseconds) and ending at
// the end of its window's first paint pass.
#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

void report(const char *what)
{
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    std::printf("%s %lld\n", what, ns);
    std::fflush(stdout);
}

class FirstPaintWatch : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    report("app");
    QLabel label(QStringLiteral("Hello"));
    FirstPaintWatch watch;
    label.installEventFilter(&watch);
    label.show();
    return app.exec();
}
