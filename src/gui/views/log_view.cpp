// The statistics log and its pop-up commands.
#include "gui/views/log_view.h"

#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/common/shell.h"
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

int LogView::addLogLine(const QByteArray &line)
{
    const QString text = cp1251::toUnicode(line);
    int row;
    if (m_holding) {
        m_held.append(text);
        // m_held.size() is taken after the append, so the row is the one the line will have once
        // flushed: with 10 rows shown and this the third held line, it is 10 + 3 - 1 = 12.
        row = LB_Log->count() + int(m_held.size()) - 1;
    } else {
        LB_Log->addItem(text);
        row = LB_Log->count() - 1;
    }
    emit lineAdded(row, text);
    return row;
}

QString LogView::lineText(int row) const
{
    const int shown = LB_Log->count();
    // Rows past the shown ones index the held lines; value() gives an empty string past their end
    // too.
    if (row >= shown) return m_held.value(row - shown);
    const QListWidgetItem *item = LB_Log->item(row);
    return item ? item->text() : QString();
}

bool LogView::amendLine(int row, const QString &expected, const QString &text)
{
    const int shown = LB_Log->count();
    if (row >= shown) {
        const int held = row - shown;
        // A row past both the shown and the held lines is refused like a changed one.
        if (held >= m_held.size() || m_held.at(held) != expected) return false;
        m_held[held] = text;
        return true;
    }
    QListWidgetItem *item = LB_Log->item(row);
    if (!item || item->text() != expected) return false;
    item->setText(text);
    return true;
}

void LogView::holdLines()
{
    m_holding = true;
}

void LogView::releaseLines()
{
    // The held lines are put in before holding stops, so they take the rows addLogLine already
    // gave them.
    flush();
    m_holding = false;
}

void LogView::flush()
{
    if (m_held.isEmpty()) return;
    LB_Log->addItems(m_held);
    m_held.clear();
}

void LogView::N6_ClearClick()
{
    guarded([&] {
        // The held lines are dropped too, or a later flush would bring them back after the clear;
        // their rows then no longer hold the expected text, so amendLine refuses them.
        m_held.clear();
        LB_Log->clear();
    });
}

void LogView::N6_SaveClick()
{
    guarded([&] {
        // The held lines go into the list first so the saved file has them; holding itself goes
        // on.
        flush();
        const QString name = m_shell.askSaveFileName();
        views::saveUnderDialogName(name, joinListLines(views::listLines(LB_Log)));
    });
}
