/*
 * Maps the settings file to the Settings and ModemSettings structs and back. readSettings loads
 * the whole file once through IniDocument and fills each field from its key. Option fallbacks come
 * from a default-constructed Settings, SMSMode fallbacks from literals, and a few values are then
 * forced into their allowed ranges. Saving goes through the local Writer: the add* helpers append
 * keys in a fixed order, and each write* function sends them in one IniFile write, so
 * writeAllSettings combines all groups in a single replacement of the file. The rest gives the
 * "restore settings" values and converts the send limit to and from its field text.
 */
#include "core/settings/settings.h"

#include "core/text/regex.h"

#include <QDir>

#include <algorithm>

namespace {

// Section and key names shared by reading and writing, so both sides name the same keys; a changed
// spelling would make existing files read as defaults.
const QByteArray kLimit = "Limit";
const QByteArray kSended = "Sended";
const QByteArray kOptions = "Options";
const QByteArray kModem = "Modem";
const QByteArray kSmsMode = "SMSMode";
const QByteArray kPhone1 = "Phone1";

// A check box is on for 1 only; any other number, or text, leaves it off.
bool readBox(const IniDocument &ini, const QByteArray &key, bool def)
{
    return ini.readInteger(kOptions, key, def ? 1 : 0) == 1;
}

// Gathers the keys of a save in their order and writes them all at once: one read and one replacement of
// the file however many keys there are, and either all of them saved or none.
class Writer
{
public:
    // Appends in call order and returns the writer so the add* helpers can chain; nothing reaches
    // the file until write().
    Writer &text(const QByteArray &section, const QByteArray &key, const QByteArray &value)
    {
        m_entries.append(IniEntry{section, key, value});
        return *this;
    }
    Writer &number(const QByteArray &section, const QByteArray &key, qint32 value)
    {
        return text(section, key, QByteArray::number(value));
    }
    // Boxes are stored as 1 or 0, the only pair readBox turns back into the same bool.
    Writer &box(const QByteArray &key, bool on) { return number(kOptions, key, on ? 1 : 0); }
    // All entries gathered so far go to IniFile in one writeValues call, whose status every write*
    // function below returns.
    IniWriteStatus write(const QString &path) const { return IniFile(path).writeValues(m_entries); }

private:
    QList<IniEntry> m_entries;
};

void addCounters(Writer &w, qint32 sendLimit, qint32 sentCount)
{
    w.number(kLimit, kPhone1, sendLimit).number(kSended, kPhone1, sentCount);
}

void addOptions(Writer &w, const Settings &s)
{
    w.text(kOptions, "Sign", s.Sign)
        .box("AutoReceive", s.AutoReceive)
        .number(kOptions, "Interval", s.Interval)
        .box("InfoAboutReceivedSMS", s.InfoAboutReceivedSMS)
        .box("ShowSMS", s.ShowSMS)
        .box("SMSClient", s.SMSClient)
        .box("SendSMSMode1", s.SendSMSMode1)
        .box("SendSMSMode2", s.SendSMSMode2)
        .box("Statistics", s.Statistics)
        .box("Glue", s.Glue)
        .box("AlarmLimit", s.AlarmLimit)
        .box("AlarmFinish", s.AlarmFinish)
        .box("History", s.History)
        .box("DeliveryReports", s.DeliveryReports)
        .box("DesktopNotice", s.DesktopNotice)
        .box("MoveReadWhenFull", s.MoveReadWhenFull);
}

void addDevice(Writer &w, const DeviceInfo &d)
{
    w.text(kModem, "IMEI", d.IMEI)
        .text(kModem, "IMSI", d.IMSI)
        .text(kModem, "Manufacturer", d.Manufacturer)
        .text(kModem, "Model", d.Model)
        .text(kModem, "Network", d.Network);
}

void addModem(Writer &w, const EnginePortSettings &e)
{
    // RegexExtract keeps the digits after COM: Port "COM12" is saved as "12", the form
    // readSettings parses back into COMPort.
    w.text(kSmsMode, "COMPort", RegexExtract(R"(COM(\d{1,3}))", R"(\1)", e.Port))
        .number(kSmsMode, "BaudRate", e.BaudRate)
        .number(kSmsMode, "Timeout", e.Timeout)
        .text(kSmsMode, "Parity", e.Parity)
        .number(kSmsMode, "DataBits", e.DataBits)
        .text(kSmsMode, "StopBits", e.StopBits)
        .number(kSmsMode, "SendDelay", e.SendDelay)
        .number(kSmsMode, "SendRetry", e.SendRetry);
}

// Decimal only, with an optional sign; blanks around it are the caller's to remove.
std::optional<qint32> parseDecimal(const QByteArray &text)
{
    // A leading 0x or 0X is refused before parseIniInteger sees the text, so "0x10" gives nullopt
    // and the limit field accepts decimal only.
    if (text.startsWith("0x") || text.startsWith("0X")) return std::nullopt;
    return parseIniInteger(text);
}

} // namespace

QByteArray defaultSignature()
{
    return QByteArray("~~*Tivaro*~[ ") + kMakerWebAddress + " ]";
}

QString settingsFilePath(const QString &appFolder)
{
    return QDir(appFolder).filePath(QStringLiteral("_config_.ini"));
}

LoadedSettings readSettings(const QString &path)
{
    const IniDocument ini = IniFile(path).load();
    LoadedSettings loaded;

    Settings &s = loaded.settings;
    // Each option's fallback comes from this default-constructed Settings, so the struct
    // initialisers are what a missing key reads as.
    const Settings defaults;
    s.SendLimit = ini.readInteger(kLimit, kPhone1, defaults.SendLimit);
    s.SentCount = ini.readInteger(kSended, kPhone1, defaults.SentCount);
    s.Sign = ini.readString(kOptions, "Sign", defaults.Sign);
    s.AutoReceive = readBox(ini, "AutoReceive", defaults.AutoReceive);
    // Only the upper bound is applied here: 600 loads as 300, while a value below
    // kMinCheckInterval, or a negative one, loads unchanged.
    s.Interval = std::min(ini.readInteger(kOptions, "Interval", defaults.Interval), kMaxCheckInterval);
    s.InfoAboutReceivedSMS = readBox(ini, "InfoAboutReceivedSMS", defaults.InfoAboutReceivedSMS);
    s.ShowSMS = readBox(ini, "ShowSMS", defaults.ShowSMS);
    s.SMSClient = readBox(ini, "SMSClient", defaults.SMSClient);
    s.SendSMSMode1 = readBox(ini, "SendSMSMode1", defaults.SendSMSMode1);
    s.SendSMSMode2 = readBox(ini, "SendSMSMode2", defaults.SendSMSMode2);
    s.Statistics = readBox(ini, "Statistics", defaults.Statistics);
    s.Glue = readBox(ini, "Glue", defaults.Glue);
    s.AlarmLimit = readBox(ini, "AlarmLimit", defaults.AlarmLimit);
    s.AlarmFinish = readBox(ini, "AlarmFinish", defaults.AlarmFinish);
    s.History = readBox(ini, "History", defaults.History);
    s.DeliveryReports = readBox(ini, "DeliveryReports", defaults.DeliveryReports);
    s.DesktopNotice = readBox(ini, "DesktopNotice", defaults.DesktopNotice);
    s.MoveReadWhenFull = readBox(ini, "MoveReadWhenFull", defaults.MoveReadWhenFull);
    // NoDateTime is read, but addOptions never adds it, so whatever the user put in the file
    // survives every save.
    s.NoDateTime = readBox(ini, "NoDateTime", defaults.NoDateTime);

    ModemSettings &m = loaded.modem;
    // A port that is not a number is no reason to leave the baud rate and the rest at zero: that port
    // could never be opened, while the user can still pick one from the list.
    m.COMPort = parseIniInteger(ini.readString(kSmsMode, "COMPort", "0")).value_or(0);
    // These literals, not the zeros of ModemSettings, are what a missing SMSMode key reads as;
    // Timeout here is 60000, while EngineRestoreValues uses 120000.
    m.Timeout = ini.readInteger(kSmsMode, "Timeout", 60000);
    m.BaudRate = ini.readInteger(kSmsMode, "BaudRate", 115200);
    m.Parity = ini.readString(kSmsMode, "Parity", "N");
    m.DataBits = ini.readInteger(kSmsMode, "DataBits", 8);
    m.StopBits = ini.readString(kSmsMode, "StopBits", "1");
    m.ModemInitString = ini.readString(kSmsMode, "ModemInitString", "AT&F");
    m.Validity = ini.readString(kSmsMode, "Validity", "1D");
    m.SendDelay = ini.readInteger(kSmsMode, "SendDelay", 1000);
    m.SendRetry = ini.readInteger(kSmsMode, "SendRetry", 0);
    m.LongMessage = ini.readInteger(kSmsMode, "LongMessage", 3);
    m.Character = ini.readInteger(kSmsMode, "Character", 2);
    m.ReadMessage = ini.readInteger(kSmsMode, "ReadMessage", 2);
    // Out-of-range values such as 5 or -1 load as 2, the same value restoreModemSettings sets.
    if (m.ReadMessage < 0 || m.ReadMessage > 2) m.ReadMessage = 2;
    m.MessageMemory = ini.readString(kSmsMode, "MessageMemory", "ME").trimmed();
    // Trimmed first, so " SM " still counts as SM; any other text, lower-case "me" included,
    // becomes ME.
    if (m.MessageMemory != "ME" && m.MessageMemory != "SM") m.MessageMemory = "ME";
    return loaded;
}

IniWriteStatus writeCounters(const QString &path, qint32 sendLimit, qint32 sentCount)
{
    Writer w;
    addCounters(w, sendLimit, sentCount);
    return w.write(path);
}

IniWriteStatus writeOptions(const QString &path, const Settings &s)
{
    Writer w;
    addOptions(w, s);
    return w.write(path);
}

IniWriteStatus writeDevice(const QString &path, const DeviceInfo &d)
{
    Writer w;
    addDevice(w, d);
    return w.write(path);
}

IniWriteStatus writeModem(const QString &path, const EnginePortSettings &e)
{
    Writer w;
    addModem(w, e);
    return w.write(path);
}

// Every group goes into one Writer, so a full save is a single file replacement that succeeds or
// fails as a whole, unlike four separate write* calls. With engine empty, no SMSMode keys are
// added.
IniWriteStatus writeAllSettings(const QString &path, const Settings &settings, const DeviceInfo &device,
                                const std::optional<EnginePortSettings> &engine)
{
    Writer w;
    addCounters(w, settings.SendLimit, settings.SentCount);
    addOptions(w, settings);
    addDevice(w, device);
    if (engine) addModem(w, *engine);
    return w.write(path);
}

// The limit, counter, signature and interval come from the struct initialisers of this fresh
// Settings; only the boxes set below differ from those defaults, and NoDateTime is carried over
// from current.
Settings restoredSettings(const Settings &current)
{
    Settings s;
    s.AutoReceive = false;
    s.InfoAboutReceivedSMS = false; // checked, and at once unchecked again: automatic checking is off
    s.AlarmLimit = true;
    s.AlarmFinish = true;
    s.NoDateTime = current.NoDateTime;
    return s;
}

// Only the four fields below change; port, speed, timing and the other strings keep their loaded
// values.
void restoreModemSettings(ModemSettings &modem)
{
    const EngineRestoreValues engine;
    modem.LongMessage = engine.LongMessage;
    modem.Character = engine.Character;
    // 2 and ME match the fallbacks readSettings applies to a bad ReadMessage or MessageMemory.
    modem.ReadMessage = 2;
    modem.MessageMemory = "ME";
}

QByteArray limitFieldText(qint32 sendLimit)
{
    // Only -1 shows as empty; 0 or any other value, negative ones included, shows as its decimal
    // text, e.g. 50 gives "50".
    return sendLimit == -1 ? QByteArray() : QByteArray::number(sendLimit);
}

// Blanks are trimmed before anything else, so "  " gives -1 and " 75 " gives 75, while a lone "-"
// gives nullopt from parseDecimal.
std::optional<qint32> limitFromFieldText(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty()) return -1;
    return parseDecimal(t);
}
