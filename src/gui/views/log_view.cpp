// The statistics log and its pop-up commands.
#include "gui/views/log_view.h"

#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/shell/shell.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

using views::guarded;

LogView::LogView(Shell &shell, QWidget *page) : QObject(page), m_shell(shell)
{
    auto *col = new QVBoxLayout(page);
    LB_Log = views::makeList(page, "LB_Log");
    LB_Log->setSelectionMode(QAbstractItemView::NoSelection);
    // A shown list lays out all its rows again after every change; a mailing adds four rows per message, so
    // a log of 100,000 rows is laid out a piece per turn of the event loop instead.
    LB_Log->setLayoutMode(QListView::Batched);
    LB_Log->setBatchSize(1000);
    col->addWidget(LB_Log);
    pmTS6 = views::makeMenu(page, "pmTS6", {{"N6_Clear", "Очистить"}, {"N6_Save", "Сохранить лог"}});
    views::attachMenu(LB_Log, pmTS6);
    connect(pmTS6->findChild<QAction *>(QStringLiteral("N6_Clear")), &QAction::triggered, this,
            &LogView::N6_ClearClick);
    connect(pmTS6->findChild<QAction *>(QStringLiteral("N6_Save")), &QAction::triggered, this,
            &LogView::N6_SaveClick);
}

int LogView::AddLogLine(const QByteArray &line)
{
    LB_Log->addItem(cp1251::toUnicode(line));
    return LB_Log->count() - 1;
}

QString LogView::lineText(int row) const
{
    const QListWidgetItem *item = LB_Log->item(row);
    return item ? item->text() : QString();
}

bool LogView::amendLine(int row, const QString &expected, const QString &text)
{
    QListWidgetItem *item = LB_Log->item(row);
    if (!item || item->text() != expected) return false;
    item->setText(text);
    return true;
}

void LogView::N6_ClearClick()
{
    guarded([&] { LB_Log->clear(); });
}

void LogView::N6_SaveClick()
{
    guarded([&] {
        const QString name = m_shell.askSaveFileName();
        views::saveUnderDialogName(name, JoinListLines(views::listLines(LB_Log)));
    });
}
