// The pop-up commands of the message memos: loading and saving the composer, and the five commands of each
// template memo of the personalised mailing. The template memos recount through their change events, which
// run whenever their text changes; the composer is recounted here.
#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "core/text/translit.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/editor_support.h"

#include <QPlainTextEdit>

using views::guarded;

namespace {

// A memo's text as a file holds it: lines joined by CR LF, no line break after the last.
QByteArray memoFileText(const QPlainTextEdit *memo)
{
    QByteArray text = cp1251::fromUnicode(memo->toPlainText());
    text.replace("\n", "\r\n");
    return text;
}

void saveMemo(Tf &f, const QPlainTextEdit *memo)
{
    const QString name = f.SaveDialog1 ? f.SaveDialog1() : QString();
    views::saveUnderDialogName(name, memoFileText(memo));
}

} // namespace

void Tf::N1_2_LoadClick()
{
    guarded([&] {
        const QString name = OpenDialog1 ? OpenDialog1() : QString();
        if (name.isEmpty()) return;
        const LoadedMemo loaded = ReadMemoFile(name);
        if (loaded.status != TextFileStatus::Ok) {
            views::reportRefusedFile(*this, loaded.status, kMemoFileLimits);
            return;
        }
        setMemoText(memMessages, loaded.text);
        views::reportReplacedCharacters(*this, loaded.replacedCharacters);
    });
    guarded([&] { UpdateComposerStats(); });
}

void Tf::N1_2_SaveClick()
{
    guarded([&] { saveMemo(*this, memMessages); });
}

namespace {

// The command of a template memo: the memo's whole text through the routine, put back only when it changed,
// so an unchanged text raises no change event.
template <class Routine> void transformMemo(QPlainTextEdit *memo, Routine routine)
{
    const QByteArray before = memoFileText(memo);
    const QByteArray after = routine(before);
    if (after == before) return;
    QByteArray shown = after;
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    memo->setPlainText(cp1251::toUnicode(shown));
}

void clearMemo(QPlainTextEdit *memo)
{
    if (!memo->document()->isEmpty()) memo->clear();
}

void loadMemo(Tf &f, QPlainTextEdit *memo)
{
    const QString name = f.OpenDialog1 ? f.OpenDialog1() : QString();
    if (name.isEmpty()) return;
    const LoadedMemo loaded = ReadMemoFile(name);
    if (loaded.status != TextFileStatus::Ok) {
        views::reportRefusedFile(f, loaded.status, kMemoFileLimits);
        return;
    }
    transformMemo(memo, [&](const QByteArray &) { return loaded.text; });
    views::reportReplacedCharacters(f, loaded.replacedCharacters);
}

} // namespace

void Tf::N3_2_ClearClick()
{
    guarded([&] { clearMemo(mem1_IsName); });
}
void Tf::N3_2_LoadClick()
{
    guarded([&] { loadMemo(*this, mem1_IsName); });
}
void Tf::N3_2_SaveClick()
{
    guarded([&] { saveMemo(*this, mem1_IsName); });
}
void Tf::N3_2_CompressClick()
{
    guarded([&] { transformMemo(mem1_IsName, &CompressText); });
}
void Tf::N3_2_Rus2TrClick()
{
    guarded([&] { transformMemo(mem1_IsName, &Rus2Translit); });
}

void Tf::N3_3_ClearClick()
{
    guarded([&] { clearMemo(mem2_NoName); });
}
void Tf::N3_3_LoadClick()
{
    guarded([&] { loadMemo(*this, mem2_NoName); });
}
void Tf::N3_3_SaveClick()
{
    guarded([&] { saveMemo(*this, mem2_NoName); });
}
void Tf::N3_3_CompressClick()
{
    guarded([&] { transformMemo(mem2_NoName, &CompressText); });
}
void Tf::N3_3_Rus2TrClick()
{
    guarded([&] { transformMemo(mem2_NoName, &Rus2Translit); });
}
