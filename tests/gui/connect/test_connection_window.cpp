// The connection window end to end: the main window's engine against phone-sim on a pseudo-terminal, the
// port list from a table in memory that points COM numbers at the simulator.
#include "core/modem/engine_error.h"
#include "core/modem/port_table.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/connect/connection_window.h"
#include "gui/connect/pin_dialog.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/sim_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kWaitMs = 20000;

const QString kNoDevice = QStringLiteral(
    "Подключение невозможно, т.к. не обнаружено.\rни одного подключенного устройства.\r\rЗакройте программу, "
    "подключите к компьютеру мобильный\rтелефон, затем опять запустите программу.");
const QString kNoPortChosen = QStringLiteral(
    "Подключение невозможно, т.к. не указан номер порта.\r\rПожалуйста, выберите устройство из списка вверху "
    "или \rукажите номер выбранного порта самостоятельно.");

QString deviceText(const QString &port, const QString &model, const QString &network, const QString &imei,
                   const QString &imsi, int battery)
{
    return QStringLiteral("Порт %1 открыт\r\rТелефон:  %2\rСеть:  %3\r\rIMEI:  %4\rIMSI:  %5\r\r"
                          "Заряд батареи:  %6%\r")
        .arg(port, model, network, imei, imsi)
        .arg(battery);
}

QString failureText(int code, const QString &reason)
{
    return QStringLiteral("Порт НЕ открыт!\rКод ошибки: %1\r%2").arg(code).arg(reason);
}

// Every message the program logs while a test runs, to prove a secret never reaches the log.
QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged << message;
    // The traffic log is for the check only; warnings still reach the test's own handler.
    if (type != QtDebugMsg && g_previousHandler) g_previousHandler(type, context, message);
}

// An engine whose connection fails with an exception half way, as a broken component would.
class BreakingEngine : public FakeEngine
{
public:
    bool isConnected() const override { return false; }
    bool connectToPhone() override { throw std::runtime_error("component failure"); }
};

} // namespace

class TestConnectionWindow : public QObject, testui::SimWindow
{
    Q_OBJECT

    Tf3 *m_f3 = nullptr; // the program's connection window
    // What the window's port table holds; read afresh by each listing and connection.
    QList<PortTableEntry> m_ports;
    QMap<QByteArray, QByteArray> m_driverNames;
    QMap<int, QString> m_devices;
    int m_pinAsked = 0;
    std::optional<QString> m_pinAnswer;
    int m_ended = 0;

    void writeIni(const QByteArray &text) { writeFile(QStringLiteral("_config_.ini"), text); }
    QByteArray iniText() const
    {
        QFile file(m_dir->filePath(QStringLiteral("_config_.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The windows as the program makes them, after the settings file (if any) has been written.
    void makeWindows()
    {
        assemble();
        m_f3 = m_program->f3.get();
        m_f3->portTable = [this] {
            return std::make_unique<MemoryPortTable>(m_ports, m_driverNames, m_devices);
        };
        m_f3->askPin = [this] {
            ++m_pinAsked;
            return m_pinAnswer;
        };
        m_f3->endApplication = [this] { ++m_ended; };
    }

    // The simulator as COM<number>: listed as a USB modem and resolved to its terminal.
    void startPhone(int number = 7, const QStringList &args = {})
    {
        QVERIFY2(m_sim->start(args), qPrintable(m_sim->errorString()));
        m_ports.append(PortTableEntry{"\\Device\\ttyUSB0", "COM" + QByteArray::number(number)});
        m_driverNames.insert("ttyUSB", "Test modem");
        m_devices.insert(number, m_sim->ptyPath());
    }

    void connectTo(const QString &port)
    {
        m_f3->edtPort->setText(port);
        QTest::mouseClick(m_f3->btnOpenPort, Qt::LeftButton);
    }

    QString info() const { return cp1251::toUnicode(m_f3->info()); }

    // What the main window says when asked for the incoming messages: whether its engine reaches a phone.
    QString mainWindowRead()
    {
        user().readInbox();
        return user().status();
    }
    static QString notRead(engine_error::EngineError error)
    {
        return QStringLiteral("Сообщения не прочитаны: ") + engineErrorText(engine_error::code(error));
    }
    // The main window's "Сохранить настройки": the settings file with the device it knows.
    QByteArray savedSettings()
    {
        user().press("btnSaveIni");
        return iniText();
    }

private slots:
    void init()
    {
        makeFolder();
        QVERIFY(m_dir->isValid());
        m_sim = std::make_unique<PhoneSim>();
        m_ports.clear();
        m_driverNames.clear();
        m_devices.clear();
        m_pinAsked = 0;
        m_pinAnswer.reset();
        m_ended = 0;
        makeWindows();
    }

    void cleanup()
    {
        m_f3 = nullptr;
        finish();
    }

    void windowAtStart_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("port");
        QTest::newRow("no settings file") << QByteArray() << QStringLiteral("0");
        QTest::newRow("stored port") << QByteArray("[SMSMode]\r\nCOMPort=12\r\n") << QStringLiteral("12");
    }
    void windowAtStart()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, port);
        if (!ini.isEmpty()) writeIni(ini);
        m_ports = {
            {"\\Device\\Serial0", "COM1"}, {"\\Device\\BthModem0", "COM5"}, {"\\Device\\ttyUSB0", "COM33"}};
        m_driverNames = {{"BthModem", "Bluetooth modem"}};
        makeWindows();
        m_f3->show();

        QCOMPARE(m_f3->windowTitle(), QStringLiteral("Установка параметров соединения"));
        QCOMPARE(m_f3->Label1->text(), QStringLiteral("Установка параметров соединения"));
        QCOMPARE(m_f3->size(), QSize(567, 608));
        QVERIFY(!(m_f3->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(m_f3->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(m_f3->edtPort->text(), port);
        QCOMPARE(m_f3->edtPort->maxLength(), 3);
        QCOMPARE(m_f3->lbPorts->count(), 2);
        QCOMPARE(m_f3->lbPorts->item(0)->text(),
                 QStringLiteral("COM5 \\Device\\BthModem0     Bluetooth modem"));
        QCOMPARE(m_f3->lbPorts->item(1)->text(), QStringLiteral("COM33 \\Device\\ttyUSB0     "));
        QCOMPARE(info(), QStringLiteral("Информация о подключении:"));
        QVERIFY(!m_f3->btnNext->isEnabled());
        QVERIFY(m_f3->btnOpenPort->isEnabled());
        QVERIFY(m_f3->btnExit->isEnabled());
        QVERIFY(m_f3->lblWaiting->isHidden());
        QVERIFY(!m_f3->Timer1->isActive());
        QCOMPARE(m_f3->Timer1->interval(), 500);

        // Escape does not leave the window.
        QTest::keyClick(m_f3, Qt::Key_Escape);
        QVERIFY(m_f3->isVisible());
    }

    void storedPortThatDoesNotFit_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("noted");
        QTest::addColumn<QString>("read"); // the number the settings give
        QTest::newRow("four digits") << QByteArray("1234") << QStringLiteral("0") << true
                                     << QStringLiteral("1234");
        QTest::newRow("negative") << QByteArray("-5") << QStringLiteral("0") << true << QStringLiteral("-5");
        QTest::newRow("hexadecimal beyond three digits")
            << QByteArray("0x400") << QStringLiteral("0") << true << QStringLiteral("1024");
        QTest::newRow("three digits")
            << QByteArray("999") << QStringLiteral("999") << false << QStringLiteral("999");
    }
    void storedPortThatDoesNotFit()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, field);
        QFETCH(bool, noted);
        QFETCH(QString, read);
        writeIni("[SMSMode]\r\nCOMPort=" + stored + "\r\n");
        makeWindows();
        m_f3->show();

        // Never the first three digits of it: that would be another port.
        QCOMPARE(m_f3->edtPort->text(), field);
        if (noted) {
            QVERIFY2(info().contains(QStringLiteral("(COMPort=%1)").arg(read)), qPrintable(info()));
            QVERIFY2(info().contains(QStringLiteral("от 1 до 999")), qPrintable(info()));
        } else {
            QCOMPARE(info(), QStringLiteral("Информация о подключении:"));
        }
        // And an attempt with the field as shown is refused as any port 0 is.
        if (noted) {
            connectTo(m_f3->edtPort->text());
            QCOMPARE(info(), kNoDevice);
        }
    }

    void onlyDeviceFilledIn_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArrayList>("listed"); // device path, port name, ...
        QTest::addColumn<QList<int>>("openable");   // port numbers that open a device
        QTest::addColumn<QString>("field");
        QTest::newRow("one device, no stored port")
            << QByteArray() << QByteArrayList{"\\Device\\ttyUSB0", "COM33"} << QList<int>{33}
            << QStringLiteral("33");
        QTest::newRow("one device, stored port gone")
            << QByteArray("9") << QByteArrayList{"\\Device\\ttyACM0", "COM65"} << QList<int>{65}
            << QStringLiteral("65");
        QTest::newRow("one device, stored built-in port kept")
            << QByteArray("1") << QByteArrayList{"\\Device\\ttyACM0", "COM65"} << QList<int>{1, 65}
            << QStringLiteral("1");
        QTest::newRow("two devices: the user chooses")
            << QByteArray() << QByteArrayList{"\\Device\\ttyUSB0", "COM33", "\\Device\\ttyACM0", "COM65"}
            << QList<int>{33, 65} << QStringLiteral("0");
        QTest::newRow("no device") << QByteArray("9") << QByteArrayList{} << QList<int>{}
                                   << QStringLiteral("9");
    }
    void onlyDeviceFilledIn()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArrayList, listed);
        QFETCH(QList<int>, openable);
        QFETCH(QString, field);
        if (!stored.isEmpty()) writeIni("[SMSMode]\r\nCOMPort=" + stored + "\r\n");
        for (qsizetype i = 0; i + 1 < listed.size(); i += 2)
            m_ports.append(PortTableEntry{listed[i], listed[i + 1]});
        for (int n : openable)
            m_devices.insert(n, QStringLiteral("/dev/fake%1").arg(n));
        makeWindows();
        m_f3->show();
        QCOMPARE(m_f3->edtPort->text(), field);

        // The list button does the same when the device is plugged in after the window came up.
        m_f3->edtPort->setText(QStringLiteral("0"));
        QTest::mouseClick(m_f3->Button1, Qt::LeftButton);
        const QString relisted =
            listed.size() == 2 ? QString::fromLatin1(listed[1].mid(3)) : QStringLiteral("0");
        QCOMPARE(m_f3->edtPort->text(), relisted);
    }

    void onlyTerminalLinksListed()
    {
        // The ports folder as a user may leave it: links to /dev/null, a folder and a plain file beside the
        // demo phone's. Only the phone is listed, so its number is filled in and Enter reaches it.
        QVERIFY2(m_sim->start({}), qPrintable(m_sim->errorString()));
        const QString ports = m_dir->filePath(QStringLiteral("ports"));
        QVERIFY(QDir().mkpath(ports));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("folder"))));
        QFile plain(m_dir->filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports + QStringLiteral("/COM3")));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("folder")), ports + QStringLiteral("/COM4")));
        QVERIFY(QFile::link(plain.fileName(), ports + QStringLiteral("/COM5")));
        QVERIFY(QFile::link(m_sim->ptyPath(), ports + QStringLiteral("/COM7")));
        m_f3->portTable = [this, ports] {
            // No kernel ports, so that the machine's own serial ports stay out of the list.
            auto table = std::make_unique<LinuxPortTable>(ports, m_dir->filePath(QStringLiteral("nosys")));
            table->isTerminal = [](const QString &path) { return isTerminalDevice(path); };
            return table;
        };
        m_f3->show();

        QCOMPARE(m_f3->lbPorts->count(), 1);
        QCOMPARE(m_f3->lbPorts->item(0)->text(),
                 QStringLiteral("COM7 \\Device\\pts%1     Демо-телефон (симулятор)")
                     .arg(QFileInfo(m_sim->ptyPath()).fileName()));
        QCOMPARE(m_f3->edtPort->text(), QStringLiteral("7"));
        QTest::keyClick(m_f3->edtPort, Qt::Key_Return);
        QVERIFY2(info().startsWith(QStringLiteral("Порт COM7 открыт")), qPrintable(info()));
        // A number that only a non-terminal link gave names no port.
        connectTo(QStringLiteral("3"));
        QCOMPARE(info(), failureText(2001, QStringLiteral("Порт не найден")));
    }

    void enterConnects()
    {
        startPhone(7);
        m_f3->show();
        m_f3->edtPort->setFocus();
        m_f3->edtPort->setText(QStringLiteral("7"));
        QTest::keyClick(m_f3->edtPort, Qt::Key_Return);
        QVERIFY2(info().startsWith(QStringLiteral("Порт COM7 открыт")), qPrintable(info()));
    }

    // Where the next Enter goes after an attempt: never to "Закрыть программу".
    void enterAfterAttempt_data()
    {
        // The first typed and ended by Enter, the others by a click on "Подключиться".
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("goesOn"); // "Продолжить" is the default, else "Подключиться"
        QTest::newRow("good connection") << QStringList{QStringLiteral("7")} << true;
        QTest::newRow("no such port") << QStringList{QStringLiteral("8")} << false;
        QTest::newRow("failure after a good connection")
            << QStringList{QStringLiteral("7"), QStringLiteral("8")} << false;
        QTest::newRow("good connection after a failure")
            << QStringList{QStringLiteral("8"), QStringLiteral("7")} << true;
    }
    void enterAfterAttempt()
    {
        QFETCH(QStringList, ports);
        QFETCH(bool, goesOn);
        startPhone(7);
        m_f->show();
        m_f3->show();
        m_f3->edtPort->setFocus();
        m_f3->edtPort->setText(ports.first());
        QTest::keyClick(m_f3->edtPort, Qt::Key_Return);
        for (const QString &port : ports.mid(1))
            connectTo(port);
        QVERIFY(!m_f3->btnExit->isDefault());
        QCOMPARE(m_f3->btnNext->isDefault(), goesOn);
        QCOMPARE(m_f3->btnOpenPort->isDefault(), !goesOn);

        // The next Enter, wherever the focus was left.
        QWidget *focus = m_f3->focusWidget();
        QVERIFY(focus);
        QVERIFY(focus != m_f3->btnExit);
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(m_f3->isVisible(), !goesOn);
        QVERIFY(m_f->isVisible());
        QCOMPARE(m_ended, 0);
        // Even a user who tabbed to "Закрыть программу" ends the program only with a deliberate press.
        if (!goesOn) {
            m_f3->btnExit->setFocus();
            QTest::keyClick(m_f3->btnExit, Qt::Key_Return);
            QVERIFY(m_f3->isVisible());
            QVERIFY(m_f->isVisible());
        }
    }

    // The title bar's close is "Закрыть программу", whatever came before.
    void titleBarCloseEnds_data()
    {
        QTest::addColumn<QString>("port"); // an attempt made first, if any
        QTest::newRow("at rest") << QString();
        QTest::newRow("after a good connection") << QStringLiteral("7");
        QTest::newRow("after a failure") << QStringLiteral("8");
    }
    void titleBarCloseEnds()
    {
        QFETCH(QString, port);
        writeIni("[Sended]\r\nPhone1=3\r\n");
        startPhone(7);
        makeWindows();
        m_f->show();
        m_f3->show();
        if (!port.isEmpty()) connectTo(port);

        // The close event the window manager's button brings.
        m_f3->close();

        QTRY_VERIFY_WITH_TIMEOUT(!m_f3->isVisible(), 5000);
        QVERIFY(!m_f->isVisible());
        QCOMPARE(m_ended, 0);
        QVERIFY2(iniText().contains("[Sended]\r\nPhone1=3"), iniText().constData());
    }

    void cancelAttempt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("silentPhone"); // the real engine before a phone that never answers
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("the title bar's close") << QStringLiteral("close") << false;
        QTest::newRow("Закрыть программу") << QStringLiteral("exit") << false;
        QTest::newRow("Закрыть программу, silent phone") << QStringLiteral("exit") << true;
    }
    void cancelAttempt()
    {
        QFETCH(QString, how);
        QFETCH(bool, silentPhone);
        QPointer<WaitingEngine> waiting;
        if (silentPhone) {
            writeIni("[SMSMode]\r\nTimeout=1500\r\n");
            startPhone(7);
            QCOMPARE(m_sim->command("silence 1000"), QStringLiteral("OK"));
            makeWindows();
        } else {
            waiting = new WaitingEngine;
            m_f->setEngine(waiting);
        }
        m_f->show();
        m_f3->show();

        bool exitUsable = false;
        QString infoDuring;
        QTimer act;
        act.setInterval(10);
        connect(&act, &QTimer::timeout, this, [&] {
            if (!m_f3->attemptRunning() || (waiting && !waiting->waiting())) return;
            act.stop();
            exitUsable = m_f3->btnExit->isEnabled();
            infoDuring = info();
            if (how == QLatin1String("escape"))
                QTest::keyClick(m_f3, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                m_f3->close();
            else
                QTest::mouseClick(m_f3->btnExit, Qt::LeftButton);
        });
        act.start();

        connectTo(QStringLiteral("7"));

        QVERIFY(exitUsable);
        QCOMPARE(infoDuring, QStringLiteral("Подключаемся к порту COM7\rПожалуйста, ждите..."));
        if (waiting) QCOMPARE(waiting->cancels, 1);
        if (how != QLatin1String("escape")) {
            // Then the program closes as it always does: the main window's close stores the counters.
            QVERIFY(!m_f3->isVisible());
            QVERIFY(!m_f->isVisible());
            QCOMPARE(m_ended, 0);
            QVERIFY2(iniText().contains("[Sended]\r\nPhone1="), iniText().constData());
            return;
        }
        QVERIFY(m_f3->isVisible());
        QCOMPARE(info(), failureText(2020, QStringLiteral("Операция прервана пользователем")));
        QVERIFY(m_f3->btnOpenPort->isEnabled());
        QVERIFY(m_f3->btnExit->isEnabled());
        QVERIFY(!m_f3->btnNext->isEnabled());
        QVERIFY(!m_f3->Timer1->isActive());
        QVERIFY(m_f3->lblWaiting->isHidden());
        // With no attempt left to end, Escape is ignored again.
        QTest::keyClick(m_f3, Qt::Key_Escape);
        QVERIFY(m_f3->isVisible());
        QCOMPARE(waiting->cancels, 1);
        QCOMPARE(m_ended, 0);
    }

    void portField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits") << QStringLiteral("42") << QStringLiteral("42");
        QTest::newRow("letters dropped") << QStringLiteral("1a2") << QStringLiteral("12");
        QTest::newRow("three at most") << QStringLiteral("12345") << QStringLiteral("123");
    }
    void portField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        m_f3->show();
        m_f3->edtPort->clear();
        QTest::keyClicks(m_f3->edtPort, typed);
        QCOMPARE(m_f3->edtPort->text(), shown);
    }

    void portListClicks()
    {
        m_ports = {{"\\Device\\BthModem0", "COM5"}, {"\\Device\\ttyUSB0", "COM33"}};
        m_driverNames = {{"ttyUSB", "Phone on COM12 cable"}};
        makeWindows();
        m_f3->show();
        QCOMPARE(m_f3->lbPorts->count(), 2);

        auto click = [this](int row) {
            QListWidget *list = m_f3->lbPorts;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
        };
        click(0);
        QCOMPARE(m_f3->edtPort->text(), QStringLiteral("5"));
        // A driver name holding "COM" and digits wins: the last such place in the line counts.
        click(1);
        QCOMPARE(m_f3->edtPort->text(), QStringLiteral("12"));

        // The button lists the ports again, so a phone plugged in later shows up.
        m_ports.append(PortTableEntry{"\\Device\\ttyACM0", "COM65"});
        QTest::mouseClick(m_f3->Button1, Qt::LeftButton);
        QCOMPARE(m_f3->lbPorts->count(), 3);
        QCOMPARE(m_f3->lbPorts->currentRow(), -1);
        m_f3->edtPort->setText(QStringLiteral("9"));
        m_f3->lbPortsClick();
        QCOMPARE(m_f3->edtPort->text(), QStringLiteral("9"));
    }

    void refusesPortZero_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no ports listed") << false << kNoDevice;
        QTest::newRow("ports listed") << true << kNoPortChosen;
    }
    void refusesPortZero()
    {
        QFETCH(bool, listed);
        QFETCH(QString, expected);
        if (listed) m_ports = {{"\\Device\\ttyUSB0", "COM33"}};
        makeWindows();
        // An engine of the test's, to see that nothing reaches it.
        QPointer<FakeEngine> engine = new FakeEngine;
        engine->disconnectFromPhone();
        engine->setPort(QStringLiteral("COM99"));
        m_f->setEngine(engine);
        m_f3->show();
        connectTo(QStringLiteral("0"));
        QCOMPARE(info(), expected);
        // No attempt was made.
        QVERIFY(engine);
        QCOMPARE(engine->port(), QStringLiteral("COM99"));
        QVERIFY(!engine->isConnected());
        QVERIFY(!m_f3->Timer1->isActive());
        QVERIFY(m_f3->lblWaiting->isHidden());
        QVERIFY(m_f3->btnOpenPort->isEnabled());
        QVERIFY(m_f3->btnExit->isEnabled());
        QVERIFY(!m_f3->btnNext->isEnabled());
    }

    void connectsAndShowsDevice_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("portName");
        QTest::newRow("port 7") << QStringLiteral("7") << 7 << QStringLiteral("COM7");
        QTest::newRow("leading zero kept") << QStringLiteral("05") << 5 << QStringLiteral("COM05");
    }
    void connectsAndShowsDevice()
    {
        QFETCH(QString, field);
        QFETCH(int, number);
        QFETCH(QString, portName);
        startPhone(number);
        QCOMPARE(m_sim->command("identity Acme Phone-X7 351234567890123 250991234567890"),
                 QStringLiteral("OK"));
        QCOMPARE(m_sim->command("operator Beeline 25099"), QStringLiteral("OK"));
        QCOMPARE(m_sim->command("battery 42"), QStringLiteral("OK"));
        m_f3->show();

        connectTo(field);

        QCOMPARE(info(),
                 deviceText(portName, "Phone-X7", "Beeline", "351234567890123", "250991234567890", 42));
        QVERIFY(m_f3->btnNext->isEnabled());
        QVERIFY(m_f3->btnOpenPort->isEnabled());
        QVERIFY(m_f3->btnExit->isEnabled());
        QVERIFY(!m_f3->Timer1->isActive());
        QVERIFY(m_f3->lblWaiting->isHidden());
        QVERIFY(m_f3->lblWaiting->text().isEmpty());
        // The main window now works with that phone, and knows it.
        QTest::mouseClick(m_f3->btnNext, Qt::LeftButton);
        QCOMPARE(mainWindowRead(), QStringLiteral("Нет сообщений"));
        const QByteArray saved = savedSettings();
        for (const QByteArray &line :
             {QByteArray("Model=Phone-X7\r\n"), QByteArray("Manufacturer=Acme\r\n"),
              QByteArray("Network=Beeline\r\n"), QByteArray("IMEI=351234567890123\r\n"),
              QByteArray("IMSI=250991234567890\r\n")})
            QVERIFY2(saved.contains(line), saved.constData());
    }

    // A phone that would not take the chosen storage is used with its own, and the window says which.
    void namesTheStorageThePhoneKept()
    {
        startPhone(7, {QStringLiteral("--profile"), QStringLiteral("cpms3")});
        QCOMPARE(m_sim->command("storage-params 2"), QStringLiteral("OK"));
        QCOMPARE(m_sim->command("identity Acme Phone-X7 351234567890123 250991234567890"),
                 QStringLiteral("OK"));
        QCOMPARE(m_sim->command("operator Beeline 25099"), QStringLiteral("OK"));
        QCOMPARE(m_sim->command("battery 42"), QStringLiteral("OK"));
        m_f3->show();

        connectTo(QStringLiteral("7"));

        QCOMPARE(info(),
                 QStringLiteral("Порт COM7 открыт\r\rТелефон:  Phone-X7\rСеть:  Beeline\r"
                                "Память сообщений:  SM (телефон не принял ME)\r"
                                "IMEI:  351234567890123\rIMSI:  250991234567890\r\rЗаряд батареи:  42%\r"));
        QVERIFY(m_f3->btnNext->isEnabled());
        // Every line shows whole.
        QVERIFY(m_f3->lblInfo->sizeHint().height() <= m_f3->lblInfo->height());
        QVERIFY(m_f3->lblInfo->sizeHint().width() <= m_f3->lblInfo->width());
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("simCommand");
        QTest::addColumn<QString>("expected");
        const QString noPort = failureText(2001, QStringLiteral("Порт не найден"));
        // An empty field is not "0": the attempt goes to the port "COM", which names no device.
        QTest::newRow("empty port field") << QString() << QByteArray() << noPort;
        QTest::newRow("port not in the table") << QStringLiteral("8") << QByteArray() << noPort;
        QTest::newRow("phone silent") << QStringLiteral("7") << QByteArray("silence 1000")
                                      << failureText(2003, QStringLiteral("Телефон не отвечает"));
    }
    void connectFailures()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, simCommand);
        QFETCH(QString, expected);
        // A short answer time, read from the file by the attempt itself.
        writeIni("[SMSMode]\r\nCOMPort=7\r\nTimeout=1500\r\n");
        startPhone(7);
        if (!simCommand.isEmpty())
            QCOMPARE(m_sim->command(QString::fromLatin1(simCommand)), QStringLiteral("OK"));
        m_f3->show();

        connectTo(field);

        QCOMPARE(info(), expected);
        QVERIFY(!m_f3->btnNext->isEnabled());
        QVERIFY(m_f3->btnOpenPort->isEnabled());
        QVERIFY(m_f3->btnExit->isEnabled());
        QVERIFY(!m_f3->Timer1->isActive());
        QVERIFY(m_f3->lblWaiting->isHidden());
        // The main window has no phone and knows of none.
        QVERIFY2(mainWindowRead().startsWith(notRead(engine_error::EngineError::NotConnected)),
                 qPrintable(user().status()));
        QVERIFY2(!savedSettings().contains("IMEI=3"), iniText().constData());
    }

    void failedAttemptAfterSuccessKeepsNext()
    {
        startPhone(7);
        m_f3->show();
        connectTo(QStringLiteral("7"));
        QVERIFY(m_f3->btnNext->isEnabled());
        const QByteArray imei("IMEI=861234050123452\r\n");

        // The connected engine is dropped before the next attempt; a new one makes it, and fails: the main
        // window is left with no phone, but knows the last one.
        connectTo(QStringLiteral("8"));
        QCOMPARE(info(), failureText(2001, QStringLiteral("Порт не найден")));
        QVERIFY(m_f3->btnNext->isEnabled());
        QVERIFY2(mainWindowRead().startsWith(notRead(engine_error::EngineError::NotConnected)),
                 qPrintable(user().status()));
        QVERIFY2(savedSettings().contains(imei), iniText().constData());

        // And the phone can be reached again afterwards.
        connectTo(QStringLiteral("7"));
        QVERIFY(info().startsWith(QStringLiteral("Порт COM7 открыт")));
        QCOMPARE(mainWindowRead(), QStringLiteral("Нет сообщений"));
    }

    void dotsCycleThroughTen()
    {
        QStringList seen;
        for (int i = 0; i < 12; ++i) {
            m_f3->Timer1Timer();
            seen << m_f3->lblWaiting->text();
        }
        QCOMPARE(seen.first(), QStringLiteral("."));
        QCOMPARE(seen.at(9), QStringLiteral(".........."));
        QCOMPARE(seen.at(10), QStringLiteral("."));
        QCOMPARE(seen.at(11), QStringLiteral(".."));
        QCOMPARE(m_f3->WaitTickCount, 12);
    }

    void windowLivesDuringAttempt()
    {
        startPhone(7);
        m_f3->show();
        // A first connection enables "Продолжить"; it must not be pressable while the next attempt runs.
        connectTo(QStringLiteral("7"));
        QVERIFY(m_f3->btnNext->isEnabled());
        // Every reply late, so the attempt spans several ticks of the dots timer.
        QCOMPARE(m_sim->command("slow 200"), QStringLiteral("OK"));
        struct Snapshot
        {
            QString dots;
            bool dotsVisible;
            bool openEnabled;
            bool exitEnabled;
            bool nextEnabled;
            QString info;
        };
        QList<Snapshot> during;
        connect(m_f3->Timer1, &QTimer::timeout, this, [&] {
            during.append({m_f3->lblWaiting->text(), m_f3->lblWaiting->isVisible(),
                           m_f3->btnOpenPort->isEnabled(), m_f3->btnExit->isEnabled(),
                           m_f3->btnNext->isEnabled(), info()});
        });

        connectTo(QStringLiteral("7"));

        QVERIFY(info().startsWith(QStringLiteral("Порт COM7 открыт")));
        QVERIFY(m_f3->btnNext->isEnabled());
        QVERIFY(!during.isEmpty());
        for (int i = 0; i < during.size(); ++i) {
            const Snapshot &s = during.at(i);
            QCOMPARE(s.dots, QString(i % 10 + 1, QLatin1Char('.')));
            QVERIFY(s.dotsVisible);
            QVERIFY(!s.openEnabled);
            // "Закрыть программу" stays usable: it ends the attempt and the program.
            QVERIFY(s.exitEnabled);
            QVERIFY(!s.nextEnabled);
            QCOMPARE(s.info, QStringLiteral("Подключаемся к порту COM7\rПожалуйста, ждите..."));
        }
    }

    void pin_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        const QString device = deviceText(QStringLiteral("COM7"), "SIMCOM_SIM900", "MegaFon",
                                          "861234050123452", "250021234567890", 85);
        QTest::newRow("right PIN") << true << QStringLiteral("9731") << device;
        QTest::newRow("wrong PIN") << true << QStringLiteral("9730")
                                   << failureText(1016, QStringLiteral("Неверный пароль"));
        QTest::newRow("declined") << false << QString()
                                  << failureText(2007, QStringLiteral("Требуется PIN-код SIM-карты"));
    }
    void pin()
    {
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        startPhone(7, {QStringLiteral("--pin"), QStringLiteral("9731")});
        if (answered) m_pinAnswer = answer;
        m_f3->show();
        g_logged.clear();
        // The serial traffic log on, as someone chasing a phone problem would have it.
        QLoggingCategory::setFilterRules(QStringLiteral("palomir.*.debug=true"));
        g_previousHandler = qInstallMessageHandler(recordMessage);

        connectTo(QStringLiteral("7"));
        const bool connected = m_f3->btnNext->isEnabled();
        if (connected) QTest::mouseClick(m_f3->btnNext, Qt::LeftButton);
        const QString read = mainWindowRead();
        user().press("btnSaveIni");

        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(info(), expected);
        // Asked once and handed to the phone once: a SIM blocks itself after a few wrong PINs.
        QCOMPARE(m_pinAsked, 1);
        QCOMPARE(connected, expected.startsWith(QStringLiteral("Порт COM7 открыт")));
        // A port whose SIM still waits is not left open behind a "not open" text: the main window has no
        // phone, not one that waits for its PIN.
        if (connected)
            QCOMPARE(read, QStringLiteral("Нет сообщений"));
        else
            QVERIFY2(read.startsWith(notRead(engine_error::EngineError::NotConnected)), qPrintable(read));
        QVERIFY(!g_logged.filter(QStringLiteral("+CPIN")).isEmpty());
        for (const QString &line : std::as_const(g_logged))
            QVERIFY2(!line.contains(QStringLiteral("9731")) && !line.contains(QStringLiteral("9730")),
                     qPrintable(line));
        const QByteArray saved = iniText();
        QVERIFY(!saved.isEmpty());
        QVERIFY(!saved.contains("9731"));
        QVERIFY(!saved.contains("9730"));
    }

    void pinPromptMasked()
    {
        // The program's own prompt: the typed PIN is masked and OK waits for 4 to 8 digits.
        startPhone(7, {QStringLiteral("--pin"), QStringLiteral("2468")});
        m_f3->askPin = [this] {
            ++m_pinAsked;
            return askSimPin(m_f3);
        };
        m_f3->show();
        bool masked = false;
        bool okWaitedForDigits = false;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<PinDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            answer.stop();
            masked = dialog->edtPin->echoMode() == QLineEdit::Password;
            QPushButton *ok = dialog->buttons->button(QDialogButtonBox::Ok);
            QTest::keyClicks(dialog->edtPin, QStringLiteral("24x6"));
            okWaitedForDigits = !ok->isEnabled();
            QTest::keyClicks(dialog->edtPin, QStringLiteral("8"));
            QCOMPARE(dialog->edtPin->text(), QStringLiteral("2468"));
            QVERIFY(ok->isEnabled());
            ok->click();
        });
        answer.start();

        connectTo(QStringLiteral("7"));

        QCOMPARE(m_pinAsked, 1);
        QVERIFY(masked);
        QVERIFY(okWaitedForDigits);
        QVERIFY(info().startsWith(QStringLiteral("Порт COM7 открыт")));
        QVERIFY(m_f3->btnNext->isEnabled());
    }

    void nextSavesAndStartsCheck_data()
    {
        QTest::addColumn<bool>("autoReceive");
        QTest::newRow("automatic check on") << true;
        QTest::newRow("automatic check off") << false;
    }
    void nextSavesAndStartsCheck()
    {
        QFETCH(bool, autoReceive);
        writeIni("[Options]\r\nAutoReceive=" + QByteArray(autoReceive ? "1" : "0") + "\r\nInterval=30\r\n");
        startPhone(7);
        makeWindows();
        m_f->show();
        m_f3->show();
        connectTo(QStringLiteral("7"));
        QVERIFY(m_f3->btnNext->isEnabled());

        QTest::mouseClick(m_f3->btnNext, Qt::LeftButton);

        QVERIFY(!m_f3->isVisible());
        QCOMPARE(m_f3->result(), int(QDialog::Accepted));
        QVERIFY(m_f->isVisible());
        auto *check = user().widget<QTimer>("tmrCheckInputSMS");
        QCOMPARE(check->isActive(), autoReceive);
        check->stop();
        if (autoReceive) {
            // The first automatic check comes at the timer's first tick.
            deliverNumbered(1, 1);
            user().tick("tmrCheckInputSMS");
            QCOMPARE(user().incoming().size(), 1);
        }
        const QByteArray saved = iniText();
        QVERIFY2(saved.contains("COMPort=7"), saved.constData());
        QVERIFY2(saved.contains("IMEI=861234050123452"), saved.constData());
        QVERIFY2(saved.contains("Model=SIMCOM_SIM900"), saved.constData());
        QCOMPARE(m_ended, 0);
    }

    void exitClosesThroughMainWindow()
    {
        // The counter as an earlier run left it; the limit is not in the file yet.
        writeIni("[Sended]\r\nPhone1=3\r\n");
        makeWindows();
        m_f->show();
        m_f3->show();

        QTest::mouseClick(m_f3->btnExit, Qt::LeftButton);

        QVERIFY(!m_f3->isVisible());
        QVERIFY(!m_f->isVisible());
        QCOMPARE(m_ended, 0);
        // The main window's close ran: it stores the counters, both of them.
        QVERIFY2(iniText().contains("[Sended]\r\nPhone1=3"), iniText().constData());
        QVERIFY2(iniText().contains("[Limit]\r\nPhone1=50"), iniText().constData());
    }

    void exitAfterBrokenAttemptEndsAtOnce()
    {
        QPointer<SmsEngine> broken = new BreakingEngine;
        m_f->setEngine(broken);
        m_f->show();
        m_f3->show();

        connectTo(QStringLiteral("7"));

        // The attempt broke off: only "Закрыть программу" is of use.
        QCOMPARE(info(), QStringLiteral("Подключаемся к порту COM7\rПожалуйста, ждите..."));
        QVERIFY(!m_f3->btnOpenPort->isEnabled());
        QVERIFY(m_f3->btnExit->isEnabled());
        QVERIFY(!m_f3->btnNext->isEnabled());

        QTest::mouseClick(m_f3->btnExit, Qt::LeftButton);

        QCOMPARE(m_ended, 1);
        QVERIFY(broken.isNull());
        // No close request and nothing saved.
        QVERIFY(m_f->isVisible());
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("_config_.ini"))));
    }
};

QTEST_MAIN(TestConnectionWindow)
#include "test_connection_window.moc"
