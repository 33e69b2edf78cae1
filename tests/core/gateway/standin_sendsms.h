#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

// A stand-in for smsbox's sendsms interface on loopback: records every request it reads and answers each as
// told. Enough HTTP for the gateway engine (one GET per connection), nothing more.
class StandinSendsms : public QObject
{
public:
    enum class Behaviour {
        Answer, // status and body below, after delayMs
        Close,  // reads the request and closes without a word
        Silent, // reads the request and never answers
    };
    Behaviour behaviour = Behaviour::Answer;
    int status = 202;
    QByteArray body = "0: Accepted for delivery";
    int delayMs = 0;
    // Answers by the request: when set, it decides the status and body of each.
    std::function<std::pair<int, QByteArray>(const QUrlQuery &)> answerFor;

    QList<QUrl> requests; // in the order they were read
    int open = 0;         // requests read and not yet answered
    int mostOpen = 0;     // the most that were open at once

    StandinSendsms()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/cgi-bin/sendsms").arg(port()); }
    // A port where nothing listens any more.
    static QString downUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/cgi-bin/sendsms").arg(port);
    }

private:
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        buffer.clear();
        const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(line.split(' ').value(1)));
        requests.append(url);
        ++open;
        mostOpen = std::max(mostOpen, open);
        switch (behaviour) {
        case Behaviour::Close:
            --open;
            socket->close();
            return;
        case Behaviour::Silent:
            return;
        case Behaviour::Answer:
            break;
        }
        int code = status;
        QByteArray text = body;
        if (answerFor) std::tie(code, text) = answerFor(QUrlQuery(url));
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delayMs, this, [this, guard, code, text] {
            --open;
            if (!guard) return;
            if (code == 0) { // the answer is lost
                guard->abort();
                return;
            }
            guard->write("HTTP/1.1 " + QByteArray::number(code) +
                         " X\r\nServer: Kannel/1.4.5\r\nContent-Length: " + QByteArray::number(text.size()) +
                         "\r\nContent-type: text/html\r\n\r\n" + text);
            guard->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
