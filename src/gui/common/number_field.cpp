/*
 * A QValidator that accepts an optional sign followed by decimal digits whose value fits qint32.
 * Empty text or a lone sign is Intermediate; anything else is Invalid.
 */
#include "gui/common/number_field.h"

#include <QValidator>

#include <limits>

namespace {

class WholeNumberValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        qsizetype i = 0;
        if (i < input.size() && (input[i] == u'-' || input[i] == u'+')) ++i;
        if (i == input.size()) return Intermediate;
        qint64 value = 0;
        for (; i < input.size(); ++i) {
            if (input[i] < u'0' || input[i] > u'9') return Invalid;
            value = value * 10 + (input[i].unicode() - u'0');
            // Leading zeros may make the text long; only the value counts.
            if (value > qint64(std::numeric_limits<qint32>::max()) + 1) return Invalid;
        }
        // The input is non-empty here, since empty text returned Intermediate above. The cap lets
        // 2147483648 through the loop so that -2147483648 passes, while +2147483648 is refused
        // below.
        if (input[0] == u'-') value = -value;
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()
                   ? Acceptable
                   : Invalid;
    }
};

} // namespace

QValidator *newWholeNumberValidator(QObject *parent)
{
    return new WholeNumberValidator(parent);
}
