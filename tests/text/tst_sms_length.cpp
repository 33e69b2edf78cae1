/*
 * Checks the SMS length rule that CountSmsParts applies to a text and its signature, and the
 * composer figures that MeasureComposer gives for a list of lines. The tables in
 * countSmsParts_data fix the edge cases one by one. sameFiguresAsThePatternRule compares
 * CountSmsParts with measuredByPatterns, a version of the same rule written with the pattern
 * routines, over 4000 seeded random texts. measureComposer_data covers two modes: lines sent as
 * separate messages, where the caret line gives the budget and every line adds to the total, and
 * lines sent as one message.
 */
#include "cyr.h"
#include "text/regex.h"
#include "text/sms_length.h"

#include <QRandomGenerator>
#include <QTest>

class TestSmsLength : public QObject
{
    Q_OBJECT

private slots:
    void countSmsParts_data();
    void countSmsParts();
    void sameFiguresAsThePatternRule();
    void measureComposer_data();
    void measureComposer();
};

void TestSmsLength::countSmsParts_data()
{
    // Every row gives the expected TextLength, CharsLeft and PartCount. Where a text needs several
    // parts, CharsLeft is the room left in the last part.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("parts");

    QTest::newRow("empty") << QByteArray() << QByteArray() << 0 << 160 << 0;
    QTest::newRow("Cyrillic 70") << Repeat("я", 70) << QByteArray() << 70 << 0 << 1;
    // The 70-character budget is used up, so parts hold 63 each: (71 - 1) / 63 + 1 = 2 parts, and
    // 2 * 63 - 71 = 55 left.
    QTest::newRow("Cyrillic 71") << Repeat("я", 71) << QByteArray() << 71 << 55 << 2;
    QTest::newRow("Cyrillic 126") << Repeat("я", 126) << QByteArray() << 126 << 0 << 2;
    QTest::newRow("Cyrillic 127") << Repeat("я", 127) << QByteArray() << 127 << 62 << 3;
    QTest::newRow("Latin 160") << Repeat("a", 160) << QByteArray() << 160 << 0 << 1;
    QTest::newRow("Latin 161") << Repeat("a", 161) << QByteArray() << 161 << 145 << 2;
    QTest::newRow("Latin 306") << Repeat("a", 306) << QByteArray() << 306 << 0 << 2;
    // Latin parts hold 153 each: (307 - 1) / 153 + 1 = 3 parts, and 3 * 153 - 307 = 152 left.
    QTest::newRow("Latin 307") << Repeat("a", 307) << QByteArray() << 307 << 152 << 3;
    QTest::newRow("one capital makes it Cyrillic")
        << Repeat("a", 100) + W("Я") << QByteArray() << 101 << 25 << 2;
    // A brace costs two, so 158 + 2 = 160 still fits the single budget exactly.
    QTest::newRow("159 with one brace") << Repeat("a", 158) + "{" << QByteArray() << 160 << 0 << 1;
    QTest::newRow("159 with two braces") << Repeat("a", 157) + "{}" << QByteArray() << 161 << 145 << 2;
    // Each of these six characters counts twice in a Latin text: 6 * 2 = 12, and 160 - 12 = 148.
    QTest::newRow("the six doubled") << QByteArray("^[]\\{}") << QByteArray() << 12 << 148 << 1;
    QTest::newRow("tilde and bar count once") << QByteArray("~|") << QByteArray() << 2 << 158 << 1;
    QTest::newRow("Cyrillic counts a brace once") << W("я{") << QByteArray() << 2 << 68 << 1;
    // ё and Ё fall outside the [а-я] range that the reference rule uses, so this text keeps the
    // 160 budget.
    QTest::newRow("ё alone is Latin") << W("ёЁё") << QByteArray() << 3 << 157 << 1;
    QTest::newRow("№ is Latin") << W("№1") << QByteArray() << 2 << 158 << 1;
    QTest::newRow("trailing spaces do not count") << QByteArray("abc   ") << QByteArray() << 3 << 157 << 1;
    // Only the trailing spaces after the first character are dropped, because the lazy group must
    // keep at least one character.
    QTest::newRow("three spaces keep one") << QByteArray("   ") << QByteArray() << 1 << 159 << 1;
    QTest::newRow("leading spaces count") << QByteArray("  a") << QByteArray() << 3 << 157 << 1;
    // A tab ends the run of trailing spaces, so only the last space goes: "a \t" is 3.
    QTest::newRow("a tab is not a space") << QByteArray("a \t ") << QByteArray() << 3 << 157 << 1;
    QTest::newRow("signature on an empty text") << QByteArray() << QByteArray("abcde") << 5 << 155 << 1;
    // The signature is appended with no separator, and '~' is not one of the doubled characters:
    // "a~b" is 3.
    QTest::newRow("signature marker counts once") << QByteArray("a") << QByteArray("~b") << 3 << 157 << 1;
    QTest::newRow("signature trailing spaces") << QByteArray("a ") << QByteArray("b  ") << 3 << 157 << 1;
    QTest::newRow("signature of spaces") << QByteArray("a") << QByteArray("   ") << 1 << 159 << 1;
    // "hello" plus the signature is 10 characters; one Cyrillic letter switches the budget to 70,
    // leaving 60.
    QTest::newRow("Cyrillic signature") << QByteArray("hello") << W(" Иван") << 10 << 60 << 1;
    // Trailing spaces are dropped at the end of each line, so "ab\r\ncd" counts as 6.
    QTest::newRow("each line trimmed") << QByteArray("ab  \r\ncd  ") << QByteArray() << 6 << 154 << 1;
    QTest::newRow("Cyrillic on a second line")
        << QByteArray("ab\r\n") + W("я") << QByteArray() << 5 << 65 << 1;
}

void TestSmsLength::countSmsParts()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, signature);
    QFETCH(int, length);
    QFETCH(int, left);
    QFETCH(int, parts);
    // The signature is passed separately; CountSmsParts has to measure text and signature
    // together, as the rows above expect.
    const SmsMeasure m = CountSmsParts(text, signature);
    QCOMPARE(m.TextLength, length);
    QCOMPARE(m.CharsLeft, left);
    QCOMPARE(m.PartCount, parts);
}

namespace {

// The measuring rule written with the pattern routines, as the reference for the direct count.
SmsMeasure measuredByPatterns(const QByteArray &text, const QByteArray &signature)
{
    // Drops the trailing spaces of each line, as the rows for the direct count expect. The lazy
    // group keeps at least one character.
    const QByteArray trimmed = RegexReplaceAll(text + signature, "^(.+?)( *)$", "\\1");
    const bool russian = RegexMatches(trimmed, W("[а-я]"));
    const int single = russian ? 70 : 160;
    const int part = russian ? 63 : 153;
    const int length =
        int(russian ? trimmed.size() : RegexReplaceAll(trimmed, R"([\^\[\]\\{}])", "ab").size());
    SmsMeasure m;
    m.TextLength = length;
    // A text that needs more than one part is split into fixed-size parts, e.g. 200 Latin
    // characters: (200 - 1) / 153 + 1 = 2.
    m.PartCount = length == 0 ? 0 : length <= single ? 1 : (length - 1) / part + 1;
    // With one part the room is what is left of the single budget; with several it is what is left
    // of the last part.
    m.CharsLeft = length <= single ? single - length : part * m.PartCount - length;
    return m;
}

// Builds a text of 0 to maxLength characters. When line breaks are allowed, about one character in
// eight is a CR or an LF. About a quarter of the rest are spaces, so runs of trailing spaces are
// common.
QByteArray randomText(QRandomGenerator &random, int maxLength, bool withLineBreaks)
{
    // The characters the rule treats specially, plus ordinary ones.
    static const QByteArray plain = W("a Z0  я Я ё Ё № ^[]\\{}~|\t\"',");
    static const QByteArray breaks = "\r\n";
    // bounded() excludes its upper bound, hence the + 1 that lets the text reach maxLength.
    const int length = random.bounded(maxLength + 1);
    QByteArray text;
    for (int i = 0; i < length; ++i) {
        if (withLineBreaks && random.bounded(8) == 0)
            text += breaks[random.bounded(2)];
        else if (random.bounded(4) == 0)
            text += ' ';
        else
            text += plain[random.bounded(int(plain.size()))];
    }
    // Latin texts around the budget edges, so the part arithmetic is exercised too.
    if (random.bounded(3) == 0) text = QByteArray(150 + random.bounded(20), 'x') + text;
    // The prefix is 150 to 169 'x' characters, so Latin texts land just under and just over the
    // 160 budget.
    return text;
}

} // namespace

void TestSmsLength::sameFiguresAsThePatternRule()
{
    // The fixed seed makes every run draw the same 4000 cases, so a failure can be repeated.
    QRandomGenerator random(1251);
    for (int i = 0; i < 4000; ++i) {
        // Odd cases carry line breaks. Every third case also gets a signature of up to 6
        // characters with no line breaks.
        const bool lineBreaks = i % 2 == 1;
        const QByteArray text = randomText(random, 40, lineBreaks);
        const QByteArray signature = i % 3 == 0 ? randomText(random, 6, false) : QByteArray();
        const SmsMeasure expected = measuredByPatterns(text, signature);
        const SmsMeasure actual = CountSmsParts(text, signature);
        // Percent-encoding keeps control and non-ASCII bytes readable in the failure message; '|'
        // marks where the signature begins.
        const QByteArray shown = (text + "|" + signature).toPercentEncoding();
        QVERIFY2(actual.TextLength == expected.TextLength, shown.constData());
        QVERIFY2(actual.CharsLeft == expected.CharsLeft, shown.constData());
        QVERIFY2(actual.PartCount == expected.PartCount, shown.constData());
    }
}

void TestSmsLength::measureComposer_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<bool>("asOneMessage");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("total");

    // Taken as separate messages, 100 characters fit one part with 60 left. 200 characters need
    // (200 - 1) / 153 + 1 = 2 parts with 306 - 200 = 106 left, so the total is 3.
    const QByteArrayList longLines{Repeat("a", 100), Repeat("b", 200)};
    QTest::newRow("separate, caret on the first") << longLines << 0 << false << QByteArray() << 60 << 1 << 3;
    QTest::newRow("separate, caret on the second")
        << longLines << 1 << false << QByteArray() << 106 << 2 << 3;
    // A caret past the last line measures an empty message, but the total still counts the real
    // lines.
    QTest::newRow("separate, caret on the final empty line")
        << longLines << 2 << false << QByteArray() << 160 << 0 << 3;
    QTest::newRow("separate, empty memo") << QByteArrayList{} << 0 << false << QByteArray() << 160 << 0 << 0;
    QTest::newRow("separate, signature on every line")
        << QByteArrayList{"a", "b"} << 1 << false << QByteArray("xyz") << 156 << 1 << 2;
    // On the empty line after the last one, the signature alone is measured ("xyz", 157 left, 1
    // part), while the total stays 2.
    QTest::newRow("separate, signature on the final empty line")
        << QByteArrayList{"a", "b"} << 2 << false << QByteArray("xyz") << 157 << 1 << 2;
    QTest::newRow("separate, each line its own budget")
        << QByteArrayList{W("привет"), "hello", ""} << 0 << false << QByteArray() << 64 << 1 << 2;
    QTest::newRow("separate, caret on an empty line")
        << QByteArrayList{"abc", "", "d"} << 1 << false << QByteArray() << 160 << 0 << 2;
    // In one-message mode the lines are joined with '~': "ab~cd" is 5, leaving 155, whichever line
    // the caret is on.
    QTest::newRow("one message, two lines")
        << QByteArrayList{"ab", "cd"} << 0 << true << QByteArray() << 155 << 1 << 1;
    // Counted as sent ("a b~c"), not with the quotes and commas of a comma-separated list ("\"a b\",c").
    QTest::newRow("one message, lines with blanks")
        << QByteArrayList{"a b", "c"} << 0 << true << QByteArray() << 155 << 1 << 1;
    QTest::newRow("one message, quotes and commas")
        << QByteArrayList{"say \"hi\"", "x,y"} << 1 << true << QByteArray() << 148 << 1 << 1;
    // Unlike countSmsParts, where a tab stops the trimming, the tab is dropped here with the last
    // line's spaces.
    QTest::newRow("one message, last line's blanks dropped")
        << QByteArrayList{"ab", "cd  \t"} << 0 << true << QByteArray() << 155 << 1 << 1;
    QTest::newRow("one message, caret on the final empty line")
        << QByteArrayList{"ab", "cd"} << 2 << true << QByteArray() << 155 << 1 << 1;
    // 80 + 1 marker + 79 = 160, exactly the single budget.
    QTest::newRow("one message, markers push into a second part")
        << QByteArrayList{Repeat("a", 80), Repeat("b", 79)} << 0 << true << QByteArray() << 0 << 1 << 1;
    // 80 + 1 + 80 = 161, so the message splits into 2 parts with 306 - 161 = 145 left.
    QTest::newRow("one message, one over")
        << QByteArrayList{Repeat("a", 80), Repeat("b", 80)} << 0 << true << QByteArray() << 145 << 2 << 2;
    // Joined and trimmed, this is "Привет~до встречи": 17 characters, and 70 - 17 = 53.
    QTest::newRow("one message, Cyrillic")
        << QByteArrayList{W("Привет"), W("до встречи  ")} << 0 << true << QByteArray() << 53 << 1 << 1;
    QTest::newRow("one message, signature")
        << QByteArrayList{"ab", "cd"} << 0 << true << QByteArray("-Ivan") << 150 << 1 << 1;
    QTest::newRow("one message, empty memo")
        << QByteArrayList{} << 0 << true << QByteArray() << 160 << 0 << 0;
    QTest::newRow("one message, one empty line")
        << QByteArrayList{""} << 0 << true << QByteArray() << 160 << 0 << 0;
}

void TestSmsLength::measureComposer()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(int, caretLine);
    QFETCH(bool, asOneMessage);
    QFETCH(QByteArray, signature);
    QFETCH(int, left);
    QFETCH(int, parts);
    QFETCH(int, total);
    // The caret line matters only when lines are sent separately; in one-message mode every row
    // above expects the same figures for any caret.
    const ComposerStats s = MeasureComposer(lines, caretLine, asOneMessage, signature);
    QCOMPARE(s.CharsLeft, left);
    QCOMPARE(s.PartCount, parts);
    QCOMPARE(s.TotalParts, total);
}

QTEST_GUILESS_MAIN(TestSmsLength)
#include "tst_sms_length.moc"
