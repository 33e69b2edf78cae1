/*
 * Checks that the SMS length counter agrees with what is actually sent. CountSmsParts is held to
 * fixed tables of lengths, units left and parts. It is then held to the pdu encoder and
 * pdu::layout for the same text, once that text is decoded and given the coding the send would
 * choose. measureComposer is tested in the composer's two modes, each line a separate message or
 * all lines joined into one. ComposerTally is driven through random edits and compared after each
 * one with a full recount by measureComposer, using fixed seeds so that a failure repeats.
 */
#include "core/modem/pdu.h"
#include "core/text/linebreak.h"
#include "core/text/sms_length.h"
#include "cyr.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

// Registers pdu::Coding as a metatype so that it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(pdu::Coding)

class TestSmsLength : public QObject
{
    Q_OBJECT

private slots:
    void countSmsParts_data();
    void countSmsParts();
    void countedIsSent_data();
    void countedIsSent();
    void countedIsSentForAnyText();
    void measureComposer_data();
    void measureComposer();
    void tallyFollowsEdits_data();
    void tallyFollowsEdits();
};

// Each row is a text, a signature appended to it, and the expected units, free units in the last
// part and part count. One part holds 160 septets or 70 UCS-2 characters; once split, each part
// holds 153 septets or 63 characters. So 161 letters leave 2 × 153 − 161 = 145, and 71 Cyrillic
// letters leave 2 × 63 − 71 = 55. An empty text has no parts but still shows the full 160.
void TestSmsLength::countSmsParts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("parts");

    QTest::newRow("empty") << QByteArray() << QByteArray() << 0 << 160 << 0;
    QTest::newRow("Cyrillic 70") << repeat("я", 70) << QByteArray() << 70 << 0 << 1;
    QTest::newRow("Cyrillic 71") << repeat("я", 71) << QByteArray() << 71 << 55 << 2;
    QTest::newRow("Cyrillic 126") << repeat("я", 126) << QByteArray() << 126 << 0 << 2;
    QTest::newRow("Cyrillic 127") << repeat("я", 127) << QByteArray() << 127 << 62 << 3;
    QTest::newRow("Latin 160") << repeat("a", 160) << QByteArray() << 160 << 0 << 1;
    QTest::newRow("Latin 161") << repeat("a", 161) << QByteArray() << 161 << 145 << 2;
    QTest::newRow("Latin 306") << repeat("a", 306) << QByteArray() << 306 << 0 << 2;
    QTest::newRow("Latin 307") << repeat("a", 307) << QByteArray() << 307 << 152 << 3;
    // The 101 characters go as UCS-2 and take two parts of 63, leaving 126 − 101 = 25.
    QTest::newRow("one capital makes it Cyrillic")
        << repeat("a", 100) + W("Я") << QByteArray() << 101 << 25 << 2;
    QTest::newRow("159 with one brace") << repeat("a", 158) + "{" << QByteArray() << 160 << 0 << 1;
    // 157 letters plus two braces of two septets each make 161, one more than a single part holds.
    QTest::newRow("159 with two braces") << repeat("a", 157) + "{}" << QByteArray() << 161 << 145 << 2;
    QTest::newRow("the six doubled") << QByteArray("^[]\\{}") << QByteArray() << 12 << 148 << 1;
    // The tilde is decoded to a line break of one septet while the bar needs two: 1 + 2 = 3.
    QTest::newRow("the marker is one line break, a bar two septets")
        << QByteArray("~|") << QByteArray() << 3 << 157 << 1;
    QTest::newRow("euro takes two septets") << W("€") << QByteArray() << 2 << 158 << 1;
    // Under UCS-2 the brace is one character, not an escape pair of two septets.
    QTest::newRow("Cyrillic counts a brace once") << W("я{") << QByteArray() << 2 << 68 << 1;
    // The GSM alphabet cannot carry these, so they go as UCS-2 and are counted so.
    QTest::newRow("ё alone goes as UCS-2") << W("ёЁё") << QByteArray() << 3 << 67 << 1;
    QTest::newRow("№ goes as UCS-2") << W("№1") << QByteArray() << 2 << 68 << 1;
    QTest::newRow("quotes and dash go as UCS-2") << W("«a» — b") << QByteArray() << 7 << 63 << 1;
    QTest::newRow("a backtick goes as UCS-2") << QByteArray("`") << QByteArray() << 1 << 69 << 1;
    // Sent as they stand, so counted.
    QTest::newRow("trailing spaces count") << QByteArray("abc   ") << QByteArray() << 6 << 154 << 1;
    QTest::newRow("three spaces") << QByteArray("   ") << QByteArray() << 3 << 157 << 1;
    QTest::newRow("leading spaces count") << QByteArray("  a") << QByteArray() << 3 << 157 << 1;
    // The tab forces UCS-2, so four characters leave 70 − 4 = 66.
    QTest::newRow("a tab goes as UCS-2") << QByteArray("a \t ") << QByteArray() << 4 << 66 << 1;
    QTest::newRow("signature on an empty text") << QByteArray() << QByteArray("abcde") << 5 << 155 << 1;
    // The signature is joined to the text before decoding, so its tilde is one line break: a,
    // break, b make 3.
    QTest::newRow("signature marker counts once") << QByteArray("a") << QByteArray("~b") << 3 << 157 << 1;
    QTest::newRow("signature trailing spaces") << QByteArray("a ") << QByteArray("b  ") << 5 << 155 << 1;
    QTest::newRow("signature of spaces") << QByteArray("a") << QByteArray("   ") << 4 << 156 << 1;
    QTest::newRow("Cyrillic signature") << QByteArray("hello") << W(" Иван") << 10 << 60 << 1;
    // The CR LF pair counts as two units and each line keeps its trailing blanks: 4 + 2 + 4 = 10.
    QTest::newRow("two lines") << QByteArray("ab  \r\ncd  ") << QByteArray() << 10 << 150 << 1;
    QTest::newRow("Cyrillic on a second line")
        << QByteArray("ab\r\n") + W("я") << QByteArray() << 5 << 65 << 1;
}

void TestSmsLength::countSmsParts()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, signature);
    QFETCH(int, length);
    QFETCH(int, left);
    QFETCH(int, parts);
    const SmsMeasure m = CountSmsParts(text, signature);
    QCOMPARE(m.TextLength, length);
    QCOMPARE(m.CharsLeft, left);
    QCOMPARE(m.PartCount, parts);
}

namespace {

// The Unicode range а-я does not include ё, so ё and Ё are listed on their own.
const QRegularExpression kWindowCyrillic(QStringLiteral("[а-яА-ЯёЁ]"));

// The text the send hands to the engine for a counted text, and the coding the engine chooses for it: UCS-2
// when the window asks for it (a Cyrillic letter) or when the GSM alphabet cannot carry the text.
struct AsSent
{
    QString text;
    pdu::Coding coding;
};
// The markers are decoded in the code-page bytes and the result converted to Unicode.
// pdu::submitCoding then picks the coding, with its second argument set when kWindowCyrillic
// matches anywhere in the text.
AsSent asSent(const QByteArray &text)
{
    const QString sent = cp1251::toUnicode(DecodeLineBreaks(text));
    return {sent, pdu::submitCoding(sent, sent.contains(kWindowCyrillic))};
}

// The parts the encoder produces for the text, linked or as separate messages; -1 when it refuses it.
int encodedParts(const AsSent &sent, bool concatenate)
{
    // Any fixed destination will do; only the part count of the result is compared.
    pdu::SubmitRequest request;
    request.destination = QStringLiteral("+79161234567");
    request.text = sent.text;
    request.coding = sent.coding;
    request.concatenate = concatenate;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    // A refusal gives -1, which shows up as a mismatch against any count of zero or more.
    return result.error == pdu::Error::None ? int(result.parts.size()) : -1;
}

// Builds up to maxLength random bytes and, in three cases of four, puts a long run in front so the
// text sits near a part edge. Each call draws from the generator a varying number of times, so
// every later text depends on the order of the calls.
QByteArray randomText(QRandomGenerator &random, int maxLength)
{
    // The characters that change the coding or take two septets, plus ordinary ones.
    static const QByteArray plain = W("a Z0  я Я ё Ё № «» — ` € ^[]\\{}~|\t\"',");
    static const QByteArray breaks = "\r\n";
    const int length = random.bounded(maxLength + 1);
    QByteArray text;
    for (int i = 0; i < length; ++i) {
        // One draw in eight is a lone CR or LF, so unpaired line breaks also appear.
        if (random.bounded(8) == 0)
            text += breaks[random.bounded(2)];
        else if (random.bounded(4) == 0)
            text += ' ';
        else
            text += plain[random.bounded(int(plain.size()))];
    }
    // Texts around the part edges, so the cut is exercised too.
    switch (random.bounded(4)) {
    case 0:
        // 140 to 169 letters put the text around the 160-septet limit of one part.
        text = QByteArray(140 + random.bounded(30), 'x') + text;
        break;
    case 1:
        // 290 to 319 letters straddle the 306 septets of two full parts.
        text = QByteArray(290 + random.bounded(30), 'x') + text;
        break;
    case 2:
        // 50 to 139 Cyrillic letters force UCS-2 and reach across the 70 and 126 limits.
        text = repeat("ж", 50 + random.bounded(90)) + text;
        break;
    default:
        break;
    }
    return text;
}

} // namespace

// Each text must get the given coding and the same part count from the counter and from the
// encoder.
void TestSmsLength::countedIsSent_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<pdu::Coding>("coding");
    QTest::addColumn<int>("parts");

    using pdu::Coding;
    const QByteArray x152 = repeat("a", 152);
    QTest::newRow("Cyrillic 70") << repeat("я", 70) << Coding::Ucs2 << 1;
    QTest::newRow("Cyrillic 71") << repeat("я", 71) << Coding::Ucs2 << 2;
    QTest::newRow("Cyrillic 126") << repeat("я", 126) << Coding::Ucs2 << 2;
    QTest::newRow("Cyrillic 127") << repeat("я", 127) << Coding::Ucs2 << 3;
    QTest::newRow("Cyrillic 134") << repeat("я", 134) << Coding::Ucs2 << 3;
    QTest::newRow("Latin 160") << repeat("a", 160) << Coding::Gsm7 << 1;
    QTest::newRow("Latin 161") << repeat("a", 161) << Coding::Gsm7 << 2;
    QTest::newRow("Latin 306") << repeat("a", 306) << Coding::Gsm7 << 2;
    QTest::newRow("Latin 307") << repeat("a", 307) << Coding::Gsm7 << 3;
    // 158 + 1 + 2 = 161 septets: the trailing space is sent, so it counts.
    QTest::newRow("159 and a trailing space and a bar") << repeat("a", 158) + " |" << Coding::Gsm7 << 2;
    QTest::newRow("306 septets with a euro") << repeat("a", 304) + W("€") << Coding::Gsm7 << 2;
    QTest::newRow("307 septets with a bar") << repeat("a", 305) + "|" << Coding::Gsm7 << 3;
    QTest::newRow("80 braces are 160 septets") << repeat("{", 80) << Coding::Gsm7 << 1;
    QTest::newRow("81 braces are 162 septets") << repeat("{", 81) << Coding::Gsm7 << 2;
    // The 152 letters leave one septet of part one's 153, too few for the two-septet pair, so the
    // pair opens part two. Part two then takes 2 + 151, and the last letter needs part three,
    // though 306 septets would fill two parts.
    QTest::newRow("escape pair across the part boundary opens part two")
        << x152 + "\\" + x152 << Coding::Gsm7 << 3;
    // 151 + 2 fills part one's 153 exactly, and the 153 letters that follow fill part two.
    QTest::newRow("escape pair ends part one exactly")
        << repeat("a", 151) + "^" + repeat("a", 153) << Coding::Gsm7 << 2;
    QTest::newRow("the marker is one septet") << repeat("a", 159) + "~" << Coding::Gsm7 << 1;
    QTest::newRow("ё alone") << repeat("a", 100) + W("ё") << Coding::Ucs2 << 2;
    QTest::newRow("guillemets") << repeat("a", 69) + W("«") << Coding::Ucs2 << 1;
    QTest::newRow("number sign") << repeat("a", 70) + W("№") << Coding::Ucs2 << 2;
    QTest::newRow("em dash") << repeat("a", 126) + W("—") << Coding::Ucs2 << 3;
    QTest::newRow("Cyrillic with braces counts them once") << repeat("я", 60) + "{}[]" << Coding::Ucs2 << 1;
}

void TestSmsLength::countedIsSent()
{
    QFETCH(QByteArray, text);
    QFETCH(pdu::Coding, coding);
    QFETCH(int, parts);

    const AsSent sent = asSent(text);
    QCOMPARE(sent.coding, coding);
    QCOMPARE(CountSmsParts(text, QByteArray()).PartCount, parts);
    QCOMPARE(encodedParts(sent, true), parts);
    // Sending as separate messages must split the text into as many parts as the linked form.
    QCOMPARE(encodedParts(sent, false), parts);
    // The signature is counted as part of the text sent.
    QCOMPARE(CountSmsParts(text.left(text.size() - 3), text.right(3)).PartCount, parts);
}

// Three thousand random texts, every third with a signature, are held against the encoder and
// pdu::layout. A failure prints the text and signature percent-encoded, with a bar between them.
void TestSmsLength::countedIsSentForAnyText()
{
    QRandomGenerator random(1251);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray text = randomText(random, 40);
        // right(6) cuts off the long run that randomText may put in front, keeping the signature
        // to six bytes at most.
        const QByteArray signature = i % 3 == 0 ? randomText(random, 6).right(6) : QByteArray();
        const SmsMeasure m = CountSmsParts(text, signature);
        const AsSent sent = asSent(text + signature);
        const QByteArray shown = (text + "|" + signature).toPercentEncoding();
        // A text that decodes to nothing must count as no parts; the encoder is not asked about
        // it.
        if (sent.text.isEmpty()) {
            QVERIFY2(m.PartCount == 0, shown.constData());
            continue;
        }
        QVERIFY2(m.PartCount == encodedParts(sent, true), shown.constData());
        QVERIFY2(m.PartCount == encodedParts(sent, false), shown.constData());
        const pdu::Layout layout = pdu::layout(sent.text, sent.coding);
        // Units and last-part free space must also match the layout, not only the number of parts.
        QVERIFY2(m.TextLength == layout.units && m.CharsLeft == layout.lastPartFree, shown.constData());
    }
}

// Separately, each line is its own message with the signature appended, and TotalParts sums all
// lines. The stats shown are those of the caret's line, and a caret past the last line stands on
// the final empty line. As one message, the lines are joined into a single text whose figures do
// not depend on the caret.
void TestSmsLength::measureComposer_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<bool>("asOneMessage");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("total");

    const QByteArrayList longLines{repeat("a", 100), repeat("b", 200)};
    // 100 letters leave 160 − 100 = 60 in one part, and the 200-letter line takes two parts, so
    // the total is 1 + 2 = 3.
    QTest::newRow("separate, caret on the first") << longLines << 0 << false << QByteArray() << 60 << 1 << 3;
    // 200 letters in two parts of 153 leave 306 − 200 = 106.
    QTest::newRow("separate, caret on the second")
        << longLines << 1 << false << QByteArray() << 106 << 2 << 3;
    QTest::newRow("separate, caret on the final empty line")
        << longLines << 2 << false << QByteArray() << 160 << 0 << 3;
    QTest::newRow("separate, empty memo") << QByteArrayList{} << 0 << false << QByteArray() << 160 << 0 << 0;
    QTest::newRow("separate, signature on every line")
        << QByteArrayList{"a", "b"} << 1 << false << QByteArray("xyz") << 156 << 1 << 2;
    // On the final empty line the signature alone is counted, 160 − 3 = 157 in one part, while the
    // total stays at two.
    QTest::newRow("separate, signature on the final empty line")
        << QByteArrayList{"a", "b"} << 2 << false << QByteArray("xyz") << 157 << 1 << 2;
    // The Cyrillic line goes as UCS-2 (70 − 6 = 64) without making the Latin line UCS-2, and the
    // empty line adds no parts.
    QTest::newRow("separate, each line its own budget")
        << QByteArrayList{W("привет"), "hello", ""} << 0 << false << QByteArray() << 64 << 1 << 2;
    QTest::newRow("separate, caret on an empty line")
        << QByteArrayList{"abc", "", "d"} << 1 << false << QByteArray() << 160 << 0 << 2;
    // The lines are joined by the one-septet marker: "ab", marker, "cd" is 5 units, leaving 155.
    QTest::newRow("one message, two lines")
        << QByteArrayList{"ab", "cd"} << 0 << true << QByteArray() << 155 << 1 << 1;
    // Counted as sent ("a b~c"), not with the quotes and commas of a comma-separated list ("\"a b\",c").
    QTest::newRow("one message, lines with blanks")
        << QByteArrayList{"a b", "c"} << 0 << true << QByteArray() << 155 << 1 << 1;
    // 8 + 1 + 3 = 12 units, leaving 148; the quotes and comma are sent as typed.
    QTest::newRow("one message, quotes and commas")
        << QByteArrayList{"say \"hi\"", "x,y"} << 1 << true << QByteArray() << 148 << 1 << 1;
    // The last line's spaces and tab are dropped, so the text stays GSM at 5 units; kept, the tab
    // would force UCS-2.
    QTest::newRow("one message, last line's blanks dropped")
        << QByteArrayList{"ab", "cd  \t"} << 0 << true << QByteArray() << 155 << 1 << 1;
    QTest::newRow("one message, caret on the final empty line")
        << QByteArrayList{"ab", "cd"} << 2 << true << QByteArray() << 155 << 1 << 1;
    // 80 + 1 + 79 = 160 septets: exactly one full part with none left.
    QTest::newRow("one message, markers push into a second part")
        << QByteArrayList{repeat("a", 80), repeat("b", 79)} << 0 << true << QByteArray() << 0 << 1 << 1;
    // 80 + 1 + 80 = 161 septets take two parts, leaving 306 − 161 = 145.
    QTest::newRow("one message, one over")
        << QByteArrayList{repeat("a", 80), repeat("b", 80)} << 0 << true << QByteArray() << 145 << 2 << 2;
    // Once the trailing blanks go, 6 + 1 + 10 = 17 UCS-2 characters remain, leaving 70 − 17 = 53.
    QTest::newRow("one message, Cyrillic")
        << QByteArrayList{W("Привет"), W("до встречи  ")} << 0 << true << QByteArray() << 53 << 1 << 1;
    QTest::newRow("one message, signature")
        << QByteArrayList{"ab", "cd"} << 0 << true << QByteArray("-Ivan") << 150 << 1 << 1;
    QTest::newRow("one message, empty memo")
        << QByteArrayList{} << 0 << true << QByteArray() << 160 << 0 << 0;
    // A memo of one empty line is counted like an empty memo.
    QTest::newRow("one message, one empty line")
        << QByteArrayList{""} << 0 << true << QByteArray() << 160 << 0 << 0;
}

void TestSmsLength::measureComposer()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(int, caretLine);
    QFETCH(bool, asOneMessage);
    QFETCH(QByteArray, signature);
    QFETCH(int, left);
    QFETCH(int, parts);
    QFETCH(int, total);
    // The free function is named with :: because the slot of the same name would otherwise hide
    // it.
    const ComposerStats s = ::measureComposer(lines, caretLine, asOneMessage, signature);
    QCOMPARE(s.CharsLeft, left);
    QCOMPARE(s.PartCount, parts);
    QCOMPARE(s.TotalParts, total);
}

// The running tally against a full recount after every edit of a memo: lines replaced, inserted and removed
// anywhere, the signature changed, every caret position and both modes. The lines mix what changes the
// coding, what takes two septets, markers and trailing blanks, and some are long enough to cross parts.
void TestSmsLength::tallyFollowsEdits_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("maxLine");
    for (const quint32 seed : {1u, 2u, 3u})
        QTest::addRow("short lines, seed %u", seed) << seed << 12;
    // Lines of up to 200 bytes can cross part boundaries, which the short lines of up to 12 rarely
    // do.
    for (const quint32 seed : {4u, 5u})
        QTest::addRow("lines across parts, seed %u", seed) << seed << 200;
}

// blocks mirrors the memo and receives each edit the tally receives. After every step, the tally's
// stats are compared with a full measureComposer recount for five carets and both modes.
void TestSmsLength::tallyFollowsEdits()
{
    QFETCH(quint32, seed);
    QFETCH(int, maxLine);
    QRandomGenerator random(seed);
    static const QByteArray gsm = "abc XYZ 0123 .,!?\"'~";
    static const QByteArray other = W("я Ё № — ` € ^[]\\{}|\t");
    // A third of the lines are mixed, and in those one byte in four comes from other; the
    // remaining lines use only the GSM set.
    const auto randomLine = [&](int maxLength) {
        // Mostly GSM text, so that the rarer characters decide the coding only now and then.
        const bool mixed = random.bounded(3) == 0;
        const int length = random.bounded(maxLength + 1);
        QByteArray line;
        for (int i = 0; i < length; ++i) {
            const QByteArray &from = mixed && random.bounded(4) == 0 ? other : gsm;
            line += from[random.bounded(int(from.size()))];
        }
        return line;
    };
    // The signatures cover none, plain, Cyrillic, two-septet braces and blanks only.
    const QByteArrayList signatures{QByteArray(), QByteArray(" -Ivan"), W(" Ира"), QByteArray("{}"),
                                    QByteArray("  ")};

    ComposerTally tally;
    // The memo starts as one empty line, since a memo always has at least one line.
    QByteArrayList blocks{QByteArray()};
    QByteArray signature;
    for (int step = 0; step < 300; ++step) {
        // One step in ten changes the signature and one removes lines only. The rest replace up to
        // four lines with up to four new ones, either of which may be zero.
        const int what = random.bounded(10);
        if (what == 0) {
            signature = signatures[random.bounded(int(signatures.size()))];
            tally.setSignature(signature);
        } else {
            // first may equal the line count, which inserts after the last line; removed never
            // runs past the end.
            const int first = random.bounded(int(blocks.size()) + 1);
            const int removed = random.bounded(qMin(4, int(blocks.size()) - first) + 1);
            QByteArrayList added;
            const int count = what == 1 ? 0 : random.bounded(5);
            for (int i = 0; i < count; ++i)
                added << randomLine(maxLine);
            if (blocks.size() - removed + added.size() == 0) added << QByteArray(); // a memo has a line
            blocks.remove(first, removed);
            for (int i = 0; i < added.size(); ++i)
                blocks.insert(first + i, added[i]);
            // The tally gets the same first, removed and added that were applied to blocks.
            tally.replaceLines(first, removed, added);
        }
        QCOMPARE(tally.lineCount(), blocks.size());
        QByteArrayList lines = blocks;
        // A trailing empty block is the line the caret may stand on, not a line of the list
        // measureComposer takes, so it is left out of the recount.
        if (lines.constLast().isEmpty()) lines.removeLast();
        for (const bool asOne : {false, true}) {
            // Carets cover before the first line, the first, a random one, the last and one past
            // the end. The random caret draws from the generator, so later steps depend on it too.
            for (const int caret : {-1, 0, int(random.bounded(int(blocks.size()))), int(blocks.size()) - 1,
                                    int(blocks.size())}) {
                const ComposerStats want = ::measureComposer(lines, caret, asOne, signature);
                const ComposerStats got = tally.stats(caret, asOne);
                const QByteArray where = QByteArray("step ") + QByteArray::number(step) + ", caret " +
                                         QByteArray::number(caret) + (asOne ? ", as one" : ", separate");
                QVERIFY2(got.CharsLeft == want.CharsLeft, where.constData());
                QVERIFY2(got.PartCount == want.PartCount, where.constData());
                QVERIFY2(got.TotalParts == want.TotalParts, where.constData());
            }
        }
    }
}

// Runs the tests with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSmsLength)
#include "test_sms_length.moc"
