#pragma once

#include "core/text/cp1251.h"

#include <QByteArray>
#include <QString>

// Windows-1251 bytes of a UTF-8 literal, so the Cyrillic in tests stays readable.
inline QByteArray W(const char *utf8)
{
    return cp1251::fromUnicode(QString::fromUtf8(utf8));
}

// A text of n copies of one character (given as UTF-8).
inline QByteArray repeat(const char *utf8, int n)
{
    return W(utf8).repeated(n);
}
