#include "core/sending/number_key.h"

namespace {

bool allDigits(QStringView text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

QString normalizedNumber(const QString &number)
{
    QString compact;
    compact.reserve(number.size());
    for (const QChar c : number) {
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')')) continue;
        compact.append(c);
    }
    // Eleven digits after the country's own prefixes: the trunk "8", the country code "7" with or without
    // "+".
    if (compact.size() == 11 && allDigits(compact) &&
        (compact.startsWith(QLatin1Char('8')) || compact.startsWith(QLatin1Char('7'))))
        return QStringLiteral("+7") + compact.mid(1);
    return compact;
}
