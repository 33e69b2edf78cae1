// The window of USSD requests and the SIM's contacts, through the real engine and phone-sim's scripted
// operator and phone books.
#include "core/text/cp1251.h"
#include "gui/common/busy_state.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_connection.h"
#include "support/sim_window.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Answers the scripted operator gives. kBalance is expected unless the phone is told "ussd coding
// gsm7"; with that control line the rows expect the Latin kBalanceLatin. The two menus are the two
// levels of the *111# session in menu().
const QString kBalance = QStringLiteral("Баланс: 123,45 р. Бонусы: 10");
const QString kBalanceLatin = QStringLiteral("Balance: 123.45 RUB. Bonus: 10");
const QString kMainMenu = QStringLiteral("1. Баланс\n2. Тарифы\n0. Выход");
const QString kTariffMenu = QStringLiteral("1. Тариф \"Простой\"\n9. Назад");

// Gives the hex digits of the UTF-8 bytes in lower case, so a name with spaces or Cyrillic letters
// travels on a phone-sim control line as one word. For example, "Me" gives "4d65".
QString hexOf(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

} // namespace

// init starts a fresh phone-sim for each test and cleanup finishes it. A test sets the phone's
// behaviour with control() lines, then calls start() to build the window. Checks read the window's
// widgets by object name through user().
class TestUssdWindow : public QObject, testui::SimWindow
{
    Q_OBJECT

    void openUssd()
    {
        // The window is opened through its menu action, found by object name, rather than built
        // directly. This covers the action's F9 shortcut as well as its wiring. The window must be
        // visible afterwards.
        QAction *open = m_f->findChild<QAction *>(QStringLiteral("acUssd"));
        QVERIFY(open);
        QCOMPARE(open->shortcut(), QKeySequence(Qt::Key_F9));
        open->trigger();
        QVERIFY(m_f->findChild<QWidget *>(QStringLiteral("UssdWindow"))->isVisible());
    }
    void ask(const QString &code)
    {
        // The callers read answer(), state() and the button states right after this returns, so
        // every check depends on the exchange having finished by then.
        user().type("edtUssdCode", code);
        user().press("btnUssdSend");
    }
    QString answer() const { return user().text("memUssdAnswer"); }
    QString state() const { return user().widget<QLabel>("lblUssdState")->text(); }
    // The AT+CUSD lines the phone took, oldest first.
    QStringList heardUssd()
    {
        // The simulator returns its log of AT commands as one space-separated string. Only the
        // AT+CUSD entries are kept, so other traffic the window sends does not disturb the
        // comparisons.
        QStringList out;
        for (const QString &line : m_sim->command(QStringLiteral("heard")).split(QLatin1Char(' ')))
            if (line.startsWith(QLatin1String("AT+CUSD"))) out << line;
        return out;
    }
    // Presses the button once the window waits for the network.
    void pressWhileWaiting(const char *button)
    {
        // The timer is parented to m_f, so it goes away with the window even if the waiting text
        // never appears. It must be started before ask(), because the click has to come from the
        // event loop while the request is still pending.
        auto *poll = new QTimer(m_f);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, m_f, [this, poll, button] {
            // The poll matches the label's exact waiting text. If that wording changes, the poll
            // never fires and the cancel is never pressed.
            if (state() != QStringLiteral("Ждём ответа сети...")) return;
            poll->stop();
            poll->deleteLater();
            user().widget<QPushButton>(button)->click();
        });
        poll->start();
    }

private slots:
    void init() { startSim(); }
    void cleanup() { finish(); }

    // One request and its answer, as the phone and the network behave.
    void exchange_data()
    {
        // phone holds control lines applied before start(). heard holds the AT+CUSD lines expected
        // in order: one line means the first form was enough, and two mean the request was sent
        // again as the typed text.
        QTest::addColumn<QStringList>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("heard");
        const QString answered = QStringLiteral("Ответ получен.");
        const QString notSupported = QStringLiteral("Запрос не поддерживается сетью или телефоном.");
        // packed is the hex form of the request and plain is the same code as typed; both end in
        // ",15".
        const QString packed = QStringLiteral("AT+CUSD=1,\"AA180C3602\",15");
        const QString plain = QStringLiteral("AT+CUSD=1,\"*100#\",15");
        QTest::newRow("UCS-2 (72)") << QStringList() << "*100#" << kBalance << answered
                                    << QStringList{packed};
        QTest::newRow("GSM 7-bit packed")
            << QStringList{"ussd coding gsm7"} << "*100#" << kBalanceLatin << answered << QStringList{packed};
        QTest::newRow("text-only phone: the text after +CUSD: 4")
            << QStringList{"ussd coding gsm7", "ussd forms text"} << "*100#" << kBalanceLatin << answered
            << QStringList{packed, plain};
        QTest::newRow("text-only phone, UCS-2 answer") << QStringList{"ussd forms text"} << "*100#"
                                                       << kBalance << answered << QStringList{packed, plain};
        QTest::newRow("packed-only phone")
            << QStringList{"ussd forms packed"} << "*100#" << kBalance << answered << QStringList{packed};
        // The first +CUSD carries no text and the real answer follows 300 ms later. The window
        // must keep waiting rather than treat the empty reply as the answer.
        QTest::newRow("empty first answer, then the text")
            << QStringList{"ussd empty-first on", "ussd delay 300"} << "*100#" << kBalance << answered
            << QStringList{packed};
        QTest::newRow("answer after 1.5 s")
            << QStringList{"ussd delay 1500"} << "*100#" << kBalance << answered << QStringList{packed};
        // Both not-supported rows leave the answer empty, and the phone hears both forms before
        // the window gives up.
        QTest::newRow("not supported, in words") << QStringList{"ussd not-supported on"} << "*100#"
                                                 << QString() << notSupported << QStringList{packed, plain};
        QTest::newRow("a code the network does not know")
            << QStringList() << "*999#" << QString() << notSupported
            << QStringList{"AT+CUSD=1,\"AA5C2E3702\",15", "AT+CUSD=1,\"*999#\",15"};
        // The typed code carries a quote and ";+CMGD=1". The phone hears only the hex form with
        // the whole code inside one quoted argument, and no plain retry follows, even though "ussd
        // forms text" would otherwise bring one.
        QTest::newRow("a quote never reaches the command line as one")
            << QStringList{"ussd forms text"} << "*100#\",15;+CMGD=1" << QString() << notSupported
            << QStringList{"AT+CUSD=1,\"AA180C3612B162B5DD6AD83C127B31\",15"};
    }
    void exchange()
    {
        QFETCH(QStringList, phone);
        QFETCH(QString, code);
        for (const QString &line : phone)
            control(line);
        start();
        openUssd();
        // The log is cleared after opening, so commands sent during start() and while the window
        // opens are not compared.
        m_sim->command(QStringLiteral("heard clear"));
        ask(code);
        QTEST(answer(), "answer");
        QTEST(state(), "state");
        QTEST(heardUssd(), "heard");
        // Once an exchange has ended, send is available again and cancel is not, because no
        // session is left open.
        QVERIFY(user().isEnabled("btnUssdSend"));
        QVERIFY(!user().isEnabled("btnUssdCancel"));
    }

    // The operator's two-level menu: each reply goes on in the session, +CUSD: 2 ends it.
    void menu()
    {
        start();
        openUssd();
        ask(QStringLiteral("*111#"));
        QCOMPARE(answer(), kMainMenu);
        // While the network waits for a menu choice, the session stays open and cancel is enabled.
        // Each later ask() sends only the choice, for example "2".
        QCOMPARE(state(), QStringLiteral("Сеть ждёт ответа: введите его и нажмите «Отправить»."));
        QVERIFY(user().isEnabled("btnUssdCancel"));
        ask(QStringLiteral("2"));
        QCOMPARE(answer(), kTariffMenu);
        ask(QStringLiteral("9"));
        QCOMPARE(answer(), kMainMenu);
        ask(QStringLiteral("2"));
        ask(QStringLiteral("1"));
        QCOMPARE(answer(), QStringLiteral("Тариф \"Простой\" подключён"));
        QCOMPARE(state(), QStringLiteral("Сеанс завершён сетью."));
        // "ussd session" asks the simulator for its own view of the session: "OK closed", or "OK
        // open 1" while one is open.
        QCOMPARE(m_sim->command(QStringLiteral("ussd session")), QStringLiteral("OK closed"));
        QVERIFY(!user().isEnabled("btnUssdCancel"));

        // Cancel in a menu ends the session at the phone.
        ask(QStringLiteral("*111#"));
        QCOMPARE(m_sim->command(QStringLiteral("ussd session")), QStringLiteral("OK open 1"));
        user().press("btnUssdCancel");
        QCOMPARE(state(), QStringLiteral("Сеанс завершён."));
        QCOMPARE(m_sim->command(QStringLiteral("ussd session")), QStringLiteral("OK closed"));
        // The cancel has to reach the phone as AT+CUSD=2, which is the last USSD line the phone
        // heard.
        QCOMPARE(heardUssd().last(), QStringLiteral("AT+CUSD=2"));
    }

    // A wait that ends without an answer ends the session too: the phone is free for the next command.
    void noAnswer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("state");
        QTest::newRow("cancelled") << true << QStringLiteral("Запрос прерван.");
        QTest::newRow("the wait runs out")
            << false << QStringLiteral("Ответ не пришёл за 5 с: запрос прерван.");
    }
    void noAnswer()
    {
        QFETCH(bool, cancel);
        // While "ussd silent on" is set, the phone never answers. The "wait runs out" row
        // therefore takes the full 5 s set in the spin box below.
        control(QStringLiteral("ussd silent on"));
        start();
        openUssd();
        user().widget<QSpinBox>("edtUssdWait")->setValue(5);
        // The poll must be armed before ask(), since the cancel has to be pressed while the
        // request is pending.
        if (cancel) pressWhileWaiting("btnUssdCancel");
        ask(QStringLiteral("*100#"));
        QTEST(state(), "state");
        QCOMPARE(answer(), QString());
        // Both rows end by sending AT+CUSD=2. The second request then gets kBalance at once, which
        // shows the phone was left free.
        QCOMPARE(heardUssd().last(), QStringLiteral("AT+CUSD=2"));
        // The phone answers the next command at once.
        control(QStringLiteral("ussd silent off"));
        ask(QStringLiteral("*100#"));
        QCOMPARE(answer(), kBalance);
    }

    // While a message goes out or the list is read the request is not sent at all.
    void notDuringSendOrRead_data()
    {
        QTest::addColumn<int>("kind");
        // The kind is stored as an int and cast back in the test, so the column needs no metatype
        // of its own.
        QTest::newRow("sending") << int(BusyState::Kind::Sending);
        QTest::newRow("reading") << int(BusyState::Kind::Reading);
    }
    void notDuringSendOrRead()
    {
        QFETCH(int, kind);
        start();
        openUssd();
        m_sim->command(QStringLiteral("heard clear"));
        {
            // The guard holds the busy state only for this block. The request is made while it is
            // held, and the state is checked after it is released.
            const BusyState::Guard busy(m_f->busy(), BusyState::Kind(kind));
            ask(QStringLiteral("*100#"));
        }
        QCOMPARE(state(), QStringLiteral("Телефон занят отправкой или чтением SMS: запрос не отправлен."));
        // An empty list means no AT+CUSD was sent at all, not even one later cancelled.
        QCOMPARE(heardUssd(), QStringList());
    }

    // The SIM's and the phone's contacts join the phone book; the user's lines stay as they were.
    void simBook_data()
    {
        QTest::addColumn<QStringList>("phone");
        QTest::addColumn<QByteArray>("bookBefore");
        QTest::addColumn<QByteArray>("bookAfter");
        QTest::addColumn<QString>("state");
        const QByteArray boss = "89161234567;Boss\r\n";
        // Ivan's +79161234567 matches Boss's 89161234567, so it counts as already there and Boss
        // keeps his name. Anna and Office are appended, with Anna in Windows-1251. The ON entry is
        // not read: 3 read, 2 added, 1 present.
        QTest::newRow("new, already there, UCS-2 names, the phone's own")
            << QStringList{"phonebook add SM +79161234567 " + hexOf(QStringLiteral("Иван")),
                           "phonebook add SM +79031112233 " + hexOf(QStringLiteral("Анна")),
                           "phonebook add ME 84951234567 " + hexOf(QStringLiteral("Office")),
                           "phonebook add ON +79260000000 " + hexOf(QStringLiteral("Me"))}
            << boss << boss + "+79031112233;" + cp1251::fromUtf8("Анна") + "\r\n84951234567;Office\r\n"
            << QStringLiteral("Прочитано контактов: 3. Добавлено в телефонную книгу: 2, уже были в ней: 1.");
        // With no contacts in the phone, all three figures are 0 and the book stays byte for byte
        // as it was.
        QTest::newRow("empty storages")
            << QStringList{} << boss << boss
            << QStringLiteral("Прочитано контактов: 0. Добавлено в телефонную книгу: 0, уже были в ней: 0.");
    }
    void simBook()
    {
        QFETCH(QStringList, phone);
        QFETCH(QByteArray, bookBefore);
        for (const QString &line : phone)
            control(line);
        // bookBefore goes to start() as the starting phone book. The test then reads
        // "_phones_.txt" from m_dir and compares it, byte for byte, with bookAfter.
        start({}, bookBefore);
        openUssd();
        user().press("btnSimBook");
        QTEST(state(), "state");
        QFile book(m_dir->filePath(QStringLiteral("_phones_.txt")));
        QVERIFY(book.open(QIODevice::ReadOnly));
        QTEST(book.readAll(), "bookAfter");
        // The phone's character set is back to what the other commands expect.
        QVERIFY(m_sim->command(QStringLiteral("heard")).endsWith(QLatin1String("AT+CSCS=\"GSM\"")));
    }
};

QTEST_MAIN(TestUssdWindow)
#include "test_ussd_window.moc"
