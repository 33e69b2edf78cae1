#pragma once

#include "core/sending/clock.h"

// A clock the test sets and moves by hand: no test waits out a quota, a pause or a night.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime::currentDateTimeUtc()) : m_now(start.toUTC()) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &when)
    {
        m_now = when.toUTC();
        emit moved();
    }
    void advance(qint64 ms) { set(m_now.addMSecs(ms)); }

private:
    QDateTime m_now;
};
