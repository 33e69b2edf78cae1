#pragma once

// Helpers shared by the list, memo and log editors of the main window.

#include <QByteArray>
#include <QString>

#include "core/text/text_files.h"

class Tf;

namespace views {

// Runs a command the way every handler of the window runs: an error is dropped, what was done stays done.
template <class F> void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Tells the user, in the status panel, that characters of a loaded file had no place in the program's code
// page; nothing is said when there were none.
void reportReplacedCharacters(Tf &f, int replaced);

// Why a file was refused, as a sentence for the user naming the limit it broke ("файл больше 16 МБ");
// empty for a file that loaded or could not be read at all.
QByteArray refusalReason(TextFileStatus status, const TextFileLimits &limits);

// Tells the user, in a warning, that a file chosen for loading was refused and why; nothing for a file that
// loaded or could not be read.
void reportRefusedFile(Tf &f, TextFileStatus status, const TextFileLimits &limits);

// Writes bytes under the name a save dialog gave, with its ".txt" suffix; false when nothing was written.
bool saveUnderDialogName(const QString &dialogName, const QByteArray &bytes);

} // namespace views
