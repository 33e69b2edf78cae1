#pragma once

// The cable between the client's port and the phone. Without a rate it hands bytes on at once, as the
// pseudo-terminal does; with one it lets them through no faster than a serial line of that rate would
// (10 bits a byte: start, 8 data, stop), in each direction on its own, as on a full-duplex line.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class SerialWire : public QObject
{
    Q_OBJECT
public:
    explicit SerialWire(QObject *parent = nullptr);

    // Bits per second; 0 takes away the pacing (bytes in flight are handed on at once).
    void setBaud(int baud);
    int baud() const { return m_baud; }

    // Bytes the client wrote, on their way to the phone.
    void fromClient(const QByteArray &bytes);
    // Bytes of the phone, on their way to the client.
    void toClient(const QByteArray &bytes);
    // The client closed the port: what is still on the wire is lost with it.
    void reset();
    // Runs `then` once the bytes handed to toClient() so far have reached the client.
    void afterSent(const std::function<void()> &then);

    // Bytes that went over the wire in each direction since the last clearCounts().
    qint64 bytesFromClient() const { return m_counted[0]; }
    qint64 bytesToClient() const { return m_counted[1]; }
    void clearCounts() { m_counted[0] = m_counted[1] = 0; }

signals:
    void deliverToPhone(const QByteArray &bytes);
    void deliverToClient(const QByteArray &bytes);

private:
    struct Direction
    {
        QByteArray queued;      // not yet through
        qint64 nextStartNs = 0; // when the first queued byte started (or starts) on the wire
        QTimer timer;
    };
    void enqueue(int direction, const QByteArray &bytes);
    void release(int direction);
    void deliver(int direction, const QByteArray &bytes);
    qint64 byteNs() const { return 10'000'000'000LL / m_baud; }

    int m_baud = 0;
    QElapsedTimer m_clock;
    Direction m_directions[2]; // 0 to the phone, 1 to the client
    qint64 m_counted[2] = {0, 0};
    QList<std::function<void()>> m_afterSent;
};
