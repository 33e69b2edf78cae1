// The rules that keep a mailing safe, without a window: numbers compared as the phone book compares them,
// stop words, quotas and the random pause, repeated numbers, and the recipients' quiet hours.
#include "core/directory/number_key.h"
#include "core/directory/numbering_plan.h"
#include "core/sending/pacing.h"
#include "core/sending/quiet_hours.h"
#include "core/sending/repeats.h"
#include "core/sending/safety_settings.h"
#include "core/sending/stop_words.h"
#include "core/text/cp1251.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Durations are in milliseconds, the unit of the epoch times that the pacing functions take and
// return.
const qint64 kMinute = 60 * 1000;
const qint64 kHour = 60 * kMinute;
// A fixed "now" at noon UTC, so the quota waits are exact numbers that do not depend on the clock
// of the machine running the test.
const qint64 kT0 = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

} // namespace

class TestMailingSafety : public QObject
{
    Q_OBJECT

private slots:
    // The rows give the rule: 11 digits starting with 8 or 7, or +7 and ten digits, become +7 and
    // ten digits once blanks, brackets and dashes are dropped. A number with another country code
    // after a plus keeps its plus and loses only the blanks. Anything else, such as 10 or 12
    // digits, a short number or an empty string, comes back unchanged.
    void numbersNormalised_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("key");
        QTest::newRow("8 prefix, blanks, brackets, dashes") << "8 (916) 123-45-67"
                                                            << "+79161234567";
        QTest::newRow("7 prefix") << "79161234567"
                                  << "+79161234567";
        QTest::newRow("+7 prefix") << "+7 916 1234567"
                                   << "+79161234567";
        QTest::newRow("another country kept") << "+380 44 123 45 67"
                                              << "+380441234567";
        QTest::newRow("8 but ten digits: not Russian") << "8916123456"
                                                       << "8916123456";
        QTest::newRow("short number") << "0611"
                                      << "0611";
        QTest::newRow("twelve digits from 7") << "791612345678"
                                              << "791612345678";
        QTest::newRow("empty") << ""
                               << "";
    }
    void numbersNormalised()
    {
        QFETCH(QString, number);
        QFETCH(QString, key);
        // Two spellings of one number must give the same key, so a repeat check and a plan lookup
        // both compare keys and not the text as typed.
        QCOMPARE(normalizedNumber(number), key);
    }

    // A reply is a stop request only when, with blanks and punctuation around it removed, the
    // whole text is one stop word in any letter case. A stop word inside longer text ("не стоп",
    // "СТОП рассылку") or inside a longer word ("stopped") does not count, and neither does
    // punctuation alone or an empty reply.
    void stopWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("request");
        QTest::newRow("Стоп!") << "Стоп!" << true;
        QTest::newRow(" stop ") << " stop " << true;
        QTest::newRow("СТОП") << "СТОП" << true;
        QTest::newRow("отписаться.") << "отписаться." << true;
        QTest::newRow("\"Отписка\" with a line break") << "\"Отписка\"\n" << true;
        QTest::newRow("не стоп") << "не стоп" << false;
        QTest::newRow("СТОП рассылку") << "СТОП рассылку" << false;
        QTest::newRow("stopped") << "stopped" << false;
        QTest::newRow("punctuation alone") << "!!!" << false;
        QTest::newRow("empty") << "" << false;
    }
    void stopWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, request);
        QCOMPARE(isStopRequest(text, defaultStopWords()), request);
    }

    // The words are a setting: the user's own replace the defaults.
    void stopWordsFromSetting()
    {
        // The setting is split at commas and each piece is trimmed. Empty pieces are dropped, so "
        // Хватит , ,END" gives two words, kept in the case they were typed.
        const QStringList words = stopWordsFrom(QStringLiteral(" Хватит , ,END"));
        QCOMPARE(words, (QStringList{"Хватит", "END"}));
        // The match ignores case and trailing punctuation, as with the default words.
        QVERIFY(isStopRequest(QStringLiteral("хватит!!"), words));
        // "stop" is no longer a request, because the user's list replaces the defaults instead of
        // adding to them.
        QVERIFY(!isStopRequest(QStringLiteral("stop"), words));
    }

    // The next send as the quotas allow it, from the sends of the last day.
    void quotas_data()
    {
        // Each send is given as milliseconds before kT0, and quotas() turns it into an absolute
        // time.
        QTest::addColumn<QList<qint64>>("sent"); // ms before now
        QTest::addColumn<int>("perMinute");
        QTest::addColumn<int>("perHour");
        QTest::addColumn<int>("perDay");
        QTest::addColumn<qint64>("wait"); // ms from now
        // A limit of zero switches that quota off, so with all three at zero no number of sends
        // makes the next one wait.
        QTest::newRow("off") << QList<qint64>{1, 2, 3} << 0 << 0 << 0 << qint64(0);
        QTest::newRow("room in the minute") << QList<qint64>{10000} << 2 << 0 << 0 << qint64(0);
        // Two sends, 10 s and 50 s ago, fill a limit of two per minute. The one from 50 s ago
        // leaves the 60 s window after 10 s more, so the wait is 10000 ms.
        QTest::newRow("minute full: the oldest leaves it")
            << QList<qint64>{10000, 50000} << 2 << 0 << 0 << qint64(10000);
        // The send from 70 s ago is already outside the minute, so only one send counts and there
        // is room.
        QTest::newRow("one older than the minute") << QList<qint64>{70000, 10000} << 2 << 0 << 0 << qint64(0);
        // Three sends fill the hour. The oldest, 59 min ago, drops out after one more minute.
        QTest::newRow("hour full") << QList<qint64>{59 * kMinute, 30 * kMinute, kMinute} << 0 << 3 << 0
                                   << qint64(kMinute);
        // The minute and hour limits of ten are far from reached, but two sends fill the day limit
        // of two. The send from 23 h ago leaves the day in 1 h.
        QTest::newRow("day full, hour has room")
            << QList<qint64>{23 * kHour, 2 * kHour} << 10 << 10 << 2 << qint64(kHour);
        // The minute alone would wait 30 s, until the send from 30 s ago drops out. The hour
        // (three sends, limit three) waits 1 min for the one from 59 min ago. The larger of the
        // two waits is the answer.
        QTest::newRow("the longest wait wins")
            << QList<qint64>{59 * kMinute, 30 * kSecond(), 10 * kSecond()} << 2 << 3 << 0 << qint64(kMinute);
    }
    void quotas()
    {
        QFETCH(QList<qint64>, sent);
        QFETCH(int, perMinute);
        QFETCH(int, perHour);
        QFETCH(int, perDay);
        QFETCH(qint64, wait);
        QList<qint64> times;
        for (const qint64 before : sent)
            times << kT0 - before;
        // nextAllowed returns an absolute time, never earlier than now by these rows; subtracting
        // kT0 gives the wait. The limits go in the order per minute, per hour, per day.
        QCOMPARE(pacing::nextAllowed(times, kT0, {perMinute, perHour, perDay}) - kT0, wait);
    }

    // The bounds are in seconds. Reversed bounds are accepted as the same range, and equal bounds,
    // including zero, give a fixed pause.
    void randomPauseWithinBounds_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("3 to 7") << 3 << 7;
        QTest::newRow("reversed") << 7 << 3;
        QTest::newRow("fixed") << 5 << 5;
        QTest::newRow("none") << 0 << 0;
    }
    void randomPauseWithinBounds()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        // A fixed seed makes the 2000 draws the same on every run, so the spread checks below
        // cannot fail by chance.
        QRandomGenerator random(42);
        const qint64 low = std::min(from, to) * 1000LL, high = std::max(from, to) * 1000LL;
        // Starting least at the top and most at the bottom makes the first draw set both.
        qint64 least = high, most = low;
        for (int i = 0; i < 2000; ++i) {
            const qint64 ms = pacing::pauseMs({from, to}, random);
            // The failure message shows the draw that fell outside the range.
            QVERIFY2(ms >= low && ms <= high, qPrintable(QString::number(ms)));
            least = std::min(least, ms);
            most = std::max(most, ms);
        }
        // Spread over the range, not stuck at one end.
        QVERIFY(least - low < (high - low) / 10 + 1);
        QVERIFY(high - most < (high - low) / 10 + 1);
    }

    void repeatsAfterNormalisation()
    {
        const QStringList numbers{
            "+79161234567",     "89161234567", "8 (916) 123-45-67", "79031112233", "", "",
            "+7 903 111-22-33", "0611"};
        // The result lists the index of every entry whose key already appeared earlier. Entries 1
        // and 2 repeat entry 0, and 6 repeats 3 once normalised. The first entry of each key is
        // kept and never reported. Neither empty entry (4, 5) is reported, so empty numbers are
        // not counted as repeats of each other.
        QCOMPARE(laterRepeats(numbers), (QList<int>{1, 2, 6}));
    }

    // Three recipients in three zones at one moment: Kaliningrad (UTC+2), Moscow (+3), Kamchatka (+12).
    void quietHoursByRegion_data()
    {
        // Each row gives a UTC moment and, for each recipient, whether they are quiet then and the
        // UTC hour their quiet time ends (-1 where they are not quiet). With the default
        // QuietHours the ends fall at 09:00 local time. For example, 06:30 UTC is 08:30 in
        // Kaliningrad, quiet until 07:00 UTC. At 21:00 UTC Kamchatka reaches 09:00 and is no
        // longer quiet, so the end itself is open.
        QTest::addColumn<QTime>("utc");
        QTest::addColumn<QList<bool>>("quiet"); // Kaliningrad, Moscow, Kamchatka
        QTest::addColumn<QList<int>>("untilUtcHour");
        QTest::newRow("10:00 UTC") << QTime(10, 0) << QList<bool>{false, false, true}
                                   << QList<int>{-1, -1, 21};
        QTest::newRow("06:30 UTC") << QTime(6, 30) << QList<bool>{true, false, false}
                                   << QList<int>{7, -1, -1};
        QTest::newRow("18:30 UTC") << QTime(18, 30) << QList<bool>{false, true, true}
                                   << QList<int>{-1, 6, 21};
        QTest::newRow("21:00 UTC") << QTime(21, 0) << QList<bool>{true, true, false} << QList<int>{7, 6, -1};
    }
    void quietHoursByRegion()
    {
        QFETCH(QTime, utc);
        QFETCH(QList<bool>, quiet);
        QFETCH(QList<int>, untilUtcHour);
        NumberingPlan plan;
        // A three-row plan in the program's semicolon format, encoded to Windows-1251 because that
        // is the encoding the loader reads. Each range holds the matching test number, for example
        // 914 with 0123456.
        LoadNumberingPlan(plan, cp1251::fromUnicode(QStringLiteral(
                                    "911;4000000;4999999;Оператор;Калининградская область;01.01.2020\r\n"
                                    "916;0000000;9999999;Оператор;Москва и Московская область;01.01.2020\r\n"
                                    "914;0000000;0999999;Оператор;Камчатский край;01.01.2020\r\n")));
        const RegionClocks clocks = RegionClocks::builtIn();
        // The numbers are written in three spellings, so the lookup must normalise them before
        // finding the region.
        const QStringList numbers{"+79114000001", "89161234567", "7 914 012-34-56"};
        const QDateTime now(QDate(2026, 6, 1), utc, Qt::UTC);
        for (int i = 0; i < 3; ++i) {
            // quietUntil returns an invalid time when the recipient may be written to now.
            // Otherwise it returns the moment their quiet time ends.
            const QDateTime until =
                quietUntil(clocks.offsetsOfNumber(numbers.at(i), plan), now, QuietHours{});
            QCOMPARE(until.isValid(), quiet.at(i));
            if (until.isValid()) {
                QCOMPARE(until.toUTC().time(), QTime(untilUtcHour.at(i), 0));
                // The end always lies after now and no more than a day ahead.
                QVERIFY(until > now && until <= now.addDays(1));
            }
        }
    }

    // Every region of the program's own plan has a clock; a recipient in a region of several zones is
    // quiet while any of them is.
    void everyRegionHasAClock()
    {
        NumberingPlan plan;
        // Loading with no data fills the plan the program ships with.
        LoadNumberingPlan(plan);
        const RegionClocks clocks = RegionClocks::builtIn();
        QVERIFY(clocks.size() > 80);
        QStringList missing;
        for (qsizetype i = 0; i < plan.rowCount(); ++i) {
            const QString region = cp1251::toUnicode(plan.row(i).region);
            // The country-wide region is left out of the check; every other region in the plan
            // must be known to the clocks.
            if (!clocks.knows(region) && region != QStringLiteral("Российская Федерация")) missing << region;
        }
        // The names of regions without a clock are joined into the failure message.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(',')));
        const QList<int> yakutia = clocks.offsetsOf(QStringLiteral("Республика Саха (Якутия)"));
        QCOMPARE(yakutia.size(), 3);
        // 23:30 UTC: 08:30 in the west of the republic, 09:30 and 10:30 further east.
        const QDateTime now(QDate(2026, 6, 1), QTime(23, 30), Qt::UTC);
        // The recipient stays quiet until the last of the three zones reaches 09:00. The west is
        // at 08:30 (UTC+9), so that is 00:00 UTC on the next day; the eastern zones are already
        // past 09:00.
        QCOMPARE(quietUntil(yakutia, now, QuietHours{}), QDateTime(QDate(2026, 6, 2), QTime(0, 0), Qt::UTC));
    }

    // Off by default; what the page sets comes back after a restart, the stop words in Windows-1251.
    void settingsRoundTrip()
    {
        // The folder and the ini file inside it are removed when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("_config_.ini"));
        // The file does not exist yet, so reading it yields the defaults.
        const SafetySettings defaults = readSafetySettings(path);
        QVERIFY(!defaults.quota.any() && !defaults.pause.any() && !defaults.quietHoursOn &&
                !defaults.stopWordsOn);
        QCOMPARE(defaults.stopWords, defaultStopWords());
        SafetySettings s;
        // The quota values go in the order per minute, per hour, per day, as the checks below read
        // them back.
        s.quota = {5, 100, 400};
        s.pause = {3, 9};
        s.quietHoursOn = true;
        // The quiet hours run from 22:30 to 08:00, across midnight.
        s.quietHours = {QTime(22, 30), QTime(8, 0)};
        s.stopWordsOn = true;
        s.stopWords = {QStringLiteral("Хватит"), QStringLiteral("END")};
        QCOMPARE(writeSafetySettings(path, s), IniWriteStatus::Ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw file is checked, not only the read-back, so the words must be stored
        // comma-joined in Windows-1251 bytes.
        QVERIFY(file.readAll().contains(cp1251::fromUnicode(QStringLiteral("StopWords=Хватит,END"))));
        const SafetySettings back = readSafetySettings(path);
        QCOMPARE(back.quota.perMinute, 5);
        QCOMPARE(back.quota.perHour, 100);
        QCOMPARE(back.quota.perDay, 400);
        QCOMPARE(back.pause.fromSeconds, 3);
        QCOMPARE(back.pause.toSeconds, 9);
        QVERIFY(back.quietHoursOn && back.stopWordsOn);
        QCOMPARE(back.quietHours.from, QTime(22, 30));
        QCOMPARE(back.quietHours.to, QTime(8, 0));
        QCOMPARE(back.stopWords, s.stopWords);
    }

private:
    // A function rather than a constant of the anonymous namespace; it is usable in the data rows,
    // since member bodies see the whole class.
    static constexpr qint64 kSecond() { return 1000; }
};

// A test main with a console application object and no GUI.
QTEST_GUILESS_MAIN(TestMailingSafety)
#include "test_mailing_safety.moc"
