#pragma once

// The gateway's network side: the HTTP requests to smsbox and the local endpoint smsbox calls. It lives in a
// plugin of its own (libpalomir_gateway.so) because Qt Network and Qt HTTP Server bring a dozen libraries
// with them (Kerberos, the proxy resolver, Qt WebSockets): linked into the program they would all load, and
// hold back the first window, although only a connection through a gateway uses them. The engine loads the
// plugin when it is made.
//
// The interface is plain C++ over Qt Core: the objects are QObjects for their ownership only, and report by
// the callbacks given, so that no meta-object crosses between the program and the plugin.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QtPlugin>

#include <functional>

// One HTTP GET on a connection of its own, closed after the answer (HTTP/1.0).
//
// Written by hand rather than through QNetworkAccessManager because a message must go out exactly once: the
// manager queues requests per host (six at a time), keeps connections alive and writes a request again by
// itself when a kept-alive connection turns out closed, so neither the number of requests in flight nor the
// one thing that matters here — whether the request was written before the answer was lost — is ours to know.
// Here a request is written once; what became of it is one of the outcomes below.
class HttpExchange : public QObject
{
public:
    enum class Outcome {
        Pending,
        Answered,     // a status line and a body came
        NotConnected, // the server could not be reached (refused, no such host, no connection in time):
                      // nothing was written
        Lost,         // the request was written and no complete answer came (closed, reset, time-out)
    };
    using QObject::QObject;

    virtual Outcome outcome() const = 0;
    virtual int status() const = 0; // the HTTP status; 0 unless Answered
    virtual QByteArray body() const = 0;
    // Whether the request was written: from then on the server may have acted on it.
    virtual bool written() const = 0;
    // Ends the exchange now: Lost when the request was written, else NotConnected. Nothing when finished.
    virtual void abort() = 0;
};

// An HTTP server that answers GET /<secret>/<kind>?<query> with the status its handler gives, and every
// other request with 404.
class HttpListener : public QObject
{
public:
    using QObject::QObject;

    // Listens on the address ("127.0.0.1", "::1") and port (0: any free one). False when it cannot, or the
    // address is none.
    virtual bool listen(const QString &address, quint16 port) = 0;
    virtual quint16 port() const = 0;
    // The address as a URL names it: an IPv6 address in brackets.
    virtual QString urlHost() const = 0;
};

class GatewayNetwork
{
public:
    using Finished = std::function<void(HttpExchange *)>;
    using Handler = std::function<int(const QString &secret, const QString &kind, const QUrlQuery &query)>;

    virtual ~GatewayNetwork() = default;
    // Starts a GET at once. finished runs exactly once, from the event loop and never within this call, also
    // for a time-out; timeoutMs bounds the whole exchange.
    virtual HttpExchange *get(const QUrl &url, int timeoutMs, Finished finished, QObject *parent) = 0;
    // A server, not yet listening, whose requests go to the handler.
    virtual HttpListener *listener(Handler handler, QObject *parent) = 0;
};

#define PalomirGatewayNetwork_iid "org.palomir.GatewayNetwork/1"
Q_DECLARE_INTERFACE(GatewayNetwork, PalomirGatewayNetwork_iid)

// The plugin, loaded the first time it is asked for (beside the program file, in <libdir>/palomir of its
// installation, or in the build tree); null when it is nowhere or does not load.
GatewayNetwork *gatewayNetwork();
