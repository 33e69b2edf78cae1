// The settings file as the window sees it: loading into the areas, saving what they hold, and what the two
// buttons of the settings page do.
#include "core/modem/sms_engine.h"
#include "core/text/cp1251.h"
#include "gui/common/messages.h"
#include "gui/composer/composer.h"
#include "gui/inbox/inbox.h"
#include "gui/sending/sending.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/settings_page.h"

namespace {

// The range of Timeout (ms) the program works with: one second to ten minutes.
constexpr int kMinTimeout = 1000;
constexpr int kMaxTimeout = 600000;
constexpr int kDefaultTimeout = 60000;

} // namespace

QString Tf::settingsPath() const
{
    return settingsFilePath(AppFolder);
}

void Tf::ReadIni()
{
    const LoadedSettings loaded = readSettings(settingsPath());
    const Settings &s = loaded.settings;
    m_sending->setCounters(s.SendLimit, s.SentCount);
    m_composer->setSignText(s.Sign);
    m_inbox->setCheckInterval(s.Interval);
    m_settingsPage->showOptions(s);
    m_inbox->restartCheckCount();
    m_inbox->setNoDateTime(s.NoDateTime);
    Modem = loaded.modem;
    m_inbox->setReadKind(Modem.ReadMessage);
}

void Tf::WriteCounters()
{
    writeCounters(settingsPath(), m_sending->sendLimit(), m_sending->sentCount());
}

void Tf::WriteIni()
{
    Settings s;
    s.SendLimit = m_sending->sendLimit();
    s.SentCount = m_sending->sentCount();
    static_cast<Options &>(s) = options();
    s.Sign = m_composer->signText();
    s.Interval = m_inbox->intervalToSave();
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

void Tf::saveSettings()
{
    m_inbox->raiseIntervalToMinimum();
    WriteIni();
}

void Tf::restoreSettings()
{
    Settings current;
    current.NoDateTime = m_inbox->noDateTime();
    const Settings r = restoredSettings(current);
    m_sending->setCounters(r.SendLimit, r.SentCount);
    m_sending->ShowSendLimit();
    m_sending->ShowSentCount();
    m_composer->setSignText(r.Sign);
    m_inbox->setCheckInterval(r.Interval);
    m_settingsPage->showOptions(r);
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
    m_inbox->setReadKind(Modem.ReadMessage);
    WriteIni();
}

void Tf::applyModemSettings(int port)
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
    applyDeliveryReports();
    SMS1->inbox().setEnabled(true);
}

void Tf::applyDeliveryReports()
{
    SMS1->setStatusReportRequest(options().DeliveryReports);
}
