#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// One HTTP GET on a connection of its own, closed after the answer (HTTP/1.0).
//
// Written by hand rather than through QNetworkAccessManager because a message must go out exactly once: the
// manager queues requests per host (six at a time), keeps connections alive and writes a request again by
// itself when a kept-alive connection turns out closed, so neither the number of requests in flight nor the
// one thing that matters here — whether the request was written before the answer was lost — is ours to know.
// Here a request is written once; what became of it is one of the outcomes below.
class HttpExchange : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Pending,
        Answered,     // a status line and a body came
        NotConnected, // the server could not be reached (refused, no such host, no connection in time):
                      // nothing was written
        Lost,         // the request was written and no complete answer came (closed, reset, time-out)
    };

    // Starts at once; finished() follows exactly once, also for a time-out. timeoutMs bounds the whole
    // exchange.
    HttpExchange(const QUrl &url, int timeoutMs, QObject *parent = nullptr);
    ~HttpExchange() override;

    Outcome outcome() const { return m_outcome; }
    int status() const { return m_status; } // the HTTP status; 0 unless Answered
    QByteArray body() const { return m_body; }
    // Whether the request was written: from then on the server may have acted on it.
    bool written() const { return m_written; }
    // Ends the exchange now: Lost when the request was written, else NotConnected. Nothing when finished.
    void abort();

signals:
    void finished(HttpExchange *exchange);

private:
    void onConnected();
    void onReadyRead();
    void onClosed();
    void finish(Outcome outcome);
    bool parseAnswer(bool atEnd);

    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    QUrl m_url;
    QByteArray m_received;
    QByteArray m_body;
    int m_status = 0;
    bool m_written = false;
    Outcome m_outcome = Outcome::Pending;
};
