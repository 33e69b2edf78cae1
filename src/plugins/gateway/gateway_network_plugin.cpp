// The gateway's network side as a plugin: Qt Network for the requests, Qt HTTP Server for the endpoint
// (core/gateway/gateway_network.h says why it is apart).
#include "core/gateway/gateway_network.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// An answer larger than this is no answer of smsbox's: the exchange ends as lost.
constexpr qsizetype kMaxAnswer = 1 << 20;

class SocketExchange : public HttpExchange
{
public:
    SocketExchange(const QUrl &url, int timeoutMs, GatewayNetwork::Finished finished, QObject *parent)
        : HttpExchange(parent), m_socket(new QTcpSocket(this)), m_url(url), m_finished(std::move(finished))
    {
        // The single-shot timer covers connecting, writing and reading together. When it fires,
        // abort() picks Lost or NotConnected from m_written.
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &SocketExchange::abort);
        connect(m_socket, &QTcpSocket::connected, this, &SocketExchange::onConnected);
        connect(m_socket, &QTcpSocket::readyRead, this, &SocketExchange::onReadyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, &SocketExchange::onClosed);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError) onClosed(); // else disconnected() follows
        });
        m_timer.start(timeoutMs);
        // A URL without a port goes to port 80, the same number the Host header carries.
        m_socket->connectToHost(url.host(), quint16(url.port(80)));
    }

    Outcome outcome() const override { return m_outcome; }
    int status() const override { return m_status; }
    QByteArray body() const override { return m_body; }
    bool written() const override { return m_written; }
    void abort() override
    {
        // Once an outcome is set, a late timeout or an outside abort changes nothing.
        if (m_outcome != Outcome::Pending) return;
        finish(m_written ? Outcome::Lost : Outcome::NotConnected);
    }

private:
    void onConnected()
    {
        if (m_outcome != Outcome::Pending) return;
        QByteArray request =
            "GET " + m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.0\r\n";
        if (request.startsWith("GET  ")) request.replace(4, 1, "/");
        // The Host header always names the port. "Connection: close" makes the server close the
        // socket, which lets onClosed end a body that has no Content-Length.
        request += "Host: " + m_url.host(QUrl::FullyEncoded).toLatin1() + ':' +
                   QByteArray::number(m_url.port(80)) + "\r\nConnection: close\r\n\r\n";
        // From the first byte on, the server may act on the request.
        m_written = true;
        m_socket->write(request);
    }

    void onReadyRead()
    {
        m_received += m_socket->readAll();
        // The cap is checked on everything received so far, before parsing, so a server that never
        // sends the blank line still ends the exchange.
        if (m_received.size() > kMaxAnswer) {
            finish(Outcome::Lost);
            return;
        }
        parseAnswer(false);
    }

    void onClosed()
    {
        if (m_outcome != Outcome::Pending) return;
        m_received += m_socket->readAll();
        // A close before the request was written counts as not connected. After it, the answer is
        // parsed with atEnd set, so a body without a length is taken as it stands.
        if (!m_written) {
            finish(Outcome::NotConnected);
            return;
        }
        if (!parseAnswer(true)) finish(Outcome::Lost);
    }

    // True when the answer is complete (and the exchange finished).
    bool parseAnswer(bool atEnd)
    {
        // Nothing counts until the blank line after the headers has arrived. The headers are split
        // on '\n', and trimming removes the '\r' left on each line.
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0) return false;
        const QByteArray head = m_received.left(headEnd);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        // A malformed status line returns false. From onReadyRead that means waiting for more
        // data; from onClosed it ends the exchange as Lost.
        if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/")) return false;
        bool ok = false;
        const int status = statusLine[1].toInt(&ok);
        if (!ok) return false;
        qsizetype length = -1;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // The header name is matched without regard to case, and a later Content-Length
            // replaces an earlier one.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        const QByteArray body = m_received.mid(headEnd + 4);
        // Example: "HTTP/1.0 202 Accepted\r\nContent-Length: 3\r\n\r\nOK!" gives status 202 and
        // body "OK!". Bytes beyond the length are dropped. Without a length, the body is complete
        // only when the socket closes.
        if (length >= 0 ? body.size() < length : !atEnd) return false;
        m_status = status;
        m_body = length >= 0 ? body.left(length) : body;
        finish(Outcome::Answered);
        return true;
    }

    void finish(Outcome outcome)
    {
        if (m_outcome != Outcome::Pending) return;
        m_outcome = outcome;
        m_timer.stop();
        // Disconnecting first keeps the disconnected and error signals that abort() raises from
        // reaching onClosed again.
        m_socket->disconnect(this);
        m_socket->abort();
        // From the event loop, whatever ended it: the one who started the exchange may be inside a call of
        // its own (an abort, a socket error reported as the connection starts) and must not be re-entered.
        // Gone with the exchange when it is deleted first.
        QMetaObject::invokeMethod(
            this, [this] { m_finished(this); }, Qt::QueuedConnection);
    }

    QTcpSocket *m_socket;
    QTimer m_timer;
    QUrl m_url;
    GatewayNetwork::Finished m_finished;
    QByteArray m_received;
    QByteArray m_body;
    int m_status = 0;
    bool m_written = false;
    Outcome m_outcome = Outcome::Pending;
};

class ServerListener : public HttpListener
{
public:
    ServerListener(GatewayNetwork::Handler handler, QObject *parent)
        : HttpListener(parent), m_handler(std::move(handler))
    {}

    bool listen(const QString &addressText, quint16 port) override
    {
        // The old server is dropped before the new one listens, so a failed listen leaves nothing
        // listening and port() returning 0.
        m_server.reset();
        m_port = 0;
        const QHostAddress address(addressText);
        if (address.isNull()) return false;
        auto server = std::make_unique<QHttpServer>();
        // Example: "/abc/sent?x=1" calls the handler with "abc", "sent" and the query "x=1". The
        // int it returns becomes the response status code.
        server->route(QStringLiteral("/<arg>/<arg>"),
                      [this](const QString &secret, const QString &kind, const QHttpServerRequest &request) {
                          return QHttpServerResponse(
                              QHttpServerResponder::StatusCode(m_handler(secret, kind, request.query())));
                      });
        // listen() returns the port actually bound, or 0 on failure, so a requested port of 0 lets
        // the system choose one.
        const quint16 bound = server->listen(address, port);
        if (bound == 0) return false;
        m_server = std::move(server);
        m_port = bound;
        // An IPv6 address is put in brackets so it can stand as the host of a URL.
        m_host = address.protocol() == QAbstractSocket::IPv6Protocol
                     ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                     : address.toString();
        return true;
    }
    quint16 port() const override { return m_port; }
    QString urlHost() const override { return m_host; }

private:
    GatewayNetwork::Handler m_handler;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QString m_host;
};

} // namespace

class GatewayNetworkPlugin : public QObject, public GatewayNetwork
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PalomirGatewayNetwork_iid)
    Q_INTERFACES(GatewayNetwork)

public:
    // The exchange starts its timer and connection in its constructor. The parent given owns it.
    HttpExchange *get(const QUrl &url, int timeoutMs, Finished finished, QObject *parent) override
    {
        return new SocketExchange(url, timeoutMs, std::move(finished), parent);
    }
    HttpListener *listener(Handler handler, QObject *parent) override
    {
        return new ServerListener(std::move(handler), parent);
    }
};

#include "gateway_network_plugin.moc"
