// The desktop's notice of new messages, on a session bus of the suite's own with a stand-in notification
// service: what the notice says, when the window keeps quiet, and the balloon where no service answers.
#include "core/text/cp1251.h"
#include "gui/common/desktop_notice.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/window_driver.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdio>

namespace {

// A session bus of the suite's own: no notification service of the desktop the tests run on can answer on
// it, and none is started on demand.
class PrivateBus
{
public:
    bool start()
    {
        if (!m_dir.isValid()) return false;
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   QFile::encodeName(m_dir.path()) +
                   "</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                   "<allow own=\"*\"/></policy>"
                   "</busconfig>\n");
        file.close();
        m_daemon.setStandardErrorFile(QProcess::nullDevice()); // its complaints about limits it cannot raise
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(10000)) return false;
        while (!m_daemon.canReadLine())
            if (!m_daemon.waitForReadyRead(10000)) return false;
        m_address = m_daemon.readLine().trimmed();
        return !m_address.isEmpty();
    }
    ~PrivateBus()
    {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate(); // SIGTERM to the daemon's own process id
        if (!m_daemon.waitForFinished(10000)) m_daemon.kill();
    }
    QByteArray address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_address;
};

QByteArray g_busAddress;

// Stands in for the desktop's notification service: keeps every call and every notice.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        uint id = 0;
    };
    QList<Notice> notices;
    QStringList calls;
    QStringList capabilities{QStringLiteral("body")};

public slots:
    QStringList GetCapabilities()
    {
        calls << QStringLiteral("GetCapabilities");
        return capabilities;
    }
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        calls << QStringLiteral("Notify");
        const uint id = replaces != 0 ? replaces : ++m_lastId;
        notices << Notice{app, replaces, icon, summary, body, hints, id};
        return id;
    }
    void CloseNotification(uint id) { calls << QStringLiteral("CloseNotification %1").arg(id); }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

private:
    uint m_lastId = 0;
};

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A message as a row gives it: "sender;text;day of March 2009", or "-" for one the phone could not decode.
InboxMessage message(const QString &row)
{
    if (row == QLatin1String("-")) {
        InboxMessage m;
        m.readable = false;
        m.parts = {InboxPart{9, QString(), "0011"}};
        return m;
    }
    const QStringList f = row.split(QLatin1Char(';'));
    return {f.at(0), f.at(1), QDateTime(QDate(2009, 3, f.at(2).toInt()), QTime(14, 7), QTimeZone(3 * 3600))};
}

QList<InboxMessage> messages(const QStringList &rows)
{
    QList<InboxMessage> out;
    for (const QString &row : rows)
        out << message(row);
    return out;
}

} // namespace

class TestDesktopNotice : public QObject, testui::FakeWindow
{
    Q_OBJECT

    QDBusConnection m_serviceBus{QStringLiteral("none")};
    NotificationService m_service;
    QWidget m_elsewhere; // another window, active while the main window is not

    void registerService() { QVERIFY(m_serviceBus.registerService(kService)); }
    void unregisterService() { QVERIFY(m_serviceBus.unregisterService(kService)); }

    // The program with the automatic check on (a long interval: the test's ticks make every check) and the
    // notice of the tray on.
    void startProgram(const QByteArray &phoneBook = {})
    {
        start("[Options]\r\nAutoReceive=1\r\nInterval=300\r\nInfoAboutReceivedSMS=1\r\n", phoneBook);
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        // The program looks for the service as it starts; until it knows, news goes as it did without one.
        auto *notice = m_f->findChild<DesktopNotice *>(QStringLiteral("desktopNotice"));
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->ready() || notice->missing(), 10000);
    }
    void activateMain()
    {
        m_f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_f));
    }
    void activateElsewhere()
    {
        m_elsewhere.show();
        m_elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_elsewhere));
        QVERIFY(!m_f->isActiveWindow());
    }
    // Messages reach the phone, and the automatic check reads them.
    void arrive(const QStringList &rows)
    {
        m_engine->box.messages << messages(rows);
        const int before = m_engine->box.refreshes;
        for (int i = 0; i < 1000 && m_engine->box.refreshes == before; ++i)
            user().tick("tmrCheckInputSMS");
        QVERIFY(m_engine->box.refreshes > before);
    }
    // A question on the program's own connection: the service answers it after everything the program asked
    // before it.
    void settle()
    {
        const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            kService, kPath, kService, QStringLiteral("GetServerInformation")));
        QTRY_VERIFY_WITH_TIMEOUT(call.isFinished(), 10000);
        QVERIFY2(!call.isError(), qPrintable(call.error().message()));
    }
    void waitForNotices(int count)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_service.notices.size() >= count, 10000);
        QCOMPARE(m_service.notices.size(), count);
    }

private slots:
    void initTestCase()
    {
        m_serviceBus =
            QDBusConnection::connectToBus(QString::fromLatin1(g_busAddress), QStringLiteral("service"));
        QVERIFY(m_serviceBus.isConnected());
        QVERIFY(m_serviceBus.registerObject(kPath, &m_service, QDBusConnection::ExportAllSlots));
        registerService();
        m_elsewhere.resize(200, 100);
    }
    void init()
    {
        m_service.notices.clear();
        m_service.calls.clear();
        m_service.capabilities = {QStringLiteral("body")};
    }
    void cleanup()
    {
        finish();
        m_elsewhere.hide();
        if (!m_serviceBus.interface()->isServiceRegistered(kService)) registerService();
    }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("service")); }

    void tellsWhatArrived_data()
    {
        QTest::addColumn<QByteArray>("phoneBook");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("arrivals");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        const QStringList plain{QStringLiteral("body")};
        QTest::newRow("one message, named by its number")
            << QByteArray() << plain << QStringList{"+79161234567;Привет, как дела?;5"}
            << "SMS от +79161234567"
            << "Привет, как дела?";
        QTest::newRow("one message, named from the phone book")
            << QByteArray("+79001112233;Анна\r\n+79161234567;Иван Петров\r\n") << plain
            << QStringList{"+79161234567;Привет;5"} << "SMS от Иван Петров"
            << "Привет";
        QTest::newRow("named from the phone book, which writes the number otherwise")
            << QByteArray("8 (916) 123-45-67;Иван Петров\r\n") << plain
            << QStringList{"+79161234567;Привет;5"} << "SMS от Иван Петров"
            << "Привет";
        QTest::newRow("characters the code page lacks, kept")
            << QByteArray() << plain
            << QStringList{QStringLiteral("+79161234567;Привет \U0001F600 გამარჯობა;5")}
            << "SMS от +79161234567" << QStringLiteral("Привет \U0001F600 გამარჯობა");
        QTest::newRow("several: counted, the newest named")
            << QByteArray("+79160000002;Мама\r\n") << plain
            << QStringList{"+79160000001;первое;3", "+79160000002;последнее\r\nвторая строка;7",
                           "+79160000003;среднее;5"}
            << "Новых SMS: 3"
            << "Последнее — от Мама:\nпоследнее\nвторая строка";
        QTest::newRow("one that could not be read")
            << QByteArray() << plain << QStringList{"-"} << "Новое SMS"
            << "Не удалось прочитать сообщение";
        QTest::newRow("a long text ends in an ellipsis")
            << QByteArray() << plain << QStringList{"+79161234567;" + QString(200, QLatin1Char('x')) + ";5"}
            << "SMS от +79161234567" << QString(119, QLatin1Char('x')) + QChar(0x2026);
        QTest::newRow("markup escaped where the service reads it")
            << QByteArray() << QStringList{"body", "body-markup"}
            << QStringList{"+79161234567;<b>1 & 2</b>;5"} << "SMS от +79161234567"
            << "&lt;b&gt;1 &amp; 2&lt;/b&gt;";
        QTest::newRow("text kept as it is where the service shows it plain")
            << QByteArray() << plain << QStringList{"+79161234567;<b>1 & 2</b>;5"} << "SMS от +79161234567"
            << "<b>1 & 2</b>";
    }
    void tellsWhatArrived()
    {
        QFETCH(QByteArray, phoneBook);
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, arrivals);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        m_service.capabilities = capabilities;
        startProgram(phoneBook);
        activateElsewhere();
        arrive(arrivals);
        waitForNotices(1);
        const NotificationService::Notice &n = m_service.notices.at(0);
        QCOMPARE(n.summary, summary);
        QCOMPARE(n.body, body);
        QCOMPARE(n.app, QStringLiteral("Palomir"));
        QCOMPARE(n.icon, QStringLiteral("palomir"));
        QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("palomir"));
        QCOMPARE(n.replaces, 0u);
        // Not in the tray: no balloon was due, and none stands beside the notice.
        QVERIFY(m_f->balloonTexts().isEmpty());
    }

    // Nothing is told while the window is the active one or the option is off; the first notice after that
    // tells only what came since.
    void quietUntilItApplies_data()
    {
        QTest::addColumn<bool>("optionOff");
        QTest::newRow("the window is active") << false;
        QTest::newRow("the option is off") << true;
    }
    void quietUntilItApplies()
    {
        QFETCH(bool, optionOff);
        startProgram();
        m_service.calls.clear(); // the program's question at its start
        if (optionOff) {
            user().setChecked("cbDesktopNotice", false);
            activateElsewhere();
        } else {
            activateMain();
        }
        arrive({"+79160000001;первое;3"});
        settle();
        QCOMPARE(m_service.calls, QStringList{});

        if (optionOff)
            user().setChecked("cbDesktopNotice", true);
        else
            activateElsewhere();
        arrive({"+79160000002;второе;4"});
        waitForNotices(1);
        QCOMPARE(m_service.notices.at(0).summary, QStringLiteral("SMS от +79160000002"));
        QCOMPARE(m_service.notices.at(0).body, QStringLiteral("второе"));
    }

    // Arrivals while the window stays in the background are counted in one notice, which replaces the one
    // before; a look at the window starts the count afresh.
    void countsUntilTheWindowIsActive()
    {
        startProgram();
        activateElsewhere();
        arrive({"+79160000001;первое;3"});
        waitForNotices(1);
        arrive({"+79160000002;второе;4"});
        waitForNotices(2);
        const NotificationService::Notice &second = m_service.notices.at(1);
        QCOMPARE(second.summary, QStringLiteral("Новых SMS: 2"));
        QCOMPARE(second.body, QStringLiteral("Последнее — от +79160000002:\nвторое"));
        QCOMPARE(second.replaces, m_service.notices.at(0).id);

        activateMain();
        activateElsewhere();
        arrive({"+79160000003;третье;5"});
        waitForNotices(3);
        QCOMPARE(m_service.notices.at(2).summary, QStringLiteral("SMS от +79160000003"));
    }

    // In the tray the notice takes the balloon's place: no balloon beside it, and none for the same messages
    // at the next check.
    void theNoticeStandsForTheBalloon()
    {
        startProgram();
        m_f->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(m_f->inTray(), 5000);
        arrive({"+79160000001;первое;3"});
        waitForNotices(1);
        arrive({});
        settle();
        QCOMPARE(m_service.notices.size(), 1);
        QVERIFY(m_f->balloonTexts().isEmpty());
        QVERIFY(user().widget<QLabel>("lblNotice")->isHidden());
    }

    // Without a service the balloon (here the window's own notice) tells of new messages as it always did;
    // the program does not ask again once it has found no service.
    void noServiceKeepsTheBalloon()
    {
        unregisterService();
        startProgram();
        m_f->setBalloonTimeout(24 * 3600 * 1000); // up until the test is over
        m_f->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(m_f->inTray(), 5000);
        arrive({"+79160000001;первое;3"});
        const QByteArray one = cp1251::fromUnicode(QStringLiteral("Входящее SMS... (1)"));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->balloonTexts(), QList<QByteArray>{one}, 10000);
        QVERIFY(user().notice().contains(QStringLiteral("Входящее SMS... (1)")));

        registerService();
        arrive({"+79160000002;второе;4"});
        // At once: the program does not look for a service again. The first balloon is still up, so the
        // count takes in both messages, as it always has.
        QCOMPARE(m_f->balloonTexts(),
                 (QList<QByteArray>{one, cp1251::fromUnicode(QStringLiteral("Входящие SMS... (2)"))}));
        settle();
        QCOMPARE(m_service.calls, QStringList{});
    }

    // A message is news once: what waits on the phone at the next start was told of before, and only what
    // came since is. The history remembers across starts what the list forgets.
    void newOnceAcrossStarts()
    {
        const QString first = QStringLiteral("+79160000001;первое;3");
        startProgram();
        activateElsewhere();
        arrive({first});
        waitForNotices(1);

        stop();
        startProgram();
        activateElsewhere();
        arrive({first});
        settle();
        QCOMPARE(m_service.notices.size(), 1);

        arrive({QStringLiteral("+79160000002;второе;4")});
        waitForNotices(2);
        QCOMPARE(m_service.notices.at(1).summary, QStringLiteral("SMS от +79160000002"));
        QCOMPARE(m_service.notices.at(1).body, QStringLiteral("второе"));
    }

    // Which messages of a read are news: the ones the read before did not list, a message stored twice
    // counting twice; the newest by its time stamp, a readable one before one that could not be read.
    void arrivalsAreWhatTheListDidNotHold_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("text");
        const QString a = QStringLiteral("+79160000001;a;3");
        const QString b = QStringLiteral("+79160000002;b;4");
        const QString c = QStringLiteral("+79160000003;c;5");
        QTest::newRow("first read") << QStringList{} << QStringList{a, b} << 2 << "+79160000002"
                                    << "b";
        QTest::newRow("nothing new") << QStringList{a, b} << QStringList{b, a} << 0 << ""
                                     << "";
        QTest::newRow("one new among the old") << QStringList{a, b} << QStringList{a, b, c} << 1 << "Вера"
                                               << "c";
        QTest::newRow("one gone, one come") << QStringList{a, b} << QStringList{b, c} << 1 << "Вера"
                                            << "c";
        QTest::newRow("the same message stored again")
            << QStringList{a} << QStringList{a, a} << 1 << "+79160000001"
            << "a";
        QTest::newRow("newest by time, not by place") << QStringList{} << QStringList{c, a} << 2 << "Вера"
                                                      << "c";
        QTest::newRow("an unreadable one counted, the readable named")
            << QStringList{} << QStringList{a, "-"} << 2 << "+79160000001"
            << "a";
        QTest::newRow("only unreadable ones") << QStringList{"-"} << QStringList{"-", "-"} << 1 << ""
                                              << "";
    }
    void arrivalsAreWhatTheListDidNotHold()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, now);
        QFETCH(int, count);
        QFETCH(QString, sender);
        QFETCH(QString, text);
        const ArrivalNews news = arrivalNews(messages(before), messages(now), [](const QString &number) {
            return number == QLatin1String("+79160000003") ? QStringLiteral("Вера") : QString();
        });
        QCOMPARE(news.count, count);
        QCOMPARE(news.sender, sender);
        QCOMPARE(news.text, text);
    }
};

int main(int argc, char *argv[])
{
    // The bus comes before the application, so that the program's connection is made to it.
    PrivateBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "no private session bus: dbus-daemon did not start\n");
        return 1;
    }
    g_busAddress = bus.address();
    qputenv("DBUS_SESSION_BUS_ADDRESS", g_busAddress);
    QApplication app(argc, argv);
    TestDesktopNotice test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_notice.moc"
