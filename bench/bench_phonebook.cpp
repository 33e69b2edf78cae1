// A phone book of 100,000 entries in the window: the window opening with it (construction to the end of the
// first paint, against the same window without a book), the sort box (the file read again and ordered by
// name), one key typed in the names box (the completer finding the names that begin so), and the number
// lookup that a click on an incoming message runs to name its sender.
#include "core/directory/phone_book.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A key pressed and released, as the keyboard sends it.
void keyClick(QWidget *w, int key, const QString &text = QString(),
              Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

constexpr int kEntries = 100000;

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 100,000 lines "<five digits>;<three letters>" in Windows-1251 with LF line ends: as many entries as fit
// within the book's 1 MB limit. The names begin with Cyrillic and Latin capitals alike and repeat, as real
// names do.
QByteArray bookBytes()
{
    static const QByteArray capitals =
        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC8\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD4"
        "\xDD\xDF\xA8"
        "ABDEIKLMNOPSTZ";
    static const QByteArray smalls = "\xE0\xE1\xE2\xE5\xE8\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xFF\xB8"
                                     "aeiou";
    QByteArray out;
    out.reserve(kEntries * 10);
    for (int i = 0; i < kEntries; ++i) {
        out += QByteArray::number(i).rightJustified(5, '0');
        out += ';';
        out += capitals[(i * 7) % capitals.size()];
        out += smalls[(i / 3) % smalls.size()];
        out += smalls[(i / 11 + i) % smalls.size()];
        out += '\n';
    }
    return out;
}

// A book as people write one: "+7<ten digits>;<name> <surname>" in Windows-1251 with CR LF, about 30 bytes a
// line (100,000 entries: 3 MB).
QByteArray realBookBytes(int entries)
{
    static const char *const names[] = {"\xC8\xE2\xE0\xED",
                                        "\xCC\xE0\xF0\xE8\xFF",
                                        "\xCF\xB8\xF2\xF0",
                                        "\xC5\xEB\xE5\xED\xE0",
                                        "Anna",
                                        "Sergey"};
    static const char *const surnames[] = {"\xCF\xE5\xF2\xF0\xEE\xE2\xE0", "\xD1\xEC\xE8\xF0\xED\xEE\xE2",
                                           "\xCA\xF3\xE7\xED\xE5\xF6\xEE\xE2\xE0", "Ivanov"};
    QByteArray out;
    out.reserve(qsizetype(entries) * 32);
    for (int i = 0; i < entries; ++i) {
        out += "+7916" + QByteArray::number(i).rightJustified(7, '0') + ';';
        out += QByteArray(names[i % 6]) + ' ' + surnames[(i / 6) % 4] + ' ' + QByteArray::number(i % 97);
        out += "\r\n";
    }
    return out;
}

// A folder with the book in it (or without).
struct Folder
{
    explicit Folder(bool withBook, int realEntries = 0)
    {
        if (!withBook) return;
        const QByteArray bytes = realEntries > 0 ? realBookBytes(realEntries) : bookBytes();
        // A refused book would stop the run at a modal warning.
        if (bytes.size() > kPhoneBookLimits.maxBytes) {
            std::fprintf(stderr, "bench_phonebook: the book is beyond the phone book's limits\n");
            std::exit(1);
        }
        QFile file(dir.filePath(QStringLiteral("_phones_.txt")));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    QTemporaryDir dir;
};

// Stops the loop when the window's first paint pass is over.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, QEventLoop *loop) : m_loop(loop) { window->installEventFilter(this); }
    long long paintedNs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
            m_seen = true;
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
    bool m_seen = false;
    QEventLoop *m_loop;
};

// The main window built on the folder and shown, to the end of its first paint.
void openWindow(benchmark::State &state, bool withBook, int realEntries = 0)
{
    Folder folder(withBook, realEntries);
    int names = 0;
    for (auto _ : state) {
        QEventLoop loop;
        const long long start = nowNs();
        auto f = std::make_unique<Tf>(folder.dir.path());
        FirstPaintWatch watch(f.get(), &loop);
        f->show();
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (watch.paintedNs == 0) loop.exec();
        if (watch.paintedNs == 0) {
            state.SkipWithError("the main window was not painted");
            break;
        }
        state.SetIterationTime(double(watch.paintedNs - start) / 1e9);
        names = f->findChild<QComboBox *>(QStringLiteral("cmbNames"))->count();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["names"] = names;
}

void BM_OpenWindowWithBook(benchmark::State &state)
{
    openWindow(state, true);
}
BENCHMARK(BM_OpenWindowWithBook)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Books of real lines at the size a user meets (100,000 entries, 3 MB) and near the book's limit: what the
// limit lets the start cost.
void BM_OpenWindowWithRealBook(benchmark::State &state)
{
    openWindow(state, true, int(state.range(0)));
    state.counters["megabytes"] = double(realBookBytes(int(state.range(0))).size()) / (1024 * 1024);
}
BENCHMARK(BM_OpenWindowWithRealBook)
    ->ArgName("entries")
    ->Arg(100000)
    ->Arg(250000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_OpenWindowWithoutBook(benchmark::State &state)
{
    openWindow(state, false);
}
BENCHMARK(BM_OpenWindowWithoutBook)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A click on the sort box: the file read again and the names shown by name.
void BM_SortByName(benchmark::State &state)
{
    Folder folder(true);
    Tf f(folder.dir.path());
    auto *sort = f.findChild<QCheckBox *>(QStringLiteral("cbSortByName"));
    for (auto _ : state) {
        state.PauseTiming();
        sort->setChecked(false);
        state.ResumeTiming();
        sort->setChecked(true);
    }
    state.counters["names"] = f.findChild<QComboBox *>(QStringLiteral("cmbNames"))->count();
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->Iterations(10);

// One key typed into the empty names box, the completion list opening with the names that begin so. The
// letters change from key to key; the first key after the book was loaded is reported apart.
void BM_KeyInNamesBox(benchmark::State &state)
{
    Folder folder(true);
    Tf f(folder.dir.path());
    f.show();
    auto *names = f.findChild<QComboBox *>(QStringLiteral("cmbNames"));
    QLineEdit *edit = names->lineEdit();
    edit->setFocus();
    QApplication::processEvents();
    const QString letters = QStringLiteral("АБВГДЕЖИКЛМНОПРСТФЭЯЁABDEIKLMNOPSTZ");
    int i = 0;
    double firstMs = -1;
    for (auto _ : state) {
        state.PauseTiming();
        edit->clear();
        QApplication::processEvents();
        const QChar key = letters[i++ % letters.size()];
        state.ResumeTiming();
        const long long start = nowNs();
        keyClick(edit, Qt::Key_unknown, QString(key));
        if (firstMs < 0) firstMs = double(nowNs() - start) / 1e6;
    }
    state.counters["first_key_ms"] = firstMs;
}
BENCHMARK(BM_KeyInNamesBox)->Unit(benchmark::kMillisecond)->Iterations(40);

// What a click on an incoming message does to name its sender: the number looked up in the book, the names
// box and the phone field filled. Arg 0: a number near the end of the book; 1: a number it lacks.
void BM_ReplyLookup(benchmark::State &state)
{
    Folder folder(true);
    Tf f(folder.dir.path());
    auto *panel = f.findChild<PhoneBookPanel *>();
    const QByteArray number = state.range(0) == 0 ? QByteArray("99998") : QByteArray("+79990000000");
    int found = -2;
    for (auto _ : state) {
        panel->showCorrespondent(number);
        found = panel->findInPhoneBook(number);
    }
    state.counters["found_at"] = found;
}
BENCHMARK(BM_ReplyLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindInPhoneBook(benchmark::State &state)
{
    Folder folder(true);
    Tf f(folder.dir.path());
    auto *panel = f.findChild<PhoneBookPanel *>();
    const QByteArray number = state.range(0) == 0 ? QByteArray("9-99-98") : QByteArray("+79990000000");
    int found = -2;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = panel->findInPhoneBook(number));
    state.counters["found_at"] = found;
}
BENCHMARK(BM_FindInPhoneBook)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
