#include "gui/directory/lookup_commands.h"

#include "core/directory/numbering_plan.h"
#include "core/directory/operator_lookup.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/directory/lookup_window.h"
#include "gui/shell/messages.h"

#include <QWidget>

namespace {

void lookUpAndShow(Tf2 &window, const NumberingPlan &plan, const QByteArray &number,
                   const QWidget &mainWindow)
{
    window.showLookup(LookupOperator(plan, number));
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

QByteArray NumberingPlanLoadNotice(const NumberingPlanLoadResult &result)
{
    if (result.linesIgnored <= 0) return {};
    return cp1251::fromUnicode(
        QString::fromUtf8(msg::kPlanCut).arg(NumberingPlan::kMaxRows).arg(result.linesIgnored));
}
