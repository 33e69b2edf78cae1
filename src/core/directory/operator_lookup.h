#pragma once

#include "core/directory/numbering_plan.h"

#include <QByteArray>

// The number as the table is searched for it: every blank removed, then a leading 79 or 89, with or without
// "+", turned into 9, so +7 916 000 0001 becomes 9160000001. Other texts keep their form.
QByteArray LookupNumber(const QByteArray &typed);

// The outcome of one lookup.
struct OperatorLookup
{
    QByteArray number;       // the number as searched (LookupNumber of the input)
    qsizetype rowIndex = -1; // the answering row, -1 when no row holds the number
    NumberingPlanRow row;    // that row's fields when found

    bool found() const { return rowIndex >= 0; }
};

// Finds which operator and region the number belongs to: the first row of the plan whose keys hold
// LookupNumber(typed).
OperatorLookup LookupOperator(const NumberingPlan &plan, const QByteArray &typed);
