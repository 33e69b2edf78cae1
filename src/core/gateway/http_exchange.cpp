/*
 * Carries out one HTTP/1.0 GET over a QTcpSocket of its own, driven only by socket signals and a
 * single-shot timer. The constructor starts the timer and the connect, onConnected writes the
 * request once and marks it written, and onReadyRead and onClosed gather the bytes for
 * parseAnswer. Every path, the timer's included, ends in finish(), which m_outcome guards so that
 * finished() comes once and the outcome never changes after it.
 */
#include "core/gateway/http_exchange.h"

#include <QTcpSocket>

namespace {

// An answer larger than this is no answer of smsbox's: the exchange ends as lost.
constexpr qsizetype kMaxAnswer = 1 << 20;

} // namespace

HttpExchange::HttpExchange(const QUrl &url, int timeoutMs, QObject *parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_url(url)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpExchange::abort);
    connect(m_socket, &QTcpSocket::connected, this, &HttpExchange::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) onClosed(); // else disconnected() follows
    });
    // The timer starts before the connect, so one time-out covers connecting, writing and reading;
    // when it fires, abort() picks NotConnected or Lost by m_written.
    m_timer.start(timeoutMs);
    m_socket->connectToHost(url.host(), quint16(url.port(80)));
}

HttpExchange::~HttpExchange() = default;

void HttpExchange::onConnected()
{
    if (m_outcome != Outcome::Pending) return;
    QByteArray request =
        "GET " + m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.0\r\n";
    if (request.startsWith("GET  ")) request.replace(4, 1, "/");
    // Connection: close makes the server end the connection after its answer, and that close is
    // how parseAnswer finds the end of a body that has no Content-Length.
    request += "Host: " + m_url.host(QUrl::FullyEncoded).toLatin1() + ':' +
               QByteArray::number(m_url.port(80)) + "\r\nConnection: close\r\n\r\n";
    // From the first byte on, the server may act on the request.
    m_written = true;
    m_socket->write(request);
}

void HttpExchange::onReadyRead()
{
    m_received += m_socket->readAll();
    if (m_received.size() > kMaxAnswer) {
        finish(Outcome::Lost);
        return;
    }
    parseAnswer(false);
}

void HttpExchange::onClosed()
{
    if (m_outcome != Outcome::Pending) return;
    m_received += m_socket->readAll();
    if (!m_written) {
        finish(Outcome::NotConnected);
        return;
    }
    // At the close, a body without Content-Length counts as complete; a head with no blank line
    // after it, a bad status line or a short body ends as Lost.
    if (!parseAnswer(true)) finish(Outcome::Lost);
}

// True when the answer is complete (and finished() was emitted).
bool HttpExchange::parseAnswer(bool atEnd)
{
    // Example: "HTTP/1.0 202 Accepted\r\nContent-Length: 3\r\n\r\nabcd" gives status 202 and body
    // "abc", with the extra byte dropped; lines split on '\n' keep their '\r', which trimmed()
    // removes.
    const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
    if (headEnd < 0) return false;
    const QByteArray head = m_received.left(headEnd);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/")) return false;
    bool ok = false;
    const int status = statusLine[1].toInt(&ok);
    if (!ok) return false;
    qsizetype length = -1;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    const QByteArray body = m_received.mid(headEnd + 4);
    if (length >= 0 ? body.size() < length : !atEnd) return false;
    m_status = status;
    m_body = length >= 0 ? body.left(length) : body;
    finish(Outcome::Answered);
    return true;
}

void HttpExchange::abort()
{
    if (m_outcome != Outcome::Pending) return;
    finish(m_written ? Outcome::Lost : Outcome::NotConnected);
}

void HttpExchange::finish(Outcome outcome)
{
    if (m_outcome != Outcome::Pending) return;
    m_outcome = outcome;
    m_timer.stop();
    // The socket's signals are cut from this object before the abort, so the abort's own
    // disconnected() or error cannot reach a finished exchange; finished() is emitted last, with
    // the outcome already set.
    m_socket->disconnect(this);
    m_socket->abort();
    emit finished(this);
}
