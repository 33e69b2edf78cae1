/*
 * Unit tests for the SMS PDU codec and its GSM 7-bit alphabet helper, driven by Qt Test. Each
 * data-driven slot has a matching _data slot whose rows give an input and the exact expected
 * output, often as hex octets. The encoders (encodeSubmit, encodeDeliver, encodeStatusReport) are
 * checked both against fixed hex and by decoding their output again with pdu::decode. The helpers
 * joinParts and hexOf rebuild multi-part texts, so the splitting rules used by partCount, layout
 * and the encoders are all checked against one another. Malformed input is checked only through
 * the Error value it yields and an empty decoded text.
 */
#include "core/modem/gsm7.h"
#include "core/modem/pdu.h"

#include <QTest>

using pdu::Address;
using pdu::Coding;
using pdu::Error;
using pdu::Message;

// QTest::addColumn and QFETCH need these types registered with the meta-type system; without the
// declarations the enum columns used below would not compile.
Q_DECLARE_METATYPE(pdu::DeliveryStatus)
Q_DECLARE_METATYPE(pdu::Coding)
Q_DECLARE_METATYPE(pdu::Error)
Q_DECLARE_METATYPE(pdu::Address::Type)
Q_DECLARE_METATYPE(pdu::Message::Kind)

namespace {

// Service-centre time stamp 2025-01-07 12:34:50 at the given offset from UTC.
QDateTime stamp(int offsetMinutes, QTime time = QTime(12, 34, 50))
{
    // The offset is given in minutes and QDateTime wants seconds, so stamp(-210) yields 2025-01-07
    // 12:34:50 at -12600 s, which is -03:30.
    return QDateTime(QDate(2025, 1, 7), time, Qt::OffsetFromUTC, offsetMinutes * 60);
}

QString repeat(const QString &unit, int n)
{
    return unit.repeated(n);
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair in UTF-16
// Six Cyrillic letters, none in the GSM alphabet, each one UTF-16 unit, so in UCS-2 they take 12
// octets: the 0C length octet seen in the hex rows.
const QString kPrivet = QString::fromUtf8("Привет");

// Joins the texts of the decoded parts, checking that they form one message of their count.
QString joinParts(const QList<QByteArray> &hexParts, Message::Kind kind)
{
    QString text;
    // Parts must arrive in order: part i must decode without error, have the expected kind, and
    // carry total == the list size and sequence == i + 1. A failure returns a marker string
    // instead of a boolean, so the QCOMPARE that uses the result prints which part broke.
    for (int i = 0; i < hexParts.size(); ++i) {
        const pdu::DecodeResult r = pdu::decode(hexParts[i]);
        // Decoding errors and a wrong message kind are reported the same way, since both mean the
        // part cannot be joined.
        if (r.error != Error::None || r.message.kind != kind)
            return QStringLiteral("<part %1 does not decode>").arg(i + 1);
        // Even a single, unheadered part must report total 1 and sequence 1, which decodeKnownPdus
        // shows is what decode gives when no concatenation element is present.
        if (r.message.concat.total != hexParts.size() || r.message.concat.sequence != i + 1)
            return QStringLiteral("<part %1 has a wrong header>").arg(i + 1);
        text += r.message.text;
    }
    return text;
}

// Reduces encodeSubmit results to bare hex strings, the form encodeDeliver already returns, so
// both can go through joinParts.
QList<QByteArray> hexOf(const QList<pdu::EncodedPart> &parts)
{
    QList<QByteArray> out;
    for (const pdu::EncodedPart &p : parts)
        out.append(p.hex);
    return out;
}

} // namespace

// Test slots are grouped by area: alphabet, SMS-SUBMIT, counting and validity, decoding, and
// SMS-DELIVER for the simulator.
class TestPdu : public QObject
{
    Q_OBJECT

private slots:
    // Each X_data slot fills the row table that slot X then runs once per row. QTest runs private
    // slots in the order they are declared.
    void gsm7Alphabet_data();
    void gsm7Alphabet();
    void gsm7Decoding_data();
    void gsm7Decoding();
    void gsm7PackingRoundTrip();

    void submitOctets_data();
    void submitOctets();
    void submitConcatenatedGsm7KeepsEscapePair();
    void submitConcatenatedUcs2();
    void submitSeparateMessages();
    void submitRefused_data();
    void submitRefused();

    void partCount_data();
    void partCount();
    void relativeValidity_data();
    void relativeValidity();

    void decodeKnownPdus_data();
    void decodeKnownPdus();
    void decodeStatusReport();
    void statusReports_data();
    void statusReports();
    void routedPdu_data();
    void routedPdu();
    void statusReportRoundTrip();
    void decodeDataCoding_data();
    void decodeDataCoding();
    void decodeBroken_data();
    void decodeBroken();

    void deliverOctets_data();
    void deliverOctets();
    void deliverRoundTrip_data();
    void deliverRoundTrip();
    void submitRoundTrip_data();
    void submitRoundTrip();
};

// --- GSM 7-bit alphabet
// ----------------------------------------------------------------------------------------

void TestPdu::gsm7Alphabet_data()
{
    // Expected septets are compared as upper-case hex, so each row writes its septets in upper
    // case.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("septets"); // hex; empty when the text does not fit
    QTest::addColumn<bool>("fits");

    // The spaces inside the hex are only there for reading and are removed before the comparison.
    // '@' maps to septet 00, so a zero septet is a real character here, not a terminator.
    QTest::newRow("ascii") << "Hi @ 0?" << QByteArray("486920002030 3F").replace(' ', "") << true;
    QTest::newRow("latin-1 letters") << QString::fromUtf8("£¥èÇØåÆßÉ¡Ä§¿äà")
                                     << QByteArray("01030409 0B0F1C1E1F405B5F607B7F").replace(' ', "")
                                     << true;
    QTest::newRow("greek capitals") << QString::fromUtf8("ΔΦΓΛΩΠΨΣΘΞ")
                                    << QByteArray("10121314151617 18191A").replace(' ', "") << true;
    QTest::newRow("currency sign, underscore") << QString::fromUtf8("¤_$") << QByteArray("241102") << true;
    QTest::newRow("line breaks") << "a\r\nb" << QByteArray("610D0A62") << true;
    // Each of these ten characters becomes the escape 1B plus a code, so the text gives 20 septets
    // and would use 20 of the 160 available.
    QTest::newRow("extension table") << QString::fromUtf8("^{}\\[~]|€\f")
                                     << QByteArray("1B141B281B291B2F1B3C1B3D1B3E1B401B651B0A") << true;
    // A character outside the alphabet becomes 3F and clears the flag. The emoji is a surrogate
    // pair, so it gives two 3F septets, one for each UTF-16 unit.
    QTest::newRow("backtick is not GSM") << "`" << QByteArray("3F") << false;
    QTest::newRow("small c cedilla is not GSM") << QString::fromUtf8("ç") << QByteArray("3F") << false;
    QTest::newRow("cyrillic") << QString::fromUtf8("Я") << QByteArray("3F") << false;
    QTest::newRow("emoji") << kEmoji << QByteArray("3F3F") << false;
}

void TestPdu::gsm7Alphabet()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, septets);
    QFETCH(bool, fits);

    // ok starts out as the opposite of the expected answer, so the test fails if toSeptets leaves
    // the flag untouched.
    bool ok = !fits;
    QCOMPARE(gsm7::toSeptets(text, &ok).toHex().toUpper(), septets);
    QCOMPARE(ok, fits);
    QCOMPARE(pdu::fitsGsm7(text), fits);
    // The reverse mapping is checked only for texts that fit, because the 3F written for an
    // unencodable character comes back as '?' and not as the original character.
    if (fits) QCOMPARE(gsm7::fromSeptets(QByteArray::fromHex(septets)), text);
}

void TestPdu::gsm7Decoding_data()
{
    QTest::addColumn<QByteArray>("septets");
    QTest::addColumn<QString>("text");

    // These rows pin the lenient decoding rules. An escape before a code with no extension entry
    // yields the base-table character. An escape with nothing after it, or an escape before
    // another escape, yields a space.
    QTest::newRow("escape before an unknown code gives the base character") << QByteArray("1B41") << "A";
    QTest::newRow("trailing escape is a space") << QByteArray("611B") << "a ";
    QTest::newRow("double escape is a space") << QByteArray("1B1B62") << " b";
    QTest::newRow("euro") << QByteArray("1B65") << QString::fromUtf8("€");
    QTest::newRow("zero septet is the at sign") << QByteArray("00") << "@";
}

void TestPdu::gsm7Decoding()
{
    QFETCH(QByteArray, septets);
    QFETCH(QString, text);
    QCOMPARE(gsm7::fromSeptets(QByteArray::fromHex(septets)), text);
}

void TestPdu::gsm7PackingRoundTrip()
{
    // Every length and fill offset, so that each septet position within an octet is crossed.
    for (int fill = 0; fill <= 6; ++fill) {
        for (int n = 0; n <= 20; ++n) {
            QByteArray septets;
            for (int i = 0; i < n; ++i)
                septets.append(char((i * 37 + fill * 11) & 0x7F));
            const QByteArray packed = gsm7::pack(septets, fill);
            // Packed size is the fill bits plus 7 bits per septet, rounded up to whole octets. For
            // example, fill 1 and 152 septets give (1 + 1064 + 7) / 8 = 134 octets; fill 0 and 10
            // septets give 9 octets, as "hellohello" does.
            QCOMPARE(packed.size(), (fill + 7 * n + 7) / 8);
            QCOMPARE(gsm7::unpack(packed, n, fill), septets);
        }
    }
    // Asking for more septets than the octets hold stops at the end of the data.
    QCOMPARE(gsm7::unpack(QByteArray::fromHex("E8"), 5), QByteArray("h"));
    // "hellohello": the well-known example.
    QCOMPARE(gsm7::pack("hellohello").toHex().toUpper(), QByteArray("E8329BFD4697D9EC37"));
}

// --- SMS-SUBMIT
// ------------------------------------------------------------------------------------------------

void TestPdu::submitOctets_data()
{
    // Each row is one single-part SMS-SUBMIT; validity -1 means no TP-VP field is sent.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<int>("validity");
    QTest::addColumn<bool>("statusReport");
    QTest::addColumn<QByteArray>("hex");
    // tpduLength is the octet count without the leading SMSC field, the number that
    // submitRoundTrip checks as (hex characters - 2) / 2. For "hellohello", 48 hex characters give
    // 23.
    QTest::addColumn<int>("tpduLength");

    // The widely published example: "hellohello" to +46708251358, TP-VP AA (4 days), AT+CMGS=23.
    QTest::newRow("hellohello with validity")
        << "+46708251358"
        << "hellohello" << Coding::Gsm7 << false << 0xAA << false
        << QByteArray("0011000B916407281553F80000AA0AE8329BFD4697D9EC37") << 23;
    // Six UCS-2 characters give 12 octets of user data, and 13 octets of header plus 12 give the
    // 25.
    QTest::newRow("cyrillic ucs-2") << "+79161234567" << kPrivet << Coding::Ucs2 << false << -1 << false
                                    << QByteArray("0001000B919761214365F700080C041F04400438043204350442")
                                    << 25;
    // Same text as the row above, now with a TP-VP octet, so tpduLength grows from 25 to 26.
    QTest::newRow("flash ucs-2, one day, status report")
        << "+79161234567" << kPrivet << Coding::Ucs2 << true << 0xA7 << true
        << QByteArray("0031000B919761214365F70018A70C041F04400438043204350442") << 26;
    // A number without '+' is sent with a different type of address from the '+' numbers. The text
    // counts a(1) + {(2) + b(1) + }(2) + €(2) = 8 septets, the 08 length octet.
    QTest::newRow("extension characters to a national number")
        << "89161234567" << QString::fromUtf8("a{b}€") << Coding::Gsm7 << false << -1 << false
        << QByteArray("0001000B819861214365F7000008E10D4ABC496DCA") << 20;
    // A flash message in GSM 7-bit: the two septets of "hi" pack into 2 octets, so 13 + 2 = 15.
    QTest::newRow("flash gsm 7-bit") << "+79161234567"
                                     << "hi" << Coding::Gsm7 << true << -1 << false
                                     << QByteArray("0001000B919761214365F7001002E834") << 15;
    QTest::newRow("8-bit data") << "+79161234567" << QString::fromLatin1("AB\xFF") << Coding::Data8 << false
                                << -1 << false
                                << QByteArray("0001000B919761214365F7000403"
                                              "4142FF")
                                << 16;
    // Empty text still encodes, with a user data length of zero. Its 13 octets are the header size
    // that the other rows build on.
    QTest::newRow("empty text") << "+79161234567"
                                << "" << Coding::Gsm7 << false << -1 << false
                                << QByteArray("0001000B919761214365F7000000") << 13;
    // A 3-digit number takes 2 address octets where an 11-digit one takes 6, so this row is 4
    // octets shorter: 13 - 4 + 2 octets for "hi" = 11.
    QTest::newRow("odd short number") << "123"
                                      << "hi" << Coding::Gsm7 << false << -1 << false
                                      << QByteArray("000100038121F30000"
                                                    "02E834")
                                      << 11;
}

void TestPdu::submitOctets()
{
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(Coding, coding);
    QFETCH(bool, flash);
    QFETCH(int, validity);
    QFETCH(bool, statusReport);
    QFETCH(QByteArray, hex);
    QFETCH(int, tpduLength);

    pdu::SubmitRequest request;
    request.destination = destination;
    request.text = text;
    request.coding = coding;
    request.flash = flash;
    request.validity = validity;
    request.statusReport = statusReport;
    // encodeSubmit returns an error code together with a list of encoded parts; every row here
    // expects no error and exactly one part.
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.parts.size(), 1);
    QCOMPARE(result.parts[0].hex, hex);
    QCOMPARE(result.parts[0].tpduLength, tpduLength);
}

void TestPdu::submitConcatenatedGsm7KeepsEscapePair()
{
    // 152 + the escape pair of '€' + 7 septets = 163 septets: the pair does not fit in the 153 of part one,
    // so part one carries 152 septets and the whole pair opens part two.
    pdu::SubmitRequest request;
    request.destination = "+79161234567";
    request.text = repeat("a", 152) + QString::fromUtf8("€") + repeat("b", 7);
    // The reference chosen by the caller goes into the concatenation header of every part and is
    // read back below.
    request.concatReference = 0x2A;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.parts.size(), 2);

    // TP-UDHI set; TP-UDL 9F = 7 header septets + 152; header 05 00 03 2A 02 01; one fill bit before the
    // text.
    QVERIFY2(result.parts[0].hex.startsWith("0041000B919761214365F700009F0500032A0201C2E17038"),
             result.parts[0].hex);
    // 13 header octets plus the 140-octet user-data maximum: part one is filled exactly.
    QCOMPARE(result.parts[0].tpduLength, 13 + 140);
    // Part two holds the escape pair of '€' and seven 'b': 7 header septets + 2 + 7 = 16, the 10
    // length octet. The hex is 28 octets, and without the SMSC octet the TP-DU is 27.
    QCOMPARE(result.parts[1].hex, QByteArray("0041000B919761214365F70000100500032A02023665B1582C168BC5"));
    QCOMPARE(result.parts[1].tpduLength, 27);

    QCOMPARE(joinParts(hexOf(result.parts), Message::Kind::Submit), request.text);
    // The reference is read back from part one only; joinParts has already checked that each
    // part's count and sequence match.
    QCOMPARE(pdu::decode(result.parts[0].hex).message.concat.reference, 0x2A);
}

void TestPdu::submitConcatenatedUcs2()
{
    // 71 characters: 63 in part one (126 octets + 6 of header = TP-UDL 84), eight in part two (TP-UDL 16).
    pdu::SubmitRequest request;
    request.destination = "+79161234567";
    request.text = repeat(QString::fromUtf8("Я"), 71);
    request.coding = Coding::Ucs2;
    request.concatReference = 0x2A;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.parts.size(), 2);
    // The 84 length octet is 132: 6 header octets plus 63 characters of 2 octets each.
    QVERIFY(result.parts[0].hex.startsWith("0041000B919761214365F70008840500032A0201042F042F"));
    // 13 header octets plus a 132-octet user data.
    QCOMPARE(result.parts[0].tpduLength, 13 + 132);
    QCOMPARE(result.parts[1].hex,
             QByteArray("0041000B919761214365F70008160500032A0202") + QByteArray("042F").repeated(8));
    QCOMPARE(joinParts(hexOf(result.parts), Message::Kind::Submit), request.text);
}

void TestPdu::submitSeparateMessages()
{
    // concatenate = false: unlinked messages without a header, cut where the linked parts would be, so that
    // the count is the same either way.
    pdu::SubmitRequest request;
    request.destination = "+79161234567";
    request.text = repeat("a", 165);
    // With concatenate off, each part is a separate message with no header, but it is still cut at
    // the linked length (153 septets) and not at 160.
    request.concatenate = false;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.parts.size(), 2);
    // 165 = 153 + 12, and the second part opens with length octet 0C, which is 12.
    QVERIFY(result.parts[0].hex.startsWith("0001000B919761214365F7000099")); // TP-UDL 99 = 153 septets
    QVERIFY(result.parts[1].hex.startsWith("0001000B919761214365F700000C"));
    for (const pdu::EncodedPart &part : result.parts) {
        const pdu::DecodeResult r = pdu::decode(part.hex);
        QCOMPARE(r.error, Error::None);
        // A part without a header decodes as a message of one part, the same as any plain SMS.
        QCOMPARE(r.message.concat.total, 1);
    }
}

void TestPdu::submitRefused_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<Error>("error");

    // Numbers are refused before any text is encoded. Only digits with at most one leading '+'
    // pass, and an empty string has its own error code.
    QTest::newRow("empty number") << ""
                                  << "hi" << Coding::Gsm7 << Error::EmptyNumber;
    QTest::newRow("plus alone") << "+"
                                << "hi" << Coding::Gsm7 << Error::BadNumber;
    QTest::newRow("spaces") << "+7 916 123"
                            << "hi" << Coding::Gsm7 << Error::BadNumber;
    QTest::newRow("plus inside") << "7916+123"
                                 << "hi" << Coding::Gsm7 << Error::BadNumber;
    QTest::newRow("double plus") << "++7916"
                                 << "hi" << Coding::Gsm7 << Error::BadNumber;
    QTest::newRow("letters") << "MegaFon"
                             << "hi" << Coding::Gsm7 << Error::BadNumber;
    // CR LF and other text inside a number are refused like any other non-digit.
    QTest::newRow("AT command") << "1\r\nAT+CMGD=1"
                                << "hi" << Coding::Gsm7 << Error::BadNumber;
    // 21 digits is one over the limit; submitRoundTrip shows 20 digits are accepted.
    QTest::newRow("21 digits") << "+" + repeat("1", 21) << "hi" << Coding::Gsm7 << Error::BadNumber;
    QTest::newRow("cyrillic as gsm") << "+79161234567" << kPrivet << Coding::Gsm7 << Error::Unencodable;
    // The Cyrillic text is refused for 8-bit data as well, while the Latin-1 rows elsewhere in
    // this file encode as 8-bit.
    QTest::newRow("cyrillic as 8-bit") << "+79161234567" << kPrivet << Coding::Data8 << Error::Unencodable;
    // 255 * 153 + 1 septets need a 256th part, one more than the 255 that partCount allows for the
    // text one septet shorter.
    QTest::newRow("256 parts") << "+79161234567" << repeat("a", 255 * 153 + 1) << Coding::Gsm7
                               << Error::TooLong;
}

void TestPdu::submitRefused()
{
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(Coding, coding);
    QFETCH(Error, error);

    pdu::SubmitRequest request;
    request.destination = destination;
    request.text = text;
    request.coding = coding;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    QCOMPARE(result.error, error);
    // A refused request must yield no parts at all, not a partial list.
    QVERIFY(result.parts.isEmpty());
}

// --- Counting and validity
// -------------------------------------------------------------------------------------

void TestPdu::partCount_data()
{
    // parts is -1 when the text cannot be encoded in the given coding. lastPartFree is how many
    // units (septets, UTF-16 units or octets) are still free in the last part.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("lastPartFree");

    const QString ya = QString::fromUtf8("Я");
    const QString euro = QString::fromUtf8("€");
    // A single part holds 160 septets, 70 UCS-2 units or 140 octets. Once the text is split, each
    // part holds 153, 63 or 134, which the rows below confirm.
    QTest::newRow("gsm empty") << "" << Coding::Gsm7 << 1 << 160;
    QTest::newRow("gsm 160") << repeat("a", 160) << Coding::Gsm7 << 1 << 0;
    // 161 septets = 153 + 8, so the second part has 153 - 8 = 145 free.
    QTest::newRow("gsm 161") << repeat("a", 161) << Coding::Gsm7 << 2 << 145;
    QTest::newRow("gsm 306") << repeat("a", 306) << Coding::Gsm7 << 2 << 0;
    // 307 = 2 * 153 + 1, so a third part is opened with 152 free.
    QTest::newRow("gsm 307") << repeat("a", 307) << Coding::Gsm7 << 3 << 152;
    // Each brace is an escape pair, so 80 braces are 160 septets and fill one part exactly.
    QTest::newRow("gsm 80 braces = 160 septets") << repeat("{", 80) << Coding::Gsm7 << 1 << 0;
    QTest::newRow("gsm 159 + brace = 161 septets") << repeat("a", 159) + "{" << Coding::Gsm7 << 2 << 145;
    // 152 + 2 + 152 = 306 septets would fit two parts, but the pair cannot start at septet 153 of
    // part one. Part one takes 152, part two takes the pair + 151 = 153, and one septet spills
    // into a third part with 152 free.
    QTest::newRow("gsm escape pair pushed over the part boundary")
        << repeat("a", 152) + euro + repeat("a", 152) << Coding::Gsm7 << 3 << 152;
    // Here the pair ends exactly at septet 153 of part one, and the remaining 153 fill part two.
    QTest::newRow("gsm escape pair fits exactly")
        << repeat("a", 151) + euro + repeat("a", 153) << Coding::Gsm7 << 2 << 0;
    QTest::newRow("gsm 255 parts") << repeat("a", 255 * 153) << Coding::Gsm7 << 255 << 0;
    QTest::newRow("gsm unencodable") << kPrivet << Coding::Gsm7 << -1 << 0;
    QTest::newRow("ucs2 empty") << "" << Coding::Ucs2 << 1 << 70;
    QTest::newRow("ucs2 70") << repeat(ya, 70) << Coding::Ucs2 << 1 << 0;
    // 71 = 63 + 8, leaving 63 - 8 = 55 free in part two.
    QTest::newRow("ucs2 71") << repeat(ya, 71) << Coding::Ucs2 << 2 << 55;
    QTest::newRow("ucs2 126") << repeat(ya, 126) << Coding::Ucs2 << 2 << 0;
    // 134 = 2 * 63 + 8, so the third part also has 55 free.
    QTest::newRow("ucs2 134") << repeat(ya, 134) << Coding::Ucs2 << 3 << 55;
    // 62 + 2 + 62 = 126 units, but the emoji cannot start at unit 63. The parts are 62, then 63
    // with the pair first, then 1 unit with 62 free.
    QTest::newRow("ucs2 surrogate pair pushed over the part boundary")
        << repeat(ya, 62) + kEmoji + repeat(ya, 62) << Coding::Ucs2 << 3 << 62;
    QTest::newRow("ucs2 surrogate pair fits exactly")
        << repeat(ya, 61) + kEmoji + repeat(ya, 63) << Coding::Ucs2 << 2 << 0;
    QTest::newRow("8-bit 140") << repeat("x", 140) << Coding::Data8 << 1 << 0;
    // 141 = 134 + 7, so part two has 134 - 7 = 127 free.
    QTest::newRow("8-bit 141") << repeat("x", 141) << Coding::Data8 << 2 << 127;
    // 269 = 2 * 134 + 1, so part three has 133 free.
    QTest::newRow("8-bit 269") << repeat("x", 269) << Coding::Data8 << 3 << 133;
}

void TestPdu::partCount()
{
    QFETCH(QString, text);
    QFETCH(Coding, coding);
    QFETCH(int, parts);
    QFETCH(int, lastPartFree);

    QCOMPARE(pdu::partCount(text, coding), parts);
    // layout is only asked about texts that can be encoded.
    if (parts > 0) QCOMPARE(pdu::layout(text, coding).lastPartFree, lastPartFree);

    // encodeSubmit makes the same cut, linked or as separate messages.
    for (const bool concatenate : {true, false}) {
        pdu::SubmitRequest request;
        request.destination = "+79161234567";
        request.text = text;
        request.coding = coding;
        request.concatenate = concatenate;
        const pdu::SubmitResult result = pdu::encodeSubmit(request);
        // A negative count expects Unencodable and, through qMax, an empty list of parts.
        QCOMPARE(result.error, parts < 0 ? Error::Unencodable : Error::None);
        QCOMPARE(int(result.parts.size()), qMax(parts, 0));
        for (const pdu::EncodedPart &part : result.parts)
            QVERIFY2(part.tpduLength <= 13 + 140, part.hex);
        if (concatenate && parts > 0) QCOMPARE(joinParts(hexOf(result.parts), Message::Kind::Submit), text);
        // Unlinked parts have no header for joinParts to check, so their texts are simply joined
        // in order.
        if (!concatenate && parts > 0) {
            QString joined;
            for (const pdu::EncodedPart &part : result.parts)
                joined += pdu::decode(part.hex).message.text;
            QCOMPARE(joined, text);
        }
    }
}

void TestPdu::relativeValidity_data()
{
    QTest::addColumn<QString>("text");
    // octet is the expected TP-VP value, or -1 when the text is refused.
    QTest::addColumn<int>("octet");

    // The rows show how the octet is chosen. Codes 0 to 143 mean (code + 1) * 5 minutes, 144 to
    // 167 mean 12 hours + (code - 143) * 30 minutes, 168 to 196 mean (code - 166) days, and 197 to
    // 255 mean (code - 192) weeks. 1D gives 167.
    QTest::newRow("1D") << "1D" << 0xA7;
    QTest::newRow("1d lower case") << "1d" << 0xA7;
    QTest::newRow("spaces around") << " 1D " << 0xA7;
    QTest::newRow("24H") << "24H" << 0xA7;
    QTest::newRow("12H") << "12h" << 0x8F;
    // 13 hours is 12 hours + 2 half-hours, so the code is 143 + 2 = 145. A request that falls
    // between two codes takes the next longer period, as in 25H giving 168 (2 days).
    QTest::newRow("13H rounds up to 13:00") << "13H" << 145;
    QTest::newRow("25H rounds up to 2 days") << "25H" << 168;
    QTest::newRow("0M") << "0M" << 0;
    // 0 and 1 minute both take code 0, the shortest period of 5 minutes.
    QTest::newRow("1M rounds up to 5 min") << "1m" << 0;
    QTest::newRow("5M") << "5M" << 0;
    QTest::newRow("6M rounds up to 10 min") << "6M" << 1;
    QTest::newRow("30M") << "30M" << 5;
    QTest::newRow("721M rounds up to 12:30") << "721M" << 144;
    QTest::newRow("4D") << "4D" << 0xAA;
    QTest::newRow("30D") << "30D" << 196;
    // 31 days lies past code 196 (30 days), so it takes the first week code, 197 (5 weeks).
    QTest::newRow("31D rounds up to 5 weeks") << "31D" << 197;
    QTest::newRow("1W") << "1W" << 173;
    QTest::newRow("2W") << "2w" << 180;
    QTest::newRow("5W") << "5W" << 197;
    QTest::newRow("63W") << "63W" << 255;
    // Values beyond 63 weeks, even ones too big for any integer type, are capped at 255 instead of
    // being refused.
    QTest::newRow("100W capped") << "100W" << 255;
    QTest::newRow("huge number capped") << "99999999999999999999999D" << 255;
    // Only an unsigned whole number directly followed by M, H, D or W is accepted. Spaces are
    // allowed around it but not inside, and upper and lower case are both accepted.
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("unit alone") << "D" << -1;
    QTest::newRow("number alone") << "24" << -1;
    QTest::newRow("unknown unit") << "1Y" << -1;
    QTest::newRow("negative") << "-1D" << -1;
    QTest::newRow("plus sign") << "+1D" << -1;
    QTest::newRow("fraction") << "1.5D" << -1;
    QTest::newRow("space inside") << "1 D" << -1;
}

void TestPdu::relativeValidity()
{
    QFETCH(QString, text);
    QFETCH(int, octet);
    QCOMPARE(pdu::relativeValidity(text), octet);
}

// --- Decoding
// --------------------------------------------------------------------------------------------------

void TestPdu::decodeKnownPdus_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<Message::Kind>("kind");
    QTest::addColumn<QString>("smsc");
    QTest::addColumn<Address::Type>("addressType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Coding>("coding");
    // messageClass is -1 when the coding octet gives no class.
    QTest::addColumn<int>("messageClass");
    QTest::addColumn<QString>("text");
    // The timestamp is invalid for message kinds that carry none, such as SMS-SUBMIT.
    QTest::addColumn<QDateTime>("timestamp"); // compared by date, time and offset
    QTest::addColumn<int>("concatReference");
    QTest::addColumn<int>("concatTotal");
    QTest::addColumn<int>("concatSequence");

    // The widely published SMS-DELIVER example. Two-digit years are read as 20YY.
    QTest::newRow("public deliver example")
        << QByteArray("07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37")
        << Message::Kind::Deliver << "+27381000015" << Address::Type::Unknown << "27838890001" << Coding::Gsm7
        << -1 << "hellohello" << QDateTime(QDate(2099, 3, 29), QTime(15, 16, 59), Qt::OffsetFromUTC, 2 * 3600)
        << 0 << 1 << 1;
    // Offsets are in minutes for stamp: +03:00 is 180.
    QTest::newRow("cyrillic ucs-2, +03:00")
        << QByteArray("07919761989901F0040B919761214365F7000852107021430521"
                      "0C041F04400438043204350442")
        << Message::Kind::Deliver << "+79168999100" << Address::Type::International << "+79161234567"
        << Coding::Ucs2 << -1 << kPrivet << stamp(180) << 0 << 1 << 1;
    // An alphanumeric sender has no SMSC field in front of it and reads back as plain text.
    QTest::newRow("alphanumeric sender, -05:00")
        << QByteArray("00040DD0C272999D76970100005210702143050A0AE8329BFD4697D9EC37")
        << Message::Kind::Deliver << "" << Address::Type::Alphanumeric << "Beeline" << Coding::Gsm7 << -1
        << "hellohello" << stamp(-300) << 0 << 1 << 1;
    // National sender, class 0 (flash), offset -03:30 = -210 minutes.
    QTest::newRow("national sender, flash, -03:30")
        << QByteArray("00040BA19861214365F700105210702143054902E834") << Message::Kind::Deliver << ""
        << Address::Type::National << "89161234567" << Coding::Gsm7 << 0 << "hi" << stamp(-210) << 0 << 1
        << 1;
    // +05:45 = 345 minutes, an offset that is not a whole hour.
    QTest::newRow("+05:45") << QByteArray("00040B919761214365F7000052107021430532"
                                          "02E834")
                            << Message::Kind::Deliver << "" << Address::Type::International << "+79161234567"
                            << Coding::Gsm7 << -1 << "hi" << stamp(345) << 0 << 1 << 1;
    // Header: an unrelated element 01 02 0000 is skipped, then 08 04 1234 03 02 (16-bit reference).
    QTest::newRow("ucs-2 part with 16-bit reference")
        << QByteArray("00440B919761214365F70008521070214305210F0A0102000008041234030204140430")
        << Message::Kind::Deliver << "" << Address::Type::International << "+79161234567" << Coding::Ucs2
        << -1 << QString::fromUtf8("Да") << stamp(180) << 0x1234 << 3 << 2;
    // A 7-octet header is exactly 8 septets: no fill bits.
    QTest::newRow("gsm part, header without fill bits")
        << QByteArray("00440B919761214365F70000521070214305210A060804ABCD0201E834") << Message::Kind::Deliver
        << "" << Address::Type::International << "+79161234567" << Coding::Gsm7 << -1 << "hi" << stamp(180)
        << 0xABCD << 2 << 1;
    // Header 05 00 03 2A 02 02 with one fill bit.
    QTest::newRow("gsm part, 8-bit reference, fill bit")
        << QByteArray("00440B919761214365F7000052107021430521090500032A0202D069") << Message::Kind::Deliver
        << "" << Address::Type::International << "+79161234567" << Coding::Gsm7 << -1 << "hi" << stamp(180)
        << 0x2A << 2 << 2;
    // A concatenation element numbering no part, or a part past the count, is ignored as a whole.
    QTest::newRow("zero part count") << QByteArray("00440B919761214365F7000852107021430521080500032A00020414")
                                     << Message::Kind::Deliver << "" << Address::Type::International
                                     << "+79161234567" << Coding::Ucs2 << -1 << QString::fromUtf8("Д")
                                     << stamp(180) << 0 << 1 << 1;
    QTest::newRow("zero sequence") << QByteArray("00440B919761214365F7000852107021430521080500032A02000414")
                                   << Message::Kind::Deliver << "" << Address::Type::International
                                   << "+79161234567" << Coding::Ucs2 << -1 << QString::fromUtf8("Д")
                                   << stamp(180) << 0 << 1 << 1;
    QTest::newRow("sequence past the count")
        << QByteArray("00440B919761214365F7000852107021430521080500032A02030414") << Message::Kind::Deliver
        << "" << Address::Type::International << "+79161234567" << Coding::Ucs2 << -1
        << QString::fromUtf8("Д") << stamp(180) << 0 << 1 << 1;
    // 8-bit user data with message class 1; its octets 41 42 43 read back as "ABC".
    QTest::newRow("8-bit class 1") << QByteArray("00040B919761214365F700F55210702143052103414243")
                                   << Message::Kind::Deliver << "" << Address::Type::International
                                   << "+79161234567" << Coding::Data8 << 1 << "ABC" << stamp(180) << 0 << 1
                                   << 1;
    // Lower-case hex decodes the same as upper case.
    QTest::newRow("lower-case hex") << QByteArray("00040b919761214365f7000052107021430521"
                                                  "02e834")
                                    << Message::Kind::Deliver << "" << Address::Type::International
                                    << "+79161234567" << Coding::Gsm7 << -1 << "hi" << stamp(180) << 0 << 1
                                    << 1;
    // A stored SMS-SUBMIT with an absolute TP-VP (TP-VPF 11), which is skipped.
    QTest::newRow("submit with absolute validity")
        << QByteArray("07919761989901F01905"
                      "0B919761214365F700005210702143052102E834")
        << Message::Kind::Submit << "+79168999100" << Address::Type::International << "+79161234567"
        << Coding::Gsm7 << -1 << "hi" << QDateTime() << 0 << 1 << 1;
    // A zero-length destination decodes as an empty value of type Unknown rather than as an error.
    QTest::newRow("submit with empty destination")
        << QByteArray("0001000081000002E834") << Message::Kind::Submit << "" << Address::Type::Unknown << ""
        << Coding::Gsm7 << -1 << "hi" << QDateTime() << 0 << 1 << 1;
}

void TestPdu::decodeKnownPdus()
{
    QFETCH(QByteArray, hex);
    QFETCH(Message::Kind, kind);
    QFETCH(QString, smsc);
    QFETCH(Address::Type, addressType);
    QFETCH(QString, address);
    QFETCH(Coding, coding);
    QFETCH(int, messageClass);
    QFETCH(QString, text);
    QFETCH(QDateTime, timestamp);
    QFETCH(int, concatReference);
    QFETCH(int, concatTotal);
    QFETCH(int, concatSequence);

    const pdu::DecodeResult r = pdu::decode(hex);
    QCOMPARE(r.error, Error::None);
    const Message &m = r.message;
    QCOMPARE(m.kind, kind);
    QCOMPARE(m.smsc, smsc);
    QCOMPARE(m.address.type, addressType);
    QCOMPARE(m.address.value, address);
    QCOMPARE(m.coding, coding);
    QCOMPARE(m.messageClass, messageClass);
    QCOMPARE(m.text, text);
    // Validity is compared first so that rows with no timestamp expect an invalid one.
    QCOMPARE(m.timestamp.isValid(), timestamp.isValid());
    if (timestamp.isValid()) {
        // Date, time and offset are compared one by one because QDateTime equality compares
        // instants, and two stamps at different offsets can still be equal.
        QCOMPARE(m.timestamp.date(), timestamp.date());
        QCOMPARE(m.timestamp.time(), timestamp.time());
        QCOMPARE(m.timestamp.offsetFromUtc(), timestamp.offsetFromUtc());
    }
    // A message without a concatenation element reads as reference 0, total 1, sequence 1.
    QCOMPARE(m.concat.reference, concatReference);
    QCOMPARE(m.concat.total, concatTotal);
    QCOMPARE(m.concat.sequence, concatSequence);
}

void TestPdu::decodeStatusReport()
{
    // 06: TP-MTI 10, TP-MR 2A, TP-RA, TP-SCTS, TP-DT 10 s... later, TP-ST 00 (delivered).
    const QByteArray plain = "0006"
                             "2A"
                             "0B919761214365F7"
                             "52107021430521"
                             "52107021530521"
                             "00";
    // A status report with no parameter indicator after TP-ST: no user data, so the text stays
    // empty.
    pdu::DecodeResult r = pdu::decode(plain);
    QCOMPARE(r.error, Error::None);
    QCOMPARE(r.message.kind, Message::Kind::StatusReport);
    QCOMPARE(r.message.messageReference, 0x2A);
    QCOMPARE(r.message.address.value, QString("+79161234567"));
    QCOMPARE(r.message.status, 0);
    QCOMPARE(r.message.timestamp.time(), QTime(12, 34, 50));
    // Discharge is expected one minute after the 12:34:50 service-centre time, at the same +03:00.
    QCOMPARE(r.message.discharge.time(), QTime(12, 35, 50));
    QCOMPARE(r.message.discharge.offsetFromUtc(), 3 * 3600);
    QVERIFY(r.message.text.isEmpty());

    // TP-PI 06 announces TP-DCS (08, UCS-2) and TP-UDL + TP-UD; TP-ST 46 (validity period expired).
    r = pdu::decode("0026"
                    "07"
                    "0B919761214365F7"
                    "52107021430521"
                    "52107021530521"
                    "46"
                    "06"
                    "08"
                    "04"
                    "04140430");
    QCOMPARE(r.error, Error::None);
    QCOMPARE(r.message.status, 0x46);
    // The status-report request flag is read from the first octet of the status report.
    QVERIFY(r.message.statusReportRequest);
    QCOMPARE(r.message.coding, Coding::Ucs2);
    QCOMPARE(r.message.text, QString::fromUtf8("Да"));

    // Cut in TP-DT.
    QCOMPARE(pdu::decode(plain.left(plain.size() - 10)).error, Error::TooShort);
}

void TestPdu::statusReports_data()
{
    // verdict is the DeliveryStatus that deliveryStatus maps the raw TP-ST to.
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("reference");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<int>("status");
    QTest::addColumn<pdu::DeliveryStatus>("verdict");
    QTest::addColumn<QDateTime>("reached");

    // SMSC +79168999100, first octet 06 (TP-MTI 10, TP-MMS), TP-MR, TP-RA, TP-SCTS 2025-01-07 12:34:50 +03,
    // TP-DT, TP-ST.
    const QByteArray smsc = "07919761989901F0";
    const QByteArray scts = "52107021430521";
    const QByteArray dt = "52107021530521";
    // reached is TP-DT from dt, decoded as 12:35:50 at +03:00.
    const QDateTime reached(QDate(2025, 1, 7), QTime(12, 35, 50), Qt::OffsetFromUTC, 3 * 3600);
    const QByteArray international = "0B919761214365F7";
    using S = pdu::DeliveryStatus;

    // Status 00 and 02 both count as Delivered.
    QTest::newRow("delivered, international")
        << smsc + "062A" + international + scts + dt + "00" << Error::None << 0x2A << "+79161234567" << 0x00
        << S::Delivered << reached;
    QTest::newRow("delivered, replaced by the centre")
        << smsc + "0601" + international + scts + dt + "02" << Error::None << 1 << "+79161234567" << 0x02
        << S::Delivered << reached;
    // Status 20 and 21 count as Pending; the message reference FF shows the full octet range is
    // read.
    QTest::newRow("pending, congestion") << smsc + "06FF" + international + scts + dt + "20" << Error::None
                                         << 0xFF << "+79161234567" << 0x20 << S::Pending << reached;
    QTest::newRow("pending, recipient busy")
        << smsc + "0607" + international + scts + dt + "21" << Error::None << 7 << "+79161234567" << 0x21
        << S::Pending << reached;
    // Status 46, 62 and the 41 of the short-code row count as Failed.
    QTest::newRow("failed, validity expired")
        << smsc + "0607" + international + scts + dt + "46" << Error::None << 7 << "+79161234567" << 0x46
        << S::Failed << reached;
    QTest::newRow("failed, no more tries") << smsc + "0608" + international + scts + dt + "62" << Error::None
                                           << 8 << "+79161234567" << 0x62 << S::Failed << reached;
    // A reserved status keeps its raw value 80 but maps to Unknown.
    QTest::newRow("reserved status is no verdict")
        << smsc + "0609" + international + scts + dt + "80" << Error::None << 9 << "+79161234567" << 0x80
        << S::Unknown << reached;
    // National and unknown-type recipients both read back as bare digits, without a '+'.
    QTest::newRow("national recipient") << smsc + "060A0BA19861214365F7" + scts + dt + "00" << Error::None
                                        << 10 << "89161234567" << 0 << S::Delivered << reached;
    QTest::newRow("unknown-type recipient") << smsc + "060B0B819861214365F7" + scts + dt + "00" << Error::None
                                            << 11 << "89161234567" << 0 << S::Delivered << reached;
    // A 4-digit short code is read as "0090".
    QTest::newRow("short code recipient") << smsc + "060C04810009" + scts + dt + "41" << Error::None << 12
                                          << "0090" << 0x41 << S::Failed << reached;
    // The row has no SMSC field, and a TP-PI of 00 after TP-ST, which announces no further fields.
    QTest::newRow("no SMSC field, empty TP-PI")
        << "00060D" + international + scts + dt + "0000" << Error::None << 13 << "+79161234567" << 0
        << S::Delivered << reached;
    // A TP-DT that forms no valid date does not fail the decode; only the discharge time comes out
    // invalid.
    QTest::newRow("impossible TP-DT still read")
        << smsc + "060E" + international + scts + "52139921530521" + "00" << Error::None << 14
        << "+79161234567" << 0 << S::Delivered << QDateTime();
    // For the too-short rows only the error is checked; the other columns are unused fillers.
    QTest::newRow("too short: no TP-ST") << smsc + "0607" + international + scts + dt << Error::TooShort << 0
                                         << QString() << -1 << S::Unknown << QDateTime();
    QTest::newRow("too short: cut in TP-SCTS") << smsc + "0607" + international + "521070" << Error::TooShort
                                               << 0 << QString() << -1 << S::Unknown << QDateTime();
    QTest::newRow("too short: no TP-MR")
        << smsc + "06" << Error::TooShort << 0 << QString() << -1 << S::Unknown << QDateTime();
}

void TestPdu::statusReports()
{
    QFETCH(QByteArray, hex);
    QFETCH(Error, error);
    QFETCH(QDateTime, reached);
    const pdu::DecodeResult r = pdu::decode(hex);
    QCOMPARE(r.error, error);
    // Fields of a failed decode are not checked.
    if (error != Error::None) return;
    QCOMPARE(r.message.kind, Message::Kind::StatusReport);
    // QTEST compares a value with the current row's column of that name, so these columns need no
    // QFETCH.
    QTEST(r.message.messageReference, "reference");
    QTEST(r.message.address.value, "recipient");
    QTEST(r.message.status, "status");
    QTEST(pdu::deliveryStatus(r.message.status), "verdict");
    QCOMPARE(r.message.discharge.isValid(), reached.isValid());
    if (reached.isValid()) {
        // Equality checks the instant and the next line checks the offset, since equality alone
        // ignores it.
        QCOMPARE(r.message.discharge, reached);
        QCOMPARE(r.message.discharge.offsetFromUtc(), reached.offsetFromUtc());
    }
}

void TestPdu::routedPdu_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("length");
    QTest::addColumn<Error>("error");

    // The same 25-octet status-report TP-DU is used in every row, with or without an SMSC field in
    // front.
    const QByteArray tpdu = "062A0B919761214365F75210702143052152107021530521"
                            "00"; // 25 octets
    // The length passed in is the TP-DU octet count, so decodeRouted can tell whether an SMSC
    // field comes first: with or without one, 25 matches.
    QTest::newRow("with SMSC field") << "07919761989901F0" + tpdu << 25 << Error::None;
    QTest::newRow("empty SMSC field") << "00" + tpdu << 25 << Error::None;
    QTest::newRow("bare TP-DU") << tpdu << 25 << Error::None;
    QTest::newRow("lower case") << tpdu.toLower() << 25 << Error::None;
    // A length that matches neither reading, including -1, gives BadLength rather than a guess.
    QTest::newRow("length one short") << tpdu << 24 << Error::BadLength;
    QTest::newRow("length one long") << "07919761989901F0" + tpdu << 26 << Error::BadLength;
    QTest::newRow("no length known") << "07919761989901F0" + tpdu << -1 << Error::BadLength;
    QTest::newRow("empty") << QByteArray() << 25 << Error::TooShort;
    // Bad hex is reported even when the length is correct.
    QTest::newRow("not hex") << QByteArray("XY") + tpdu.mid(2) << 25 << Error::BadHex;
}

void TestPdu::routedPdu()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, length);
    QFETCH(Error, error);
    const pdu::DecodeResult r = pdu::decodeRouted(hex, length);
    QCOMPARE(r.error, error);
    if (error != Error::None) return;
    QCOMPARE(r.message.kind, Message::Kind::StatusReport);
    QCOMPARE(r.message.messageReference, 0x2A);
    // u"" gives a UTF-16 literal that QCOMPARE can compare directly with the QString value.
    QCOMPARE(r.message.address.value, u"+79161234567");
}

void TestPdu::statusReportRoundTrip()
{
    // What the simulator sends decodes to what it was told.
    pdu::StatusReportRequest request;
    // The reference must fit one octet; 200 is used to show that values above 127 survive.
    request.reference = 200;
    request.recipient = QStringLiteral("+79161234567");
    request.submitted = QDateTime(QDate(2025, 3, 1), QTime(9, 0, 0), Qt::OffsetFromUTC, 3 * 3600);
    request.reached = QDateTime(QDate(2025, 3, 1), QTime(9, 0, 7), Qt::OffsetFromUTC, 3 * 3600);
    request.status = 0x46;
    const QByteArray hex = pdu::encodeStatusReport(request);
    // The output opens with the same SMSC field that decodeKnownPdus reads as +79168999100,
    // followed by the status report.
    QCOMPARE(hex, QByteArray("07919761989901F006C80B919761214365F75230109000002152301090007021"
                             "46"));
    const pdu::DecodeResult r = pdu::decode(hex);
    QCOMPARE(r.error, Error::None);
    QCOMPARE(r.message.messageReference, 200);
    // reached comes back as the discharge time, compared as an instant.
    QCOMPARE(r.message.discharge, request.reached);
    QCOMPARE(r.message.status, 0x46);
}

void TestPdu::decodeDataCoding_data()
{
    // Only the coding octet changes between rows; the rest of the SMS-DELIVER is fixed.
    QTest::addColumn<QByteArray>("dcs");
    QTest::addColumn<Error>("error");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<int>("messageClass");

    QTest::newRow("00 gsm") << QByteArray("00") << Error::None << Coding::Gsm7 << -1;
    QTest::newRow("04 8-bit") << QByteArray("04") << Error::None << Coding::Data8 << -1;
    QTest::newRow("08 ucs-2") << QByteArray("08") << Error::None << Coding::Ucs2 << -1;
    // The reserved alphabet value falls back to GSM 7-bit instead of being refused.
    QTest::newRow("0C reserved alphabet") << QByteArray("0C") << Error::None << Coding::Gsm7 << -1;
    QTest::newRow("10 gsm class 0") << QByteArray("10") << Error::None << Coding::Gsm7 << 0;
    QTest::newRow("11 gsm class 1") << QByteArray("11") << Error::None << Coding::Gsm7 << 1;
    QTest::newRow("12 gsm class 2") << QByteArray("12") << Error::None << Coding::Gsm7 << 2;
    QTest::newRow("13 gsm class 3") << QByteArray("13") << Error::None << Coding::Gsm7 << 3;
    QTest::newRow("14 8-bit class 0") << QByteArray("14") << Error::None << Coding::Data8 << 0;
    QTest::newRow("18 ucs-2 class 0") << QByteArray("18") << Error::None << Coding::Ucs2 << 0;
    // Class bits are only read when bit 4 is set, so 01 has no class.
    QTest::newRow("01 class bits without bit 4") << QByteArray("01") << Error::None << Coding::Gsm7 << -1;
    // Any compressed coding is refused with Unsupported, whatever its alphabet or class.
    QTest::newRow("20 compressed") << QByteArray("20") << Error::Unsupported << Coding::Gsm7 << -1;
    QTest::newRow("38 compressed ucs-2 class 0")
        << QByteArray("38") << Error::Unsupported << Coding::Gsm7 << -1;
    // The auto-delete group reads its alphabet and class the same way as the general group.
    QTest::newRow("48 auto-delete ucs-2") << QByteArray("48") << Error::None << Coding::Ucs2 << -1;
    QTest::newRow("50 auto-delete class 0") << QByteArray("50") << Error::None << Coding::Gsm7 << 0;
    QTest::newRow("60 auto-delete compressed")
        << QByteArray("60") << Error::Unsupported << Coding::Gsm7 << -1;
    // The reserved group decodes as GSM 7-bit without a class.
    QTest::newRow("80 reserved group") << QByteArray("80") << Error::None << Coding::Gsm7 << -1;
    // Message-waiting groups give no class; E8 is the group that yields UCS-2.
    QTest::newRow("C0 message waiting, discard") << QByteArray("C0") << Error::None << Coding::Gsm7 << -1;
    QTest::newRow("D8 message waiting, store") << QByteArray("D8") << Error::None << Coding::Gsm7 << -1;
    QTest::newRow("E8 message waiting, ucs-2") << QByteArray("E8") << Error::None << Coding::Ucs2 << -1;
    // In the F group, bit 2 chooses 8-bit data, and the low two bits give the class.
    QTest::newRow("F0 gsm class 0") << QByteArray("F0") << Error::None << Coding::Gsm7 << 0;
    QTest::newRow("F4 8-bit class 0") << QByteArray("F4") << Error::None << Coding::Data8 << 0;
    QTest::newRow("F7 8-bit class 3") << QByteArray("F7") << Error::None << Coding::Data8 << 3;
}

void TestPdu::decodeDataCoding()
{
    QFETCH(QByteArray, dcs);
    QFETCH(Error, error);
    QFETCH(Coding, coding);
    QFETCH(int, messageClass);

    // No SMSC field, SMS-DELIVER from the usual number, the given coding octet, a fixed timestamp
    // and zero-length user data.
    const pdu::DecodeResult r = pdu::decode("00040B919761214365F700" + dcs + "52107021430521" + "00");
    QCOMPARE(r.error, error);
    // Coding and class are only checked when decoding succeeds.
    if (error == Error::None) {
        QCOMPARE(r.message.coding, coding);
        QCOMPARE(r.message.messageClass, messageClass);
    }
}

void TestPdu::decodeBroken_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<Error>("error");

    const QByteArray head = "00040B919761214365F7"; // SMSC none, SMS-DELIVER, TP-OA
    const QByteArray scts = "52107021430521";
    // Empty or blank input is TooShort, while malformed hex is BadHex, even for an odd length or a
    // space between valid pairs.
    QTest::newRow("empty") << QByteArray() << Error::TooShort;
    QTest::newRow("blank") << QByteArray("  \r\n") << Error::TooShort;
    QTest::newRow("odd length") << QByteArray("000") << Error::BadHex;
    QTest::newRow("not hex") << QByteArray("0G") << Error::BadHex;
    QTest::newRow("space inside") << QByteArray("00 04") << Error::BadHex;
    QTest::newRow("only the SMSC field") << QByteArray("00") << Error::TooShort;
    // The SMSC length 07 asks for 7 octets, but only 3 follow.
    QTest::newRow("SMSC length past the end") << QByteArray("07919761") << Error::BadLength;
    // FF asks for 255 octets, and the 510 zeros supply exactly that many, yet the length is still
    // refused as too big.
    QTest::newRow("SMSC length too big") << QByteArray("FF" + QByteArray(510, '0')) << Error::BadLength;
    QTest::newRow("no TP-OA") << QByteArray("0004") << Error::TooShort;
    QTest::newRow("TP-OA without type") << QByteArray("00040B") << Error::TooShort;
    QTest::newRow("TP-OA past the end") << QByteArray("00040B919761") << Error::BadLength;
    // 15 is 21 digits, one more than the 20 allowed, even though the 22 hex digits that follow are
    // present.
    QTest::newRow("TP-OA longer than 20 digits") << QByteArray("000415"
                                                               "91" +
                                                               QByteArray(22, '1') + "0000" + scts + "00")
                                                 << Error::BadLength;
    QTest::newRow("no TP-DCS") << head + "00" << Error::TooShort;
    QTest::newRow("TP-SCTS cut") << head + "0000521070" << Error::TooShort;
    QTest::newRow("no TP-UDL") << head + "0000" + scts << Error::TooShort;
    // 0A asks for 10 septets, which need 9 octets, but only 2 follow.
    QTest::newRow("TP-UDL past the end, gsm") << head + "0000" + scts + "0AE832" << Error::BadLength;
    // 04 asks for 4 UCS-2 octets, but only 2 follow.
    QTest::newRow("TP-UDL past the end, ucs-2") << head + "0008" + scts + "04041F" << Error::BadLength;
    // A1 is 161 septets, whose 141 octets are all present: the length itself is over the limit.
    QTest::newRow("TP-UDL over 160 septets")
        << head + "0000" + scts + "A1" + QByteArray(282, '0') << Error::BadLength;
    // 8E is 142 octets, all present, so the error again comes from the limit of 140.
    QTest::newRow("TP-UDL over 140 octets")
        << head + "0008" + scts + "8E" + QByteArray(284, '0') << Error::BadLength;
    // These rows set TP-UDHI and give header lengths, or header elements, that run past the user
    // data or its header.
    QTest::newRow("UDHL past TP-UDL, ucs-2")
        << QByteArray("00440B919761214365F70008") + scts + "0410000000" << Error::BadLength;
    QTest::newRow("UDHL past TP-UDL, elements cut short")
        << QByteArray("00440B919761214365F70008") + scts + "03050000" << Error::BadLength;
    QTest::newRow("UDHL past TP-UDL, gsm")
        << QByteArray("00440B919761214365F70000") + scts + "02050003" << Error::BadLength;
    QTest::newRow("header septets past TP-UDL")
        << QByteArray("00440B919761214365F70000") + scts + "060500032A0201" << Error::BadLength;
    QTest::newRow("element past the header")
        << QByteArray("00440B919761214365F70008") + scts + "0605000400000000" << Error::BadLength;
    QTest::newRow("element length octet missing")
        << QByteArray("00440B919761214365F70008") + scts + "020100" << Error::BadLength;
    // TP-MTI 3 is reserved and refused as Unsupported.
    QTest::newRow("reserved TP-MTI") << QByteArray("0003") << Error::Unsupported;
    QTest::newRow("compressed text") << head + "0020" + scts + "00" << Error::Unsupported;
    // SMS-SUBMIT fields are checked in order: TP-MR, then a relative TP-VP octet or the 7 octets
    // of an absolute TP-VP.
    QTest::newRow("submit without TP-MR") << QByteArray("0001") << Error::TooShort;
    QTest::newRow("submit relative TP-VP missing")
        << QByteArray("0011000B919761214365F70000") << Error::TooShort;
    QTest::newRow("submit absolute TP-VP cut")
        << QByteArray("0019000B919761214365F70000521070") << Error::TooShort;
    // A status report cut inside its recipient address gives BadLength, while a missing field
    // after TP-PI gives TooShort.
    QTest::newRow("status report cut in TP-RA") << QByteArray("0006000B9197") << Error::BadLength;
    QTest::newRow("status report further TP-PI missing")
        << QByteArray("0006000B919761214365F7") + scts + scts + "0080" << Error::TooShort;
    QTest::newRow("status report TP-UDL past the end")
        << QByteArray("0006000B919761214365F7") + scts + scts + "0004" + "05E8" << Error::BadLength;
}

void TestPdu::decodeBroken()
{
    QFETCH(QByteArray, hex);
    QFETCH(Error, error);
    const pdu::DecodeResult r = pdu::decode(hex);
    QCOMPARE(r.error, error);
    // A failed decode must not leave partial text behind.
    QVERIFY(r.message.text.isEmpty());
}

// --- SMS-DELIVER for the simulator
// -----------------------------------------------------------------------------

void TestPdu::deliverOctets_data()
{
    // DeliverRequest feeds the simulator; smsc is taken from the request, and an empty one gives a
    // 00 SMSC field.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("smsc");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<int>("messageClass");
    QTest::addColumn<QDateTime>("timestamp");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("cyrillic from an international number")
        << "+79161234567"
        << "+79168999100" << kPrivet << Coding::Ucs2 << -1 << stamp(180)
        << QByteArray("07919761989901F0040B919761214365F7000852107021430521"
                      "0C041F04400438043204350442");
    // An alphanumeric sender with an empty SMSC field encodes the same octets that decodeKnownPdus
    // reads back.
    QTest::newRow("alphanumeric sender, negative offset")
        << "Beeline"
        << ""
        << "hellohello" << Coding::Gsm7 << -1 << stamp(-300)
        << QByteArray("00040DD0C272999D76970100005210702143050A0AE8329BFD4697D9EC37");
    // Class 0 gives the same octets as the flash row of decodeKnownPdus.
    QTest::newRow("national sender, class 0") << "89161234567"
                                              << ""
                                              << "hi" << Coding::Gsm7 << 0 << stamp(-210)
                                              << QByteArray("00040BA19861214365F700105210702143054902E834");
    // A non-numeric SMSC is not refused; the empty SMSC field 00 is sent in its place.
    QTest::newRow("malformed SMSC left to the phone") << "+79161234567"
                                                      << "SMSC"
                                                      << "hi" << Coding::Gsm7 << -1 << stamp(180)
                                                      << QByteArray("00040B919761214365F7000052107021430521"
                                                                    "02E834");
}

void TestPdu::deliverOctets()
{
    QFETCH(QString, sender);
    QFETCH(QString, smsc);
    QFETCH(QString, text);
    QFETCH(Coding, coding);
    QFETCH(int, messageClass);
    QFETCH(QDateTime, timestamp);
    QFETCH(QByteArray, hex);

    pdu::DeliverRequest request;
    request.sender = sender;
    request.smsc = smsc;
    request.text = text;
    request.coding = coding;
    request.messageClass = messageClass;
    request.timestamp = timestamp;
    // Short texts must give exactly one part.
    QCOMPARE(pdu::encodeDeliver(request), QList<QByteArray>{hex});
}

void TestPdu::deliverRoundTrip_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<Address::Type>("senderType");
    // senderRead is the sender as it decodes, after any cutting or replacement.
    QTest::addColumn<QString>("senderRead");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<int>("messageClass");
    QTest::addColumn<QDateTime>("timestamp");
    QTest::addColumn<int>("parts");

    const QString ya = QString::fromUtf8("Я");
    QTest::newRow("short latin") << "+79161234567" << Address::Type::International << "+79161234567"
                                 << "Hello!" << Coding::Gsm7 << -1 << stamp(180) << 1;
    // 29 characters times 7 is 203 UTF-16 units, over the 70 of a single part; at 63 per part, 203
    // = 3 * 63 + 14 gives 4 parts.
    QTest::newRow("long cyrillic") << "89161234567" << Address::Type::National << "89161234567"
                                   << repeat(QString::fromUtf8("Съешь ещё этих мягких булок. "), 7)
                                   << Coding::Ucs2 << -1 << stamp(0) << 4;
    // Each unit is a(1) b(1) {(2) c(1) }(2) €(2) ~(2) = 11 septets, times 40 = 440; 440 = 2 * 153
    // + 134 gives 3 parts.
    QTest::newRow("extension characters across parts")
        << "MegaFon" << Address::Type::Alphanumeric << "MegaFon" << repeat(QString::fromUtf8("ab{c}€~"), 40)
        << Coding::Gsm7 << -1 << stamp(-240) << 3;
    // 200 octets = 134 + 66, so 2 parts.
    QTest::newRow("8-bit") << "+12" << Address::Type::International << "+12"
                           << repeat(QString::fromLatin1("\x01\xFF"), 100) << Coding::Data8 << 1 << stamp(60)
                           << 2;
    // 66 + 2 + 66 = 134 UTF-16 units: 63, 63 and 8, giving 3 parts.
    QTest::newRow("emoji on the part boundary")
        << "+79161234567" << Address::Type::International << "+79161234567"
        << repeat(ya, 66) + kEmoji + repeat(ya, 66) << Coding::Ucs2 << -1 << stamp(180) << 3;
    QTest::newRow("flash") << "+79161234567" << Address::Type::International << "+79161234567" << kPrivet
                           << Coding::Ucs2 << 0 << stamp(180) << 1;
    QTest::newRow("empty text") << "+79161234567" << Address::Type::International << "+79161234567"
                                << "" << Coding::Gsm7 << -1 << stamp(180) << 1;
    // An alphanumeric sender holds at most 11 GSM characters; longer names are cut to 11.
    QTest::newRow("11-character sender") << "ABCDEFGHIJK" << Address::Type::Alphanumeric << "ABCDEFGHIJK"
                                         << "x" << Coding::Gsm7 << -1 << stamp(180) << 1;
    QTest::newRow("sender cut to 11 characters")
        << "ABCDEFGHIJKLMN" << Address::Type::Alphanumeric << "ABCDEFGHIJK"
        << "x" << Coding::Gsm7 << -1 << stamp(180) << 1;
    // ten letters and the brace's escape pair make 12 septets, so the whole pair is dropped
    // instead of keeping only its escape.
    QTest::newRow("sender cut before an escape pair")
        << "ABCDEFGHIJ{" << Address::Type::Alphanumeric << "ABCDEFGHIJ"
        << "x" << Coding::Gsm7 << -1 << stamp(180) << 1;
    // Letters outside the GSM alphabet are replaced by '?' in the sender name.
    QTest::newRow("cyrillic sender") << QString::fromUtf8("Банк") << Address::Type::Alphanumeric << "????"
                                     << "x" << Coding::Gsm7 << -1 << stamp(180) << 1;
    // +14:00 and -12:00 are the widest offsets tested, at the last and first second of the day.
    QTest::newRow("largest offsets") << "+79161234567" << Address::Type::International << "+79161234567"
                                     << "x" << Coding::Gsm7 << -1 << stamp(14 * 60, QTime(23, 59, 59)) << 1;
    QTest::newRow("most negative offset") << "+79161234567" << Address::Type::International << "+79161234567"
                                          << "x" << Coding::Gsm7 << -1 << stamp(-12 * 60, QTime(0, 0)) << 1;
}

void TestPdu::deliverRoundTrip()
{
    QFETCH(QString, sender);
    QFETCH(Address::Type, senderType);
    QFETCH(QString, senderRead);
    QFETCH(QString, text);
    QFETCH(Coding, coding);
    QFETCH(int, messageClass);
    QFETCH(QDateTime, timestamp);
    QFETCH(int, parts);

    pdu::DeliverRequest request;
    request.sender = sender;
    request.text = text;
    request.coding = coding;
    request.messageClass = messageClass;
    request.timestamp = timestamp;
    // A reference above 127 is used to show that the full octet is kept.
    request.concatReference = 200;
    const QList<QByteArray> hexParts = pdu::encodeDeliver(request);
    QCOMPARE(hexParts.size(), parts);
    QCOMPARE(joinParts(hexParts, Message::Kind::Deliver), text);
    for (const QByteArray &hex : hexParts) {
        const Message m = pdu::decode(hex).message;
        // The request leaves smsc at its default, and every part reports +79168999100.
        QCOMPARE(m.smsc, QString("+79168999100"));
        QCOMPARE(m.address.type, senderType);
        QCOMPARE(m.address.value, senderRead);
        QCOMPARE(m.coding, coding);
        QCOMPARE(m.messageClass, messageClass);
        QCOMPARE(m.timestamp.date(), timestamp.date());
        QCOMPARE(m.timestamp.time(), timestamp.time());
        QCOMPARE(m.timestamp.offsetFromUtc(), timestamp.offsetFromUtc());
        // The reference appears only when the text was split; a single part has no header and
        // reads as 0.
        QCOMPARE(m.concat.reference, parts > 1 ? 200 : 0);
    }
}

void TestPdu::submitRoundTrip_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<Address::Type>("destinationType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<int>("validity");
    QTest::addColumn<bool>("statusReport");

    QTest::newRow("plain") << "+79161234567" << Address::Type::International << "Hello" << Coding::Gsm7
                           << false << -1 << false;
    // A number without '+' comes back as type Unknown, not National.
    QTest::newRow("national, one day, report")
        << "89161234567" << Address::Type::Unknown << "Hello" << Coding::Gsm7 << false << 0xA7 << true;
    // Validity 0 is the shortest relative period, 5 minutes.
    QTest::newRow("long cyrillic flash")
        << "+79161234567" << Address::Type::International << repeat(QString::fromUtf8("Привет, мир! "), 20)
        << Coding::Ucs2 << true << 0 << false;
    // 255 is the longest relative period, 63 weeks; the text is full of escape pairs so that pairs
    // fall at part boundaries.
    QTest::newRow("long gsm with escapes")
        << "+380501234567" << Address::Type::International << repeat(QString::fromUtf8("[x]|\\^€"), 60)
        << Coding::Gsm7 << false << 255 << false;
    // 20 digits is the longest number accepted.
    QTest::newRow("20-digit number") << repeat("9", 20) << Address::Type::Unknown << "x" << Coding::Gsm7
                                     << false << -1 << false;
    // Latin-1 characters encode as single octets in 8-bit data and decode back unchanged.
    QTest::newRow("latin-1 data") << "+1" << Address::Type::International << QString::fromLatin1("\xE9t\xE9")
                                  << Coding::Data8 << false << -1 << false;
}

void TestPdu::submitRoundTrip()
{
    QFETCH(QString, destination);
    QFETCH(Address::Type, destinationType);
    QFETCH(QString, text);
    QFETCH(Coding, coding);
    QFETCH(bool, flash);
    QFETCH(int, validity);
    QFETCH(bool, statusReport);

    pdu::SubmitRequest request;
    request.destination = destination;
    request.text = text;
    request.coding = coding;
    request.flash = flash;
    request.validity = validity;
    request.statusReport = statusReport;
    // A reference that only shows up when the text needs more than one part.
    request.concatReference = 77;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    QCOMPARE(result.error, Error::None);
    // encodeSubmit must split exactly as partCount predicts.
    QCOMPARE(int(result.parts.size()), pdu::partCount(text, coding));
    QCOMPARE(joinParts(hexOf(result.parts), Message::Kind::Submit), text);
    for (const pdu::EncodedPart &part : result.parts) {
        // SMS-SUBMIT output always opens with an empty SMSC field, so the TP-DU is everything
        // after the first octet.
        QVERIFY(part.hex.startsWith("00"));
        QCOMPARE(part.tpduLength, (part.hex.size() - 2) / 2);
        const Message m = pdu::decode(part.hex).message;
        QCOMPARE(m.smsc, QString());
        QCOMPARE(m.address.type, destinationType);
        QCOMPARE(m.address.value, destination);
        QCOMPARE(m.coding, coding);
        // flash is sent as class 0, and its absence as no class.
        QCOMPARE(m.messageClass, flash ? 0 : -1);
        QCOMPARE(m.validity, validity);
        QCOMPARE(m.statusReportRequest, statusReport);
        // The message reference is encoded as 0 in every part.
        QCOMPARE(m.messageReference, 0);
        QCOMPARE(m.concat.reference, result.parts.size() > 1 ? 77 : 0);
    }
}

// Builds a main without a GUI application and runs every TestPdu slot.
QTEST_GUILESS_MAIN(TestPdu)
#include "test_pdu.moc"
