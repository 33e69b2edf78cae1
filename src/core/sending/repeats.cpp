/*
 * Finds later duplicates by inserting each normalised number into a set and noting the positions
 * where the set did not grow.
 */
#include "core/sending/repeats.h"
#include "core/directory/number_key.h"

#include <QSet>

QList<int> laterRepeats(const QStringList &numbers)
{
    QList<int> out;
    QSet<QString> seen;
    seen.reserve(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString key = normalizedNumber(numbers.at(i));
        if (key.isEmpty()) continue;
        const qsizetype before = seen.size();
        seen.insert(key);
        // Keys A, B, A give {2}.
        if (seen.size() == before) out << int(i);
    }
    return out;
}
