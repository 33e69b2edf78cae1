#pragma once

#include <QObject>

class FormMagnet;
class QMainWindow;
class QTabWidget;
class QWidget;
class Shell;

// What the settings page's page boxes and window box do: show or hide a page's tab, snap the window to the
// screen's edges; and what entering a page does.
class PageOptions : public QObject
{
    Q_OBJECT

public:
    struct Pages
    {
        QWidget *client;
        QWidget *listMailing;
        QWidget *personalMailing;
        QWidget *statistics;
        QWidget *history = nullptr;
    };
    PageOptions(Shell &shell, QMainWindow &window, QTabWidget *tabs, const Pages &pages);

    void cb_enable_TS1Click();
    void cb_enable_TS2Click();
    void cb_enable_TS3Click();
    void cb_enable_TS6Click();
    void cb_enable_TS7Click();
    // Sets the screen edges the window snaps to.
    void cbGlueClick();
    // The user brought another page to the front.
    void PCChange();

signals:
    // The user brought the personalised mailing's page to the front.
    void personalMailingEntered();

private:
    // Shows or hides a page's tab; hiding the tab in front brings the neighbouring one forward (the next, or
    // the previous when it was the last), which is no page change of the user's.
    void showTab(QWidget *page, bool visible);

    Shell &m_shell;
    QTabWidget *PC;
    Pages m_pages;
    FormMagnet *FormMagnet1 = nullptr;
    bool m_switchingTabs = false; // set while a page box hides or shows a tab: no PCChange for that
};
