/*
 * Checks the regex helpers built on PCRE2 with the Windows-1251 tables from cp1251PcreTables.
 * RegexMatches gives a yes/no search, RegexReplaceAll replaces every match by a template,
 * RegexExtract expands a template from the last match, and regexLiteralTemplate quotes a text as a
 * template. The rows pin case folding, character classes, line-end handling, empty-match rules and
 * template syntax. Further slots run many distinct patterns, long subjects and several threads,
 * and compare the tables with those PCRE2 builds itself.
 */
#include "core/text/pcre_tables.h"
#include "core/text/regex.h"
#include "cyr.h"

// pcre2.h needs the code unit width defined before it is included; 8 selects the byte-oriented
// functions such as pcre2_maketables.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QTest>

#include <atomic>
#include <clocale>
#include <thread>
#include <vector>

class TestRegex : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void replaceAll_data();
    void replaceAll();
    void templates_data();
    void templates();
    void extract_data();
    void extract();
    void literalTemplate_data();
    void literalTemplate();
    void cacheKeepsOptionsApart();
    void cacheSurvivesEviction();
    void longSubject();
    void threadsDoNotShareState();
    void tablesKeepPcreLayout();
    void tablesFoldCyrillic();
};

void TestRegex::matches_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("expected");

    // Matching is case-insensitive through the tables, so a lower-case class matches capitals and
    // the reverse.
    QTest::newRow("capitals fold onto [а-я]") << W("ПРИВЕТ") << W("[а-я]") << true;
    QTest::newRow("small letters fold onto [А-Я]") << W("привет") << W("[А-Я]") << true;
    // Ё and ё lie outside the byte ranges of А..Я and а..я, so a range class misses them even
    // though the two fold onto each other.
    QTest::newRow("ё is outside [а-я]") << W("ё 1!") << W("[а-я]") << false;
    QTest::newRow("Ё is outside [а-я]") << W("Ё1") << W("[а-я]") << false;
    QTest::newRow("ё folds onto Ё") << W("ЁЖ") << W("ёж") << true;
    QTest::newRow("Ukrainian і folds onto І") << W("Ї І") << W("ї і") << true;
    QTest::newRow("Latin folds") << QByteArray("HeLLo") << QByteArray("hello") << true;
    // Cyrillic letters and ё count as word characters for \w and \b, while № does not.
    QTest::newRow("Cyrillic letters are \\w") << W("щ") << QByteArray("^\\w$") << true;
    QTest::newRow("ё is \\w") << W("ё") << QByteArray("^\\w$") << true;
    QTest::newRow("№ is not \\w") << W("№") << QByteArray("\\w") << false;
    QTest::newRow("Cyrillic word boundary") << W("да нет") << W("\\bнет\\b") << true;
    QTest::newRow("Cyrillic letter is not \\d") << W("з") << QByteArray("\\d") << false;
    QTest::newRow("\\d is 0-9") << QByteArray("x7") << QByteArray("\\d") << true;
    // The literal is split because "\xA0b" would read b as another hex digit of the escape.
    QTest::newRow("no-break space is not \\s") << QByteArray("a\xA0"
                                                             "b")
                                               << QByteArray("\\s") << false;
    // In RegexMatches the dot crosses CR and LF, and ^ and $ match at every CR, LF or CR LF line
    // end.
    QTest::newRow("dot matches CR LF") << QByteArray("a\r\nb") << QByteArray("a..b") << true;
    QTest::newRow("$ before CR") << QByteArray("ab\rcd") << QByteArray("b$") << true;
    QTest::newRow("$ before LF") << QByteArray("ab\ncd") << QByteArray("b$") << true;
    QTest::newRow("^ after CR") << QByteArray("ab\rcd") << QByteArray("^c") << true;
    QTest::newRow("^ after CR LF") << QByteArray("ab\r\ncd") << QByteArray("^c") << true;
    QTest::newRow("^ not inside a line") << QByteArray("abcd") << QByteArray("^c") << false;
    // A match counts only if it is non-empty: x* matches the empty string all through abc, and ^$
    // matches the empty line, yet both rows give false.
    QTest::newRow("empty match does not count") << QByteArray("abc") << QByteArray("x*") << false;
    QTest::newRow("empty line does not count") << QByteArray("a\r\n\r\nb") << QByteArray("^$") << false;
    QTest::newRow("empty text") << QByteArray() << QByteArray("^") << false;
    // The search continues past empty matches, so the x in abx is still found.
    QTest::newRow("non-empty match after an empty one") << QByteArray("abx") << QByteArray("x*") << true;
#ifdef QT_NO_DEBUG
    // A debug build asserts instead.
    QTest::newRow("malformed pattern") << QByteArray("abc") << QByteArray("(a") << false;
#endif
}

void TestRegex::matches()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, expected);
    QCOMPARE(RegexMatches(text, pattern), expected);
}

void TestRegex::replaceAll_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("expected");

    // Lazy text followed by a run of spaces up to a line end; applied to each line, it drops the
    // trailing spaces.
    const QByteArray trim = "^(.+?)( *)$";
    QTest::newRow("trailing spaces") << QByteArray("abc   ") << trim << QByteArray("\\1")
                                     << QByteArray("abc");
    QTest::newRow("empty subject") << QByteArray() << trim << QByteArray("\\1") << QByteArray();
    // (.+?) needs at least one character, so a line of three spaces keeps one and gives up the
    // other two.
    QTest::newRow("only spaces keep one")
        << QByteArray("   ") << trim << QByteArray("\\1") << QByteArray(" ");
    // Each line is trimmed separately, and CR LF counts as one line end, so no extra line is
    // matched between the CR and the LF.
    QTest::newRow("every line end, CR LF as one") << QByteArray("ab  \r\ncd \rEF \ngh  ") << trim
                                                  << QByteArray("\\1") << QByteArray("ab\r\ncd\rEF\ngh");
    QTest::newRow("^ at each line start") << QByteArray("a\r\nb\rc\nd") << QByteArray("^(.)")
                                          << QByteArray("<\\1>") << QByteArray("<a>\r\n<b>\r<c>\n<d>");
    QTest::newRow("no match gives subject")
        << QByteArray("abc") << QByteArray("x") << QByteArray("y") << QByteArray("abc");
    // Empty matches are never replaced, so a pattern that can only match empty leaves the subject
    // as it was.
    QTest::newRow("only empty matches possible")
        << QByteArray("abc") << QByteArray("x*") << QByteArray("-") << QByteArray("abc");
    // In axxbx the run xx and the final x are replaced while the empty matches before a and b are
    // skipped, giving a-b-.
    QTest::newRow("empty matches skipped between real ones")
        << QByteArray("axxbx") << QByteArray("x*") << QByteArray("-") << QByteArray("a-b-");
    // A lazy x*? would match empty; since empty matches are skipped, it is forced to take one
    // character, so each x is replaced separately.
    QTest::newRow("lazy repeat forced to one character")
        << QByteArray("axxb") << QByteArray("x*?") << QByteArray("-") << QByteArray("a--b");
    // The empty first alternative is passed over in favour of b.
    QTest::newRow("alternative tried when the first is empty")
        << QByteArray("ab") << QByteArray("|b") << QByteArray("-") << QByteArray("a-");
    // Matching resumes after each match: aaaa gives two matches, not three overlapping ones.
    QTest::newRow("matches do not overlap")
        << QByteArray("aaaa") << QByteArray("aa") << QByteArray("b") << QByteArray("bb");
    QTest::newRow("Cyrillic case-insensitive")
        << W("Мама мыла") << W("м") << QByteArray("*") << W("*а*а *ыла");
    QTest::newRow("Cyrillic words") << W("да, нет") << QByteArray("\\w+") << QByteArray("X")
                                    << QByteArray("X, X");
    QTest::newRow("groups swapped") << QByteArray("john smith") << QByteArray("(\\w+) (\\w+)")
                                    << QByteArray("\\2 \\1") << QByteArray("smith john");
    // The length of the subject is used rather than a terminating NUL, so the text after the NUL
    // is still searched.
    QTest::newRow("subject with NUL")
        << QByteArray("a\0b", 3) << QByteArray("b") << QByteArray("c") << QByteArray("a\0c", 3);
    // A pattern that does not compile yields an empty result, not the subject.
    QTest::newRow("malformed pattern gives empty")
        << QByteArray("abc") << QByteArray("(") << QByteArray("x") << QByteArray();
    QTest::newRow("malformed class gives empty")
        << QByteArray("abc") << QByteArray("[a") << QByteArray("x") << QByteArray();
}

void TestRegex::replaceAll()
{
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, expected);
    QCOMPARE(RegexReplaceAll(subject, pattern, templ), expected);
}

// Each row replaces the whole subject "abcdefghijkl" (or the row's subject) by the template's expansion.
void TestRegex::templates_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("expected");

    // Twelve groups, so two-digit references up to 12 are valid here.
    const QByteArray twelve = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)";
    const QByteArray letters = "abcdefghijkl";
    QTest::newRow("\\n and $n") << QByteArray("ab") << QByteArray("(a)(b)") << QByteArray("$2\\1")
                                << QByteArray("ba");
    QTest::newRow("group 0 is the match")
        << QByteArray("abc") << QByteArray("(b)") << QByteArray("[\\0]") << QByteArray("a[b]c");
    // \12 reads two digits because group 12 exists; on abcdefghijkl, \12, $11 and \1 give l, k and
    // a.
    QTest::newRow("two digits when the group exists")
        << letters << twelve << QByteArray("\\12$11\\1") << QByteArray("lka");
    // With only two groups, \12 is group 1 followed by a literal 2, and $21 is group 2 followed by
    // a literal 1, giving a2b1.
    QTest::newRow("one digit when it does not")
        << QByteArray("ab") << QByteArray("(a)(b)") << QByteArray("\\12$21") << QByteArray("a2b1");
    // At most two digits are read, so \123 is group 12 followed by the character 3.
    QTest::newRow("third digit is literal") << letters << twelve << QByteArray("\\123") << QByteArray("l3");
    QTest::newRow("escaped backslash and dollars")
        << QByteArray("x") << QByteArray("x") << QByteArray("\\\\ \\$ $$") << QByteArray("\\ $ $");
    // An escaped dollar is a plain $, so the digit after it stays a digit: both \$1 and $$1 give
    // $1.
    QTest::newRow("escaped dollar before a digit")
        << QByteArray("x") << QByteArray("(x)") << QByteArray("\\$1 $$1") << QByteArray("$1 $1");
    QTest::newRow("missing group inserts nothing")
        << QByteArray("ab") << QByteArray("(a)(b)") << QByteArray("[\\5$9]") << QByteArray("[]");
    // Group 1 takes no part in matching b, so it inserts nothing.
    QTest::newRow("unmatched group inserts nothing")
        << QByteArray("b") << QByteArray("(a)|(b)") << QByteArray("[\\1|\\2]") << QByteArray("[|b]");
    QTest::newRow("trailing backslash is itself")
        << QByteArray("x") << QByteArray("x") << QByteArray("y\\") << QByteArray("y\\");
    QTest::newRow("trailing dollar is itself")
        << QByteArray("x") << QByteArray("x") << QByteArray("y$") << QByteArray("y$");
    QTest::newRow("lone backslash or dollar")
        << QByteArray("x") << QByteArray("x") << QByteArray("\\") << QByteArray("\\");
    // Only a doubled backslash, backslash-dollar, a doubled dollar and group numbers are special;
    // any other pair is copied as written.
    QTest::newRow("other escapes are literal")
        << QByteArray("x") << QByteArray("x") << QByteArray("\\n\\t$a$\\") << QByteArray("\\n\\t$a$\\");
    QTest::newRow("empty template deletes")
        << QByteArray("a-b") << QByteArray("-") << QByteArray() << QByteArray("ab");
    // $2 names a group the pattern lacks and inserts nothing, leaving two spaces; the doubled
    // backslash yields one, and the final $ stays.
    QTest::newRow("a name as template") << W("Привет, ###!") << QByteArray("(#{1,60})")
                                        << W(R"(Иван $2 \\ О'Нил $)") << W(R"(Привет, Иван  \ О'Нил $!)");
    QTest::newRow("a name with $1 inserts the run")
        << W("Привет, ##!") << QByteArray("(#{1,60})") << W("Петя$1") << W("Привет, Петя##!");
    // The group matched ё through case folding, so \1 inserts ё, and the Cyrillic byte after it is
    // taken as text, not as a digit.
    QTest::newRow("a Cyrillic template after a group") << W("ёж") << W("(Ё)") << W("\\1Ё") << W("ёЁж");
}

void TestRegex::templates()
{
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, expected);
    QCOMPARE(RegexReplaceAll(subject, pattern, templ), expected);
}

void TestRegex::extract_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("expected");

    // An optional plus and 11 to 14 digits form group 1, a ; or | with the spaces after it forms
    // group 4, and the rest forms group 5.
    const QByteArray listLine = R"(^((\+)?(\d{11,14}))([;\|] *)(.+))";
    // Group 5 is Привет with its trailing space, which the trimming removes.
    QTest::newRow("text of a list line")
        << listLine << QByteArray("\\5") << W("79001234567; Привет ") << W("Привет");
    QTest::newRow("number of a list line")
        << listLine << QByteArray("\\1") << W("+79001234567|Привет") << QByteArray("+79001234567");
    QTest::newRow("ten digits do not match")
        << listLine << QByteArray("\\5") << W("7900123456; Привет") << QByteArray();
    // Every match is scanned, and only the expansion of the last one is returned.
    QTest::newRow("last match wins") << QByteArray("(\\d+)") << QByteArray("\\1") << QByteArray("a1 b22 c333")
                                     << QByteArray("333");
    QTest::newRow("last line wins, CR LF as one")
        << QByteArray("^(\\w+)$") << QByteArray("\\1") << QByteArray("one\r\ntwo\rthree\nfour\r\n")
        << QByteArray("four");
    // Bytes of code 0 to 32 are trimmed from both ends of the expansion; those inside stay.
    QTest::newRow("expansion trimmed of codes 0-32")
        << QByteArray("<(.*)>") << QByteArray("\\1") << QByteArray("< \x01hi\t x\x1f >")
        << QByteArray("hi\t x");
    QTest::newRow("inner spaces stay")
        << QByteArray("(a) (b)") << QByteArray(" \\1  \\2 ") << QByteArray("a b") << QByteArray("a  b");
    QTest::newRow("Cyrillic is not trimmed") << QByteArray("(.+)") << QByteArray("\\1") << W("я ") << W("я");
    // Unlike in RegexMatches, the dot here matches neither CR nor LF; the row with a-b later in
    // the subject shows that the search still moves on.
    QTest::newRow("dot does not match CR")
        << QByteArray("a(.)b") << QByteArray("\\1") << QByteArray("a\rb") << QByteArray();
    QTest::newRow("dot does not match LF")
        << QByteArray("a(.)b") << QByteArray("\\1") << QByteArray("a\nb") << QByteArray();
    QTest::newRow("dot matches other characters")
        << QByteArray("a(.)b") << QByteArray("\\1") << QByteArray("a\rb a-b") << QByteArray("-");
    QTest::newRow("case-insensitive") << W("(привет)") << QByteArray("\\1") << W("ПРИВЕТ") << W("ПРИВЕТ");
    // An expansion comes only from a non-empty match; with none, the result is empty.
    QTest::newRow("only empty matches possible")
        << QByteArray("x*") << QByteArray("[\\0]") << QByteArray("abc") << QByteArray();
    // An optional group that took no part in the match expands to nothing.
    QTest::newRow("unmatched group gives empty")
        << QByteArray("(x)?y") << QByteArray("\\1") << QByteArray("y") << QByteArray();
    QTest::newRow("port digits") << QByteArray("COM(\\d{1,3})") << QByteArray("\\1") << QByteArray("com12")
                                 << QByteArray("12");
    QTest::newRow("malformed pattern gives empty")
        << QByteArray("(\\d") << QByteArray("\\1") << QByteArray("12") << QByteArray();
}

void TestRegex::extract()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, expected);
    QCOMPARE(RegexExtract(pattern, templ, subject), expected);
}

void TestRegex::literalTemplate_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << W("Иван");
    QTest::newRow("group references") << QByteArray("$1 \\0 $$ \\\\");
    QTest::newRow("trailing backslash") << QByteArray("O\\");
    QTest::newRow("trailing dollar") << QByteArray("5$");
    QTest::newRow("empty") << QByteArray();
}

void TestRegex::literalTemplate()
{
    QFETCH(QByteArray, name);
    // Whatever bytes the name holds, including $ and backslashes, the template made from it must
    // insert them verbatim in place of ##.
    QCOMPARE(RegexReplaceAll("Hi, ##!", "(#{1,60})", regexLiteralTemplate(name)), "Hi, " + name + "!");
}

void TestRegex::cacheKeepsOptionsApart()
{
    // Same pattern, different options: RegexMatches lets the dot cross line ends, RegexExtract does not.
    const QByteArray pattern = "a(.)b";
    // The second round repeats the same calls, so each function must still get a pattern compiled
    // with its own options, not one left by another function.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(RegexMatches("a\nb", pattern));
        QCOMPARE(RegexExtract(pattern, "\\1", "a\nb"), QByteArray());
        // RegexReplaceAll behaves like RegexMatches here: its dot matches LF, so group 1 is the
        // line feed.
        QCOMPARE(RegexReplaceAll("a\nb", pattern, "[\\1]"), QByteArray("[\n]"));
    }
}

void TestRegex::cacheSurvivesEviction()
{
    // Far more distinct patterns than the cache holds, used twice over in the same order.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const QByteArray n = QByteArray::number(i);
            // For i = 42 the subject x42y and the pattern x(42)y must give <42>; every pattern
            // differs, so a stale entry would show as a wrong result.
            QCOMPARE(RegexReplaceAll("x" + n + "y", "x(" + n + ")y", "<\\1>"), "<" + n + ">");
        }
    }
}

void TestRegex::longSubject()
{
    // 2 MB of lines: the loops must reach the end, and backtracking patterns must not fail on the length.
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "line " + QByteArray::number(i) + "  \r\n";
    const QByteArray trimmed = RegexReplaceAll(text, "^(.+?)( *)$", "\\1");
    // Each line ends in two spaces that the trim pattern removes, so the result is 2 × 100000
    // bytes shorter.
    QCOMPARE(trimmed.size(), text.size() - 2 * 100000);
    QVERIFY(trimmed.endsWith("line 99999\r\n"));
    // RegexExtract must scan to the last line to return 99999.
    QCOMPARE(RegexExtract("^line (\\d+)", "\\1", text), QByteArray("99999"));
    const QByteArray word(1 << 20, 'a');
    // A run of 2^20 a's followed by b matches as one piece, so the whole subject becomes x.
    QCOMPARE(RegexReplaceAll(word + "b", "(a|c)+b", "x"), QByteArray("x"));
}

void TestRegex::threadsDoNotShareState()
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread uses its own digit, so a result carrying another thread's digit would show
        // shared state.
        threads.emplace_back([t, &failures] {
            const QByteArray n = QByteArray::number(t);
            for (int i = 0; i < 2000; ++i) {
                // Failures are counted in an atomic, because a failing QCOMPARE would only return
                // from the lambda; the count is checked once after every thread has joined.
                if (RegexReplaceAll("a" + n + "b", "(\\d)", "<\\1>") != "a<" + n + ">b") ++failures;
                if (RegexExtract("(\\d)$", "\\1", "x" + n) != n) ++failures;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
}

void TestRegex::tablesKeepPcreLayout()
{
    // In the lower half the tables must equal what PCRE2 builds for the C locale, byte for byte: that pins
    // the layout (offsets, bitmap order, type bits) to the installed library's.
    std::setlocale(LC_CTYPE, "C");
    const uint8_t *reference = pcre2_maketables(nullptr);
    QVERIFY(reference);
    const unsigned char *ours = cp1251PcreTables();
    // A 256-byte table has one entry per byte value, so its first 128 entries cover bytes 0..127;
    // each 32-byte bitmap has one bit per byte value, so its first 16 bytes do.
    const auto inLowerHalf = [](int byteOffset, int tableStart, int tableLength) {
        if (tableLength == 256) return byteOffset - tableStart < 128;
        return (byteOffset - tableStart) % 32 < 16; // bitmaps: the first 16 bytes hold bytes 0..127
    };
    // The regions in order: two 256-byte tables, ten 32-byte bitmaps and one more 256-byte table.
    const struct
    {
        int start;
        int length;
    } tables[] = {{0, 256},  {256, 256}, {512, 32}, {544, 32}, {576, 32}, {608, 32}, {640, 32},
                  {672, 32}, {704, 32},  {736, 32}, {768, 32}, {800, 32}, {832, 256}};
    int checked = 0;
    for (const auto &table : tables) {
        for (int i = table.start; i < table.start + table.length; ++i) {
            if (!inLowerHalf(i, table.start, table.length)) continue;
            QVERIFY2(ours[i] == reference[i], qPrintable(QString("byte %1").arg(i)));
            ++checked;
        }
    }
    // Half of every region is checked: 3 × 128 + 10 × 16 = 544, so this also requires
    // Cp1251PcreTablesLength to be 1088.
    QCOMPARE(checked, Cp1251PcreTablesLength / 2);
    // The reference is freed with the same null general context it was made with.
    pcre2_maketables_free(nullptr, reference);
}

void TestRegex::tablesFoldCyrillic()
{
    const unsigned char *lowerCase = cp1251PcreTables();
    // The table at offset 256 holds, for each byte, its counterpart in the other case.
    const unsigned char *flipCase = lowerCase + 256;
    for (int capital = 0xC0; capital <= 0xDF; ++capital) { // А..Я
        // For each capital, both tables give the small letter 0x20 higher, and flipping that small
        // letter gives the capital back.
        QCOMPARE(int(lowerCase[capital]), capital + 0x20);
        QCOMPARE(int(flipCase[capital]), capital + 0x20);
        QCOMPARE(int(flipCase[capital + 0x20]), capital);
    }
    QCOMPARE(int(flipCase[0xA8]), 0xB8); // Ё
    QCOMPARE(int(flipCase[0xB8]), 0xA8); // ё
    QCOMPARE(int(lowerCase[0xA8]), 0xB8);
    QCOMPARE(int(flipCase[0xB9]), 0xB9); // № has no case
    QCOMPARE(int(flipCase[0xB5]), 0xB5); // µ stays: its capital is not in the code page
}

QTEST_GUILESS_MAIN(TestRegex)
#include "test_regex.moc"
