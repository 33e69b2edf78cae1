#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

class NumberingPlan;

// Hours in which a mailing writes to nobody, by the recipient's own clock: from `from` to `to`, across
// midnight when `to` comes first (21:00 to 09:00).
struct QuietHours
{
    QTime from{21, 0};
    QTime to{9, 0};
};

// The regions' UTC offsets (data/region_offsets.txt): which clocks a recipient's number may live by.
class RegionClocks
{
public:
    // The table built into the program.
    static RegionClocks builtIn();
    // Lines "region;offset[,offset...]" in hours; '#' starts a comment line. UTF-8.
    static RegionClocks fromText(const QByteArray &text);

    // The offsets (seconds) of a region as the numbering plan names it; Moscow's for one not in the table.
    QList<int> offsetsOf(const QString &region) const;
    // The offsets of a number's region by the plan; Moscow's for a number the plan does not place.
    QList<int> offsetsOfNumber(const QString &number, const NumberingPlan &plan) const;
    bool knows(const QString &region) const { return m_offsets.contains(region.trimmed()); }
    qsizetype size() const { return m_offsets.size(); }

private:
    QHash<QString, QList<int>> m_offsets;
};

// Moscow's offset, for recipients of no known region.
inline constexpr int kMoscowOffset = 3 * 3600;

// When the quiet hours of a recipient living by these offsets end, if they hold now (a recipient of several
// possible clocks is quiet while any of them is); an invalid time when a message may go now.
QDateTime quietUntil(const QList<int> &offsets, const QDateTime &now, const QuietHours &hours);
