/*
 * Two helpers for the window's editors: one reports in the status trace how many characters a file
 * load replaced, and the other saves bytes under a dialog's name with ".txt" appended.
 */
#include "views/editor_support.h"

#include "app/mainwindow.h"
#include "text/cp1251.h"
#include "views/text_files.h"

namespace views {

void reportReplacedCharacters(Tf &f, int replaced)
{
    if (replaced <= 0) return;
    f.setTrace(cp1251::fromUnicode(
        QStringLiteral("В файле есть символы, которых нет в кодировке Windows-1251 (%1): они заменены знаком "
                       "\"?\"")
            .arg(replaced)));
}

bool saveUnderDialogName(const QString &dialogName, const QByteArray &bytes)
{
    // An empty name writes nothing and returns false, so no file named only by the suffix is made.
    if (dialogName.isEmpty()) return false;
    return WriteTextFile(WithTxtSuffix(dialogName), bytes);
}

} // namespace views
