// The five pop-up commands of each template memo of the personalised mailing. The memos recount through
// their change events, which run whenever their text changes.
#include "gui/sending/memo_editors.h"
#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "core/text/translit.h"

#include "gui/common/shell.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QMenu>

#include <QPlainTextEdit>

using views::guarded;

namespace {

// A memo's text as a file holds it: lines joined by CR LF, no line break after the last.
QByteArray memoFileText(const QPlainTextEdit *memo)
{
    // Returns Windows-1251 bytes with each LF turned into CR LF, e.g. a memo showing "ab" over
    // "cd" gives the 6 bytes "ab\r\ncd"; loadMemo, saveMemo and transformMemo all work on this
    // form.
    QByteArray text = cp1251::fromUnicode(memo->toPlainText());
    text.replace("\n", "\r\n");
    return text;
}

} // namespace

namespace {

// The command of a template memo: the memo's whole text through the routine, put back only when it changed,
// so an unchanged text raises no change event.
template <class Routine> void transformMemo(QPlainTextEdit *memo, Routine routine)
{
    const QByteArray before = memoFileText(memo);
    const QByteArray after = routine(before);
    // Comparing the file forms means a routine that returns its input leaves the memo, its cursor
    // and its undo history untouched.
    if (after == before) return;
    QByteArray shown = after;
    // CR LF has to become LF before any lone CR does; in the other order "a\r\nb" would turn into
    // "a\n\nb" and show an extra empty line.
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    memo->setPlainText(cp1251::toUnicode(shown));
}

void clearMemo(QPlainTextEdit *memo)
{
    // An empty memo is left alone, just as transformMemo leaves an unchanged text alone.
    if (!memo->document()->isEmpty()) memo->clear();
}

} // namespace

void MemoEditors::N3_2_ClearClick()
{
    guarded([&] { clearMemo(mem1_IsName); });
}
void MemoEditors::N3_2_LoadClick()
{
    guarded([&] { loadMemo(mem1_IsName); });
}
void MemoEditors::N3_2_SaveClick()
{
    guarded([&] { saveMemo(mem1_IsName); });
}
void MemoEditors::N3_2_CompressClick()
{
    guarded([&] { transformMemo(mem1_IsName, &CompressText); });
}
void MemoEditors::N3_2_Rus2TrClick()
{
    guarded([&] { transformMemo(mem1_IsName, &Rus2Translit); });
}

void MemoEditors::N3_3_ClearClick()
{
    guarded([&] { clearMemo(mem2_NoName); });
}
void MemoEditors::N3_3_LoadClick()
{
    guarded([&] { loadMemo(mem2_NoName); });
}
void MemoEditors::N3_3_SaveClick()
{
    guarded([&] { saveMemo(mem2_NoName); });
}
void MemoEditors::N3_3_CompressClick()
{
    guarded([&] { transformMemo(mem2_NoName, &CompressText); });
}
void MemoEditors::N3_3_Rus2TrClick()
{
    guarded([&] { transformMemo(mem2_NoName, &Rus2Translit); });
}

MemoEditors::MemoEditors(Shell &shell, QPlainTextEdit *personal, QPlainTextEdit *general)
    : QObject(personal), m_shell(shell), mem1_IsName(personal), mem2_NoName(general)
{
    // The object names given to the actions are the keys the constructor later passes to findChild
    // when it connects them, so renaming an item here means renaming it in the calls below too;
    // the "-" item is a separator and gets no handler.
    QMenu *pmTS3_2 = views::makeMenu(mem1_IsName, "pmTS3_2",
                                     {{"N3_2_Clear", "Очистить"},
                                      {"N3_2_Load", "Загрузить"},
                                      {"N3_2_Save", "Сохранить"},
                                      {"N3_2_Sep", "-"},
                                      {"N3_2_Compress", "Сжать текст"},
                                      {"N3_2_Rus2Tr", "Русский -> Translit"}});
    views::attachMenu(mem1_IsName, pmTS3_2);
    QMenu *pmTS3_3 = views::makeMenu(mem2_NoName, "pmTS3_3",
                                     {{"N3_3_Clear", "Очистить"},
                                      {"N3_3_Load", "Загрузить"},
                                      {"N3_3_Save", "Сохранить"},
                                      {"N3_3_Sep", "-"},
                                      {"N3_3_Compress", "Сжать текст"},
                                      {"N3_3_Rus2Tr", "Русский -> Translit"}});
    views::attachMenu(mem2_NoName, pmTS3_3);
    // Looks up an action by the object name makeMenu gave it and ties its triggered signal to a
    // handler of this object.
    const auto on = [this](QMenu *menu, const char *action, void (MemoEditors::*handler)()) {
        connect(menu->findChild<QAction *>(QLatin1String(action)), &QAction::triggered, this, handler);
    };
    on(pmTS3_2, "N3_2_Clear", &MemoEditors::N3_2_ClearClick);
    on(pmTS3_2, "N3_2_Load", &MemoEditors::N3_2_LoadClick);
    on(pmTS3_2, "N3_2_Save", &MemoEditors::N3_2_SaveClick);
    on(pmTS3_2, "N3_2_Compress", &MemoEditors::N3_2_CompressClick);
    on(pmTS3_2, "N3_2_Rus2Tr", &MemoEditors::N3_2_Rus2TrClick);
    on(pmTS3_3, "N3_3_Clear", &MemoEditors::N3_3_ClearClick);
    on(pmTS3_3, "N3_3_Load", &MemoEditors::N3_3_LoadClick);
    on(pmTS3_3, "N3_3_Save", &MemoEditors::N3_3_SaveClick);
    on(pmTS3_3, "N3_3_Compress", &MemoEditors::N3_3_CompressClick);
    on(pmTS3_3, "N3_3_Rus2Tr", &MemoEditors::N3_3_Rus2TrClick);
}

void MemoEditors::loadMemo(QPlainTextEdit *memo)
{
    const QString name = m_shell.askOpenFileName();
    // An empty name, as when the open dialog is cancelled, ends the command and leaves the memo as
    // it was.
    if (name.isEmpty()) return;
    const LoadedMemo loaded = readMemoFile(name);
    // A refused file is reported and the memo keeps its current text.
    if (loaded.status != TextFileStatus::Ok) {
        views::reportRefusedFile(m_shell, loaded.status, kMemoFileLimits);
        return;
    }
    // Putting the loaded text in through transformMemo turns its CR LF into the memo's line
    // breaks, and a file identical to the memo raises no change event.
    transformMemo(memo, [&](const QByteArray &) { return loaded.text; });
    // Runs only after the text is in place, so the report describes the text the memo now shows.
    views::reportReplacedCharacters(m_shell, loaded.replacedCharacters);
}

void MemoEditors::saveMemo(const QPlainTextEdit *memo)
{
    // Writes the same CR LF, Windows-1251 form that loadMemo reads, to the name chosen in the save
    // dialog.
    views::saveUnderDialogName(m_shell.askSaveFileName(), memoFileText(memo));
}
