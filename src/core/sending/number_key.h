#pragma once

#include <QString>

// The form under which a number is compared with another: spaces, brackets and dashes dropped, and the
// national forms of a Russian mobile number ("8 916 ...", "7916...", "+7916...") all made "+7XXXXXXXXXX".
// Anything else is returned compacted but otherwise as given (a short number, a name).
QString normalizedNumber(const QString &number);
