/*
 * Maps a recipient's number to the UTC offsets its region may live by, and works out when quiet
 * hours end across all of them. fromText parses "region;hours" lines into a hash of offsets in
 * seconds. offsetsOfNumber normalises the number, finds its row in the numbering plan and looks
 * the row's region up in that hash. Any failed step falls back to Moscow's offset. quietUntil then
 * checks each offset against the window and keeps the latest end.
 */
#include "core/sending/quiet_hours.h"
#include "core/directory/number_key.h"
#include "core/directory/numbering_plan.h"
#include "core/text/cp1251.h"

#include <QFile>

namespace {

// Whether a time of day lies in [from, to), across midnight when to is earlier.
bool inside(const QTime &t, const QuietHours &h)
{
    // Equal bounds make an empty window, so nobody is ever quiet.
    if (h.from == h.to) return false;
    if (h.from < h.to) return t >= h.from && t < h.to;
    // Wrapping window, e.g. 21:00–09:00: 23:30 passes the first test, 08:59 the second, and 12:00
    // neither.
    return t >= h.from || t < h.to;
}

} // namespace

RegionClocks RegionClocks::builtIn()
{
    // Registers the compiled-in resource so the ":/" path opens; if it still fails, the table is
    // empty and every lookup gives Moscow's offset.
    Q_INIT_RESOURCE(region_offsets);
    QFile file(QStringLiteral(":/sending/region_offsets.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return fromText(file.readAll());
}

RegionClocks RegionClocks::fromText(const QByteArray &text)
{
    RegionClocks clocks;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // The last ';' splits name from hours; a line with no ';' or no name before it is skipped.
        const qsizetype semicolon = line.lastIndexOf(QLatin1Char(';'));
        if (semicolon <= 0) continue;
        QList<int> offsets;
        for (const QString &hours : line.mid(semicolon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int h = hours.trimmed().toInt(&ok);
            // Bad or out-of-range hours are dropped one by one: "X;3,abc,20" keeps only 10800.
            if (ok && h >= -12 && h <= 14) offsets << h * 3600;
        }
        // A region with no valid offset is left out; a repeated region name replaces the earlier
        // line.
        if (!offsets.isEmpty()) clocks.m_offsets.insert(line.left(semicolon).trimmed(), offsets);
    }
    return clocks;
}

QList<int> RegionClocks::offsetsOf(const QString &region) const
{
    return m_offsets.value(region.trimmed(), QList<int>{kMoscowOffset});
}

QList<int> RegionClocks::offsetsOfNumber(const QString &number, const NumberingPlan &plan) const
{
    const QString key = normalizedNumber(number);
    if (key.size() == 12 && key.startsWith(QLatin1String("+7"))) {
        // Only a 12-character key starting "+7" is looked up, with the 10 characters after "+7".
        const qsizetype row = plan.rowHolding(key.mid(2).toLatin1());
        // The plan's region text is decoded from Windows-1251 before the table lookup.
        if (row >= 0) return offsetsOf(cp1251::toUnicode(plan.row(row).region));
    }
    return {kMoscowOffset};
}

QDateTime quietUntil(const QList<int> &offsets, const QDateTime &now, const QuietHours &hours)
{
    QDateTime until;
    for (const int offset : offsets) {
        const QDateTime local = now.toOffsetFromUtc(offset);
        if (!inside(local.time(), hours)) continue;
        // The next `to` on the recipient's clock.
        QDateTime end(local.date(), hours.to, Qt::OffsetFromUTC, offset);
        // At 23:00 local, today's 09:00 is already past, so the end moves to tomorrow; at 08:00 it
        // stays today.
        if (end <= local) end = end.addDays(1);
        // Latest end wins: at 04:00 UTC with offsets +2 and +3, the ends are 07:00 and 06:00 UTC,
        // giving 07:00.
        if (!until.isValid() || end > until) until = end;
    }
    // Invalid when no clock is inside the window, and for an empty offset list.
    return until.isValid() ? until.toUTC() : QDateTime();
}
