// The statistics log's pop-up commands.
#include "core/text/text_files.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/editor_support.h"

#include <QListWidget>

using views::guarded;

void Tf::N6_ClearClick()
{
    guarded([&] { LB_Log->clear(); });
}

void Tf::N6_SaveClick()
{
    guarded([&] {
        const QString name = SaveDialog1 ? SaveDialog1() : QString();
        views::saveUnderDialogName(name, JoinListLines(listLines(LB_Log)));
    });
}
