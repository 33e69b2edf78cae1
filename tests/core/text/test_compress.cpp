/*
 * Table-driven checks of CompressText, which drops the spaces beside fifteen punctuation marks,
 * and DeCompressText, which puts spaces back around only some of them. Each *_data slot builds
 * rows of input and expected bytes, and its partner slot fetches one row and compares. The last
 * pair runs both functions in turn to show which spaces a round trip restores. Cyrillic rows go
 * through W, so they are compared as Windows-1251 bytes.
 */
#include "core/text/compress.h"
#include "cyr.h"

#include <QTest>

class TestCompress : public QObject
{
    Q_OBJECT

private slots:
    void compress_data();
    void compress();
    void decompress_data();
    void decompress();
    void compressThenDecompress_data();
    void compressThenDecompress();
};

void TestCompress::compress_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Only space characters go, on both sides of a listed mark: "Hello , world !" loses the spaces
    // before and after the comma and the one before the bang.
    QTest::newRow("comma and bang") << QByteArray("Hello , world !") << QByteArray("Hello,world!");
    QTest::newRow("two spaces each side") << QByteArray("a  -  b") << QByteArray("a-b");
    QTest::newRow("quotes") << QByteArray("say \" hi \"") << QByteArray("say\"hi\"");
    QTest::newRow("apostrophe") << QByteArray("it ' s") << QByteArray("it's");
    // A space between two listed marks also goes, so a run of marks ends up packed together.
    QTest::newRow("run of punctuation") << QByteArray("a , ; b") << QByteArray("a,;b");
    QTest::newRow("all fifteen") << QByteArray(" - + = / \\ , ! ? : ; . \" ' ( ) ")
                                 << QByteArray("-+=/\\,!?:;.\"'()");
    // Spaces with no listed mark beside them stay, including leading and trailing runs, and marks
    // outside the fifteen, such as * ~ [ ], keep their spaces.
    QTest::newRow("spaces between words stay") << QByteArray("  two words  ") << QByteArray("  two words  ");
    QTest::newRow("other punctuation keeps its spaces")
        << QByteArray("a * b ~ c [ d ]") << QByteArray("a * b ~ c [ d ]");
    // Tabs, CR and LF are not removed even next to a comma; only the space after it goes.
    QTest::newRow("a tab before a comma stays") << QByteArray("a\t, b") << QByteArray("a\t,b");
    QTest::newRow("line break before a comma stays")
        << QByteArray("word\r\n, next") << QByteArray("word\r\n,next");
    QTest::newRow("line break after a full stop stays")
        << QByteArray("end . \r\nNext") << QByteArray("end.\r\nNext");
    QTest::newRow("list line") << QByteArray("+7 123 ; Hello , world") << QByteArray("+7 123;Hello,world");
    QTest::newRow("Cyrillic") << W("Привет , мир ! Как дела ?") << W("Привет,мир!Как дела?");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCompress::compress()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(CompressText(text), expected);
}

void TestCompress::decompress_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // A space goes before an opening bracket only when a word character precedes it, so a bracket
    // at the very start gets none.
    QTest::newRow("bracket after a word") << QByteArray("f(x)") << QByteArray("f (x)");
    QTest::newRow("bracket at the start") << QByteArray("(x)") << QByteArray("(x)");
    // A hyphen between word characters gets a space on each side, even inside a compound word.
    QTest::newRow("hyphens both sides") << QByteArray("a-b-c") << QByteArray("a - b - c");
    QTest::newRow("well-known") << QByteArray("well-known") << QByteArray("well - known");
    QTest::newRow("full stop") << QByteArray("end.Next") << QByteArray("end. Next");
    QTest::newRow("already spaced") << QByteArray("end. Next") << QByteArray("end. Next");
    // Digits count as word characters, so decimal points and commas are spaced too: 3.14 becomes
    // "3. 14".
    QTest::newRow("decimal point") << QByteArray("3.14") << QByteArray("3. 14");
    QTest::newRow("decimal comma") << QByteArray("1,5") << QByteArray("1, 5");
    QTest::newRow("every comma") << QByteArray("a,b,c") << QByteArray("a, b, c");
    QTest::newRow("closing brackets") << QByteArray("x[1]y{a}b") << QByteArray("x [1] y {a} b");
    // Quotes, apostrophe, plus, equals and both slashes are never spaced, which is why the
    // round-trip rows lose the spaces around them.
    QTest::newRow("never spaced") << QByteArray("a\"b'c+d=e/f\\g") << QByteArray("a\"b'c+d=e/f\\g");
    QTest::newRow("Cyrillic words") << W("да,нет!ну") << W("да, нет! ну");
    QTest::newRow("ё is a word character") << W("ё,ё") << W("ё, ё");
    QTest::newRow("underscore is a word character") << QByteArray("a,_") << QByteArray("a, _");
    // CR and LF are not word characters, so no space is added after the comma or before the
    // bracket here.
    QTest::newRow("no space across a line break")
        << QByteArray("a,\r\nb\r\n(c)") << QByteArray("a,\r\nb\r\n(c)");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCompress::decompress()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(DeCompressText(text), expected);
}

void TestCompress::compressThenDecompress_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Only marks that DeCompressText spaces come back: the comma regains its following space,
    // while plus and quotes stay tight.
    QTest::newRow("comma comes back") << QByteArray("a, b") << QByteArray("a, b");
    QTest::newRow("plus does not") << QByteArray("a + b") << QByteArray("a+b");
    QTest::newRow("quotes do not") << QByteArray("say \"hi\" now") << QByteArray("say\"hi\"now");
    QTest::newRow("sentence") << W("Привет , мир ! Пока") << W("Привет, мир! Пока");
}

void TestCompress::compressThenDecompress()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(DeCompressText(CompressText(text)), expected);
}

QTEST_GUILESS_MAIN(TestCompress)
#include "test_compress.moc"
