/*
 * Wires the two operator-lookup commands to the lookup window. Each command loads the numbering
 * plan on first use, takes the phone field's text in Windows-1251, and shows the lookup result
 * modally at the main window's position. The two commands differ only in whether StripToPhone
 * cleans the number first. numberingPlanLoadNotice turns the plan's load result into a status
 * line.
 */
#include "gui/directory/lookup_commands.h"

#include "core/directory/numbering_plan.h"
#include "core/directory/operator_lookup.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/directory/lookup_window.h"
#include "gui/directory/phone_book_panel.h"

#include <QWidget>

namespace {

void lookUpAndShow(Tf2 &window, const NumberingPlan &plan, const QByteArray &number,
                   const QWidget &mainWindow)
{
    window.showLookup(LookupOperator(plan, number));
    // pos() is the main window's outer top-left corner, which is the point placeAt expects.
    window.placeAt(mainWindow.pos());
    window.exec();
}

} // namespace

void N8Click(Tf2 &window, const NumberingPlan &plan, const QString &phoneFieldText, const QWidget &mainWindow)
{
    lookUpAndShow(window, plan, StripToPhone(cp1251::fromUnicode(phoneFieldText)), mainWindow);
}

void N1_1_OperatorClick(Tf2 &window, const NumberingPlan &plan, const QString &phoneFieldText,
                        const QWidget &mainWindow)
{
    lookUpAndShow(window, plan, cp1251::fromUnicode(phoneFieldText), mainWindow);
}

QByteArray numberingPlanLoadNotice(const NumberingPlanLoadResult &result)
{
    // A count of zero or less gives an empty notice, which LoadNumberingPlan treats as nothing to
    // show.
    if (result.linesIgnored <= 0) return {};
    return cp1251::fromUnicode(
        QString::fromUtf8(msg::kPlanCut).arg(NumberingPlan::kMaxRows).arg(result.linesIgnored));
}

LookupCommands::LookupCommands(Shell &shell, PhoneBookPanel &phoneBook, QWidget &mainWindow)
    : QObject(&mainWindow), m_shell(shell), m_phoneBook(phoneBook), m_mainWindow(mainWindow)
{
    // The panel's request runs the stripped lookup, not the as-typed one.
    connect(&phoneBook, &PhoneBookPanel::lookupRequested, this, &LookupCommands::N8Click);
}

void LookupCommands::LoadNumberingPlan()
{
    if (m_planLoaded) return;
    // Once only, even if it fails: a lookup then answers from what was read, as after a failed start.
    m_planLoaded = true;
    // The leading :: selects the free loader, not this member of the same name.
    const QByteArray notice = numberingPlanLoadNotice(::LoadNumberingPlan(SL1));
    if (!notice.isEmpty()) m_shell.setTrace(notice);
}

void LookupCommands::N8Click()
{
    LoadNumberingPlan();
    // The leading :: calls the free function. Without a lookup window, the command only loads the
    // plan.
    if (Tf2 *f2 = lookupWindow()) ::N8Click(*f2, SL1, m_phoneBook.phoneText(), m_mainWindow);
}

void LookupCommands::N1_1_OperatorClick()
{
    LoadNumberingPlan();
    if (Tf2 *f2 = lookupWindow()) ::N1_1_OperatorClick(*f2, SL1, m_phoneBook.phoneText(), m_mainWindow);
}
