#pragma once

#include "core/settings/inifile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The settings file _config_.ini in the program's folder: what it holds, its defaults, and the rules by which
// values are loaded and saved. Texts are Windows-1251.

// The maker's web address, as the default signature carries it.
inline constexpr char kMakerWebAddress[] = "www.tivaro.example";

// "~~*Tivaro*~[ " + kMakerWebAddress + " ]": two line-break markers, the name, a marker, the address.
QByteArray defaultSignature();

// The check interval never exceeds this many seconds; below kMinCheckInterval it is raised at the next check
// and at "save settings".
inline constexpr qint32 kMaxCheckInterval = 300;
inline constexpr qint32 kMinCheckInterval = 5;

// The check boxes of the settings page, as the rules of the program read them, each with the default a
// missing key reads as.
struct Options
{
    bool AutoReceive = false;
    bool InfoAboutReceivedSMS = true; // the notice of new messages
    bool ShowSMS = true;              // the status shows the text being sent
    // The pages shown.
    bool SMSClient = true;
    bool SendSMSMode1 = true;
    bool SendSMSMode2 = true;
    bool Statistics = true;
    bool History = true; // the message history's page
    bool Glue = true;    // the window snaps to the screen's edges
    // The sounds.
    bool AlarmLimit = false;
    bool AlarmFinish = false;
    // Reports are off at first: they come back as messages of their own, which some phones store beside the
    // incoming ones.
    bool DeliveryReports = false; // the next messages ask the network for a delivery report
    bool DesktopNotice = true;    // new messages are told on the desktop while the window is not active
    // A full phone memory has its read messages that the history holds deleted from the phone.
    bool MoveReadWhenFull = false;
};

// The program's settings (sections Limit, Sended, Options): the options and the values beside them.
struct Settings : Options
{
    qint32 SendLimit = 50; // -1 stands for an empty limit field
    qint32 SentCount = 0;
    QByteArray Sign = defaultSignature();
    qint32 Interval = 120;   // seconds
    bool NoDateTime = false; // read only: the file keeps what the user put there
};

// The SMSMode section as loaded. Zero and empty until the first load; DataBits, SendRetry, LongMessage and
// Character are 32-bit here and reach the engine as their low 16 bits.
struct ModemSettings
{
    qint32 COMPort = 0;
    qint32 Timeout = 0;
    qint32 BaudRate = 0;
    QByteArray Parity;
    qint32 DataBits = 0;
    QByteArray StopBits;
    QByteArray ModemInitString;
    QByteArray Validity;
    qint32 SendDelay = 0;
    qint32 SendRetry = 0;
    qint32 LongMessage = 0;
    qint32 Character = 0;
    qint32 ReadMessage = 0; // kind of inbox read, 0..2
    QByteArray MessageMemory;
};

// The last connected device (section Modem); saved, never loaded.
struct DeviceInfo
{
    QByteArray IMEI;
    QByteArray IMSI;
    QByteArray Manufacturer;
    QByteArray Model;
    QByteArray Network;
};

// The engine's port parameters as read back from it when the settings are saved.
struct EnginePortSettings
{
    QByteArray Port; // "COM12"
    qint32 BaudRate = 0;
    qint32 Timeout = 0;
    QByteArray Parity;
    qint16 DataBits = 0;
    QByteArray StopBits;
    qint32 SendDelay = 0;
    qint16 SendRetry = 0;
};

// What "restore settings" hands the engine; Timeout is deliberately longer than the file default.
struct EngineRestoreValues
{
    qint32 Timeout = 120000;
    QByteArray Parity = "N";
    qint32 BaudRate = 115200;
    qint32 DataBits = 8;
    QByteArray StopBits = "1";
    qint32 SendDelay = 1000;
    qint32 SendRetry = 0;
    qint32 LongMessage = 3;
    qint32 Character = 2;
};

struct LoadedSettings
{
    Settings settings;
    ModemSettings modem;
};

// appFolder + "_config_.ini".
QString settingsFilePath(const QString &appFolder);

// Loads the whole file; a missing or unreadable file, section or key gives the defaults. Applied on the way:
// check boxes are on only for 1; Interval is cut to kMaxCheckInterval; a COMPort that is not a number is 0
// and the rest of SMSMode loads all the same; ReadMessage outside 0..2 is 2; MessageMemory is trimmed and
// anything but "ME" or "SM" is "ME".
LoadedSettings readSettings(const QString &path);

// Each of these writes its keys, in the order below, in one read and one replacement of the file: either all
// of them are saved or, when the write fails, none is and the file stays as it was.

// Limit/Phone1, Sended/Phone1.
IniWriteStatus writeCounters(const QString &path, qint32 sendLimit, qint32 sentCount);
// Options: Sign, AutoReceive, Interval, InfoAboutReceivedSMS, ShowSMS, SMSClient, SendSMSMode1, SendSMSMode2,
// Statistics, Glue, AlarmLimit, AlarmFinish, History, DeliveryReports, DesktopNotice. NoDateTime is never
// written. The counters are not written here.
IniWriteStatus writeOptions(const QString &path, const Settings &settings);
// Modem: IMEI, IMSI, Manufacturer, Model, Network.
IniWriteStatus writeDevice(const QString &path, const DeviceInfo &device);
// SMSMode: COMPort (the digits after "COM" in Port, empty when there are none), BaudRate, Timeout, Parity,
// DataBits, StopBits, SendDelay, SendRetry. The other SMSMode keys are never written.
IniWriteStatus writeModem(const QString &path, const EnginePortSettings &engine);
// Everything a full save writes, in its order: counters, options, device, and the modem keys when the engine
// could be asked for them (nullopt: those keys are left as they are).
IniWriteStatus writeAllSettings(const QString &path, const Settings &settings, const DeviceInfo &device,
                                const std::optional<EnginePortSettings> &engine);

// "Restore settings": the options as restored (the limit 50, the counter 0, the default signature, interval
// 120, every box on except automatic checking and delivery reports; note the two sound boxes are on, unlike
// the file defaults).
// NoDateTime has no control and is kept from current.
Settings restoredSettings(const Settings &current);
// "Restore settings" for the loaded modem settings: LongMessage 3, Character 2, ReadMessage 2, MessageMemory
// "ME"; the rest is kept.
void restoreModemSettings(ModemSettings &modem);

// The text the limit field shows for a limit: empty for -1, else the decimal number.
QByteArray limitFieldText(qint32 sendLimit);
// The limit a field text stands for: -1 when it is empty or blank, else the decimal integer (a leading sign
// allowed); nullopt when it is no integer (a lone "-"), in which case the limit stays as it was.
std::optional<qint32> limitFromFieldText(const QByteArray &text);
