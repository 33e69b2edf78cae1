// Page visibility and window options of the settings page, and the page change.
#include "gui/views/page_options.h"

#include "core/settings/settings.h"
#include "gui/common/shell.h"
#include "gui/views/form_magnet.h"

#include <QMainWindow>
#include <QTabWidget>

PageOptions::PageOptions(Shell &shell, QMainWindow &window, QTabWidget *tabs, const Pages &pages)
    : QObject(&window), m_shell(shell), PC(tabs), m_pages(pages)
{
    FormMagnet1 = new FormMagnet(&window);
    connect(PC, &QTabWidget::currentChanged, this, &PageOptions::PCChange);
}

void PageOptions::showTab(QWidget *page, bool visible)
{
    m_switchingTabs = true;
    PC->setTabVisible(PC->indexOf(page), visible);
    m_switchingTabs = false;
}

void PageOptions::cb_enable_TS1Click()
{
    showTab(m_pages.client, m_shell.options().SMSClient);
}
void PageOptions::cb_enable_TS2Click()
{
    showTab(m_pages.listMailing, m_shell.options().SendSMSMode1);
}
void PageOptions::cb_enable_TS3Click()
{
    showTab(m_pages.personalMailing, m_shell.options().SendSMSMode2);
}
void PageOptions::cb_enable_TS6Click()
{
    showTab(m_pages.statistics, m_shell.options().Statistics);
}

void PageOptions::cb_enable_TS7Click()
{
    if (m_pages.history) showTab(m_pages.history, m_shell.options().History);
}

void PageOptions::cbGlueClick()
{
    const bool on = m_shell.options().Glue;
    FormMagnet1->setScreenEdges(SnapEdges{on, on, on, on});
}

void PageOptions::PCChange()
{
    if (m_switchingTabs) return;
    // The mailings rebuild the templates from the memos as they stand; the total stays as last shown.
    if (PC->currentWidget() == m_pages.personalMailing) emit personalMailingEntered();
}
