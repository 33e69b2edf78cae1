#pragma once

// An SMS engine without a phone, for window tests that need exact control over verdicts: every send is
// recorded, chosen sends fail, and the inbox is a plain list.

#include "core/modem/engine_error.h"
#include "core/modem/sms_engine.h"

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

class FakeInbox : public SmsInbox
{
public:
    QList<InboxMessage> messages;
    QList<int> deleted; // positions, in the order deleted
    bool enabled = true;
    int refreshes = 0;
    InboxStorage usage; // what storage() tells
    // Runs at each refresh, while the window is reading: the place for a test's steps that must meet a read
    // in progress.
    std::function<void()> onRefresh;

    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
    bool refresh(int) override
    {
        ++refreshes;
        if (onRefresh) onRefresh();
        return true;
    }
    InboxStorage storage() const override { return usage; }
    bool hasMessages() const override { return !messages.isEmpty(); }
    int count() const override { return int(messages.size()); }
    std::optional<InboxMessage> item(int position) override
    {
        if (position < 1 || position > messages.size()) return std::nullopt;
        return messages[position - 1];
    }
    bool deleteItem(int position) override
    {
        if (position < 1 || position > messages.size()) return false;
        messages.removeAt(position - 1);
        deleted << position;
        return true;
    }
};

class FakeEngine : public SmsEngine
{
public:
    struct Sent
    {
        QString number;
        QString text;
        int character;
        bool flash;
    };
    QList<Sent> sent;             // every call of sendMessage, accepted or not
    QSet<int> failingCalls;       // 0-based indexes of sendMessage calls that fail
    std::function<void()> onSend; // runs inside sendMessage, as the event loop would while the phone works
    FakeInbox box;

    void setPort(const QString &p) override { m_port = p; }
    QString port() const override { return m_port; }
    void setBaudRate(int v) override { m_baud = v; }
    int baudRate() const override { return m_baud; }
    void setParity(const QString &v) override { m_parity = v; }
    QString parity() const override { return m_parity; }
    void setDataBits(int v) override { m_dataBits = v; }
    int dataBits() const override { return m_dataBits; }
    void setStopBits(const QString &v) override { m_stopBits = v; }
    QString stopBits() const override { return m_stopBits; }
    void setTimeout(int v) override { m_timeout = v; }
    int timeout() const override { return m_timeout; }
    void setModemInitString(const QString &v) override { m_init = v; }
    QString modemInitString() const override { return m_init; }
    void setValidity(const QString &v) override { m_validity = v; }
    QString validity() const override { return m_validity; }
    void setSendDelay(int v) override { m_delay = v; }
    int sendDelay() const override { return m_delay; }
    void setSendRetry(int v) override { m_retry = v; }
    int sendRetry() const override { return m_retry; }
    void setLongMessage(int v) override { m_long = v; }
    int longMessage() const override { return m_long; }
    void setCharacter(int v) override { m_character = v; }
    int character() const override { return m_character; }
    void setMessageMemory(const QString &v) override { m_memory = v; }
    QString messageMemory() const override { return m_memory; }
    void setFlash(bool v) override { m_flash = v; }
    bool flash() const override { return m_flash; }

    bool connectToPhone() override
    {
        m_connected = true;
        return true;
    }
    void disconnectFromPhone() override { m_connected = false; }
    bool isConnected() const override { return m_connected; }
    ConnectionState state() const override
    {
        return m_connected ? ConnectionState::Connected : ConnectionState::Disconnected;
    }
    bool enterPin(const QString &) override { return true; }
    QString imei() const override { return QStringLiteral("351234567890123"); }
    QString imsi() const override { return QStringLiteral("250021234567890"); }
    QString model() const override { return QStringLiteral("Fake"); }
    QString manufacturer() const override { return QStringLiteral("Test"); }
    QString network() const override { return QStringLiteral("MegaFon"); }
    int batteryLevel() const override { return 80; }
    int errorCode() const override { return m_error; }

    bool sendMessage(const QString &number, const QString &text) override
    {
        const int index = int(sent.size());
        sent.append({number, text, m_character, m_flash});
        if (onSend) onSend();
        m_error = failingCalls.contains(index) ? engine_error::fromCms(500) : 0;
        return m_error == 0;
    }
    void cancel() override { ++cancels; }
    SmsInbox &inbox() override { return box; }

    int cancels = 0; // calls of cancel()

protected:
    QString m_port = QStringLiteral("COM0"), m_parity = QStringLiteral("N"), m_stopBits = QStringLiteral("1");
    QString m_init, m_validity, m_memory;
    int m_baud = 115200, m_dataBits = 8, m_timeout = 60000, m_delay = 0, m_retry = 0, m_long = 3,
        m_character = 2;
    bool m_flash = false, m_connected = true;
    int m_error = 0;
};

// An engine whose connection attempt waits for the phone as long as it takes, with the event loop turning,
// the way a port with nothing behind it keeps the real engine waiting for its Timeout: only cancel() ends the
// wait, and the attempt then fails with EngineError::Cancelled.
class WaitingEngine : public FakeEngine
{
public:
    WaitingEngine() { m_connected = false; }
    bool waiting() const { return m_loop != nullptr; }

    bool connectToPhone() override
    {
        m_connected = false;
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
        m_error = engine_error::code(engine_error::EngineError::Cancelled);
        return false;
    }
    void cancel() override
    {
        ++cancels;
        if (m_loop) m_loop->quit();
    }

private:
    QPointer<QEventLoop> m_loop;
};
