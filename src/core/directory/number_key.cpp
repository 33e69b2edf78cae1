#include "core/directory/number_key.h"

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
    // A stop-list of a million numbers and a mailing's repeat check go through here once per entry: one pass
    // over the characters, no pattern.
    QString compact;
    compact.reserve(number.size());
    for (const QChar c : number) {
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')')) continue;
        compact.append(c);
    }
    const QStringView digits = QStringView(compact).sliced(compact.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (!allDigits(digits)) return number.trimmed();
    // Eleven digits after the country's own prefixes: the trunk "8", the country code "7" with or without
    // "+".
    if (digits.size() == 11 && (digits.startsWith(QLatin1Char('8')) || digits.startsWith(QLatin1Char('7'))) &&
        (digits.size() == compact.size() || digits.startsWith(QLatin1Char('7'))))
        return QStringLiteral("+7") + digits.mid(1).toString();
    return compact;
}
