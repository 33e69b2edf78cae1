// Reading the entries of the two mailing lists, filling the personal template, and the page totals.
#include "core/sending/list_entry.h"
#include "core/sending/mailing_texts.h"
#include "core/text/cyr.h"
#include "core/text/regex.h"

#include <QTest>

// Registers the fault enum so it can be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(EntryFault)

class TestMailingTexts : public QObject
{
    Q_OBJECT

private slots:
    void listEntry_data();
    void listEntry();
    void personalEntry_data();
    void personalEntry();
    void entriesAgreeWithThePatterns_data();
    void entriesAgreeWithThePatterns();
    void entrySpanningLinesTakesTheLastLine();
    void placeholders_data();
    void placeholders();
    void generalMessageWithoutName();
    void defaultTemplates();
    void listTotal_data();
    void listTotal();
    void personalTotal_data();
    void personalTotal();
};

void TestMailingTexts::listEntry_data()
{
    // A list entry is an optional plus and 11 to 14 digits, then ";" or "|", then any spaces, then
    // text that is not empty. Otherwise the fault is NoNumber, or Empty for a blank entry, and
    // both the phone and the text stay empty.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<EntryFault>("fault");
    const auto ok = EntryFault::None;
    const auto none = EntryFault::NoNumber;
    QTest::newRow("plus, 11 digits, semicolon")
        << W("+79001234567;Привет") << QByteArray("+79001234567") << W("Привет") << ok;
    QTest::newRow("no plus") << QByteArray("89001234567;Hi") << QByteArray("89001234567") << QByteArray("Hi")
                             << ok;
    QTest::newRow("14 digits") << QByteArray("+12345678901234;x") << QByteArray("+12345678901234")
                               << QByteArray("x") << ok;
    QTest::newRow("bar followed by spaces")
        << QByteArray("79001234567|   text") << QByteArray("79001234567") << QByteArray("text") << ok;
    // Only the first separator splits; later ";" and "|" are part of the text.
    QTest::newRow("further separators belong to the text")
        << QByteArray("79001234567;a;b|c") << QByteArray("79001234567") << QByteArray("a;b|c") << ok;
    QTest::newRow("markers kept") << QByteArray("79001234567;a~b") << QByteArray("79001234567")
                                  << QByteArray("a~b") << ok;
    // Blanks and tabs are trimmed from both ends of the whole entry before it is read.
    QTest::newRow("entry trimmed") << QByteArray(" \t+79001234567;  text \t") << QByteArray("+79001234567")
                                   << QByteArray("text") << ok;
    QTest::newRow("10 digits") << QByteArray("7900123456;x") << QByteArray() << QByteArray() << none;
    QTest::newRow("15 digits") << QByteArray("790012345678901;x") << QByteArray() << QByteArray() << none;
    // The separator must follow the last digit directly.
    QTest::newRow("space before the semicolon")
        << QByteArray("79001234567 ;x") << QByteArray() << QByteArray() << none;
    QTest::newRow("grouped number") << QByteArray("+7 900 123-45-67;x") << QByteArray() << QByteArray()
                                    << none;
    // Once the entry is trimmed the text is gone, so the entry is rejected.
    QTest::newRow("no text") << QByteArray("79001234567;   ") << QByteArray() << QByteArray() << none;
    QTest::newRow("no separator") << QByteArray("79001234567") << QByteArray() << QByteArray() << none;
    QTest::newRow("letters first") << W("Иван;79001234567") << QByteArray() << QByteArray() << none;
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << EntryFault::Empty;
    QTest::newRow("blank") << QByteArray(" \t ") << QByteArray() << QByteArray() << EntryFault::Empty;
}

void TestMailingTexts::listEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, text);
    QFETCH(EntryFault, fault);
    const ListEntry e = parseListEntry(entry);
    QCOMPARE(e.fault, fault);
    QCOMPARE(e.phone, phone);
    QCOMPARE(e.text, text);
}

void TestMailingTexts::personalEntry_data()
{
    // A personal entry starts with a run of plus signs and digits, with no length check. An
    // optional ";" follows, and the trimmed rest is the name, which may be empty.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<EntryFault>("fault");
    const auto ok = EntryFault::None;
    QTest::newRow("semicolon and name")
        << W("+79001234567;Иван") << QByteArray("+79001234567") << W("Иван") << ok;
    QTest::newRow("semicolon only") << QByteArray("89001234567;") << QByteArray("89001234567") << QByteArray()
                                    << ok;
    QTest::newRow("number only") << QByteArray("89001234567") << QByteArray("89001234567") << QByteArray()
                                 << ok;
    // Without a semicolon the name is whatever follows the number, trimmed.
    QTest::newRow("space then name") << W("89001234567 Иван") << QByteArray("89001234567") << W("Иван") << ok;
    QTest::newRow("name trimmed") << W("123;   Иван Петров  ") << QByteArray("123") << W("Иван Петров") << ok;
    QTest::newRow("plus anywhere, no length check")
        << QByteArray("7+9;x") << QByteArray("7+9") << QByteArray("x") << ok;
    // Only the first semicolon is the separator.
    QTest::newRow("second semicolon belongs to the name")
        << QByteArray("123;;x") << QByteArray("123") << QByteArray(";x") << ok;
    // An entry that does not begin with a plus or a digit has no number at all.
    QTest::newRow("letter first") << W("Иван;79001234567") << QByteArray() << QByteArray()
                                  << EntryFault::NoNumber;
    QTest::newRow("blank") << QByteArray("   ") << QByteArray() << QByteArray() << EntryFault::Empty;
}

void TestMailingTexts::personalEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, name);
    QFETCH(EntryFault, fault);
    const PersonalEntry e = parsePersonalEntry(entry);
    QCOMPARE(e.fault, fault);
    QCOMPARE(e.phone, phone);
    QCOMPARE(e.name, name);
}

// Entries are read without the pattern engine where they hold one line; the result must be the patterns'.
void TestMailingTexts::entriesAgreeWithThePatterns_data()
{
    QTest::addColumn<QByteArray>("entry");
    // 13 numbers times 15 rests give 195 rows. Together they cover the length limits, extra plus
    // signs, letters, spaces, both separators, Cyrillic and a control byte.
    const QList<QByteArray> numbers{"",
                                    "+",
                                    "++7",
                                    "7",
                                    "+7",
                                    "7900123456",
                                    "79001234567",
                                    "+79001234567",
                                    "79001234567890",
                                    "790012345678901",
                                    "7+9",
                                    "12a",
                                    "+7 900"};
    const QList<QByteArray> rests{"",       ";",    "|",   ";text",         "|  text",
                                  "; ",     ";;",   " ;x", " name",         ";a|b;c",
                                  "|\ttab", ";x~y", "x",   "|" + W("Иван"), ";\x01"};
    for (const QByteArray &number : numbers)
        for (const QByteArray &rest : rests)
            QTest::addRow("[%s][%s]", number.constData(), rest.constData()) << number + rest;
    QTest::newRow("blanks around") << QByteArray(" \t79001234567; x \t");
}

void TestMailingTexts::entriesAgreeWithThePatterns()
{
    QFETCH(QByteArray, entry);
    // Trimmed the program's way: every character of code 0 to 32 at either end.
    QByteArray line = entry;
    // A control byte counts as blank here: ";\x01" is trimmed to ";", so "79001234567;\x01" has no
    // text.
    while (!line.isEmpty() && uchar(line.front()) <= 32)
        line.remove(0, 1);
    while (!line.isEmpty() && uchar(line.back()) <= 32)
        line.chop(1);

    const ListEntry l = parseListEntry(entry);
    // Group 1 of the list pattern is the number and group 5 the text. Because ".+" needs a
    // character, an entry whose text is only spaces fails once trimmed.
    const QByteArray phone = RegexExtract(R"(^((\+)?(\d{11,14}))([;\|] *)(.+))", "\\1", line);
    QCOMPARE(l.phone, phone);
    // The text is compared only when the pattern found a number; for faulty entries listEntry
    // already checks it is empty.
    if (!phone.isEmpty()) QCOMPARE(l.text, RegexExtract(R"(^((\+)?(\d{11,14}))([;\|] *)(.+))", "\\5", line));

    const PersonalEntry p = parsePersonalEntry(entry);
    // Both personal fields are checked against the groups of the personal pattern on the trimmed
    // line.
    QCOMPARE(p.phone, RegexExtract(R"(^([\+\d]+);?(.*)$)", "\\1", line));
    QCOMPARE(p.name, RegexExtract(R"(^([\+\d]+);?(.*)$)", "\\2", line));
}

void TestMailingTexts::entrySpanningLinesTakesTheLastLine()
{
    // Lists never hold such entries (files are split at every line end), but a text put in by other means
    // is read the way the patterns read it.
    const ListEntry l = parseListEntry("junk\r\n79001234567;x");
    QCOMPARE(l.phone, QByteArray("79001234567"));
    QCOMPARE(l.text, QByteArray("x"));
}

void TestMailingTexts::placeholders_data()
{
    // A run of '#' is replaced by the name. A run longer than the limit splits: 25 gives one name,
    // 61 gives two. The name acts as a replacement string, so "$1" and "\0" insert the matched run
    // itself and "$2" inserts nothing. A doubled backslash or dollar gives one, and a lone
    // backslash stays as it is.
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("twenty #") << W("Уваж. ####################!~Текст") << W("Иван")
                              << W("Уваж. Иван!~Текст");
    QTest::newRow("single #") << QByteArray("Hi #, bye #") << QByteArray("Bob")
                              << QByteArray("Hi Bob, bye Bob");
    QTest::newRow("25 # is one run") << QByteArray(25, '#') << QByteArray("N") << QByteArray("N");
    QTest::newRow("61 # are two runs") << QByteArray(61, '#') << QByteArray("N") << QByteArray("NN");
    QTest::newRow("$1 inserts the run") << QByteArray("Hi ###!") << QByteArray("$1") << QByteArray("Hi ###!");
    QTest::newRow("\\0 inserts the run") << QByteArray("Hi ##!") << QByteArray("\\0") << QByteArray("Hi ##!");
    QTest::newRow("$2 inserts nothing")
        << QByteArray("Hi ###!") << QByteArray("a$2b") << QByteArray("Hi ab!");
    QTest::newRow("doubled backslash gives one")
        << QByteArray("Hi #!") << QByteArray("a\\\\b") << QByteArray("Hi a\\b!");
    QTest::newRow("doubled dollar gives one") << QByteArray("#") << QByteArray("$$5") << QByteArray("$5");
    QTest::newRow("lone backslash stays") << QByteArray("#") << QByteArray("a\\b") << QByteArray("a\\b");
    QTest::newRow("no placeholder") << QByteArray("Hello") << QByteArray("Bob") << QByteArray("Hello");
    QTest::newRow("empty template") << QByteArray() << QByteArray("Bob") << QByteArray();
}

void TestMailingTexts::placeholders()
{
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(fillPlaceholders(templ, name), expected);
    // With a name the personal template is used and the general text is ignored, so the result
    // must equal fillPlaceholders.
    QCOMPARE(personalMessage({templ, "general"}, name), expected);
}

void TestMailingTexts::generalMessageWithoutName()
{
    // With an empty name the general text is sent unchanged, and the template's '#' plays no part.
    QCOMPARE(personalMessage({"Hi #", "Hello all"}, QByteArray()), QByteArray("Hello all"));
}

void TestMailingTexts::defaultTemplates()
{
    // The default personal text starts with one run of 20 '#', enough for one name.
    QVERIFY(defaultPersonalTemplateText().startsWith(W("Уваж. ") + QByteArray(20, '#') + "!\r\n" +
                                                     W("Приглашаем посетить сайт ")));
    QVERIFY(defaultGeneralTemplateText().startsWith(W("Добрый день!\r\nПриглашаем посетить сайт ")));
    // The default general text has no trailing blank.
    QVERIFY(!defaultGeneralTemplateText().endsWith(' '));
}

void TestMailingTexts::listTotal_data()
{
    // The total is the number of SMS parts for the texts that would be sent.
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<int>("total");
    QTest::newRow("empty list") << QList<QByteArray>{} << 0;
    QTest::newRow("three short texts")
        << QList<QByteArray>{"79001234567;a", "79001234568;b", "79001234569;c"} << 3;
    // The number and the bar are not sent, so they are not counted: 150 letters fit one SMS.
    QTest::newRow("bar entry counts its text only")
        << QList<QByteArray>{"79001234567|" + QByteArray(150, 'a')} << 1;
    // A semicolon inside the text does not split it: all 171 characters are sent.
    QTest::newRow("semicolon inside the text")
        << QList<QByteArray>{"79001234567;" + QByteArray(100, 'a') + ";" + QByteArray(70, 'b')} << 2;
    // 71 Cyrillic letters exceed the 70 that fit one SMS, so they take two parts.
    QTest::newRow("Cyrillic over 70 characters") << QList<QByteArray>{"79001234567;" + repeat("ж", 71)} << 2;
    // The empty, blank, ten-digit and letter-first entries are faults and add nothing; only the
    // last entry counts.
    QTest::newRow("entries that are passed over count nothing")
        << QList<QByteArray>{"", "   ", "7900123456;ten digits", W("Иван;x"), "79001234567;ok"} << 1;
}

void TestMailingTexts::listTotal()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(int, total);
    QCOMPARE(CountListParts(entries), total);
}

void TestMailingTexts::personalTotal_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QByteArray>("personal");
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<int>("total");
    const QByteArray longGeneral(200, 'g'); // 2 parts
    // "Иван" fills "Hi #" for one part. "124;" and "125" have no name, so each gets the 200-letter
    // general text in two parts: 1 + 2 + 2 = 5.
    QTest::newRow("named and unnamed")
        << QList<QByteArray>{W("123;Иван"), "124;", "125"} << QByteArray("Hi #") << longGeneral << 5;
    // Without a semicolon the text after the number is still the name: the personal message goes.
    QTest::newRow("name after a space")
        << QList<QByteArray>{"123 Bob"} << QByteArray("Hi #") << longGeneral << 1;
    // "Bob;123" has no leading number and "" is empty, so nothing is sent.
    QTest::newRow("entry without a number is not sent")
        << QList<QByteArray>{"Bob;123", ""} << QByteArray("Hi #") << longGeneral << 0;
    // One run of 25 '#' holds the name once: 100 letters, one SMS.
    QTest::newRow("25 # hold the name once")
        << QList<QByteArray>{"123;" + QByteArray(100, 'n')} << QByteArray(25, '#') << QByteArray() << 1;
    // Empty texts add no parts, so the total is zero.
    QTest::newRow("empty templates send empty texts")
        << QList<QByteArray>{"123;Bob", "124"} << QByteArray() << QByteArray() << 0;
    // 70 letters and the four-letter Cyrillic name make 74 characters. With Cyrillic the budget is
    // 70, so that is two parts; a Latin name of the same length would fit in one.
    QTest::newRow("Cyrillic name changes the budget")
        << QList<QByteArray>{"123;" + W("Иван")} << QByteArray(70, 'a') + "#" << QByteArray() << 2;
}

void TestMailingTexts::personalTotal()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QByteArray, personal);
    QFETCH(QByteArray, general);
    QFETCH(int, total);
    // The templates go as personal first, then general.
    QCOMPARE(CountPersonalParts(entries, {personal, general}), total);
}

// A test main with no application object, since these functions need none.
QTEST_APPLESS_MAIN(TestMailingTexts)
#include "test_mailing_texts.moc"
