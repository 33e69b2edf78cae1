// Page visibility and window options of the settings page, the page change, the shared file dialogs, and the
// wiring of the mailing pages' commands.
#include "core/sending/mailing_texts.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"
#include "gui/views/form_magnet.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {} // namespace

void Tf::connectViews()
{
    OpenDialog1 = [this] {
        return QFileDialog::getOpenFileName(this, QString(), AppFolder,
                                            QString::fromUtf8(msg::kTextFilesFilter));
    };
    SaveDialog1 = [this] {
        return QFileDialog::getSaveFileName(this, QString(), AppFolder,
                                            QString::fromUtf8(msg::kTextFilesFilter), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };

    const auto on = [this](const char *action, void (Tf::*handler)()) {
        connect(findChild<QAction *>(QLatin1String(action)), &QAction::triggered, this, handler);
    };
    on("N2_1_Clear", &Tf::N2_1_ClearClick);
    on("N2_1_Load", &Tf::N2_1_LoadClick);
    on("N2_1_Save", &Tf::N2_1_SaveClick);
    on("N2_1_Sorted", &Tf::N2_1_SortedClick);
    on("N2_1_Delete", &Tf::N2_1_DeleteClick);
    on("N2_1_Compress", &Tf::N2_1_CompressClick);
    on("N2_1_Rus2Tr", &Tf::N2_1_Rus2TrClick);
    on("N3_1_Clear", &Tf::N3_1_ClearClick);
    on("N3_1_Load", &Tf::N3_1_LoadClick);
    on("N3_1_Save", &Tf::N3_1_SaveClick);
    on("N3_1_Sort", &Tf::N3_1_SortClick);
    on("N3_1_Delete", &Tf::N3_1_DeleteClick);
    on("N3_1_Rus2Tr", &Tf::N3_1_Rus2TrClick);
    on("N1_2_Load", &Tf::N1_2_LoadClick);
    on("N1_2_Save", &Tf::N1_2_SaveClick);
    on("N3_2_Clear", &Tf::N3_2_ClearClick);
    on("N3_2_Load", &Tf::N3_2_LoadClick);
    on("N3_2_Save", &Tf::N3_2_SaveClick);
    on("N3_2_Compress", &Tf::N3_2_CompressClick);
    on("N3_2_Rus2Tr", &Tf::N3_2_Rus2TrClick);
    on("N3_3_Clear", &Tf::N3_3_ClearClick);
    on("N3_3_Load", &Tf::N3_3_LoadClick);
    on("N3_3_Save", &Tf::N3_3_SaveClick);
    on("N3_3_Compress", &Tf::N3_3_CompressClick);
    on("N3_3_Rus2Tr", &Tf::N3_3_Rus2TrClick);
    on("N6_Clear", &Tf::N6_ClearClick);
    on("N6_Save", &Tf::N6_SaveClick);
    // A shown list lays out all its rows again after every change; a mailing removes one row per message and
    // the log gains four, so lists of 100,000 rows are laid out a piece per turn of the event loop instead.
    for (QListWidget *list : {LB, LB2, LB_Log}) {
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(1000);
    }
    connect(LB, &QListWidget::itemDoubleClicked, this, &Tf::N2_1_DeleteClick);
    connect(LB2, &QListWidget::itemDoubleClicked, this, &Tf::N3_1_DeleteClick);

    // The templates follow every change of their memos, the default texts included.
    connect(mem1_IsName, &QPlainTextEdit::textChanged, this, &Tf::mem1_IsNameChange);
    connect(mem2_NoName, &QPlainTextEdit::textChanged, this, &Tf::mem2_NoNameChange);
    setMemoText(mem1_IsName, DefaultPersonalTemplateText());
    setMemoText(mem2_NoName, DefaultGeneralTemplateText());

    // The boxes start checked, so a page the settings file stores as hidden is a change and hides its tab.
    for (QCheckBox *box : {cb_enable_TS1, cb_enable_TS2, cb_enable_TS3, cb_enable_TS6, cbGlue})
        box->setChecked(true);
    connect(cb_enable_TS1, &QCheckBox::toggled, this, &Tf::cb_enable_TS1Click);
    connect(cb_enable_TS2, &QCheckBox::toggled, this, &Tf::cb_enable_TS2Click);
    connect(cb_enable_TS3, &QCheckBox::toggled, this, &Tf::cb_enable_TS3Click);
    connect(cb_enable_TS6, &QCheckBox::toggled, this, &Tf::cb_enable_TS6Click);
    FormMagnet1 = new FormMagnet(this);
    connect(cbGlue, &QCheckBox::toggled, this, &Tf::cbGlueClick);
    connect(PC, &QTabWidget::currentChanged, this, &Tf::PCChange);
}

namespace {

// Shows or hides a page's tab; hiding the tab in front brings the neighbouring one forward (the next, or the
// previous when it was the last), which is no page change of the user's.
void showTab(Tf &f, QWidget *page, bool visible)
{
    f.m_switchingTabs = true;
    f.PC->setTabVisible(f.PC->indexOf(page), visible);
    f.m_switchingTabs = false;
}

} // namespace

void Tf::cb_enable_TS1Click()
{
    showTab(*this, TS1, options().SMSClient);
}
void Tf::cb_enable_TS2Click()
{
    showTab(*this, TS2, options().SendSMSMode1);
}
void Tf::cb_enable_TS3Click()
{
    showTab(*this, TS3, options().SendSMSMode2);
}
void Tf::cb_enable_TS6Click()
{
    showTab(*this, TS6, options().Statistics);
}

void Tf::cbGlueClick()
{
    const bool on = options().Glue;
    FormMagnet1->setScreenEdges(SnapEdges{on, on, on, on});
}

void Tf::PCChange()
{
    if (m_switchingTabs) return;
    // Entering the page rebuilds the templates from the memos as they stand; the total stays as last shown.
    if (PC->currentWidget() == TS3) PrepareTemplates();
}
