/*
 * Checks the line-break helpers: DecodeLineBreaks, StripToPhone, and the pair JoinLinesWithMarker
 * and splitAtMarkers, which pack lines into one text with a '~' between them and unpack it again.
 * Each *_data slot supplies rows that its partner slot compares. splitUndoesJoin feeds the output
 * of join to split and expects the original list back.
 */
#include "core/text/linebreak.h"
#include "cyr.h"

#include <QTest>

class TestLineBreak : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void stripToPhone_data();
    void stripToPhone();
    void join_data();
    void join();
    void split_data();
    void split();
    void splitUndoesJoin_data();
    void splitUndoesJoin();
};

void TestLineBreak::decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Each '~' becomes a lone CR with no LF added, and bytes already present, LF included, stay.
    QTest::newRow("two markers") << QByteArray("a~~b") << QByteArray("a\r\rb");
    QTest::newRow("no marker") << W("Привет") << W("Привет");
    QTest::newRow("marker at both ends") << QByteArray("~x~") << QByteArray("\rx\r");
    QTest::newRow("existing line feeds stay") << QByteArray("a\n~") << QByteArray("a\n\r");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestLineBreak::decode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(DecodeLineBreaks(text), expected);
}

void TestLineBreak::stripToPhone_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("formatted number") << QByteArray("+7 (900) 123-45-67") << QByteArray("+79001234567");
    QTest::newRow("hyphen") << QByteArray("8-900") << QByteArray("8900");
    QTest::newRow("no digits") << W("Иван Петров") << QByteArray();
    // Only digits and '+' survive, wherever the plus stands, so a number broken up by spaces,
    // brackets or hyphens collapses to its digits.
    QTest::newRow("plus kept wherever it stands") << QByteArray("1+2 +") << QByteArray("1+2+");
    QTest::newRow("letters and line breaks go") << W("тел.\r\n+7900x1") << QByteArray("+79001");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestLineBreak::stripToPhone()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(StripToPhone(text), expected);
}

void TestLineBreak::join_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("two lines, last trimmed")
        << QByteArrayList{W("Привет"), W("до встречи  ")} << W("Привет~до встречи");
    // Trailing bytes of code 0 to 32 are trimmed from the last line only, here the tab, space and
    // 0x01 after c; earlier lines keep theirs.
    QTest::newRow("earlier lines keep trailing blanks")
        << QByteArrayList{"a \t", " b ", "c\t \x01"} << QByteArray("a \t~ b ~c");
    // With a single line nothing is trimmed, unlike the last of several lines.
    QTest::newRow("one line unchanged") << QByteArrayList{"a  "} << QByteArray("a  ");
    QTest::newRow("no lines") << QByteArrayList{} << QByteArray();
    // Empty lines still count, so three of them give two markers.
    QTest::newRow("empty lines") << QByteArrayList{"", "", ""} << QByteArray("~~");
    // Only bytes up to 32 are trimmed, so a last line ending in a Cyrillic letter is kept whole.
    QTest::newRow("Cyrillic last line not trimmed") << QByteArrayList{"a", W("я")} << W("a~я");
}

void TestLineBreak::join()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, expected);
    QCOMPARE(JoinLinesWithMarker(lines), expected);
}

void TestLineBreak::split_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("two pieces") << W("Привет~до встречи") << QByteArrayList{W("Привет"), W("до встречи")};
    QTest::newRow("marker at the end") << QByteArray("a~b~") << QByteArrayList{"a", "b", ""};
    // Split trims blanks and line ends from the last piece only, so the trailing CR LF goes while
    // the inner spaces stay.
    QTest::newRow("pieces kept untrimmed but the last")
        << QByteArray(" a ~ b \r\n") << QByteArrayList{" a ", " b"};
    // Without a marker the whole text is the last piece: its trailing spaces go, but the spaces
    // before the inner CR LF are kept.
    QTest::newRow("no marker: last line's blanks go")
        << QByteArray("x  \r\ny  ") << QByteArrayList{"x  \r\ny"};
    QTest::newRow("line breaks stay inside a piece") << QByteArray("a\r\n~b") << QByteArrayList{"a\r\n", "b"};
    QTest::newRow("Cyrillic last piece not trimmed") << W("a~я") << QByteArrayList{"a", W("я")};
    // Empty text gives one empty piece, not an empty list, just as a trailing marker yields a
    // final empty piece.
    QTest::newRow("empty text") << QByteArray() << QByteArrayList{""};
}

void TestLineBreak::split()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(splitAtMarkers(text), expected);
}

void TestLineBreak::splitUndoesJoin_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    // The round trip holds only when the last line ends in no blank, because split trims the last
    // piece while join leaves a single line untrimmed.
    QTest::newRow("two lines") << QByteArrayList{W("Привет"), W("до встречи")};
    QTest::newRow("inner blanks") << QByteArrayList{"a  ", "", " b"};
    QTest::newRow("one line") << QByteArrayList{"abc"};
}

void TestLineBreak::splitUndoesJoin()
{
    QFETCH(QByteArrayList, lines);
    QCOMPARE(splitAtMarkers(JoinLinesWithMarker(lines)), lines);
}

QTEST_GUILESS_MAIN(TestLineBreak)
#include "test_linebreak.moc"
