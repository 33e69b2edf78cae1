/*
 * Table-driven Qt tests for the two transliteration functions: Rus2Translit turns Russian text
 * into Latin, and Translit2Rus turns it back. The notInverses rows pin both directions at once to
 * show where a round trip changes the text. A randomized test checks Translit2Rus against a
 * reference below, which applies each multi-letter group across the whole text in a fixed order
 * and then maps single letters. Each data function's columns reach the matching test through
 * QFETCH by name.
 */
#include "core/text/translit.h"
#include "cyr.h"

#include <QRandomGenerator>
#include <QTest>

class TestTranslit : public QObject
{
    Q_OBJECT

private slots:
    void rus2Translit_data();
    void rus2Translit();
    void translit2Rus_data();
    void translit2Rus();
    void notInverses_data();
    void notInverses();
    void groupsActAsRulesInOrder();
};

void TestTranslit::rus2Translit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("small alphabet") << W("абвгдеёжзийклмнопрстуфхцчшщъыьэюя")
                                    << QByteArray("abvgdeyozhzijklmnoprstufhcchshsch'y'eyuya");
    QTest::newRow("capital alphabet")
        << W("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ") << QByteArray("ABVGDEYoZhZIJKLMNOPRSTUFHCChShSch'Y'EYuYa");
    QTest::newRow("Щука") << W("Щука") << QByteArray("Schuka");
    // A capital with a multi-letter spelling keeps only its first letter upper, so ЩУКА gives
    // SchUKA rather than all capitals.
    QTest::newRow("capitals each by its row") << W("ЩУКА") << QByteArray("SchUKA");
    QTest::newRow("Ёлка") << W("Ёлка") << QByteArray("Yolka");
    QTest::newRow("объём") << W("объём") << QByteArray("ob'yom");
    QTest::newRow("other letters of the code page copied") << W("№ Ї ї Є ґ µ") << W("№ Ї ї Є ґ µ");
    QTest::newRow("Latin, digits, punctuation, line breaks")
        << QByteArray("Hello, 123!\r\n~^") << QByteArray("Hello, 123!\r\n~^");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestTranslit::rus2Translit()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Rus2Translit(text), expected);
}

void TestTranslit::translit2Rus_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Schuka") << QByteArray("Schuka") << W("Щука");
    QTest::newRow("Yolka") << QByteArray("Yolka") << W("Ёлка");
    // Groups match only in the casings listed in the reference, so YO, SCH and ZH split into
    // single letters: Y→У, C→Ц, H→Х.
    QTest::newRow("all capitals match no group") << QByteArray("YOLKA SCH ZH") << W("УОЛКА СЦХ ЗХ");
    QTest::newRow("ch before sh") << QByteArray("shchi") << W("шчи");
    // The sch rule runs before ch and sh, so it takes all three letters before either shorter
    // group can match.
    QTest::newRow("sch never becomes s + ch") << QByteArray("borsch") << W("борщ");
    QTest::newRow("q, w, x have no letter") << QByteArray("Quick fox") << W("Qуицк фоx");
    QTest::newRow("every group") << QByteArray("sch Sch yo zh ch sh yu ya Yo Zh Ch Sh Yu Ya")
                                 << W("щ Щ ё ж ч ш ю я Ё Ж Ч Ш Ю Я");
    QTest::newRow("single letters") << QByteArray("abcdefghijklmnopqrstuvwxyz'")
                                    << W("абцдефгхийклмнопqрстувwxузь");
    QTest::newRow("capital single letters")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << W("АБЦДЕФГХИЙКЛМНОПQРСТУВWXУЗ");
    QTest::newRow("group at the very end") << QByteArray("nozh") << W("нож");
    QTest::newRow("Cyrillic passes") << W("Привет, мир!\r\n") << W("Привет, мир!\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestTranslit::translit2Rus()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Translit2Rus(text), expected);
}

void TestTranslit::notInverses_data()
{
    QTest::addColumn<QByteArray>("russian");
    QTest::addColumn<QByteArray>("latin");
    QTest::addColumn<QByteArray>("back");
    // ъ becomes an apostrophe, and the apostrophe maps back to ь.
    QTest::newRow("hard sign comes back soft") << W("объём") << QByteArray("ob'yom") << W("обьём");
    QTest::newRow("ы comes back у") << W("мыло") << QByteArray("mylo") << W("муло");
    QTest::newRow("э comes back е") << W("это") << QByteArray("eto") << W("ето");
    QTest::newRow("capitals inside a word") << W("ЩУКА") << QByteArray("SchUKA") << W("ЩУКА");
    // Nothing marks that s and h were separate letters, so the sh group reads them as ш on the way
    // back.
    QTest::newRow("с before х reads as ш") << W("схема") << QByteArray("shema") << W("шема");
    QTest::newRow("round trip") << W("Щука, Ёлка и жаба") << QByteArray("Schuka, Yolka i zhaba")
                                << W("Щука, Ёлка и жаба");
}

void TestTranslit::notInverses()
{
    QFETCH(QByteArray, russian);
    QFETCH(QByteArray, latin);
    QFETCH(QByteArray, back);
    // Each row checks both directions, so the Latin column is also the input for the reverse
    // check.
    QCOMPARE(Rus2Translit(russian), latin);
    QCOMPARE(Translit2Rus(latin), back);
}

namespace {

// The reverse transliteration as its rules read: each group rule over the whole text in turn, then the
// single letters.
QByteArray translit2RusByRules(QByteArray text)
{
    // groups and letters run parallel by index, and their order matters: sch must come before ch
    // and sh, or borsch would end in сч.
    const char *groups[] = {"sch", "Sch", "yo", "zh", "ch", "sh", "yu",
                            "ya",  "Yo",  "Zh", "Ch", "Sh", "Yu", "Ya"};
    const QByteArray letters = W("щЩёжчшюяЁЖЧШЮЯ");
    // 14 is the length of groups.
    for (int i = 0; i < 14; ++i)
        text.replace(groups[i], QByteArray(1, letters[i]));
    // latin and russian run parallel by position. q, w, x and their capitals are left out, so they
    // pass unchanged.
    const QByteArray latin = "ABCDEFGHIJKLMNOPRSTUVYZabcdefghijklmnoprstuvyz'";
    const QByteArray russian = W("АБЦДЕФГХИЙКЛМНОПРСТУВУЗабцдефгхийклмнопрстувузь");
    QByteArray out;
    for (const char c : text) {
        // Any byte that is not in latin, Cyrillic included, gives -1 and is copied as it is.
        const qsizetype at = latin.indexOf(c);
        out += at >= 0 ? russian[at] : c;
    }
    return out;
}

} // namespace

void TestTranslit::groupsActAsRulesInOrder()
{
    // Random texts dense in the letters the groups are made of.
    const QByteArray alphabet = "sScChHyYoOzZuUaAxq' ";
    // A fixed seed makes every run test the same texts, and a failure prints its text.
    QRandomGenerator random(1251);
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        // Lengths run from 0 to 11, so empty texts are tested too.
        const int length = random.bounded(12);
        for (int k = 0; k < length; ++k)
            text += alphabet[random.bounded(int(alphabet.size()))];
        QVERIFY2(Translit2Rus(text) == translit2RusByRules(text), text.constData());
    }
}

QTEST_GUILESS_MAIN(TestTranslit)
#include "test_translit.moc"
