#pragma once

#include "core/modem/at_transport.h"

#include <QString>

class QSerialPort;

struct SerialSettings
{
    qint32 baudRate = 115200;
    QString parity = QStringLiteral("N");   // N, E, O, M, S
    int dataBits = 8;                       // 5..8
    QString stopBits = QStringLiteral("1"); // 1, 1.5, 2
};

// The phone's serial port.
class SerialTransport : public AtTransport
{
    Q_OBJECT
public:
    explicit SerialTransport(QObject *parent = nullptr);
    ~SerialTransport() override;

    enum class OpenResult { Opened, NoSuchDevice, Unavailable, BadSettings };
    // Opens the device (a path such as /dev/ttyUSB0) with the settings and raises DTR and RTS.
    OpenResult open(const QString &device, const SerialSettings &settings);

    bool isOpen() const override;
    bool write(const QByteArray &data) override;
    QByteArray readAll() override;
    void poll() override;
    void close() override;

private:
    void onError(int error);

    QSerialPort *m_port;
    bool m_lost = false;
    int m_generation = 0; // counts opens, so a close queued for a lost port spares the next one
};
