/*
 * Pure timing rules: nextAllowed() finds the earliest send time under every quota from a history
 * of send times, and pauseMs() draws the pause between messages.
 */
#include "core/sending/pacing.h"

#include <QRandomGenerator>

#include <algorithm>

namespace pacing {

qint64 nextAllowed(const QList<qint64> &sentTimes, qint64 now, const Quota &quota)
{
    QList<qint64> times = sentTimes;
    std::sort(times.begin(), times.end());
    qint64 next = now;
    const struct
    {
        int limit;
        qint64 window;
    } windows[] = {{quota.perMinute, 60 * 1000}, {quota.perHour, 3600 * 1000}, {quota.perDay, kDayMs}};
    for (const auto &w : windows) {
        if (w.limit <= 0) continue;
        // The sends still inside the window now; one more may go once all but limit - 1 of them are out.
        const auto first = std::upper_bound(times.cbegin(), times.cend(), now - w.window);
        const qsizetype inside = times.cend() - first;
        if (inside < w.limit) continue;
        // With 2 per minute and sends at now-50, now-30 and now-10 s, all 3 are inside. The one at
        // index 1 plus 60 s gives now+30 s, when only one send is left inside.
        next = std::max(next, *(first + (inside - w.limit)) + w.window);
    }
    return next;
}

qint64 pauseMs(const Pause &pause, QRandomGenerator &random)
{
    const qint64 low = qint64(std::max(0, std::min(pause.fromSeconds, pause.toSeconds))) * 1000;
    const qint64 high = qint64(std::max(0, std::max(pause.fromSeconds, pause.toSeconds))) * 1000;
    if (high <= low) return low;
    // bounded() excludes its bound, hence the +1: from 5 to 2 seconds gives low 2000, high 5000
    // and a draw of 2000 to 5000 ms.
    return low + qint64(random.bounded(quint64(high - low + 1)));
}

} // namespace pacing
