/*
 * Tests LookupNumber, which turns a typed phone number into the form that is looked up, and
 * LookupOperator, which does the same and then takes the first plan row holding the result. The
 * cases pin which leading prefixes are dropped (+7, 7, 8, +8), that blanks are removed while
 * hyphens and brackets stay, and how numbers longer or shorter than the ten-digit keys compare
 * with them. Lookups run on the fixture plan and on the built-in table.
 */
#include "core/directory/numbering_plan.h"
#include "core/directory/operator_lookup.h"
#include "plan_fixture.h"

#include <QTest>

class TestOperatorLookup : public QObject
{
    Q_OBJECT

private slots:
    void lookupNumber_data();
    void lookupNumber();
    void lookupOperator_data();
    void lookupOperator();
    void shippedTable_data();
    void shippedTable();
};

void TestOperatorLookup::lookupNumber_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("number");

    // Blanks are removed and the leading +7 is dropped, leaving the ten digits.
    QTest::newRow("+7 and blanks") << QByteArray("+7 916 000 0001") << QByteArray("9160000001");
    QTest::newRow("+7") << QByteArray("+79160000001") << QByteArray("9160000001");
    QTest::newRow("7") << QByteArray("79160000001") << QByteArray("9160000001");
    QTest::newRow("8") << QByteArray("89644900001") << QByteArray("9644900001");
    QTest::newRow("+8") << QByteArray("+89644900001") << QByteArray("9644900001");
    // The prefix is recognised once blanks are removed: " + 7 9 1 6" becomes "+7916", then "916".
    QTest::newRow("blanks inside the prefix") << QByteArray(" + 7 9 1 6") << QByteArray("916");
    QTest::newRow("national number unchanged") << QByteArray("9160000001") << QByteArray("9160000001");
    // "+380..." matches no prefix, so it is kept as typed.
    QTest::newRow("foreign number unchanged") << QByteArray("+380000000001") << QByteArray("+380000000001");
    // Only blanks are removed, so the 8 before a hyphen stays.
    QTest::newRow("hyphens stay") << QByteArray("8-916-0000001") << QByteArray("8-916-0000001");
    // Here, too, the +7 stays, because a bracket follows it.
    QTest::newRow("brackets stay") << QByteArray("+7 (916) 000-00-01") << QByteArray("+7(916)000-00-01");
    // The number starts with 9, so the "79" inside it is left alone.
    QTest::newRow("79 only at the start") << QByteArray("9179160000") << QByteArray("9179160000");
    // A doubled plus is not a prefix, so the text comes back whole.
    QTest::newRow("++7 is not a prefix") << QByteArray("++79160000001") << QByteArray("++79160000001");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestOperatorLookup::lookupNumber()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, number);

    QCOMPARE(LookupNumber(typed), number);
}

void TestOperatorLookup::lookupOperator_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<int>("row"); // index in the fixture, -1 for none

    QTest::newRow("+7 916 000 0001") << QByteArray("+7 916 000 0001") << QByteArray("9160000001") << 1;
    QTest::newRow("89644900001") << QByteArray("89644900001") << QByteArray("9644900001") << 0;
    QTest::newRow("905 range") << QByteArray("+79050590000") << QByteArray("9050590000") << 2;
    QTest::newRow("five-field row") << QByteArray("9019615000") << QByteArray("9019615000") << 4;
    // Both bounds are inclusive, so start and end keys are each found.
    QTest::newRow("start key") << QByteArray("9644900000") << QByteArray("9644900000") << 0;
    QTest::newRow("end key") << QByteArray("9644999999") << QByteArray("9644999999") << 0;
    // 9644899999 is one below row 0's start, 9644900000, and no other fixture row covers it.
    QTest::newRow("just below a start") << QByteArray("9644899999") << QByteArray("9644899999") << -1;
    QTest::newRow("just above an end") << QByteArray("9645000000") << QByteArray("9645000000") << -1;
    // Keys compare as text: 9160000001999 sorts after 9160000000 and before 9169999999, so this
    // 13-digit number falls in row 1.
    QTest::newRow("longer number inside a range")
        << QByteArray("9160000001999") << QByteArray("9160000001999") << 1;
    // 96449999990 extends the end key 9644999999, so it sorts after it and lies outside row 0.
    QTest::newRow("longer number past an end key")
        << QByteArray("96449999990") << QByteArray("96449999990") << -1;
    // The bare code 916 sorts before 9160000000, so no row holds it.
    QTest::newRow("code alone") << QByteArray("916") << QByteArray("916") << -1;
    QTest::newRow("foreign") << QByteArray("+380000000001") << QByteArray("+380000000001") << -1;
    QTest::newRow("empty") << QByteArray() << QByteArray() << -1;
    // With its hyphens kept, "8-916-0000001" sorts below every start key beginning with 9.
    QTest::newRow("hyphens") << QByteArray("8-916-0000001") << QByteArray("8-916-0000001") << -1;
    QTest::newRow("letters") << QByteArray("abc") << QByteArray("abc") << -1;
}

void TestOperatorLookup::lookupOperator()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, number);
    QFETCH(int, row);

    NumberingPlan plan;
    LoadNumberingPlan(plan, planFixtureBytes());
    const OperatorLookup lookup = LookupOperator(plan, typed);
    QCOMPARE(lookup.number, number);
    QCOMPARE(lookup.rowIndex, row);
    // found() must be true exactly when an index was found.
    QCOMPARE(lookup.found(), row >= 0);
    // On a miss, lookup.row must equal what plan.row gives for -1.
    QCOMPARE(lookup.row == plan.row(row), true);
}

void TestOperatorLookup::shippedTable_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("region");

    // Each typed form (+7 with blanks, 8, +7, 7) exercises prefix removal against the real table.
    QTest::newRow("903") << QByteArray("+7 903 700 0000") << "Вымпел-Коммуникации"
                         << "Москва и Московская область";
    QTest::newRow("926") << QByteArray("89261234567") << "МегаФон"
                         << "Москва и Московская область";
    QTest::newRow("901") << QByteArray("+79019630001") << "Калининградские Мобильные Сети"
                         << "Калининградская область";
    QTest::newRow("997") << QByteArray("79974250000") << "Пилигрим"
                         << "Краснодарский край";
}

void TestOperatorLookup::shippedTable()
{
    QFETCH(QByteArray, typed);
    QFETCH(QString, operatorName);
    QFETCH(QString, region);

    NumberingPlan plan;
    // The built-in table must load in full, 3731 rows, before any lookup.
    QCOMPARE(LoadNumberingPlan(plan).rowsLoaded, 3731);
    const OperatorLookup lookup = LookupOperator(plan, typed);
    QVERIFY(lookup.found());
    QCOMPARE(lookup.row.operatorName, w1251(operatorName));
    QCOMPARE(lookup.row.region, w1251(region));
    QCOMPARE(lookup.row.date, QByteArray("14.09.2012"));
}

QTEST_GUILESS_MAIN(TestOperatorLookup)
#include "test_operator_lookup.moc"
