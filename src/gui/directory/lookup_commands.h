#pragma once

#include "core/directory/numbering_plan.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class PhoneBookPanel;
class QWidget;
class Shell;
class Tf2;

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
QByteArray numberingPlanLoadNotice(const NumberingPlanLoadResult &result);

// The two lookup commands of the client page over the numbering plan, which is loaded once: right after the
// main window's first paint, or by the first lookup when that comes earlier.
class LookupCommands : public QObject
{
    Q_OBJECT

public:
    LookupCommands(Shell &shell, PhoneBookPanel &phoneBook, QWidget &mainWindow);

    // The window the lookups show their answer in: the window itself, or what makes it when a lookup first
    // needs it (the program does not make it at start, as most runs never look a number up).
    void setLookupWindow(Tf2 *window)
    {
        m_lookupWindow = [window] { return window; };
    }
    void setLookupWindow(std::function<Tf2 *()> window) { m_lookupWindow = std::move(window); }
    // Loads the numbering plan beside the program, unless it is loaded already; the status tells when lines
    // were ignored.
    void LoadNumberingPlan();

    void N8Click();
    void N1_1_OperatorClick();

private:
    Shell &m_shell;
    PhoneBookPanel &m_phoneBook;
    QWidget &m_mainWindow;
    NumberingPlan SL1;
    bool m_planLoaded = false;
    std::function<Tf2 *()> m_lookupWindow;
    Tf2 *lookupWindow() const { return m_lookupWindow ? m_lookupWindow() : nullptr; }
};
