// The yardstick for the start-up figure: a bare Qt Widgets program with one label, reporting the same stamps
// as first_paint_hook.cpp does for the program (app, paint, painted; steady-clock nanoseconds) and ending at
// the end of its window's first paint pass.
//
// Given a file written by first_picture_texts (one line per text: the font's description, a tab, the text),
// it shows instead one label per line, in that font, in four columns of a window of the main window's size:
// the text the program's first picture draws, with nothing else of the program.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QGridLayout>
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
    FirstPaintWatch watch;
    if (argc < 2) {
        QLabel label(QStringLiteral("Hello"));
        label.installEventFilter(&watch);
        label.show();
        return app.exec();
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    int placed = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0) continue;
        QFont font;
        font.fromString(QString::fromUtf8(line.left(tab)));
        auto *label = new QLabel(
            QString::fromUtf8(line.mid(tab + 1)).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        label->setFont(font);
        grid->addWidget(label, placed / 4, placed % 4);
        ++placed;
    }
    window.resize(800, 595);
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
