#pragma once

#include "core/sending/pacing.h"
#include "core/sending/quiet_hours.h"
#include "core/settings/inifile.h"

#include <QString>
#include <QStringList>

// What keeps a mailing from getting its SIM card blocked and its recipients annoyed: the quotas per card, a
// random pause between messages, the recipients' quiet hours and the stop words that put a sender on the
// stop-list. Everything off by default: a mailing then goes as it always went. The section Safety of the
// settings file.
struct SafetySettings
{
    pacing::Quota quota;
    pacing::Pause pause;
    bool quietHoursOn = false;
    QuietHours quietHours;
    bool stopWordsOn = false; // an incoming stop word puts its sender on the stop-list
    QStringList stopWords;    // the words; the default ones when the file names none
};

SafetySettings readSafetySettings(const QString &path);
IniWriteStatus writeSafetySettings(const QString &path, const SafetySettings &settings);
