#include "serial_wire.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Bytes go out in slices of about this long, as a UART's FIFO hands them on, rather than one timer per byte.
constexpr qint64 SliceNs = 2'000'000;

} // namespace

SerialWire::SerialWire(QObject *parent) : QObject(parent)
{
    m_clock.start();
    for (int d = 0; d < 2; ++d) {
        m_directions[d].timer.setSingleShot(true);
        m_directions[d].timer.setTimerType(Qt::PreciseTimer);
        connect(&m_directions[d].timer, &QTimer::timeout, this, [this, d] { release(d); });
    }
}

void SerialWire::setBaud(int baud)
{
    m_baud = std::max(0, baud);
    // A new rate applies to what is still queued, from now on.
    for (int d = 0; d < 2; ++d) {
        m_directions[d].nextStartNs = m_clock.nsecsElapsed();
        release(d);
    }
}

void SerialWire::fromClient(const QByteArray &bytes)
{
    enqueue(0, bytes);
}

void SerialWire::toClient(const QByteArray &bytes)
{
    enqueue(1, bytes);
}

void SerialWire::reset()
{
    for (Direction &d : m_directions) {
        d.queued.clear();
        d.timer.stop();
    }
    for (const auto &then : std::exchange(m_afterSent, {}))
        then();
}

void SerialWire::afterSent(const std::function<void()> &then)
{
    if (m_directions[1].queued.isEmpty()) {
        then();
        return;
    }
    m_afterSent.append(then);
}

void SerialWire::enqueue(int direction, const QByteArray &bytes)
{
    if (bytes.isEmpty()) return;
    Direction &d = m_directions[direction];
    if (m_baud <= 0) {
        deliver(direction, bytes);
        return;
    }
    // An idle line starts the first byte now; a busy one after the bytes before it.
    if (d.queued.isEmpty()) d.nextStartNs = std::max(d.nextStartNs, m_clock.nsecsElapsed());
    d.queued += bytes;
    if (!d.timer.isActive()) release(direction);
}

void SerialWire::release(int direction)
{
    Direction &d = m_directions[direction];
    if (d.queued.isEmpty()) return;
    if (m_baud <= 0) {
        deliver(direction, std::exchange(d.queued, {}));
        return;
    }
    // Every byte whose last bit is through by now, judged by the clock, not by how late the timer fired.
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 perByte = byteNs();
    const qint64 through =
        std::min<qint64>(d.queued.size(), std::max<qint64>(0, now - d.nextStartNs) / perByte);
    if (through > 0) {
        d.nextStartNs += through * perByte;
        deliver(direction, d.queued.left(through));
        d.queued.remove(0, through);
    }
    if (d.queued.isEmpty()) {
        if (direction == 1)
            for (const auto &then : std::exchange(m_afterSent, {}))
                then();
        return;
    }
    const qint64 slice = std::clamp<qint64>(SliceNs / perByte, 1, d.queued.size());
    const qint64 waitNs = d.nextStartNs + slice * perByte - now;
    d.timer.start(std::chrono::milliseconds((std::max<qint64>(waitNs, 0) + 999'999) / 1'000'000));
}

void SerialWire::deliver(int direction, const QByteArray &bytes)
{
    m_counted[direction] += bytes.size();
    if (direction == 0)
        emit deliverToPhone(bytes);
    else
        emit deliverToClient(bytes);
}
