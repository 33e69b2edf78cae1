/*
 * Tests LoadNumberingPlan and NumberingPlan on the fixture, on single awkward lines, on line-end
 * forms, on the row bound and on the built-in table. Each case loads a plan from bytes, or from
 * the built-in resource when no bytes are given, then checks the load result's counts and compares
 * rows field by field. Expected rows are built through w1251, so both sides are Windows-1251
 * bytes. Keys are the three-digit code joined with the seven-digit start or end, and rowHolding
 * answers with the first row whose keys bracket a number, or -1.
 */
#include "core/directory/numbering_plan.h"
#include "plan_fixture.h"

#include <QFile>
#include <QResource>
#include <QTest>

// Registers the row type so the data-driven columns can carry it.
Q_DECLARE_METATYPE(NumberingPlanRow)

// Failure messages show the row's fields.
char *toString(const NumberingPlanRow &row)
{
    // The fields are Windows-1251 bytes, so they are decoded to Unicode before QTest formats them;
    // without this, a failure would print Cyrillic as raw bytes.
    const QByteArray text = "{" + row.code + "|" + row.startKey + "|" + row.endKey + "|" + row.operatorName +
                            "|" + row.region + "|" + row.date + "}";
    return QTest::toString(cp1251::toUnicode(text));
}

class TestNumberingPlan : public QObject
{
    Q_OBJECT

private slots:
    void fixtureRows_data();
    void fixtureRows();
    void lineForms_data();
    void lineForms();
    void lineEnds_data();
    void lineEnds();
    void rowBound_data();
    void rowBound();
    void malformedRowsNeverAnswer();
    void firstHoldingRowWins();
    void utf8FileReadsLikeWindows1251();
    void shippedTable_data();
    void shippedTable();
};

namespace {

// Every field goes through w1251 so the expected row compares byte for byte with what the loader
// stores.
NumberingPlanRow rowOf(const QString &code, const QString &start, const QString &end, const QString &op,
                       const QString &region, const QString &date)
{
    return {w1251(code), w1251(start), w1251(end), w1251(op), w1251(region), w1251(date)};
}

} // namespace

void TestNumberingPlan::fixtureRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<NumberingPlanRow>("expected");

    // Keys are the code prefixed to the seven-digit bounds: 964 + 4900000 gives the start key
    // 9644900000.
    QTest::newRow("six fields") << 0
                                << rowOf("964", "9644900000", "9644999999", "ОАО \"Вымпел-Коммуникации\"",
                                         "Ивановская область", "25.12.2008");
    // Keys are text, so leading zeros survive: 916 + 0000000 gives 9160000000.
    QTest::newRow("leading zeros of the start")
        << 1
        << rowOf("916", "9160000000", "9169999999", "ОАО \"Мобильные Телесистемы\"", "Москва", "26.09.2001");
    QTest::newRow("longest operator")
        << 3
        << rowOf("901", "9014970000", "9014979999", "Филиал ЗАО \"Астарта\" в республике Северная Осетия",
                 "Республика Северная Осетия", "01.01.2000");
    // A five-field line puts its fifth field into operatorName and leaves region and date empty.
    QTest::newRow("five fields: operator only")
        << 4 << rowOf("901", "9019610000", "9019619999", "Парма NMT Республика Калмыкия", "", "");
}

void TestNumberingPlan::fixtureRows()
{
    QFETCH(int, index);
    QFETCH(NumberingPlanRow, expected);

    NumberingPlan plan;
    const NumberingPlanLoadResult result = LoadNumberingPlan(plan, planFixtureBytes());
    // All five fixture lines load, with none ignored or malformed, so each index maps to the same
    // entry of planFixtureLines.
    QCOMPARE(result.status, NumberingPlanLoadResult::Status::Loaded);
    QCOMPARE(result.rowsLoaded, 5);
    QCOMPARE(result.linesIgnored, 0);
    QCOMPARE(result.malformedLines, 0);
    QCOMPARE(plan.row(index), expected);
}

void TestNumberingPlan::lineForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<NumberingPlanRow>("expected");
    QTest::addColumn<bool>("malformed");

    // U+0410 and U+0411 are Cyrillic letters with single-byte Windows-1251 forms, so the cut at
    // 100 characters is also a cut at 100 bytes.
    const QString longOperator(120, QChar(0x0410));
    const QString longRegion(150, QChar(0x0411));
    // Spaces and a tab around fields are trimmed, including those around the date.
    QTest::newRow("blanks around fields")
        << w1251("916;0000000;9999999; ОАО МТС ;\tМосква ; 26.09.2001 ")
        << rowOf("916", "9160000000", "9169999999", "ОАО МТС", "Москва", "26.09.2001") << false;
    QTest::newRow("operator cut to 100")
        << w1251("916;0000000;9999999;" + longOperator + ";Москва;26.09.2001")
        << rowOf("916", "9160000000", "9169999999", longOperator.left(100), "Москва", "26.09.2001") << false;
    QTest::newRow("region cut to 100")
        << w1251("916;0000000;9999999;МТС;" + longRegion + ";26.09.2001")
        << rowOf("916", "9160000000", "9169999999", "МТС", longRegion.left(100), "26.09.2001") << false;
    // Everything after the fifth semicolon is the date field, later semicolons included, cut to 10
    // bytes: "26.09.2001;лишнее" becomes "26.09.2001".
    QTest::newRow("date takes the rest, cut to 10")
        << w1251("916;0000000;9999999;МТС;Москва;26.09.2001;лишнее")
        << rowOf("916", "9160000000", "9169999999", "МТС", "Москва", "26.09.2001") << false;
    // An empty date after the last semicolon still gives a well-formed row.
    QTest::newRow("no date after the last semicolon")
        << w1251("916;0000000;9999999;МТС;Москва;")
        << rowOf("916", "9160000000", "9169999999", "МТС", "Москва", "") << false;
    // A six-digit start makes the line malformed. The row is still kept, with the code and both
    // keys holding only 916 and every text field empty.
    QTest::newRow("six-digit start: keys hold the code alone")
        << w1251("916;000000;9999999;МТС;Москва;26.09.2001") << rowOf("916", "916", "916", "", "", "")
        << true;
    // A letter in the end bound spoils only the end key; the start key built before it stays
    // 9160000000.
    QTest::newRow("letter in the end: end key holds the code alone")
        << w1251("916;0000000;99999O9;МТС;Москва;26.09.2001") << rowOf("916", "9160000000", "916", "", "", "")
        << true;
    // Without a three-digit code, nothing is filled in, not even the code.
    QTest::newRow("two-digit code") << w1251("91;0000000;9999999;МТС;Москва;26.09.2001")
                                    << rowOf("", "", "", "", "", "") << true;
    QTest::newRow("text only") << w1251("Москва") << rowOf("", "", "", "", "", "") << true;
}

void TestNumberingPlan::lineForms()
{
    QFETCH(QByteArray, line);
    QFETCH(NumberingPlanRow, expected);
    QFETCH(bool, malformed);

    NumberingPlan plan;
    // The line gets its CR LF and must load as exactly one row, whether malformed or not.
    const NumberingPlanLoadResult result = LoadNumberingPlan(plan, line + "\r\n");
    QCOMPARE(result.rowsLoaded, 1);
    QCOMPARE(result.malformedLines, malformed ? 1 : 0);
    QCOMPARE(plan.row(0), expected);
}

void TestNumberingPlan::lineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("codes");

    // Two well-formed lines with different codes make each way of splitting visible in the row
    // codes.
    const QByteArray a = "916;0000000;9999999;A;B;01.01.2000";
    const QByteArray b = "926;0000000;9999999;C;D;01.01.2000";
    QTest::newRow("CR LF") << a + "\r\n" + b + "\r\n" << QByteArrayList{"916", "926"};
    QTest::newRow("LF") << a + "\n" + b + "\n" << QByteArrayList{"916", "926"};
    QTest::newRow("lone CR") << a + "\r" + b + "\r" << QByteArrayList{"916", "926"};
    QTest::newRow("no final line end") << a + "\r\n" + b << QByteArrayList{"916", "926"};
    // An empty line becomes a row with an empty code, so blank lines shift the indices of the rows
    // after them.
    QTest::newRow("blank line counts as a row") << a + "\r\n\r\n" + b + "\r\n"
                                                << QByteArrayList{"916", "", "926"};
    // LF followed by CR is two line ends, so an empty row lands between the two lines.
    QTest::newRow("LF CR is two line ends") << a + "\n\r" + b << QByteArrayList{"916", "", "926"};
    QTest::newRow("empty text") << QByteArray() << QByteArrayList{};
}

void TestNumberingPlan::lineEnds()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, codes);

    NumberingPlan plan;
    const NumberingPlanLoadResult result = LoadNumberingPlan(plan, text);
    QCOMPARE(result.rowsLoaded, codes.size());
    QCOMPARE(plan.rowCount(), codes.size());
    // Rows come in file order, one per line.
    for (qsizetype i = 0; i < codes.size(); ++i)
        QCOMPARE(plan.row(i).code, codes.at(i));
    // The last field must not take in a line end.
    if (!codes.isEmpty()) QCOMPARE(plan.row(codes.size() - 1).date, QByteArray("01.01.2000"));
}

void TestNumberingPlan::rowBound_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("ignored");

    // The plan holds at most 4000 rows; lines beyond that are counted in linesIgnored and never
    // become rows.
    QTest::newRow("below the bound") << 3999 << 3999 << 0;
    QTest::newRow("at the bound") << 4000 << 4000 << 0;
    QTest::newRow("one over") << 4001 << 4000 << 1;
    QTest::newRow("many over") << 4500 << 4000 << 500;
}

void TestNumberingPlan::rowBound()
{
    QFETCH(int, lines);
    QFETCH(int, rows);
    QFETCH(int, ignored);

    QByteArray text;
    // Line i covers exactly one number, 916 followed by i padded to seven digits. For example, i =
    // 42 gives "916;0000042;0000042;op42;r;01.01.2000", so rowHolding("9160000042") must answer 42
    // if that line was kept.
    for (int i = 0; i < lines; ++i)
        text += "916;" + QByteArray::number(i).rightJustified(7, '0') + ';' +
                QByteArray::number(i).rightJustified(7, '0') + ";op" + QByteArray::number(i) +
                ";r;01.01.2000\r\n";

    NumberingPlan plan;
    const NumberingPlanLoadResult result = LoadNumberingPlan(plan, text);
    QCOMPARE(result.rowsLoaded, rows);
    QCOMPARE(plan.rowCount(), rows);
    QCOMPARE(result.linesIgnored, ignored);
    QCOMPARE(result.malformedLines, 0);
    // The last kept row must be line rows − 1 of the text, identified by its unique operator name.
    QCOMPARE(plan.row(rows - 1).operatorName, "op" + QByteArray::number(rows - 1));
    // A number of an ignored line is not answered; one of the last kept line is.
    QCOMPARE(plan.rowHolding("916" + QByteArray::number(rows - 1).rightJustified(7, '0')), rows - 1);
    // With 4000 rows kept, 9160004000 is covered only by the first ignored line, so -1 shows that
    // line was dropped.
    QCOMPARE(plan.rowHolding("916" + QByteArray::number(rows).rightJustified(7, '0')), -1);
}

void TestNumberingPlan::malformedRowsNeverAnswer()
{
    // A malformed line keeps its place as a row, but its keys (the bare code, or nothing) must not make it
    // answer the bare code or an empty phone field with empty fields.
    NumberingPlan plan;
    const NumberingPlanLoadResult result =
        LoadNumberingPlan(plan, planFixtureBytes({"", "916;000000;9999999;X;Y;01.01.2000",
                                                  "916;0000000;9999999;МТС;Москва;26.09.2001"}));
    QCOMPARE(result.rowsLoaded, 3);
    QCOMPARE(result.malformedLines, 2);
    // A malformed row's keys are empty or the bare code; neither may let it answer a lookup.
    QCOMPARE(plan.rowHolding(""), -1);
    QCOMPARE(plan.rowHolding("916"), -1);
    // 9160000001 lies within row 2's keys, 9160000000 to 9169999999.
    QCOMPARE(plan.rowHolding("9160000001"), 2);
}

void TestNumberingPlan::firstHoldingRowWins()
{
    NumberingPlan plan;
    // Three overlapping 926 ranges: row 0 covers 5000000 to 5999999, row 1 covers everything, and
    // row 2 covers only 5000000.
    LoadNumberingPlan(
        plan, planFixtureBytes({"926;5000000;5999999;B;R;01.01.2000", "926;0000000;9999999;A;R;01.01.2000",
                                "926;5000000;5000000;C;R;01.01.2000"}));
    // 9265000000 lies in all three ranges; the earliest row, 0, answers even though row 2 is
    // narrower.
    QCOMPARE(plan.rowHolding("9265000000"), 0);
    // 9264999999 is just below row 0's start, so row 1 is the first row holding it.
    QCOMPARE(plan.rowHolding("9264999999"), 1);
}

void TestNumberingPlan::utf8FileReadsLikeWindows1251()
{
    // The same lines in UTF-8 must give rows equal, byte for byte, to those from the Windows-1251
    // file.
    QByteArray utf8;
    for (const QString &line : planFixtureLines())
        utf8 += line.toUtf8() + "\r\n";

    NumberingPlan fromUtf8;
    NumberingPlan from1251;
    LoadNumberingPlan(fromUtf8, utf8);
    LoadNumberingPlan(from1251, planFixtureBytes());
    QCOMPARE(fromUtf8.rowCount(), from1251.rowCount());
    for (qsizetype i = 0; i < from1251.rowCount(); ++i)
        QCOMPARE(fromUtf8.row(i), from1251.row(i));
}

void TestNumberingPlan::shippedTable_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("region");

    QTest::newRow("901, first code") << QByteArray("9019610000") << "Дельта Телеком"
                                     << "Республика Коми";
    QTest::newRow("916") << QByteArray("9160000001") << "Мобильные ТелеСистемы"
                         << "Москва и Московская область";
    QTest::newRow("964") << QByteArray("9644900001") << "Вымпел-Коммуникации"
                         << "Ивановская область";
    QTest::newRow("997, last code") << QByteArray("9976999999") << "РусСДО"
                                    << "Москва и Московская область";
}

void TestNumberingPlan::shippedTable()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, operatorName);
    QFETCH(QString, region);

    NumberingPlan plan;
    // Without bytes, the plan loads the built-in table: 3731 rows, under the 4000-row bound, with
    // none ignored or malformed.
    const NumberingPlanLoadResult result = LoadNumberingPlan(plan);
    QCOMPARE(result.status, NumberingPlanLoadResult::Status::Loaded);
    QCOMPARE(result.rowsLoaded, 3731);
    QCOMPARE(result.linesIgnored, 0);
    QCOMPARE(result.malformedLines, 0);

    // The program carries data/numbering_plan.txt, compressed, unchanged.
    const QResource resource(QStringLiteral(":/directory/numbering_plan.txt"));
    QVERIFY(resource.isValid());
    // The resource must be stored compressed and, once uncompressed, equal the data file in the
    // source tree named by the environment variable.
    QVERIFY(resource.compressionAlgorithm() != QResource::NoCompression);
    QFile file(qEnvironmentVariable("PALOMIR_SOURCE_DIR") + QStringLiteral("/data/numbering_plan.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(resource.uncompressedData(), file.readAll());

    // The number must fall inside the keys of the row holding it. Keys and number are compared as
    // byte strings.
    const qsizetype index = plan.rowHolding(number);
    QVERIFY(index >= 0);
    const NumberingPlanRow row = plan.row(index);
    QCOMPARE(row.operatorName, w1251(operatorName));
    QCOMPARE(row.region, w1251(region));
    // Every row checked from the built-in table carries this same date.
    QCOMPARE(row.date, QByteArray("14.09.2012"));
    QVERIFY(row.startKey <= number && number <= row.endKey);
}

// No widgets are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestNumberingPlan)
#include "test_numbering_plan.moc"
