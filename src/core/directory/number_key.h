#pragma once

#include <QString>

// A number in the one form the program compares by where it chooses how (a conversation of the history, the
// name the history and the desktop notice give a sender, the stop-list, repeated numbers of a mailing):
// blanks, brackets and dashes dropped, and a Russian number written 8XXXXXXXXXX, 7XXXXXXXXXX or +7XXXXXXXXXX
// made +7XXXXXXXXXX. Another number comes back compacted; a text that is no number (a sender's name such as
// "MegaFon") comes back trimmed and otherwise as it is.
QString normalizedNumber(const QString &number);
