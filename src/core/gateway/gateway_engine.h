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
// account with the gateway and opens the endpoint; the phone's port settings, its pause and its retries mean
// nothing here (the gateway paces its centres itself) and are only kept, and the time limit starts as the
// gateway's own. A message is confirmed by smsbox's 202 answer: the gateway has it and sends it on by itself.
class GatewayEngine : public SmsEngine, public SendPipeline
{
    Q_OBJECT
public:
    explicit GatewayEngine(const GatewaySettings &settings, QObject *parent = nullptr);
    ~GatewayEngine() override;

    // The sendsms password; kept in memory only, never written or logged.
    void setPassword(const QString &password) { m_password = password; }
    // As the engine was made with; the time limit in use is timeout().
    const GatewaySettings &settings() const { return m_settings; }
    // The answer text of smsbox to the last failed call ("Authorization failed for sendsms"), empty when
    // none.
    QString gatewayAnswer() const { return m_answer; }
    // The endpoint's address with its secret, as the sms-service of smsbox must call it; empty until
    // connected.
    QString endpointUrl() const;
    quint16 endpointPort() const { return m_endpoint.port(); }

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
};
