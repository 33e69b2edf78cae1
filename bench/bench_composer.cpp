// The composer's recount as the window runs it, and a key typed into a memo of many lines: the memo takes
// the key, the lines it changed are measured again, and the three figures are shown.
#include "gui/composer/composer.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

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

QString memoText(int lines)
{
    static const char *const phrases[] = {
        "Здравствуйте , Иван Петрович !",
        "Meeting moved to 15:30 , room {B} .",
        "Напоминаем о записи на завтра в 10:00~Ждём вас!",
        "Поздравляем с днём рождения! Желаем счастья , здоровья и успехов во всём .",
        "Code: 4821. Do not share it with anyone.",
    };
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QString::fromUtf8(phrases[i % std::size(phrases)]);
    return out.join(QLatin1Char('\n'));
}

struct Window
{
    Window(int lines, bool oneMessage) : f(dir.path())
    {
        memo = f.findChild<QPlainTextEdit *>(QStringLiteral("memMessages"));
        composer = f.findChild<Composer *>();
        if (oneMessage) f.findChild<QRadioButton *>(QStringLiteral("rgTextAsSMS_1"))->click();
        memo->setPlainText(memoText(lines));
    }
    QTemporaryDir dir;
    Tf f;
    QPlainTextEdit *memo = nullptr;
    Composer *composer = nullptr;
};

void recount(benchmark::State &state, bool oneMessage)
{
    Window w(int(state.range(0)), oneMessage);
    w.memo->moveCursor(QTextCursor::End);
    for (auto _ : state)
        w.composer->UpdateComposerStats();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UpdateComposerStats_Separate(benchmark::State &state)
{
    recount(state, false);
}
void BM_UpdateComposerStats_OneMessage(benchmark::State &state)
{
    recount(state, true);
}

// One key in the middle of the memo, as the user types it (press and release): a letter, then a Backspace
// that takes it away again, and so on, so the memo keeps its size.
void keystroke(benchmark::State &state, bool oneMessage)
{
    Window w(int(state.range(0)), oneMessage);
    w.f.show();
    w.memo->setFocus();
    QTextCursor caret(w.memo->document()->findBlockByNumber(int(state.range(0)) / 2));
    caret.movePosition(QTextCursor::EndOfBlock);
    w.memo->setTextCursor(caret);
    QApplication::processEvents();
    bool letter = true;
    for (auto _ : state) {
        if (letter)
            keyClick(w.memo, Qt::Key_unknown, QStringLiteral("ж"));
        else
            keyClick(w.memo, Qt::Key_Backspace);
        letter = !letter;
    }
    state.counters["total_sms"] = w.composer->totalParts();
}

void BM_Keystroke_Separate(benchmark::State &state)
{
    keystroke(state, false);
}
void BM_Keystroke_OneMessage(benchmark::State &state)
{
    keystroke(state, true);
}

} // namespace

BENCHMARK(BM_UpdateComposerStats_Separate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateComposerStats_OneMessage)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke_Separate)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke_OneMessage)->Arg(100000)->Unit(benchmark::kMillisecond);

PALOMIR_WIDGETS_BENCHMARK_MAIN()
