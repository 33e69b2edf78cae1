/*
 * Reads and writes the Safety section as a SafetySettings. A read loads the file once for all
 * keys, and a write replaces it once. Negative counts read as 0. Unparsable times take QuietHours'
 * defaults. Switches are on only for exactly 1. Stop words are stored as one comma-separated
 * Windows-1251 value.
 */
#include "core/sending/safety_settings.h"
#include "core/sending/stop_words.h"
#include "core/text/cp1251.h"

#include <algorithm>

namespace {

const QByteArray kSafety = "Safety";

QTime timeFrom(const QByteArray &text, const QTime &def)
{
    const QTime t = QTime::fromString(QString::fromLatin1(text.trimmed()), QStringLiteral("H:mm"));
    // Missing or unparsable text such as "25:00" gives the default time.
    return t.isValid() ? t : def;
}

int nonNegative(const IniDocument &ini, const char *key)
{
    // A missing key or a negative value such as -5 reads as 0.
    return std::max(0, ini.readInteger(kSafety, key, 0));
}

} // namespace

SafetySettings readSafetySettings(const QString &path)
{
    const IniDocument ini = IniFile(path).load();
    SafetySettings s;
    s.quota.perMinute = nonNegative(ini, "PerMinute");
    s.quota.perHour = nonNegative(ini, "PerHour");
    s.quota.perDay = nonNegative(ini, "PerDay");
    s.pause.fromSeconds = nonNegative(ini, "PauseFrom");
    s.pause.toSeconds = nonNegative(ini, "PauseTo");
    // Only exactly 1 turns quiet hours on; 2 or text leaves them off.
    s.quietHoursOn = ini.readInteger(kSafety, "QuietHours", 0) == 1;
    const QuietHours defaults;
    s.quietHours.from = timeFrom(ini.readString(kSafety, "QuietFrom", {}), defaults.from);
    s.quietHours.to = timeFrom(ini.readString(kSafety, "QuietTo", {}), defaults.to);
    s.stopWordsOn = ini.readInteger(kSafety, "StopWordsOn", 0) == 1;
    const auto words = ini.value(kSafety, "StopWords");
    // A missing key gives the default words; a present but empty key gives an empty list.
    s.stopWords = words ? stopWordsFrom(cp1251::toUnicode(*words)) : defaultStopWords();
    return s;
}

IniWriteStatus writeSafetySettings(const QString &path, const SafetySettings &s)
{
    const auto number = [](int n) { return QByteArray::number(n); };
    // Times are written "HH:mm", which timeFrom reads back. Stop words are joined with commas, as
    // stopWordsFrom splits them.
    const QList<IniEntry> entries{
        {kSafety, "PerMinute", number(s.quota.perMinute)},
        {kSafety, "PerHour", number(s.quota.perHour)},
        {kSafety, "PerDay", number(s.quota.perDay)},
        {kSafety, "PauseFrom", number(s.pause.fromSeconds)},
        {kSafety, "PauseTo", number(s.pause.toSeconds)},
        {kSafety, "QuietHours", number(s.quietHoursOn ? 1 : 0)},
        {kSafety, "QuietFrom", s.quietHours.from.toString(QStringLiteral("HH:mm")).toLatin1()},
        {kSafety, "QuietTo", s.quietHours.to.toString(QStringLiteral("HH:mm")).toLatin1()},
        {kSafety, "StopWordsOn", number(s.stopWordsOn ? 1 : 0)},
        {kSafety, "StopWords", cp1251::fromUnicode(stopWordsSetting(s.stopWords))},
    };
    return IniFile(path).writeValues(entries);
}
