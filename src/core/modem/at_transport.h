#pragma once

#include <QByteArray>
#include <QObject>

// A byte stream to a phone: the serial port in the program, a recorded transcript in tests.
class AtTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // Queues bytes for the phone; false when the stream is closed.
    virtual bool write(const QByteArray &data) = 0;
    // Everything received since the last call.
    virtual QByteArray readAll() = 0;
    // Takes in at once, without waiting, what the device has received but not handed over yet (readyRead
    // follows when there was any), rather than when the event loop next gets to it.
    virtual void poll() {}
    virtual void close() = 0;

signals:
    void readyRead();
    // The stream ended on its own: the line was hung up or the device went away.
    void lost();
};
