#pragma once

// Helpers shared by the list, memo and log editors of the main window.

#include <QByteArray>
#include <QString>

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

// Writes bytes under the name a save dialog gave, with its ".txt" suffix; false when nothing was written.
bool saveUnderDialogName(const QString &dialogName, const QByteArray &bytes);

} // namespace views
