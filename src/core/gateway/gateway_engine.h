#pragma once

#include "core/gateway/gateway_endpoint.h"
#include "core/gateway/gateway_inbox.h"
#include "core/gateway/gateway_network.h"
#include "core/gateway/gateway_settings.h"
#include "core/gateway/send_pipeline.h"
#include "core/modem/sms_engine.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <memory>

class QEventLoop;

// The SMS engine over a Kannel gateway: messages go out through smsbox's sendsms interface, incoming
// messages and delivery reports come in through a local endpoint that smsbox calls. "Connecting" checks the
// account with the gateway and opens the endpoint; the phone's port settings mean nothing here and are only
// kept. A message is confirmed by smsbox's 202 answer: the gateway has it and sends it on by itself.
class GatewayEngine : public SmsEngine, public SendPipeline
{
    Q_OBJECT
public:
    explicit GatewayEngine(const GatewaySettings &settings, QObject *parent = nullptr);
    ~GatewayEngine() override;

    // The sendsms password; kept in memory only, never written or logged.
    void setPassword(const QString &password) { m_password = password; }
    const GatewaySettings &settings() const { return m_settings; }
    // The answer text of smsbox to the last failed call ("Authorization failed for sendsms"), empty when
    // none.
    QString gatewayAnswer() const { return m_answer; }
    // The endpoint's address with its secret, as the sms-service of smsbox must call it; empty until
    // connected.
    QString endpointUrl() const;
    quint16 endpointPort() const { return m_endpoint.port(); }

    void setPort(const QString &port) override { m_port = port; }
    QString port() const override { return m_port; }
    void setBaudRate(int baudRate) override { m_baudRate = baudRate; }
    int baudRate() const override { return m_baudRate; }
    void setParity(const QString &parity) override { m_parity = parity; }
    QString parity() const override { return m_parity; }
    void setDataBits(int dataBits) override { m_dataBits = dataBits; }
    int dataBits() const override { return m_dataBits; }
    void setStopBits(const QString &stopBits) override { m_stopBits = stopBits; }
    QString stopBits() const override { return m_stopBits; }
    void setTimeout(int ms) override { m_settings.Timeout = ms; }
    int timeout() const override { return m_settings.Timeout; }
    void setModemInitString(const QString &command) override { m_init = command; }
    QString modemInitString() const override { return m_init; }

    void setValidity(const QString &validity) override { m_validity = validity; }
    QString validity() const override { return m_validity; }
    // The gateway paces its centres itself: the pause and the retries of a phone do not apply.
    void setSendDelay(int ms) override { m_sendDelay = ms; }
    int sendDelay() const override { return m_sendDelay; }
    void setSendRetry(int retries) override { m_sendRetry = retries; }
    int sendRetry() const override { return m_sendRetry; }
    void setLongMessage(int mode) override { m_longMessage = mode; }
    int longMessage() const override { return m_longMessage; }
    void setCharacter(int characterSet) override { m_character = characterSet; }
    int character() const override { return m_character; }
    void setMessageMemory(const QString &memory) override { m_memory = memory; }
    QString messageMemory() const override { return m_memory; }
    void setFlash(bool flash) override { m_flash = flash; }
    bool flash() const override { return m_flash; }

    bool connectToPhone() override;
    void disconnectFromPhone() override;
    bool isConnected() const override { return m_connected; }
    ConnectionState state() const override
    {
        return m_connected ? ConnectionState::Connected : ConnectionState::Disconnected;
    }
    bool enterPin(const QString &pin) override;

    QString imei() const override { return {}; }
    QString imsi() const override { return {}; }
    QString model() const override { return m_model; }
    QString manufacturer() const override { return QStringLiteral("Kannel"); }
    QString network() const override { return m_network; }
    int batteryLevel() const override { return -1; }

    int errorCode() const override { return m_error; }

    bool sendMessage(const QString &number, const QString &text) override;
    int sentParts() const override { return m_sentParts; }
    QList<int> sentReferences() const override { return m_sentReferences; }
    void setStatusReportRequest(bool on) override { m_reports = on; }
    bool statusReportRequest() const override { return m_reports; }
    void cancel() override;
    SmsInbox &inbox() override { return m_inbox; }

    // SendPipeline
    int pipelineDepth() const override { return qMax(1, m_settings.InFlight); }
    void startMessage(int ticket, const QString &number, const QString &text) override;
    int outstanding() const override { return int(m_inFlight.size() + m_verdicts.size()); }
    QList<PipelineVerdict> takeVerdicts() override;

    // The sendsms address for a message, password included: for the tests of what is asked of smsbox.
    QUrl sendUrl(const QString &number, const QString &text, const QList<int> &references) const;

private:
    struct Request
    {
        int ticket;
        int parts;
        QList<int> references;
    };
    // Checks what can be checked before anything goes to the gateway; 0 or an error code.
    int checkMessage(const QString &number, const QString &text, int *parts) const;
    void onExchangeFinished(HttpExchange *exchange);
    // Runs one request to its end with the event loop turning; it is in flight meanwhile, so that cancel()
    // reaches it.
    std::unique_ptr<HttpExchange> exchangeNow(const QUrl &url);
    int verdictOf(HttpExchange *exchange);
    bool readStatusPage();

    GatewaySettings m_settings;
    QString m_password;
    GatewayNetwork *m_http; // the plugin's; null when it could not be loaded
    GatewayEndpoint m_endpoint;
    GatewayInbox m_inbox;
    QHash<HttpExchange *, Request> m_inFlight;
    QList<PipelineVerdict> m_verdicts;
    QEventLoop *m_waitLoop = nullptr; // takeVerdicts() waiting
    int m_nextReference;
    bool m_connected = false;
    bool m_busy = false;
    bool m_connecting = false;
    bool m_cancelled = false;
    int m_error = 0;
    QString m_answer;
    int m_sentParts = 0;
    QList<int> m_sentReferences;
    QString m_model;
    QString m_network;

    QString m_port;
    int m_baudRate = 115200;
    QString m_parity = QStringLiteral("N");
    int m_dataBits = 8;
    QString m_stopBits = QStringLiteral("1");
    QString m_init;
    QString m_validity;
    int m_sendDelay = 0;
    int m_sendRetry = 0;
    int m_longMessage = long_message::Concatenated;
    int m_character = character_set::Gsm7;
    QString m_memory;
    bool m_flash = false;
    bool m_reports = false;
};
