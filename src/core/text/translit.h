#pragma once

#include <QByteArray>

// Every Russian letter replaced by Latin letters ("Щука" gives "Schuka", "объём" gives "ob'yom"), so the text
// is measured and sent with the Latin budget. Everything else passes unchanged.
QByteArray Rus2Translit(const QByteArray &text);

// Latin text turned back into Russian letters: the letter groups first ("sch", "Sch", "yo", "zh", ...; exact
// case, so "SCH" is three letters), then single letters. Not an exact inverse of Rus2Translit: ъ comes back
// as ь, ы as у, э as е, and q, w, x stay Latin.
QByteArray Translit2Rus(const QByteArray &text);
