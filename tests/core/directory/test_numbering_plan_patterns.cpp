// The table's line format is six patterns, each applied to one line. These tests hold the loaded rows (lines
// split, fields cut, keys packed, texts shared) to the patterns applied line by line, on awkward lines and on
// the whole shipped table.
#include "core/directory/numbering_plan.h"
#include "core/text/regex.h"
#include "plan_fixture.h"

#include <QFile>
#include <QTest>

// Registers the row type so it can be compared and printed by QCOMPARE.
Q_DECLARE_METATYPE(NumberingPlanRow)

char *toString(const NumberingPlanRow &row)
{
    // Decodes the Windows-1251 fields so that a failure prints Cyrillic readably.
    const QByteArray text = "{" + row.code + "|" + row.startKey + "|" + row.endKey + "|" + row.operatorName +
                            "|" + row.region + "|" + row.date + "}";
    return QTest::toString(cp1251::toUnicode(text));
}

namespace {

// One line read with the format's patterns, each capture trimmed, each field cut to its width.
NumberingPlanRow rowByPatterns(const QByteArray &line)
{
    // "\\1" takes the pattern's first capture, which the lambda then cuts to the field's width.
    const auto field = [&line](const char *pattern, qsizetype width) {
        return RegexExtract(pattern, "\\1", line).left(width);
    };
    NumberingPlanRow row;
    // Every later pattern starts with ^\\d{3};, so a line without a three-digit code leaves all
    // the fields empty.
    row.code = field("^(\\d{3});", 3);
    // A key is the code plus the seven captured digits, cut to 12. When the bound pattern fails,
    // the key is the code alone, matching what the loader stores for malformed rows.
    row.startKey = (row.code + field("^\\d{3};(\\d{7});", 12)).left(12);
    row.endKey = (row.code + field("^\\d{3};\\d{7};(\\d{7});", 12)).left(12);
    // The lazy .+? needs at least one byte, so an empty field is not captured empty. With
    // ";Москва;26.09.2001" after the keys, the capture runs on to the next semicolon and gives
    // ";Москва".
    row.operatorName = field("^\\d{3};\\d{7};\\d{7};(.+?);", 100);
    row.region = field("^\\d{3};\\d{7};\\d{7};.+?;(.+?);", 100);
    // The date runs from after the fifth field to the end of the line, extra semicolons included,
    // and is cut to 10 bytes.
    row.date = field("^\\d{3};\\d{7};\\d{7};.+?;.+?;(.+?)$", 10);
    return row;
}

} // namespace

class TestNumberingPlanPatterns : public QObject
{
    Q_OBJECT

private slots:
    void awkwardLines_data();
    void awkwardLines();
    void shippedTable();
};

void TestNumberingPlanPatterns::awkwardLines_data()
{
    QTest::addColumn<QByteArray>("line");

    // Cases share well-formed keys unless they test the keys themselves.
    const QByteArray keys = "916;0000000;9999999;";
    QTest::newRow("well formed") << keys + w1251("МТС;Москва;26.09.2001");
    QTest::newRow("five fields") << w1251(planFixtureLines().at(4));
    QTest::newRow("empty operator field") << keys + w1251(";Москва;26.09.2001");
    QTest::newRow("empty region field") << keys + w1251("МТС;;26.09.2001");
    QTest::newRow("empty operator and region") << keys + ";;26.09.2001";
    QTest::newRow("semicolons only") << keys + ";;;;";
    QTest::newRow("one byte, no semicolon") << keys + "A";
    QTest::newRow("operator then semicolon") << keys + "A;";
    QTest::newRow("operator, region, no date") << keys + "A;B";
    QTest::newRow("empty date after two fields") << keys + "A;;";
    QTest::newRow("blank fields") << keys + " ; ; ";
    // Control bytes and a tab on both sides of the fields test what is trimmed away.
    QTest::newRow("control bytes around fields") << keys + "\x01 A \x1f;\tB\x02;\x03 01.01.2000\x1f";
    QTest::newRow("extra fields") << keys + "A;B;C;D;E";
    QTest::newRow("nothing after the keys") << keys;
    QTest::newRow("four-digit code") << QByteArray("9160;0000000;9999999;A;B;C");
    // A leading blank breaks ^\\d{3}, so the whole row comes out empty.
    QTest::newRow("leading blank") << QByteArray(" 916;0000000;9999999;A;B;C");
    QTest::newRow("eight-digit start") << QByteArray("916;00000000;9999999;A;B;C");
    QTest::newRow("letter in the end") << QByteArray("916;0000000;99999x9;A;B;C");
    QTest::newRow("Cyrillic in the fields, long")
        << keys + w1251(QString(130, QChar(0x0416)) + ";" + QString(120, QChar(0x0436)) + ";" +
                        "дата длиннее десяти");
}

void TestNumberingPlanPatterns::awkwardLines()
{
    QFETCH(QByteArray, line);

    NumberingPlan plan;
    // The line is loaded alone with its CR LF, so the plan's only row must equal the pattern
    // reading of that line.
    LoadNumberingPlan(plan, line + "\r\n");
    QCOMPARE(plan.rowCount(), 1);
    QCOMPARE(plan.row(0), rowByPatterns(line));
}

void TestNumberingPlanPatterns::shippedTable()
{
    QFile file(qEnvironmentVariable("PALOMIR_SOURCE_DIR") + QStringLiteral("/data/numbering_plan.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on LF leaves each line's CR in place, plus one empty piece after the final LF.
    QByteArrayList lines = file.readAll().split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends too

    NumberingPlan plan;
    LoadNumberingPlan(plan);
    QCOMPARE(plan.rowCount(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Every line must end with CR, meaning the file is CR LF throughout; the CR is chopped
        // before the patterns see the line.
        QVERIFY(lines[i].endsWith('\r'));
        lines[i].chop(1);
        QCOMPARE(plan.row(i), rowByPatterns(lines[i]));
    }
}

QTEST_GUILESS_MAIN(TestNumberingPlanPatterns)
#include "test_numbering_plan_patterns.moc"
