/*
 * Turns typed text into the form the table is searched by, then finds the first plan row holding
 * it; the row's fields are copied only when a row answers.
 */
#include "core/directory/operator_lookup.h"

#include "core/text/regex.h"

QByteArray LookupNumber(const QByteArray &typed)
{
    const QByteArray withoutBlanks = RegexReplaceAll(typed, " ", "");
    // Only one prefix at the very start is replaced, so "89160000001" becomes "9160000001".
    return RegexReplaceAll(withoutBlanks, "^\\+?[78]9", "9");
}

OperatorLookup LookupOperator(const NumberingPlan &plan, const QByteArray &typed)
{
    OperatorLookup result;
    result.number = LookupNumber(typed);
    result.rowIndex = plan.rowHolding(result.number);
    if (result.found()) result.row = plan.row(result.rowIndex);
    return result;
}
