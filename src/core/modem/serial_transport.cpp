/*
 * SerialTransport drives the phone's port through a QSerialPort. open() checks the settings before
 * it touches the device, opens it, applies them and raises DTR and RTS. An error meaning the
 * device went away marks the port lost, emits lost() and queues a close. The close carries the
 * current open's generation, so it spares a port opened after the loss. Until the next open,
 * isOpen() is false, so write, readAll and poll do nothing.
 */
#include "core/modem/serial_transport.h"

#include <QFileInfo>
#include <QSerialPort>

namespace {

std::optional<QSerialPort::Parity> parityOf(const QString &text)
{
    // Trimmed and upper-cased: " e " gives EvenParity. Any other text gives nothing, which open()
    // reports as BadSettings.
    const QString key = text.trimmed().toUpper();
    if (key == u"N") return QSerialPort::NoParity;
    if (key == u"E") return QSerialPort::EvenParity;
    if (key == u"O") return QSerialPort::OddParity;
    if (key == u"M") return QSerialPort::MarkParity;
    if (key == u"S") return QSerialPort::SpaceParity;
    return std::nullopt;
}

std::optional<QSerialPort::StopBits> stopBitsOf(const QString &text)
{
    const QString key = text.trimmed();
    if (key == u"1") return QSerialPort::OneStop;
    // Takes a decimal comma as well as a point.
    if (key == u"1.5" || key == u"1,5") return QSerialPort::OneAndHalfStop;
    if (key == u"2") return QSerialPort::TwoStop;
    return std::nullopt;
}

} // namespace

SerialTransport::SerialTransport(QObject *parent) : AtTransport(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &AtTransport::readyRead);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(static_cast<int>(error)); });
}

SerialTransport::~SerialTransport()
{
    close();
}

SerialTransport::OpenResult SerialTransport::open(const QString &device, const SerialSettings &settings)
{
    // Bumping the generation makes a close still queued from the previous port's loss do nothing.
    close();
    m_lost = false;
    ++m_generation;
    const std::optional<QSerialPort::Parity> parity = parityOf(settings.parity);
    const std::optional<QSerialPort::StopBits> stopBits = stopBitsOf(settings.stopBits);
    // A bad setting is refused before the device is opened, so its lines are never touched.
    if (!parity || !stopBits || settings.dataBits < 5 || settings.dataBits > 8 || settings.baudRate <= 0)
        return OpenResult::BadSettings;
    if (device.isEmpty() || !QFileInfo::exists(device)) return OpenResult::NoSuchDevice;

    m_port->setPortName(device);
    // DeviceNotFoundError means NoSuchDevice; any other failure, such as a busy or forbidden
    // device, means Unavailable.
    if (!m_port->open(QIODevice::ReadWrite))
        return m_port->error() == QSerialPort::DeviceNotFoundError ? OpenResult::NoSuchDevice
                                                                   : OpenResult::Unavailable;
    if (!m_port->setBaudRate(settings.baudRate) || !m_port->setParity(*parity) ||
        !m_port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)) ||
        !m_port->setStopBits(*stopBits) || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        // Closed so a half-configured port is not left open.
        m_port->close();
        return OpenResult::BadSettings;
    }
    // Many phones answer only with DTR raised. A pseudo-terminal has no modem lines: that failure is
    // harmless.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(true);
    // Clears any error from setting the lines, such as on a pseudo-terminal.
    m_port->clearError();
    return OpenResult::Opened;
}

bool SerialTransport::isOpen() const
{
    // A lost port counts as closed even before its queued close runs.
    return m_port->isOpen() && !m_lost;
}

bool SerialTransport::write(const QByteArray &data)
{
    // A partial write counts as failure.
    return isOpen() && m_port->write(data) == data.size();
}

QByteArray SerialTransport::readAll()
{
    return isOpen() ? m_port->readAll() : QByteArray();
}

void SerialTransport::poll()
{
    // Zero wait: takes in input already pending without blocking.
    if (isOpen()) m_port->waitForReadyRead(0);
}

void SerialTransport::close()
{
    if (m_port->isOpen()) m_port->close();
}

void SerialTransport::onError(int error)
{
    switch (static_cast<QSerialPort::SerialPortError>(error)) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // The device went away (a USB phone unplugged, the other end of a terminal closed). The port is
        // closed from the event loop, not from inside its own notifier.
        if (m_port->isOpen() && !m_lost) {
            m_lost = true;
            // Lost at generation 3 and reopened (4) before the queued call runs: 3 != 4, so the
            // new port stays open.
            const int generation = m_generation;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_generation) close();
                },
                Qt::QueuedConnection);
            emit lost();
        }
        break;
    // Other errors do not end the connection here.
    default:
        break;
    }
}
