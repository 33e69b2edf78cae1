#pragma once

#include <QDateTime>
#include <QObject>

// Where the mailing rules take the time from: quotas, pauses and quiet hours all ask it, so that a test can
// set the time instead of waiting for it.
class Clock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // The time now, in UTC.
    virtual QDateTime now() const = 0;

signals:
    // The time jumped (a clock set by hand): a wait looks again at once instead of at its next tick.
    void moved();
};

// The system's clock.
class SystemClock : public Clock
{
    Q_OBJECT

public:
    using Clock::Clock;
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
