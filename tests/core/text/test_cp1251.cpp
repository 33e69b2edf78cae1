/*
 * Checks the cp1251 conversions between Windows-1251 bytes and QString. The rows cover a round
 * trip of all 256 byte values, sample characters in both directions, the '?' written for
 * characters the code page lacks, and the reading of file bytes that may be UTF-8 or Windows-1251.
 * fileBytes also requires that fromFileBytes gives the same bytes as fileBytesToUnicode followed
 * by fromUnicode.
 */
#include "core/text/cp1251.h"

#include <QTest>

class TestCp1251 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void toUnicode_data();
    void toUnicode();
    void missingCharacters_data();
    void missingCharacters();
    void fileBytes_data();
    void fileBytes();
};

void TestCp1251::everyByteRoundTrips()
{
    // Every byte value appears once, in order, so index i of the decoded string is the character
    // for byte i.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString unicode = cp1251::toUnicode(all);
    // The check needs one QChar per byte, and encoding back must give the same 256 bytes; with the
    // pairwise check that follows, this makes the mapping one-to-one.
    QCOMPARE(unicode.size(), 256);
    QCOMPARE(cp1251::fromUnicode(unicode), all);
    // No two bytes share a character.
    for (int i = 0; i < 256; ++i)
        for (int k = i + 1; k < 256; ++k)
            QVERIFY(unicode[i] != unicode[k]);
}

void TestCp1251::toUnicode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alphabet ends") << QByteArray("\xC0\xDF\xE0\xFF") << QStringLiteral(u"АЯая");
    QTest::newRow("Ё and ё") << QByteArray("\xA8\xB8") << QStringLiteral(u"Ёё");
    QTest::newRow("number sign, euro, dashes") << QByteArray("\xB9\x88\x96\x97") << QStringLiteral(u"№€–—");
    QTest::newRow("quotes") << QByteArray("\xAB\xBB\x84\x93\x94") << QStringLiteral(u"«»„“”");
    QTest::newRow("Ukrainian letters")
        << QByteArray("\xAA\xBA\xAF\xBF\xB2\xB3\xA5\xB4") << QStringLiteral(u"ЄєЇїІіҐґ");
    QTest::newRow("ASCII and controls") << QByteArray("a\r\n\x01~", 5) << QStringLiteral(u"a\r\n\u0001~");
    // The length is passed explicitly because a char pointer alone would stop at the NUL and give
    // an empty array.
    QTest::newRow("NUL") << QByteArray("\0", 1) << QString(QChar(0));
}

void TestCp1251::toUnicode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(cp1251::toUnicode(bytes), expected);
    // Each row is checked both ways, so every listed byte must also be exactly what its character
    // encodes to.
    QCOMPARE(cp1251::fromUnicode(expected), bytes);
}

void TestCp1251::missingCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Latin-1 letter") << QStringLiteral(u"ä") << QByteArray("?");
    QTest::newRow("CJK") << QStringLiteral(u"中文") << QByteArray("??");
    // A character outside the BMP is a surrogate pair in QString, yet it yields one '?', not two;
    // a lone surrogate also yields one.
    QTest::newRow("outside the BMP is one character") << QStringLiteral(u"a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) << QByteArray("?");
    // Only the character the code page lacks becomes '?'; the Cyrillic letter beside it still
    // encodes to its own byte.
    QTest::newRow("Cyrillic outside the code page") << QStringLiteral(u"ӂЖ") << QByteArray("?\xC6");
    QTest::newRow("C1 control") << QString(QChar(0x0085)) << QByteArray("?");
}

void TestCp1251::missingCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(cp1251::fromUnicode(text), expected);
}

void TestCp1251::fileBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray privet = "\xCF\xF0\xE8\xE2\xE5\xF2"; // Привет
    QTest::newRow("Windows-1251 kept") << privet << privet;
    QTest::newRow("UTF-8 Cyrillic") << QStringLiteral(u"Привет").toUtf8() << privet;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + QStringLiteral(u"Привет").toUtf8() << privet;
    // The UTF-8 byte order mark is dropped, and the plain ASCII after it stays as is.
    QTest::newRow("BOM and ASCII") << QByteArray("\xEF\xBB\xBFhi\r\n") << QByteArray("hi\r\n");
    QTest::newRow("ASCII") << QByteArray("79001234567;hi\r\n") << QByteArray("79001234567;hi\r\n");
    QTest::newRow("UTF-8 outside the code page") << QStringLiteral(u"ä Ж").toUtf8() << QByteArray("? \xC6");
    // Byte sequences that are not valid UTF-8, whether cut short, overlong or an encoded
    // surrogate, are read as Windows-1251 and passed through unchanged.
    QTest::newRow("truncated sequence is Windows-1251") << QByteArray("ab\xD0") << QByteArray("ab\xD0");
    QTest::newRow("overlong form is Windows-1251") << QByteArray("\xC0\xAF") << QByteArray("\xC0\xAF");
    QTest::newRow("encoded surrogate is Windows-1251")
        << QByteArray("\xED\xA0\x80") << QByteArray("\xED\xA0\x80");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCp1251::fileBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QCOMPARE(cp1251::fromFileBytes(file), expected);
    // The Unicode reading agrees with the byte reading.
    QCOMPARE(cp1251::fromUnicode(cp1251::fileBytesToUnicode(file)), expected);
}

QTEST_GUILESS_MAIN(TestCp1251)
#include "test_cp1251.moc"
