// The settings file as the window sees it: loading into the controls, saving from them, and the two buttons
// of the settings page.
#include "core/modem/sms_engine.h"
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The range of Timeout (ms) the program works with: one second to ten minutes.
constexpr int kMinTimeout = 1000;
constexpr int kMaxTimeout = 600000;
constexpr int kDefaultTimeout = 60000;

// Putting a value into a control acts as if the user had changed it: its handler runs when the value differs.
void setField(QLineEdit *field, const QString &text)
{
    if (field->text() != text) field->setText(text);
}

} // namespace

QString Tf::settingsPath() const
{
    return settingsFilePath(AppFolder);
}

void Tf::connectSettings()
{
    connect(btnSaveIni, &QPushButton::clicked, this, &Tf::btnSaveIniClick);
    connect(btnRestoreIni, &QPushButton::clicked, this, &Tf::btnRestoreIniClick);
}

void Tf::ReadIni()
{
    const LoadedSettings loaded = readSettings(settingsPath());
    const Settings &s = loaded.settings;
    SendLimit = s.SendLimit;
    SentCount = s.SentCount;
    setField(edtSign, cp1251::toUnicode(s.Sign));
    CheckInterval = s.Interval;
    setField(edtInterval, QString::number(s.Interval));
    ShowOptions(s);
    SecondsSinceCheck = 0;
    NoDateTime = s.NoDateTime;
    Modem = loaded.modem;
}

void Tf::WriteCounters()
{
    writeCounters(settingsPath(), SendLimit, SentCount);
}

void Tf::WriteIni()
{
    Settings s;
    s.SendLimit = SendLimit;
    s.SentCount = SentCount;
    static_cast<Options &>(s) = m_options;
    s.Sign = cp1251::fromUnicode(edtSign->text());
    bool intervalOk = false;
    s.Interval = edtInterval->text().toInt(&intervalOk);
    // An emptied interval field must not stop the save half-way: the interval in force is saved instead.
    if (!intervalOk) s.Interval = CheckInterval;
    EnginePortSettings e;
    e.Port = SMS1->port().toLatin1();
    e.BaudRate = SMS1->baudRate();
    e.Timeout = SMS1->timeout();
    e.Parity = SMS1->parity().toLatin1();
    e.DataBits = static_cast<qint16>(SMS1->dataBits());
    e.StopBits = SMS1->stopBits().toLatin1();
    e.SendDelay = SMS1->sendDelay();
    e.SendRetry = static_cast<qint16>(SMS1->sendRetry());
    writeAllSettings(settingsPath(), s, Device, e);
}

void Tf::btnSaveIniClick()
{
    if (CheckInterval < kMinCheckInterval) {
        CheckInterval = kMinCheckInterval;
        edtInterval->setText(QString::number(kMinCheckInterval));
    }
    WriteIni();
}

void Tf::btnRestoreIniClick()
{
    Settings current;
    current.NoDateTime = NoDateTime;
    const Settings r = restoredSettings(current);
    SendLimit = r.SendLimit;
    SentCount = r.SentCount;
    ShowSendLimit();
    ShowSentCount();
    setField(edtSign, cp1251::toUnicode(r.Sign));
    setField(edtInterval, QString::number(r.Interval));
    ShowOptions(r);
    const EngineRestoreValues e;
    SMS1->setTimeout(e.Timeout);
    SMS1->setParity(QString::fromLatin1(e.Parity));
    SMS1->setBaudRate(e.BaudRate);
    SMS1->setDataBits(e.DataBits);
    SMS1->setStopBits(QString::fromLatin1(e.StopBits));
    SMS1->setSendDelay(e.SendDelay);
    SMS1->setSendRetry(e.SendRetry);
    SMS1->setLongMessage(e.LongMessage);
    SMS1->setCharacter(e.Character);
    restoreModemSettings(Modem);
    WriteIni();
}

void Tf::ApplyModemSettings(int port)
{
    SMS1->setPort(QStringLiteral("COM") + QString::number(port));
    // Below a second a phone has no time to answer at all; zero or a negative value would make a wait
    // endless, a very long one as good as endless. The default stands in, and is written back with the
    // settings.
    if (Modem.Timeout < kMinTimeout || Modem.Timeout > kMaxTimeout) {
        setTrace(
            cp1251::fromUnicode(QString::fromUtf8(msg::kBadTimeout).arg(Modem.Timeout).arg(kDefaultTimeout)));
        Modem.Timeout = kDefaultTimeout;
    }
    SMS1->setTimeout(Modem.Timeout);
    SMS1->setBaudRate(Modem.BaudRate);
    SMS1->setParity(cp1251::toUnicode(Modem.Parity));
    SMS1->setDataBits(static_cast<qint16>(Modem.DataBits));
    SMS1->setStopBits(cp1251::toUnicode(Modem.StopBits));
    SMS1->setModemInitString(cp1251::toUnicode(Modem.ModemInitString));
    SMS1->setValidity(cp1251::toUnicode(Modem.Validity));
    SMS1->setSendDelay(Modem.SendDelay);
    SMS1->setSendRetry(static_cast<qint16>(Modem.SendRetry));
    SMS1->setLongMessage(static_cast<qint16>(Modem.LongMessage));
    SMS1->setCharacter(static_cast<qint16>(Modem.Character));
    SMS1->setMessageMemory(cp1251::toUnicode(Modem.MessageMemory));
    SMS1->inbox().setEnabled(true);
}
