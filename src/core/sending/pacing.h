#pragma once

#include <QList>
#include <QtGlobal>

class QRandomGenerator;

namespace pacing {

// At most so many SMS from one SIM card (or one gateway account) in any minute, hour and day; 0 for no limit.
struct Quota
{
    int perMinute = 0;
    int perHour = 0;
    int perDay = 0;
    bool any() const { return perMinute > 0 || perHour > 0 || perDay > 0; }
};

// The longest window a quota looks back over.
inline constexpr qint64 kDayMs = 24 * 3600 * 1000;

// The earliest moment, not before now, at which one more message keeps within the quota, given the times
// (ms since 1970, any order) of the messages already sent from the card in the last day.
qint64 nextAllowed(const QList<qint64> &sentTimes, qint64 now, const Quota &quota);

// A random pause between messages: from fromSeconds to toSeconds, both included; none when both are 0.
struct Pause
{
    int fromSeconds = 0;
    int toSeconds = 0;
    bool any() const { return toSeconds > 0 || fromSeconds > 0; }
};

// A pause drawn evenly from the range (the bounds in either order), in milliseconds.
qint64 pauseMs(const Pause &pause, QRandomGenerator &random);

} // namespace pacing
