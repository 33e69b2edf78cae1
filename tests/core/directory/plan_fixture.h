#pragma once

#include "core/text/cp1251.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Rows of the registry's own form, kept small so that each lookup case has one known answer. Row 4 is one of
// the registry's five-field lines (operator and region in one field, no date).
inline const QStringList &planFixtureLines()
{
    static const QStringList lines = {
        QStringLiteral("964;4900000;4999999;ОАО \"Вымпел-Коммуникации\";Ивановская область;25.12.2008"),
        QStringLiteral("916;0000000;9999999;ОАО \"Мобильные Телесистемы\";Москва;26.09.2001"),
        QStringLiteral("905;0580000;0599999;ОАО \"Вымпел-Коммуникации\";Ивановская область;18.03.2004"),
        QStringLiteral("901;4970000;4979999;Филиал ЗАО \"Астарта\" в республике Северная Осетия;"
                       "Республика Северная Осетия;01.01.2000"),
        QStringLiteral("901;9610000;9619999;Парма NMT Республика Калмыкия;01.07.2007"),
    };
    return lines;
}

// The lines as a table file: Windows-1251, every line ended by CR LF.
inline QByteArray planFixtureBytes(const QStringList &lines = planFixtureLines())
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp1251::fromUnicode(line) + "\r\n";
    return bytes;
}

inline QByteArray w1251(const QString &text)
{
    return cp1251::fromUnicode(text);
}
