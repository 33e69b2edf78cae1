#pragma once

#include <QByteArray>
#include <QString>

class NumberingPlan;
class QWidget;
class Tf2;
struct NumberingPlanLoadResult;

// "Определить оператора" in the menu of the panel around the phone field: looks up the phone field's text
// stripped to "+" and digits, then shows the lookup window modally at the main window's top-left corner.
void N8Click(Tf2 &window, const NumberingPlan &plan, const QString &phoneFieldText,
             const QWidget &mainWindow);

// "Определить оператора" in the incoming list's menu. It looks up the phone field (which a click on a message
// fills with the sender) as typed, only its blanks removed: 8-916-000-00-01 is found by N8Click and not
// here. Shows the lookup window modally at the main window's top-left corner.
void N1_1_OperatorClick(Tf2 &window, const NumberingPlan &plan, const QString &phoneFieldText,
                        const QWidget &mainWindow);

// The start-up text for lblTrace about the table, in Windows-1251: empty unless lines beyond the table's
// bound were ignored. A lone CR breaks the line.
QByteArray NumberingPlanLoadNotice(const NumberingPlanLoadResult &result);
