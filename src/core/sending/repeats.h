#pragma once

#include <QList>
#include <QStringList>

// Positions (in the order given) of the numbers that repeat one before them once both are normalised
// (normalizedNumber): the first entry of each number is kept, these are the later ones. Empty numbers never
// repeat.
QList<int> laterRepeats(const QStringList &numbers);
