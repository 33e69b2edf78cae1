// USSD's text on the line, and the phone book's replies: requests as phones take them, answers in every
// coding 3GPP TS 23.038 gives them, and the +CUSD, +CPBS, +CPBR forms phones answer with.
#include "core/modem/phonebook_parsers.h"
#include "core/modem/ussd.h"

#include <QTest>

// QFETCH and QTest::addColumn need these types registered with the meta-type system, or the data
// columns below do not compile.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ussd::Form)
Q_DECLARE_METATYPE(ussd::TextForm)

class TestUssd : public QObject
{
    Q_OBJECT

private slots:
    void request_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ussd::Form>("form");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        using F = ussd::Form;
        // none is the expected value of every row whose request must be refused.
        const std::optional<QByteArray> none;
        // Five characters are five septets, 35 bits, which fill five octets: ten hex digits.
        QTest::newRow("packed balance") << "*100#" << F::PackedHex << std::optional<QByteArray>("AA180C3602");
        // Ten septets are 70 bits, rounded up to nine octets, so eighteen hex digits.
        QTest::newRow("packed two octets of eight")
            << "hellohello" << F::PackedHex << std::optional<QByteArray>("E8329BFD4697D9EC37");
        // Seven septets leave a zero septet the network would read as '@': CR pads it.
        QTest::newRow("packed seven, CR pad")
            << "1234567" << F::PackedHex << std::optional<QByteArray>("31D98C56B3DD1A");
        // The Text form sends the characters as typed, so the expected bytes equal the input.
        QTest::newRow("plain balance") << "*100#" << F::Text << std::optional<QByteArray>("*100#");
        QTest::newRow("plain menu reply") << "1" << F::Text << std::optional<QByteArray>("1");
        // A quote in the Text form would end the quoted string on the command line, so the whole
        // request is refused; the PackedHex row below accepts the same character.
        QTest::newRow("plain quote would end the string") << "*100#\",15;+CMGD=1" << F::Text << none;
        // A carriage return is refused in the Text form too.
        QTest::newRow("plain line break") << "*100#\r" << F::Text << none;
        // Packed, the quote is only bits inside hex digits, so it is accepted: four septets are 28
        // bits, four octets, eight hex digits.
        QTest::newRow("packed quote stays inside the hex")
            << "*1\"#" << F::PackedHex << std::optional<QByteArray>("AA986804");
        // Empty input gives no request.
        QTest::newRow("empty") << "" << F::PackedHex << none;
        // Cyrillic has no GSM 7-bit septets, so packing fails.
        QTest::newRow("not in the GSM alphabet") << "Привет" << F::PackedHex << none;
        // 161 characters are refused even in the Text form.
        QTest::newRow("too long") << QString(161, QLatin1Char('1')) << F::Text << none;
    }
    void request()
    {
        QFETCH(QString, text);
        QFETCH(ussd::Form, form);
        QFETCH(std::optional<QByteArray>, expected);
        // requestString returns std::optional, so a refused request compares equal only to an
        // empty expected value.
        QCOMPARE(ussd::requestString(text, form), expected);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("str");
        QTest::addColumn<int>("dcs");
        QTest::addColumn<ussd::TextForm>("form");
        QTest::addColumn<std::optional<QString>>("expected");
        using T = ussd::TextForm;
        // text wraps a UTF-8 literal as the present optional that a successful decode returns.
        auto text = [](const char *utf8) { return std::optional<QString>(QString::fromUtf8(utf8)); };
        // 72 is 0x48; in the general coding group, bits 3 and 2 at 10 mean UCS-2, so every four
        // hex digits are one character, and 24 digits give six.
        QTest::newRow("UCS-2 (72), Russian operators")
            << QByteArray("04110430043B0430043D0441") << 72 << T::Plain << text("Баланс");
        // The same coding with the PackedHex form still decodes as UCS-2: here the coding scheme,
        // not the form, picks the decoding.
        QTest::newRow("UCS-2 general group (0x48) from a packed phone")
            << QByteArray("04110430043B0430043D0441") << 0x48 << T::PackedHex << text("Баланс");
        // 0x11 is UCS-2 preceded by a language: the sixteen hex digits are four code units, the
        // first two are the language and are dropped, leaving two characters.
        QTest::newRow("UCS-2 after a language (0x11)")
            << QByteArray("0072007504110430") << 0x11 << T::Plain << text("Ба");
        // Characters that are not hex come back unchanged, as a phone that converted the text
        // itself sends them.
        QTest::newRow("UCS-2 a phone wrote as text")
            << QByteArray("Баланс") << 72 << T::Plain << text("Баланс");
        // 15 is 0x0F, GSM 7-bit with no language given; nine octets unpack to ten septets.
        QTest::newRow("GSM 7-bit packed (15)")
            << QByteArray("E8329BFD4697D9EC37") << 15 << T::PackedHex << text("hellohello");
        // Seven octets hold eight septets; the eighth is the CR pad that the request adds, and
        // decoding drops it instead of returning a trailing CR.
        QTest::newRow("GSM 7-bit packed, CR pad dropped")
            << QByteArray("31D98C56B3DD1A") << 15 << T::PackedHex << text("1234567");
        QTest::newRow("GSM 7-bit unpacked, as text")
            << QByteArray("Balance: 10.00") << 15 << T::Plain << text("Balance: 10.00");
        // Text that is not hex is kept as it is, even when PackedHex was expected.
        QTest::newRow("GSM 7-bit text where hex was expected")
            << QByteArray("Balance: 10.00") << 15 << T::PackedHex << text("Balance: 10.00");
        // 0x01 lies in the language group and is still GSM 7-bit; these are the octets of the
        // packed balance request, so the decode returns its text.
        QTest::newRow("GSM 7-bit, a language group (0x01)")
            << QByteArray("AA180C3602") << 0x01 << T::PackedHex << text("*100#");
        // -1 stands for a +CUSD line without a coding scheme; the string is then taken as plain
        // text.
        QTest::newRow("no coding given") << QByteArray("OK 5") << -1 << T::Plain << text("OK 5");
        // 0x44 is the general group with bits 3 and 2 at 01, 8-bit data: each hex pair is one
        // byte.
        QTest::newRow("8-bit (0x44)") << QByteArray("48656C6C6F") << 0x44 << T::Plain << text("Hello");
        // In the 0xF group, bit 2 selects 8-bit data, so 0xF4 decodes byte by byte despite the
        // PackedHex form.
        QTest::newRow("8-bit, message class group (0xF4)")
            << QByteArray("4869") << 0xF4 << T::PackedHex << text("Hi");
        // 0x60 has the compression bit set; compressed text is not decoded, so the result is
        // empty.
        QTest::newRow("compressed (0x60)")
            << QByteArray("0102") << 0x60 << T::Plain << std::optional<QString>();
    }
    void decode()
    {
        QFETCH(QByteArray, str);
        QFETCH(int, dcs);
        QFETCH(ussd::TextForm, form);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ussd::decodeText(str, dcs, form), expected);
    }

    void cusd_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("str");
        QTest::addColumn<int>("dcs");
        // A parsed row gives status, quoted string and coding; a missing string is an empty
        // QByteArray and a missing coding is -1.
        QTest::newRow("answer in UCS-2")
            << QByteArray("+CUSD: 0,\"04110430\",72") << true << 0 << QByteArray("04110430") << 72;
        // Commas inside the quotes stay in the text; only the commas outside them separate fields.
        QTest::newRow("menu, commas in the text")
            << QByteArray("+CUSD: 1,\"1. A, 2. B\",15") << true << 1 << QByteArray("1. A, 2. B") << 15;
        // An empty quoted string still carries its coding, 15.
        QTest::newRow("empty first answer")
            << QByteArray("+CUSD: 0,\"\",15") << true << 0 << QByteArray() << 15;
        // A status alone leaves the string empty and the coding -1.
        QTest::newRow("not supported") << QByteArray("+CUSD: 4") << true << 4 << QByteArray() << -1;
        // A line with no space after the colon is accepted too.
        QTest::newRow("ended, no blank") << QByteArray("+CUSD:2") << true << 2 << QByteArray() << -1;
        QTest::newRow("text without coding")
            << QByteArray("+CUSD: 0,\"Hi\"") << true << 0 << QByteArray("Hi") << -1;
        // Status 9 gives no result; invalid rows fill the other columns only as placeholders,
        // which the test never reads.
        QTest::newRow("unknown status") << QByteArray("+CUSD: 9") << false << 0 << QByteArray() << 0;
        // Other unsolicited lines give no result.
        QTest::newRow("another notice") << QByteArray("+CMTI: \"SM\",1") << false << 0 << QByteArray() << 0;
    }
    void cusd()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        const std::optional<ussd::Result> result = ussd::cusd(line);
        QCOMPARE(result.has_value(), valid);
        // Only a valid result is dereferenced; QTEST reads each expected value from the current
        // row's column of that name.
        if (!valid) return;
        QTEST(result->status, "status");
        QTEST(result->str, "str");
        QTEST(result->dcs, "dcs");
    }

    void bookStorages()
    {
        // The +CPBS test reply lists the storages in the order the phone gives them.
        QCOMPARE(at::parse::cpbsTest({"+CPBS: (\"SM\",\"ME\",\"ON\",\"FD\")"}),
                 std::optional<QStringList>(QStringList{"SM", "ME", "ON", "FD"}));
        // Names are compared without regard to case, so the lower-case duplicate collapses into a
        // single SM.
        QCOMPARE(at::parse::cpbsTest({"+CPBS: (\"sm\",\"SM\")"}),
                 std::optional<QStringList>(QStringList{"SM"}));
        // An empty list, or no lines at all, gives no result rather than an empty storage list.
        QVERIFY(!at::parse::cpbsTest({"+CPBS: ()"}));
        QVERIFY(!at::parse::cpbsTest({}));
    }

    void bookRange_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("textLength");
        // After the range, the second number is the text length; the first is not checked here.
        QTest::newRow("range and lengths") << QByteArray("+CPBR: (1-250),40,14") << true << 1 << 250 << 14;
        // With no lengths given, the text length is -1.
        QTest::newRow("range only") << QByteArray("+CPBR: (1-50)") << true << 1 << 50 << -1;
        // A single index in the parentheses makes first and last equal.
        QTest::newRow("one place") << QByteArray("+CPBR: (1),20,14") << true << 1 << 1 << 14;
        // A 0-0 range holds no usable places and counts as invalid.
        QTest::newRow("no places (ON on many phones)")
            << QByteArray("+CPBR: (0-0),20,14") << false << 0 << 0 << 0;
        QTest::newRow("empty list") << QByteArray("+CPBR: ()") << false << 0 << 0 << 0;
    }
    void bookRange()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        const std::optional<at::parse::BookRange> range = at::parse::cpbrTest({line});
        QCOMPARE(range.has_value(), valid);
        if (!valid) return;
        QTEST(range->first, "first");
        QTEST(range->last, "last");
        QTEST(range->textLength, "textLength");
    }

    void bookEntries()
    {
        // cpbr skips lines that are not +CPBR entries, so four lines give three entries.
        const QList<at::parse::BookEntry> entries = at::parse::cpbr({
            "+CPBR: 1,\"+79161234567\",145,\"041804320430043D\"",
            "+CPBR: 3,\"89031112233\",129,\"Petrov, Ivan\"",
            "not an entry",
            "+CPBR: 7,\"002B0037\",145,\"\"",
        });
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).index, 1);
        QCOMPARE(entries.at(0).number, QByteArray("+79161234567"));
        // With true, the text is read as UCS-2 hex: sixteen digits give four characters.
        QCOMPARE(at::parse::phoneText(entries.at(0).text, true), QStringLiteral("Иван"));
        QCOMPARE(entries.at(1).type, 129);
        // With false, the text is returned as given, commas included.
        QCOMPARE(at::parse::phoneText(entries.at(1).text, false), QStringLiteral("Petrov, Ivan"));
        // A number field written in UCS-2 decodes the same way: eight digits give two characters.
        QCOMPARE(at::parse::phoneText(entries.at(2).number, true), QStringLiteral("+7"));
        // Text that is not hex passes through unchanged even when UCS-2 is asked for.
        QCOMPARE(at::parse::phoneText("Ivan", true), QStringLiteral("Ivan"));
        // cscsRead returns the character set's name without its quotes.
        QCOMPARE(at::parse::cscsRead({"+CSCS: \"GSM\""}), std::optional<QByteArray>("GSM"));
    }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication and runs every slot above.
QTEST_GUILESS_MAIN(TestUssd)
#include "test_ussd.moc"
