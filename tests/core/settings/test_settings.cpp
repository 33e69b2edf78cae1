/*
 * Qt Test cases for the settings layer, which maps the program's options, counters, modem facts
 * and serial port values onto sections of one INI file. readSettings turns a file into
 * LoadedSettings, applying per-key defaults and range rules. writeAllSettings, writeModem and
 * writeCounters save subsets of keys, and IniFile reads single raw keys back. Every test works on
 * the same path in a shared temporary directory, and init deletes any file there first. The tables
 * check the read rules one value at a time, the exact layout of a new file, round trips, keys that
 * a save leaves alone, COM port numbers, the restore values and the send-limit field text.
 */
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "support/text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One loaded value as text, so that the read rules fit in one table.
QByteArray field(const LoadedSettings &l, const QByteArray &name)
{
    // Maps a name from the readRules table to one loaded value as text, with booleans as 0 or 1,
    // so every row compares byte arrays.
    const Settings &s = l.settings;
    const ModemSettings &m = l.modem;
    auto n = [](qint32 v) { return QByteArray::number(v); };
    if (name == "SendLimit") return n(s.SendLimit);
    if (name == "SentCount") return n(s.SentCount);
    if (name == "Sign") return s.Sign;
    if (name == "AutoReceive") return n(s.AutoReceive);
    if (name == "Interval") return n(s.Interval);
    if (name == "InfoAboutReceivedSMS") return n(s.InfoAboutReceivedSMS);
    if (name == "Glue") return n(s.Glue);
    if (name == "AlarmLimit") return n(s.AlarmLimit);
    if (name == "NoDateTime") return n(s.NoDateTime);
    if (name == "DeliveryReports") return n(s.DeliveryReports);
    if (name == "DesktopNotice") return n(s.DesktopNotice);
    if (name == "MoveReadWhenFull") return n(s.MoveReadWhenFull);
    if (name == "COMPort") return n(m.COMPort);
    if (name == "BaudRate") return n(m.BaudRate);
    if (name == "ReadMessage") return n(m.ReadMessage);
    if (name == "MessageMemory") return m.MessageMemory;
    // An unknown name aborts the run, so a table row whose name has no branch here fails loudly
    // instead of passing.
    qFatal("unknown field %s", name.constData());
}

// A complete [SMSMode] section with non-default values, used to see which values survive a bad
// COMPort or a save.
const QByteArray kFullSmsMode = "[SMSMode]\r\n"
                                "Timeout=30000\r\nBaudRate=9600\r\nParity=E\r\nDataBits=7\r\nStopBits=2\r\n"
                                "ModemInitString=ATZ\r\nValidity=2H\r\nSendDelay=500\r\nSendRetry=3\r\n"
                                "LongMessage=1\r\nCharacter=0\r\nReadMessage=1\r\nMessageMemory=SM\r\n";

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function. The directory is shared by all of them, so any file a
    // previous test left is removed.
    void init();

    void noFileGivesDefaults();
    void readRules_data();
    void readRules();
    void comPortNotANumberKeepsTheRest_data();
    void comPortNotANumberKeepsTheRest();
    void newFileHasSectionsAndKeysInSaveOrder();
    void savedSettingsLoadBack();
    void unsavedKeysKeepTheUsersValues();
    void savedComPort_data();
    void savedComPort();
    void restoreThenSave();
    void limitField_data();
    void limitField();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestSettings::init()
{
    QVERIFY(m_dir.isValid());
    // settingsFilePath is given the directory with a trailing slash, and its result is the path
    // every test reads and writes.
    m_path = settingsFilePath(m_dir.path() + '/');
    QFile::remove(m_path);
}

void TestSettings::noFileGivesDefaults()
{
    // With no file, every field takes its default.
    const LoadedSettings l = readSettings(m_path);
    const Settings &s = l.settings;
    QCOMPARE(s.SendLimit, 50);
    QCOMPARE(s.SentCount, 0);
    // Only the fixed start and end of the default signature are checked.
    QVERIFY(s.Sign.startsWith("~~*Tivaro*~[ "));
    QVERIFY(s.Sign.endsWith(" ]"));
    QCOMPARE(s.AutoReceive, false);
    QCOMPARE(s.Interval, 120);
    QCOMPARE(s.InfoAboutReceivedSMS, true);
    QCOMPARE(s.ShowSMS, true);
    QCOMPARE(s.SMSClient, true);
    QCOMPARE(s.SendSMSMode1, true);
    QCOMPARE(s.SendSMSMode2, true);
    QCOMPARE(s.Statistics, true);
    QCOMPARE(s.Glue, true);
    QCOMPARE(s.AlarmLimit, false);
    QCOMPARE(s.AlarmFinish, false);
    QCOMPARE(s.NoDateTime, false);
    QCOMPARE(s.DeliveryReports, false);
    QCOMPARE(s.DesktopNotice, true);

    const ModemSettings &m = l.modem;
    QCOMPARE(m.COMPort, 0);
    QCOMPARE(m.Timeout, 60000);
    QCOMPARE(m.BaudRate, 115200);
    QCOMPARE(m.Parity, QByteArray("N"));
    QCOMPARE(m.DataBits, 8);
    QCOMPARE(m.StopBits, QByteArray("1"));
    QCOMPARE(m.ModemInitString, QByteArray("AT&F"));
    QCOMPARE(m.Validity, QByteArray("1D"));
    QCOMPARE(m.SendDelay, 1000);
    QCOMPARE(m.SendRetry, 0);
    QCOMPARE(m.LongMessage, 3);
    QCOMPARE(m.Character, 2);
    QCOMPARE(m.ReadMessage, 2);
    QCOMPARE(m.MessageMemory, QByteArray("ME"));
    // Loading defaults does not create the file.
    QVERIFY(!QFile::exists(m_path));
}

void TestSettings::readRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");

    // A stored limit of -1 is kept as is; it stands for an empty limit field.
    QTest::newRow("limit -1 (empty field)")
        << QByteArray("[Limit]\r\nPhone1=-1\r\n") << QByteArray("SendLimit") << QByteArray("-1");
    // A non-number falls back to the key's default. Hex goes through the integer reader, so 0x10
    // gives 16.
    QTest::newRow("limit not a number")
        << QByteArray("[Limit]\r\nPhone1=many\r\n") << QByteArray("SendLimit") << QByteArray("50");
    QTest::newRow("counter in hex") << QByteArray("[Sended]\r\nPhone1=0x10\r\n") << QByteArray("SentCount")
                                    << QByteArray("16");
    QTest::newRow("Cyrillic signature")
        << cp("[Options]\r\nSign=Вася~тел. 123\r\n") << QByteArray("Sign") << cp("Вася~тел. 123");
    QTest::newRow("empty signature stays empty")
        << QByteArray("[Options]\r\nSign=\r\n") << QByteArray("Sign") << QByteArray();
    // Interval is capped at 300 when read, while a small value such as 2 is not raised on reading.
    // A non-number gives 120.
    QTest::newRow("interval 900 cut to 300")
        << QByteArray("[Options]\r\nInterval=900\r\n") << QByteArray("Interval") << QByteArray("300");
    QTest::newRow("interval 300 kept")
        << QByteArray("[Options]\r\nInterval=300\r\n") << QByteArray("Interval") << QByteArray("300");
    QTest::newRow("interval 2 kept, raised only at a check")
        << QByteArray("[Options]\r\nInterval=2\r\n") << QByteArray("Interval") << QByteArray("2");
    QTest::newRow("interval not a number")
        << QByteArray("[Options]\r\nInterval=2m\r\n") << QByteArray("Interval") << QByteArray("120");
    // Only 1 switches a box on: 2 and -1 read as off, and text that is not a number gives the
    // box's default, here Glue on.
    QTest::newRow("box 1 is on") << QByteArray("[Options]\r\nAlarmLimit=1\r\n") << QByteArray("AlarmLimit")
                                 << QByteArray("1");
    QTest::newRow("box 2 is off") << QByteArray("[Options]\r\nGlue=2\r\n") << QByteArray("Glue")
                                  << QByteArray("0");
    QTest::newRow("box -1 is off") << QByteArray("[Options]\r\nGlue=-1\r\n") << QByteArray("Glue")
                                   << QByteArray("0");
    QTest::newRow("box not a number gives its default")
        << QByteArray("[Options]\r\nGlue=yes\r\n") << QByteArray("Glue") << QByteArray("1");
    // InfoAboutReceivedSMS is read as stored even when AutoReceive is 0.
    QTest::newRow("balloon box read as stored")
        << QByteArray("[Options]\r\nAutoReceive=0\r\nInfoAboutReceivedSMS=1\r\n")
        << QByteArray("InfoAboutReceivedSMS") << QByteArray("1");
    QTest::newRow("reports 1 is on") << QByteArray("[Options]\r\nDeliveryReports=1\r\n")
                                     << QByteArray("DeliveryReports") << QByteArray("1");
    QTest::newRow("reports 2 is off") << QByteArray("[Options]\r\nDeliveryReports=2\r\n")
                                      << QByteArray("DeliveryReports") << QByteArray("0");
    QTest::newRow("desktop notice 0 is off")
        << QByteArray("[Options]\r\nDesktopNotice=0\r\n") << QByteArray("DesktopNotice") << QByteArray("0");
    QTest::newRow("desktop notice not a number stays on")
        << QByteArray("[Options]\r\nDesktopNotice=yes\r\n") << QByteArray("DesktopNotice") << QByteArray("1");
    QTest::newRow("the move of recorded messages is off by default")
        << QByteArray("[Options]\r\n") << QByteArray("MoveReadWhenFull") << QByteArray("0");
    QTest::newRow("the move of recorded messages 1 is on")
        << QByteArray("[Options]\r\nMoveReadWhenFull=1\r\n") << QByteArray("MoveReadWhenFull")
        << QByteArray("1");
    QTest::newRow("NoDateTime 1") << QByteArray("[Options]\r\nNoDateTime=1\r\n") << QByteArray("NoDateTime")
                                  << QByteArray("1");
    // Section and key names are matched in any case.
    QTest::newRow("names in any case")
        << QByteArray("[smsmode]\r\nBAUDRATE=9600\r\n") << QByteArray("BaudRate") << QByteArray("9600");
    QTest::newRow("COMPort 12") << QByteArray("[SMSMode]\r\nCOMPort=12\r\n") << QByteArray("COMPort")
                                << QByteArray("12");
    // COMPort uses the integer reader, so 0x0C is 12, and a non-number gives 0.
    QTest::newRow("COMPort in hex") << QByteArray("[SMSMode]\r\nCOMPort=0x0C\r\n") << QByteArray("COMPort")
                                    << QByteArray("12");
    QTest::newRow("COMPort abc") << QByteArray("[SMSMode]\r\nCOMPort=abc\r\n") << QByteArray("COMPort")
                                 << QByteArray("0");
    // ReadMessage keeps 0 and 2, while 7 and -1 become 2.
    QTest::newRow("ReadMessage 0") << QByteArray("[SMSMode]\r\nReadMessage=0\r\n")
                                   << QByteArray("ReadMessage") << QByteArray("0");
    QTest::newRow("ReadMessage 2") << QByteArray("[SMSMode]\r\nReadMessage=2\r\n")
                                   << QByteArray("ReadMessage") << QByteArray("2");
    QTest::newRow("ReadMessage 7") << QByteArray("[SMSMode]\r\nReadMessage=7\r\n")
                                   << QByteArray("ReadMessage") << QByteArray("2");
    QTest::newRow("ReadMessage -1") << QByteArray("[SMSMode]\r\nReadMessage=-1\r\n")
                                    << QByteArray("ReadMessage") << QByteArray("2");
    QTest::newRow("MessageMemory SM")
        << QByteArray("[SMSMode]\r\nMessageMemory=SM\r\n") << QByteArray("MessageMemory") << QByteArray("SM");
    // MessageMemory is trimmed and then compared with case: " SM " gives SM, but sm, MT and an
    // empty value all give ME.
    QTest::newRow("MessageMemory ' SM ' trimmed") << QByteArray("[SMSMode]\r\nMessageMemory=\t SM \r\n")
                                                  << QByteArray("MessageMemory") << QByteArray("SM");
    QTest::newRow("MessageMemory ' sm ' lower case") << QByteArray("[SMSMode]\r\nMessageMemory= sm \r\n")
                                                     << QByteArray("MessageMemory") << QByteArray("ME");
    QTest::newRow("MessageMemory MT")
        << QByteArray("[SMSMode]\r\nMessageMemory=MT\r\n") << QByteArray("MessageMemory") << QByteArray("ME");
    QTest::newRow("MessageMemory empty")
        << QByteArray("[SMSMode]\r\nMessageMemory=\r\n") << QByteArray("MessageMemory") << QByteArray("ME");
}

void TestSettings::readRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);

    writeBytes(m_path, file);
    QCOMPARE(field(readSettings(m_path), name), expected);
}

void TestSettings::comPortNotANumberKeepsTheRest_data()
{
    QTest::addColumn<QByteArray>("comPort");
    QTest::newRow("word") << QByteArray("abc");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("number then text") << QByteArray("12abc");
    QTest::newRow("port name") << QByteArray("COM3");
}

void TestSettings::comPortNotANumberKeepsTheRest()
{
    QFETCH(QByteArray, comPort);
    // mid(11) drops the 11-byte "[SMSMode]\r\n" header of kFullSmsMode, so the COMPort line sits
    // under one header, ahead of every other key.
    writeBytes(m_path, "[SMSMode]\r\nCOMPort=" + comPort + "\r\n" + kFullSmsMode.mid(11));

    const ModemSettings m = readSettings(m_path).modem;
    // A COMPort that is not a whole number reads as 0, and every other SMSMode value is still
    // loaded from the file.
    QCOMPARE(m.COMPort, 0);
    QCOMPARE(m.Timeout, 30000);
    QCOMPARE(m.BaudRate, 9600);
    QCOMPARE(m.Parity, QByteArray("E"));
    QCOMPARE(m.DataBits, 7);
    QCOMPARE(m.StopBits, QByteArray("2"));
    QCOMPARE(m.ModemInitString, QByteArray("ATZ"));
    QCOMPARE(m.Validity, QByteArray("2H"));
    QCOMPARE(m.SendDelay, 500);
    QCOMPARE(m.SendRetry, 3);
    QCOMPARE(m.LongMessage, 1);
    QCOMPARE(m.Character, 0);
    QCOMPARE(m.ReadMessage, 1);
    QCOMPARE(m.MessageMemory, QByteArray("SM"));
}

void TestSettings::newFileHasSectionsAndKeysInSaveOrder()
{
    Settings s;
    s.Sign = "sig";
    // The device facts fill [Modem], and the engine's port name COM12 is saved in [SMSMode] as the
    // number 12.
    const DeviceInfo device{"351234567890123", "250011234567890", "Maker", "Model X", "MegaNet"};
    const EnginePortSettings engine{"COM12", 115200, 60000, "N", 8, "1", 1000, 0};
    QCOMPARE(writeAllSettings(m_path, s, device, engine), IniWriteStatus::Ok);

    // The expected bytes fix the save's section and key order and its CRLF line ends. History is
    // among the keys written, but NoDateTime, ModemInitString, Validity, LongMessage, Character,
    // ReadMessage and MessageMemory are not.
    QCOMPARE(readBytes(m_path),
             QByteArray("[Limit]\r\nPhone1=50\r\n"
                        "[Sended]\r\nPhone1=0\r\n"
                        "[Options]\r\nSign=sig\r\nAutoReceive=0\r\nInterval=120\r\n"
                        "InfoAboutReceivedSMS=1\r\nShowSMS=1\r\nSMSClient=1\r\nSendSMSMode1=1\r\n"
                        "SendSMSMode2=1\r\nStatistics=1\r\nGlue=1\r\nAlarmLimit=0\r\n"
                        "AlarmFinish=0\r\nHistory=1\r\nDeliveryReports=0\r\nDesktopNotice=1\r\n"
                        "MoveReadWhenFull=0\r\n"
                        "[Modem]\r\nIMEI=351234567890123\r\nIMSI=250011234567890\r\n"
                        "Manufacturer=Maker\r\nModel=Model X\r\nNetwork=MegaNet\r\n"
                        "[SMSMode]\r\nCOMPort=12\r\nBaudRate=115200\r\nTimeout=60000\r\n"
                        "Parity=N\r\nDataBits=8\r\nStopBits=1\r\nSendDelay=1000\r\n"
                        "SendRetry=0\r\n"));
}

void TestSettings::savedSettingsLoadBack()
{
    Settings s;
    // Fields are set away from their defaults, so a key that was not saved or not read back would
    // show up.
    s.SendLimit = -1;
    s.SentCount = 47;
    s.Sign = cp("~~С уважением, Вася~");
    s.AutoReceive = true;
    s.Interval = 45;
    s.InfoAboutReceivedSMS = false;
    s.ShowSMS = false;
    s.SMSClient = false;
    s.SendSMSMode1 = false;
    s.SendSMSMode2 = false;
    s.Statistics = false;
    s.Glue = false;
    s.AlarmLimit = true;
    s.AlarmFinish = true;
    s.DeliveryReports = true;
    s.DesktopNotice = false;
    const EnginePortSettings engine{"COM7", 9600, 30000, "E", 7, "2", 250, 2};
    // An empty DeviceInfo is enough, since no [Modem] value is read back.
    QCOMPARE(writeAllSettings(m_path, s, DeviceInfo{}, engine), IniWriteStatus::Ok);

    const LoadedSettings l = readSettings(m_path);
    const Settings &r = l.settings;
    QCOMPARE(r.SendLimit, -1);
    // A stored -1 shows as an empty limit field.
    QCOMPARE(limitFieldText(r.SendLimit), QByteArray());
    QCOMPARE(r.SentCount, 47);
    QCOMPARE(r.Sign, s.Sign);
    QCOMPARE(r.AutoReceive, true);
    QCOMPARE(r.Interval, 45);
    QCOMPARE(r.InfoAboutReceivedSMS, false);
    QCOMPARE(r.ShowSMS, false);
    QCOMPARE(r.SMSClient, false);
    QCOMPARE(r.SendSMSMode1, false);
    QCOMPARE(r.SendSMSMode2, false);
    QCOMPARE(r.Statistics, false);
    QCOMPARE(r.Glue, false);
    QCOMPARE(r.AlarmLimit, true);
    QCOMPARE(r.AlarmFinish, true);
    QCOMPARE(r.DeliveryReports, true);
    QCOMPARE(r.DesktopNotice, false);
    const ModemSettings &m = l.modem;
    // COM7 comes back as the number 7.
    QCOMPARE(m.COMPort, 7);
    QCOMPARE(m.BaudRate, 9600);
    QCOMPARE(m.Timeout, 30000);
    QCOMPARE(m.Parity, QByteArray("E"));
    QCOMPARE(m.DataBits, 7);
    QCOMPARE(m.StopBits, QByteArray("2"));
    QCOMPARE(m.SendDelay, 250);
    QCOMPARE(m.SendRetry, 2);
}

void TestSettings::unsavedKeysKeepTheUsersValues()
{
    // A hand-edited file with a comment line, a key the save does not write (NoDateTime), one it
    // does not know (Theme), and a full non-default SMSMode section.
    const QByteArray before =
        "; tuned by hand\r\n[Options]\r\nNoDateTime=1\r\nTheme=dark\r\n\r\n" + kFullSmsMode;
    writeBytes(m_path, before);
    const EnginePortSettings engine{"COM3", 115200, 60000, "N", 8, "1", 1000, 0};
    // Settings{} has NoDateTime false, but the save does not write that key, so the file's 1
    // survives.
    QCOMPARE(writeAllSettings(m_path, Settings{}, DeviceInfo{}, engine), IniWriteStatus::Ok);

    const QByteArray after = readBytes(m_path);
    // The hand-written opening lines stay byte for byte and in their order.
    QVERIFY(after.startsWith("; tuned by hand\r\n[Options]\r\nNoDateTime=1\r\nTheme=dark\r\n"));
    const LoadedSettings l = readSettings(m_path);
    QCOMPARE(l.settings.NoDateTime, true);
    // SMSMode keys that the save leaves out keep the file's values, while BaudRate and COMPort
    // take the engine's.
    QCOMPARE(l.modem.ModemInitString, QByteArray("ATZ"));
    QCOMPARE(l.modem.Validity, QByteArray("2H"));
    QCOMPARE(l.modem.LongMessage, 1);
    QCOMPARE(l.modem.Character, 0);
    QCOMPARE(l.modem.ReadMessage, 1);
    QCOMPARE(l.modem.MessageMemory, QByteArray("SM"));
    QCOMPARE(l.modem.BaudRate, 115200); // written ones do change
    QCOMPARE(l.modem.COMPort, 3);
}

void TestSettings::savedComPort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qint32>("loaded");

    // The digits after COM are stored as written, keeping a leading zero, and read back as a
    // number; the case of COM is ignored.
    QTest::newRow("COM12") << QByteArray("COM12") << QByteArray("12") << 12;
    QTest::newRow("lower case") << QByteArray("com5") << QByteArray("5") << 5;
    QTest::newRow("leading zero") << QByteArray("COM05") << QByteArray("05") << 5;
    // A port name without COM digits stores an empty COMPort, which still loads as 0.
    QTest::newRow("no digits") << QByteArray("COM") << QByteArray() << 0;
    QTest::newRow("no COM part") << QByteArray("/dev/ttyUSB0") << QByteArray() << 0;
}

void TestSettings::savedComPort()
{
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, stored);
    QFETCH(qint32, loaded);

    EnginePortSettings engine{port, 115200, 60000, "N", 8, "1", 1000, 0};
    QCOMPARE(writeModem(m_path, engine), IniWriteStatus::Ok);
    // "unset" would come back only if the key were missing, so an empty result shows the key was
    // written empty.
    QCOMPARE(IniFile(m_path).readString("SMSMode", "COMPort", "unset"), stored);
    const ModemSettings m = readSettings(m_path).modem;
    QCOMPARE(m.COMPort, loaded);
    // The engine's other values are saved alongside COMPort.
    QCOMPARE(m.BaudRate, 115200);
}

void TestSettings::restoreThenSave()
{
    Settings current;
    current.SendLimit = 10;
    current.SentCount = 9;
    current.Glue = false;
    current.NoDateTime = true;
    current.DeliveryReports = true;
    current.DesktopNotice = false;
    // restoredSettings returns restore values. Counters, signature, interval and the boxes checked
    // here are reset to fixed values, while NoDateTime is carried over from current.
    const Settings s = restoredSettings(current);
    QCOMPARE(s.SendLimit, 50);
    QCOMPARE(s.SentCount, 0);
    QCOMPARE(s.Sign, defaultSignature());
    QCOMPARE(s.Interval, 120);
    QCOMPARE(s.Glue, true);
    // Unlike the defaults for a missing file, the restore values turn AlarmLimit and AlarmFinish
    // on and InfoAboutReceivedSMS off.
    QCOMPARE(s.AlarmLimit, true);
    QCOMPARE(s.AlarmFinish, true);
    QCOMPARE(s.InfoAboutReceivedSMS, false);
    QCOMPARE(s.DeliveryReports, false);
    QCOMPARE(s.DesktopNotice, true);
    QCOMPARE(s.NoDateTime, true);

    ModemSettings modem;
    modem.COMPort = 7;
    modem.ModemInitString = "ATZ";
    modem.ReadMessage = 0;
    modem.MessageMemory = "SM";
    // restoreModemSettings changes the object in place. COMPort and ModemInitString stay, while
    // LongMessage, Character, ReadMessage and MessageMemory go back to 3, 2, 2 and ME.
    restoreModemSettings(modem);
    QCOMPARE(modem.COMPort, 7);
    QCOMPARE(modem.ModemInitString, QByteArray("ATZ"));
    QCOMPARE(modem.LongMessage, 3);
    QCOMPARE(modem.Character, 2);
    QCOMPARE(modem.ReadMessage, 2);
    QCOMPARE(modem.MessageMemory, QByteArray("ME"));

    // The engine takes the restore values and the save reads them back from it.
    const EngineRestoreValues r;
    // Every port value except the name comes from the restore values.
    const EnginePortSettings engine{"COM7",     r.BaudRate,  r.Timeout,          r.Parity, qint16(r.DataBits),
                                    r.StopBits, r.SendDelay, qint16(r.SendRetry)};
    QCOMPARE(writeAllSettings(m_path, s, DeviceInfo{}, engine), IniWriteStatus::Ok);
    const LoadedSettings l = readSettings(m_path);
    QCOMPARE(l.modem.BaudRate, 115200);
    // The restore timeout is 120000, twice the 60000 a missing file gives, so this shows the save
    // took the engine's values.
    QCOMPARE(l.modem.Timeout, 120000);
    QCOMPARE(l.settings.SendLimit, 50);
    // The restored counters are saved too: limit 50 and count 0.
    QCOMPARE(l.settings.SentCount, 0);
}

void TestSettings::limitField_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint32>("limit");

    // Empty or blank text means no limit and gives -1. Other text must be a whole, optionally
    // signed number after trimming.
    QTest::newRow("empty is -1") << QByteArray("") << true << -1;
    QTest::newRow("blank is -1") << QByteArray("  ") << true << -1;
    QTest::newRow("number") << QByteArray("50") << true << 50;
    QTest::newRow("number with blanks") << QByteArray(" 50 ") << true << 50;
    QTest::newRow("negative") << QByteArray("-5") << true << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << true << 7;
    // A lone sign, or a sign inside the digits, gives no value.
    QTest::newRow("lone minus") << QByteArray("-") << false << 0;
    QTest::newRow("lone plus") << QByteArray("+") << false << 0;
    QTest::newRow("sign inside") << QByteArray("1-2") << false << 0;
}

void TestSettings::limitField()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(qint32, limit);

    // limitFromFieldText turns the text typed in the limit field into a limit, or into nothing
    // when the text is not valid.
    const auto got = limitFromFieldText(text);
    QCOMPARE(got.has_value(), valid);
    if (!valid) return;
    QCOMPARE(*got, limit);
    // What the field shows again for that limit, after a save and a load.
    QCOMPARE(writeCounters(m_path, *got, 0), IniWriteStatus::Ok);
    QCOMPARE(limitFieldText(readSettings(m_path).settings.SendLimit),
             limit == -1 ? QByteArray() : QByteArray::number(limit));
}

// QTEST_GUILESS_MAIN runs all slots without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
