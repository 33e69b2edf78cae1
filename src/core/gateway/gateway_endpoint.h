#pragma once

#include "core/modem/sms_engine.h"

#include <QObject>
#include <QString>

#include <memory>

class GatewayNetwork;
class HttpListener;
class QUrlQuery;

// The local HTTP endpoint smsbox calls: its sms-service with every incoming message
// (/<secret>/incoming?from=%p&to=%P&coding=%c&charset=%C&time=%T&text=%b) and the dlr-url of each message
// that asked for reports (/<secret>/dlr?ref=<reference>&type=%d&to=%p&time=%T). A request without the right
// secret, or one that lacks what it must carry, is refused and changes nothing.
class GatewayEndpoint : public QObject
{
    Q_OBJECT
public:
    // network: the gateway plugin's side (gateway_network.h); without it the endpoint never listens.
    explicit GatewayEndpoint(GatewayNetwork *network, QObject *parent = nullptr);
    ~GatewayEndpoint() override;

    // Listens on the address ("127.0.0.1", "::1", "192.168.1.5") and port (0: any free port). False when it
    // cannot, or the address is none; listening again first closes the former one.
    bool listen(const QString &address, quint16 port, const QString &secret);
    void close();
    bool isListening() const;
    quint16 port() const;
    // "http://<address>:<port>/<secret>": what smsbox's sms-service and the dlr-url start with.
    QString baseUrl() const;

    // Decodes the text of an incoming message as smsbox hands it over (%b with %c and %C).
    static QString decodeText(const QByteArray &raw, int coding, const QByteArray &charset);

signals:
    void messageReceived(const InboxMessage &message);
    void reportReceived(const DeliveryReport &report);

private:
    // The HTTP status each answer goes out with.
    enum class Answer { Taken = 200, Forbidden = 403, BadRequest = 400 };
    Answer handle(const QString &secret, const QString &kind, const QUrlQuery &query);

    GatewayNetwork *m_network;
    std::unique_ptr<HttpListener> m_listener;
    QByteArray m_secret;
};
