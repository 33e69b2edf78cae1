#pragma once

// Helpers shared by the areas that edit lists and memos: their lines in Windows-1251, and the files behind
// them.

#include "core/text/text_files.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class Shell;

namespace views {

// Runs a command the way every handler of the window runs: an error is dropped, what was done stays done.
// An exception must not leave a handler, as Qt's event loop cannot carry it; what failed has told the user
// already (a status, a warning) where the user needs to know, so there is nothing more to say here.
template <class F> void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Tells the user, in the status panel, that characters of a loaded file had no place in the program's code
// page; nothing is said when there were none.
void reportReplacedCharacters(Shell &shell, int replaced);

// Why a file was refused, as a sentence for the user naming the limit it broke ("файл больше 16 МБ");
// empty for a file that loaded or could not be read at all.
QByteArray refusalReason(TextFileStatus status, const TextFileLimits &limits);

// Tells the user, in a warning, that a file chosen for loading was refused and why; nothing for a file that
// loaded or could not be read.
void reportRefusedFile(Shell &shell, TextFileStatus status, const TextFileLimits &limits);

// Writes bytes under the name a save dialog gave, with its ".txt" suffix; false when nothing was written.
bool saveUnderDialogName(const QString &dialogName, const QByteArray &bytes);

// A memo's lines in Windows-1251 (a final empty line is not a line), and their replacement.
QList<QByteArray> memoLines(const QPlainTextEdit *memo);
void setMemoLines(QPlainTextEdit *memo, const QList<QByteArray> &lines);
// A memo's text with CR LF line ends, and its replacement (CR LF, LF or a lone CR end a line).
QByteArray memoText(const QPlainTextEdit *memo);
void setMemoText(QPlainTextEdit *memo, const QByteArray &text);
// A list's entries in Windows-1251, and their replacement.
QList<QByteArray> listLines(const QListWidget *list);
void setListLines(QListWidget *list, const QList<QByteArray> &lines);

} // namespace views
