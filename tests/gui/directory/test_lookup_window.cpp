/*
 * Tests the modal lookup window against a numbering plan loaded once from a fixture. It checks the
 * window's fixed texts and layout, what each of two menu commands shows for several phone formats,
 * reuse of one window across a failed lookup, the load notice, and lookups made before the plan is
 * loaded. Every lookup goes through runModal, which starts a poll before running the command; the
 * poll can only tick inside an event loop the command enters. Each tick records the window into a
 * Seen and then clicks Button1. The shared main widget m_main is moved for each row so the lookup
 * window's position can be compared with it.
 */
#include "core/directory/numbering_plan.h"
#include "core/directory/plan_fixture.h"
#include "gui/directory/lookup_commands.h"
#include "gui/directory/lookup_window.h"
#include "gui/directory/phone_book_panel.h"
#include "support/fake_shell.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the lookup window showed while it was up.
struct Seen
{
    // Set only if the window was both modal and visible at the tick that caught it.
    bool modal = false;
    // In the menus test, exactly one of panel2 and label6 is expected to be true, chosen by
    // whether the number was found.
    bool panel2 = false;
    bool label6 = false;
    QPoint pos;
    QString phone, opsos, region, date;
};

// A missing label yields a "<no name>" text instead of a null dereference, so a comparison fails
// with a readable value.
QString textOf(const QWidget &window, const char *name)
{
    const auto *l = window.findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// False both for a hidden child and for no child with that object name.
bool shown(const QWidget &window, const char *name)
{
    const auto *w = window.findChild<QWidget *>(QLatin1String(name));
    return w && w->isVisible();
}

// Runs one menu command and records the lookup window as it stands while modal; then presses "Закрыть".
// Returns false when the window never came up modally (it is then closed so the test goes on).
bool runModal(Tf2 &window, const std::function<void()> &command, Seen &seen)
{
    bool came = false;
    // Checks every 5 ms for up to 5000 ms, counted from when the deadline is constructed.
    QTimer poll;
    poll.setInterval(5);
    const QDeadlineTimer deadline(5000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the window is the active modal widget, keep waiting. Once the deadline passes,
        // stop and reject the window so the command can return; came then stays false.
        if (QApplication::activeModalWidget() != &window) {
            if (deadline.hasExpired()) {
                poll.stop();
                window.reject();
            }
            return;
        }
        // Stop first so the click below, which hides the window, is not followed by another tick.
        poll.stop();
        came = true;
        seen.modal = window.isModal() && window.isVisible();
        seen.panel2 = shown(window, "Panel2");
        seen.label6 = shown(window, "Label6");
        seen.pos = window.pos();
        seen.phone = textOf(window, "lblPhone");
        seen.opsos = textOf(window, "lblOpsos");
        seen.region = textOf(window, "lblRegion");
        seen.date = textOf(window, "lblDate");
        // The result of findChild is not checked; a window without Button1 would crash here.
        window.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    });
    poll.start();
    // Runs synchronously; every recorded value comes from a tick inside this call.
    command();
    // True only if a tick recorded the window and the window is hidden afterward, meaning Button1
    // closed it.
    return came && !window.isVisible();
}

enum class Menu { Panel, IncomingList };

} // namespace

// Lets Menu be used as a QTest data column and passed to QFETCH.
Q_DECLARE_METATYPE(Menu)

class TestLookupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void frame();
    void menus_data();
    void menus();
    void panelShownAgainAfterFailure();
    void loadNotice();
    void lookupBeforeThePlanIsLoaded();

private:
    // Makes a fresh window for one lookup. A failed QVERIFY2 only returns from run, so menus then
    // compares a default Seen and adds failures without crashing.
    void run(Menu menu, const QString &phone, Seen &seen);

    // Filled once in initTestCase and shared by every test that passes it to a command.
    NumberingPlan m_plan;
    // Shown so it has a real position; the lookup window is expected to open at that position.
    QWidget m_main;
};

void TestLookupWindow::initTestCase()
{
    LoadNumberingPlan(m_plan, planFixtureBytes());
    m_main.resize(792, 595);
    m_main.show();
}

void TestLookupWindow::run(Menu menu, const QString &phone, Seen &seen)
{
    Tf2 window;
    const bool ok = runModal(
        window,
        [&] {
            // Panel goes through N8Click; IncomingList goes through N1_1_OperatorClick, both with
            // the same arguments.
            if (menu == Menu::Panel)
                N8Click(window, m_plan, phone, m_main);
            else
                N1_1_OperatorClick(window, m_plan, phone, m_main);
        },
        seen);
    QVERIFY2(ok, "the lookup window did not come up modally and close on its button");
}

void TestLookupWindow::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Label1") << "Label1"
                            << "Определение по номеру телефона\nоператора сотовой связи";
    QTest::newRow("Label2") << "Label2"
                            << "Номер телефона:";
    QTest::newRow("Label3") << "Label3"
                            << "Оператор:";
    QTest::newRow("Label4") << "Label4"
                            << "Регион:";
    QTest::newRow("Label5") << "Label5"
                            << "Дата:";
    // The trailing spaces are part of the expected text, and QCOMPARE matches them exactly.
    QTest::newRow("Label6") << "Label6"
                            << "Неизвестный оператор...                 ";
    QTest::newRow("Button1") << "Button1"
                             << "Закрыть";
}

// Checked on a window that is never shown. Any child that is not a QLabel is read as a
// QPushButton.
void TestLookupWindow::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    Tf2 window;
    const QWidget *w = window.findChild<QWidget *>(name);
    QVERIFY(w);
    const QString actual = qobject_cast<const QLabel *>(w) ? static_cast<const QLabel *>(w)->text()
                                                           : static_cast<const QPushButton *>(w)->text();
    QCOMPARE(actual, text);
}

void TestLookupWindow::frame()
{
    Tf2 window;
    QCOMPARE(window.size(), QSize(434, 261));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowTitle().isEmpty());
    window.show();
    // Waits for exposure so the panel heights below are read after layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.findChild<QFrame *>(QStringLiteral("Panel1"))->height(), 57);
    QCOMPARE(window.findChild<QFrame *>(QStringLiteral("Panel3"))->height(), 44);
    // Before any lookup, Panel2 shows and Label6, the unknown-operator notice, is hidden.
    QVERIFY(shown(window, "Panel2"));
    QVERIFY(!shown(window, "Label6"));
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("lblOpsos"))->wordWrap());
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("lblRegion"))->wordWrap());
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("Label1"))->font().bold());
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("lblDate"))->font().bold());
    // Typed numbers and table texts are never taken for markup.
    for (const char *name : {"lblPhone", "lblOpsos", "lblRegion", "lblDate"})
        QCOMPARE(window.findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
}

// Each row gives the menu, the typed phone, where to place m_main, whether a match is expected and
// the four expected label texts. For example, "+7 916 000-00-01" is found to be 9160000001 through
// the panel but not through the incoming list, while "+7 916 000 0001" is found through both. The
// "+380…" and empty numbers are never found.
void TestLookupWindow::menus_data()
{
    QTest::addColumn<Menu>("menu");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QPoint>("mainPos");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("opsos");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("date");

    const QString mts = QStringLiteral("ОАО \"Мобильные Телесистемы\"");
    QTest::newRow("panel: +7 916 000-00-01")
        << Menu::Panel << "+7 916 000-00-01" << QPoint(0, 0) << true << "9160000001" << mts << "Москва"
        << "26.09.2001";
    QTest::newRow("incoming list: +7 916 000-00-01")
        << Menu::IncomingList << "+7 916 000-00-01" << QPoint(40, 30) << false << ""
        << ""
        << ""
        << "";
    QTest::newRow("incoming list: +7 916 000 0001")
        << Menu::IncomingList << "+7 916 000 0001" << QPoint(123, 77) << true << "9160000001" << mts
        << "Москва"
        << "26.09.2001";
    QTest::newRow("panel: +7 916 000 0001")
        << Menu::Panel << "+7 916 000 0001" << QPoint(500, 10) << true << "9160000001" << mts << "Москва"
        << "26.09.2001";
    QTest::newRow("panel: 89644900001")
        << Menu::Panel << "89644900001" << QPoint(10, 400) << true << "9644900001"
        << "ОАО \"Вымпел-Коммуникации\""
        << "Ивановская область"
        << "25.12.2008";
    QTest::newRow("panel: 8-916-0000001")
        << Menu::Panel << "8-916-0000001" << QPoint(7, 9) << true << "9160000001" << mts << "Москва"
        << "26.09.2001";
    QTest::newRow("incoming list: 8-916-0000001")
        << Menu::IncomingList << "8-916-0000001" << QPoint(300, 200) << false << ""
        << ""
        << ""
        << "";
    QTest::newRow("panel: +380000000001") << Menu::Panel << "+380000000001" << QPoint(1, 2) << false << ""
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("incoming list: +380000000001")
        << Menu::IncomingList << "+380000000001" << QPoint(2, 1) << false << ""
        << ""
        << ""
        << "";
    QTest::newRow("panel: empty") << Menu::Panel << "" << QPoint(60, 60) << false << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("incoming list: empty") << Menu::IncomingList << "" << QPoint(61, 61) << false << ""
                                          << ""
                                          << ""
                                          << "";
}

void TestLookupWindow::menus()
{
    QFETCH(Menu, menu);
    QFETCH(QString, phone);
    QFETCH(QPoint, mainPos);
    QFETCH(bool, found);
    QFETCH(QString, number);
    QFETCH(QString, opsos);
    QFETCH(QString, region);
    QFETCH(QString, date);

    // Moved before the lookup so the recorded window position can be compared with this one.
    m_main.move(mainPos);
    Seen seen;
    run(menu, phone, seen);
    QVERIFY(seen.modal);
    QCOMPARE(seen.pos, m_main.pos());
    QCOMPARE(seen.panel2, found);
    // The notice shows exactly when the result panel is hidden.
    QCOMPARE(seen.label6, !found);
    // A fresh window that found nothing keeps its empty values.
    QCOMPARE(seen.phone, number);
    QCOMPARE(seen.opsos, opsos);
    QCOMPARE(seen.region, region);
    QCOMPARE(seen.date, date);
}

void TestLookupWindow::panelShownAgainAfterFailure()
{
    // One window for the whole run, as the program keeps it.
    Tf2 window;
    // Every call reuses the same window, so earlier label values can carry over.
    const auto lookUp = [&](const QString &phone, Seen &seen) {
        return runModal(
            window, [&] { N8Click(window, m_plan, phone, m_main); }, seen);
    };

    Seen first, failed, second;
    // The order matters: a match, then a miss, then a different match.
    QVERIFY(lookUp(QStringLiteral("+7 916 000-00-01"), first));
    QVERIFY(lookUp(QStringLiteral("+380000000001"), failed));
    QVERIFY(lookUp(QStringLiteral("89644900001"), second));

    QVERIFY(first.panel2 && !first.label6);
    QVERIFY(!failed.panel2 && failed.label6);
    // The failure leaves the earlier values behind the notice.
    QCOMPARE(failed.phone, QStringLiteral("9160000001"));
    QCOMPARE(failed.opsos, first.opsos);
    // A later match hides the notice again and replaces every label.
    QVERIFY(second.panel2 && !second.label6);
    QCOMPARE(second.phone, QStringLiteral("9644900001"));
    QCOMPARE(second.opsos, QStringLiteral("ОАО \"Вымпел-Коммуникации\""));
    QCOMPARE(second.region, QStringLiteral("Ивановская область"));
    QCOMPARE(second.date, QStringLiteral("25.12.2008"));
}

void TestLookupWindow::loadNotice()
{
    // Setting rowsLoaded alone, with no ignored lines, gives an empty notice.
    NumberingPlanLoadResult complete;
    complete.rowsLoaded = 3731;
    QVERIFY(numberingPlanLoadNotice(complete).isEmpty());

    NumberingPlanLoadResult cut;
    cut.rowsLoaded = 4000;
    cut.linesIgnored = 12;
    // The notice is returned as cp1251 bytes and decoded before comparing. It joins its two lines
    // with "\r" and shows both 4000 and 12.
    QCOMPARE(cp1251::toUnicode(numberingPlanLoadNotice(cut)),
             QStringLiteral("Таблица операторов загружена не полностью\r(строк сверх 4000 пропущено: 12)"));
}

// The plan is loaded after the main window's first paint; a lookup that comes first (or in a window never
// painted) loads it itself rather than answering from an empty table.
void TestLookupWindow::lookupBeforeThePlanIsLoaded()
{
    // FakeShell provides the page and column that the panel is built on.
    testui::FakeShell shell;
    PhoneBookPanel panel(shell, shell.page(), shell.column());
    LookupCommands commands(shell, panel, m_main);
    Tf2 window;
    // Without this, the commands would not use the window that runModal watches.
    commands.setLookupWindow(&window);
    // The no-argument N8Click reads the phone from this field rather than taking it as a
    // parameter.
    shell.page()
        ->findChild<QLineEdit *>(QStringLiteral("edtPhone"))
        ->setText(QStringLiteral("+7 916 000-00-01"));
    // Two rounds, so the result is checked both on the first lookup and on a repeated one.
    for (int i = 0; i < 2; ++i) {
        Seen seen;
        QVERIFY(runModal(
            window, [&] { commands.N8Click(); }, seen));
        QVERIFY(seen.panel2);
        QVERIFY(!seen.label6);
        QCOMPARE(seen.phone, QStringLiteral("9160000001"));
        // Only checks that an operator name appears, not its exact text.
        QVERIFY(!seen.opsos.isEmpty());
    }
}

QTEST_MAIN(TestLookupWindow)
#include "test_lookup_window.moc"
