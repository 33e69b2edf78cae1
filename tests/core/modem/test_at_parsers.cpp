/*
 * Table-driven Qt test for the modem's AT reply parsers. Each data row names a parser, the reply
 * lines a phone might send and the text the result must render as. parse() runs the chosen parser
 * on those lines and turns its result into one string through the show() overloads, which print
 * "none" for an absent result. Every expected string in parse_data() therefore follows the formats
 * those overloads build. Pdu and Report stand in for the hex line that follows a message header.
 */
#include "core/modem/at_parsers.h"

#include <QTest>

using namespace at::parse;

namespace {

// Renders a parser's result as one comparable text; "none" when the parser gave nothing.
template <typename T> QString show(const std::optional<T> &value);

template <> QString show(const std::optional<QString> &value)
{
    // A present but empty string renders as nothing, which tells it apart from the "none" of an
    // absent result.
    return value ? *value : QStringLiteral("none");
}

template <> QString show(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

// Each storage renders as "name used/total", joined by ';'. A storage without a name keeps the
// leading space, so "+CPMS: 3,100,..." shows as " 3/100".
template <> QString show(const std::optional<QList<Storage>> &value)
{
    if (!value) return QStringLiteral("none");
    QStringList parts;
    for (const Storage &storage : *value)
        parts.append(QStringLiteral("%1 %2/%3").arg(storage.name).arg(storage.used).arg(storage.total));
    return parts.join(u';');
}

// Names in a group are joined by ',' and the groups by ';', so ("ME","SM"),("SM") renders as
// "ME,SM;SM".
template <> QString show(const std::optional<QList<QStringList>> &value)
{
    if (!value) return QStringLiteral("none");
    QStringList groups;
    for (const QStringList &group : *value)
        groups.append(group.join(u','));
    return groups.join(u';');
}

// Any state other than Ready or SimPin renders as "locked". The cmeCode follows the state word, so
// READY shows as "ready -1".
template <> QString show(const std::optional<PinStatus> &value)
{
    if (!value) return QStringLiteral("none");
    const char *state = value->state == PinStatus::State::Ready    ? "ready"
                        : value->state == PinStatus::State::SimPin ? "sim pin"
                                                                   : "locked";
    return QStringLiteral("%1 %2").arg(QLatin1String(state)).arg(value->cmeCode);
}

// The list is not optional, so a parse that keeps no entry gives an empty string rather than
// "none". Only the first 8 PDU characters are printed, which is enough to show that a PDU was
// attached to the entry.
QString showList(const QList<ListedMessage> &messages)
{
    QStringList parts;
    for (const ListedMessage &message : messages)
        parts.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(message.index)
                         .arg(message.stat)
                         .arg(message.length)
                         .arg(QString::fromLatin1(message.pdu.left(8))));
    return parts.join(u';');
}

// Both sample PDUs start with the same 8 characters, so the rendered rows show that a PDU was
// picked up but not which one. Report is written as two adjacent literals that join into one line.
const QByteArray Pdu = "07919761989901F0040B919761111111F10000902150121181210BC8329BFD065DDF72363904";
const QByteArray Report = "07919761989901F0062A0B919761214365F75210702143052152107021530521"
                          "00";

// In every cmgr row the index prints as 0 and the header's first number lands in stat: "+CMGR:
// 1,\"Mum\",24" gives "0 1 24".
template <> QString show(const std::optional<ListedMessage> &value)
{
    if (!value) return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(value->index)
        .arg(value->stat)
        .arg(value->length)
        .arg(QString::fromLatin1(value->pdu.left(8)));
}

// Storage and index are separated by a space, so a notice without a storage prints as " 3".
template <> QString show(const std::optional<StoredNotice> &value)
{
    return value ? QStringLiteral("%1 %2").arg(value->storage).arg(value->index) : QStringLiteral("none");
}

// Ranges show up already expanded by the parser: "(0-2)" yields the group "0,1,2".
template <> QString show(const std::optional<QList<QList<int>>> &value)
{
    if (!value) return QStringLiteral("none");
    QStringList groups;
    for (const QList<int> &group : *value) {
        QStringList items;
        for (int v : group)
            items.append(QString::number(v));
        groups.append(items.join(u','));
    }
    return groups.join(u';');
}

} // namespace

class TestAtParsers : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// "form" picks the parser in parse(), "lines" is the reply without its final OK, and "expected" is
// the rendered result.
void TestAtParsers::parse_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("cpms? three storages")
        << "cpmsRead" << QByteArrayList{"+CPMS: \"ME\",3,100,\"SM\",0,20,\"ME\",3,100"}
        << "ME 3/100;SM 0/20;ME 3/100";
    // When the reply carries no storage names, each entry is kept with an empty name instead of
    // being rejected.
    QTest::newRow("cpms set answer without names")
        << "cpmsRead" << QByteArrayList{"+CPMS: 3,100,3,100,3,100"} << " 3/100; 3/100; 3/100";
    // After a one-parameter AT+CPMS="SM" new messages still go to ME: the inbox lists both.
    QTest::newRow("cpms? reads SM, receives into ME")
        << "cpmsRead" << QByteArrayList{"+CPMS: \"SM\",1,30,\"ME\",0,100,\"ME\",0,100"}
        << "SM 1/30;ME 0/100;ME 0/100";
    QTest::newRow("cpms? one storage") << "cpmsRead" << QByteArrayList{"+CPMS: \"SM\",1,30"} << "SM 1/30";
    // A count without a matching total is not a whole storage entry, so the entire answer is
    // rejected.
    QTest::newRow("cpms? ragged") << "cpmsRead" << QByteArrayList{"+CPMS: \"SM\",1"} << "none";
    QTest::newRow("cpms? no line") << "cpmsRead" << QByteArrayList{} << "none";
    QTest::newRow("cpms=? three groups")
        << "cpmsTest" << QByteArrayList{"+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"SM\")"}
        << "ME,SM;ME,SM;SM";
    QTest::newRow("cpms=? single group")
        << "cpmsTest" << QByteArrayList{"+CPMS: (\"SM\",\"ME\",\"SR\")"} << "SM,ME,SR";
    // Without parentheses, each quoted name becomes its own one-name group.
    QTest::newRow("cpms=? without parentheses")
        << "cpmsTest" << QByteArrayList{"+CPMS: \"SM\",\"SM\",\"SM\""} << "SM;SM;SM";
    QTest::newRow("cpms=? empty") << "cpmsTest" << QByteArrayList{"+CPMS: "} << "none";
    QTest::newRow("cops? registered")
        << "copsRead" << QByteArrayList{"+COPS: 0,0,\"MegaFon\",2"} << "MegaFon";
    QTest::newRow("cops? name with comma")
        << "copsRead" << QByteArrayList{"+COPS: 0,0,\"Tele2, RU\""} << "Tele2, RU";
    // A +COPS line with no operator name yields an empty name. Only a reply with no +COPS line at
    // all gives "none".
    QTest::newRow("cops? not registered") << "copsRead" << QByteArrayList{"+COPS: 0"} << "";
    QTest::newRow("cops? no line") << "copsRead" << QByteArrayList{"OK?"} << "none";
    QTest::newRow("cbc") << "cbc" << QByteArrayList{"+CBC: 0,85"} << "85";
    QTest::newRow("cbc with millivolts") << "cbc" << QByteArrayList{"+CBC: 1,64,3900"} << "64";
    // 185 falls outside 0–100, so it is rejected rather than clipped.
    QTest::newRow("cbc out of range") << "cbc" << QByteArrayList{"+CBC: 0,185"} << "none";
    QTest::newRow("cbc short") << "cbc" << QByteArrayList{"+CBC: 0"} << "none";
    QTest::newRow("cgsn bare") << "cgsn" << QByteArrayList{"490154203237518"} << "490154203237518";
    QTest::newRow("cgsn prefixed quoted")
        << "cgsn" << QByteArrayList{"+CGSN: \"490154203237518\""} << "490154203237518";
    QTest::newRow("cgsn not digits") << "cgsn" << QByteArrayList{"IMEI 49015"} << "none";
    QTest::newRow("cimi bare") << "cimi" << QByteArrayList{"250011234567890"} << "250011234567890";
    QTest::newRow("cimi prefixed") << "cimi" << QByteArrayList{"+CIMI: 250011234567890"} << "250011234567890";
    QTest::newRow("cimi empty") << "cimi" << QByteArrayList{} << "none";
    QTest::newRow("cgmm bare") << "cgmm" << QByteArrayList{"SIM800 R14.18"} << "SIM800 R14.18";
    QTest::newRow("cgmm prefixed quoted") << "cgmm" << QByteArrayList{"+CGMM: \"E1550\""} << "E1550";
    QTest::newRow("cgmi bare") << "cgmi" << QByteArrayList{"SIMCOM_Ltd"} << "SIMCOM_Ltd";
    QTest::newRow("cgmi prefixed") << "cgmi" << QByteArrayList{"+CGMI: huawei"} << "huawei";
    // A quoted empty value counts as no answer.
    QTest::newRow("cgmi blank") << "cgmi" << QByteArrayList{"\"\""} << "none";
    QTest::newRow("cpin ready") << "cpin" << QByteArrayList{"+CPIN: READY"} << "ready -1";
    QTest::newRow("cpin sim pin") << "cpin" << QByteArrayList{"+CPIN: SIM PIN"} << "sim pin 11";
    QTest::newRow("cpin sim puk") << "cpin" << QByteArrayList{"+CPIN: SIM PUK"} << "locked 12";
    QTest::newRow("cpin phone lock") << "cpin" << QByteArrayList{"+CPIN: PH-SIM PIN"} << "locked 5";
    // SIM PIN2 still maps to the ready state, but it keeps its own code, 17.
    QTest::newRow("cpin pin2 leaves sms usable") << "cpin" << QByteArrayList{"+CPIN: SIM PIN2"} << "ready 17";
    QTest::newRow("cpin quoted") << "cpin" << QByteArrayList{"+CPIN: \"READY\""} << "ready -1";
    QTest::newRow("cpin unknown") << "cpin" << QByteArrayList{"+CPIN: WHATEVER"} << "none";
    QTest::newRow("cmgs") << "cmgs" << QByteArrayList{"+CMGS: 12"} << "12";
    QTest::newRow("cmgs with time stamp")
        << "cmgs" << QByteArrayList{"+CMGS: 200,\"09/05/03,14:07:00+12\""} << "200";
    QTest::newRow("cmgs not a number") << "cmgs" << QByteArrayList{"+CMGS: x"} << "none";
    // Each header is paired with the line that follows it. The comma inside the quoted alpha does
    // not split the header.
    QTest::newRow("cmgl two entries")
        << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24", Pdu, "+CMGL: 7,0,\"Mum, home\",24", Pdu}
        << "1 1 24 07919761;7 0 24 07919761";
    // Asked for unread ones (AT+CMGL=0), a phone that ignores the filter lists a read one too: each entry's
    // status is its header's.
    QTest::newRow("cmgl filter ignored")
        << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24", Pdu, "+CMGL: 2,0,,24", Pdu}
        << "1 1 24 07919761;2 0 24 07919761";
    QTest::newRow("cmgl lower-case pdu")
        << "cmgl" << QByteArrayList{"+CMGL: 3,1,,24", Pdu.toLower()} << "3 1 24 07919761";
    // A header whose PDU never comes is dropped, and the next header takes the PDU that follows
    // it.
    QTest::newRow("cmgl pdu missing")
        << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24", "+CMGL: 2,1,,24", Pdu} << "2 1 24 07919761";
    // Text that is not hex, or hex of odd length, drops the whole entry, leaving an empty list.
    QTest::newRow("cmgl garbage pdu") << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24", "NOT HEX"} << "";
    QTest::newRow("cmgl odd pdu") << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24", "0791F"} << "";
    // Unsolicited lines between a header and its PDU are skipped, whatever prefix they carry.
    QTest::newRow("cmgl unknown lines before the pdu")
        << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24", "+ZSTART: 1", Pdu, "+CMGL: 2,1,,24",
                                    "NWTIME: 12:00",  "*X: 1",      Pdu}
        << "1 1 24 07919761;2 1 24 07919761";
    QTest::newRow("cmgl last entry cut") << "cmgl" << QByteArrayList{"+CMGL: 1,1,,24"} << "";
    QTest::newRow("cmgr status report")
        << "cmgr" << QByteArrayList{"+CMGR: 0,,25", Report} << "0 0 25 07919761";
    QTest::newRow("cmgr with alpha") << "cmgr" << QByteArrayList{"+CMGR: 1,\"Mum\",24", Pdu}
                                     << "0 1 24 07919761";
    QTest::newRow("cmgr notice before the pdu")
        << "cmgr" << QByteArrayList{"+CMGR: 0,,25", "^RSSI: 17", Report} << "0 0 25 07919761";
    QTest::newRow("cmgr pdu missing") << "cmgr" << QByteArrayList{"+CMGR: 0,,25"} << "none";
    QTest::newRow("cmgr empty place") << "cmgr" << QByteArrayList{} << "none";
    // The header fields must be numbers, otherwise even a well-formed PDU is not returned.
    QTest::newRow("cmgr header not numbers") << "cmgr" << QByteArrayList{"+CMGR: x,,y", Report} << "none";
    QTest::newRow("cds length") << "cds" << QByteArrayList{"+CDS: 25"} << "25";
    QTest::newRow("cds with empty alpha") << "cds" << QByteArrayList{"+CDS: ,25"} << "25";
    QTest::newRow("cds without length") << "cds" << QByteArrayList{"+CDS: "} << "none";
    // A zero length is treated the same as a missing length.
    QTest::newRow("cds zero length") << "cds" << QByteArrayList{"+CDS: 0"} << "none";
    QTest::newRow("cds is no cmt") << "cds" << QByteArrayList{"+CMT: ,24"} << "none";
    QTest::newRow("cdsi report storage") << "stored" << QByteArrayList{"+CDSI: \"SR\",4"} << "SR 4";
    // The storage name comes back in upper case, and a space after the comma is accepted.
    QTest::newRow("cdsi lower case, spaces") << "stored" << QByteArrayList{"+CDSI: \"me\", 12"} << "ME 12";
    // Some modules announce a report in SM at 0 and store it in SR.
    QTest::newRow("cdsi named SM, at 0") << "stored" << QByteArrayList{"+CDSI: \"SM\",0"} << "SM 0";
    QTest::newRow("cdsi without storage") << "stored" << QByteArrayList{"+CDSI: 3"} << " 3";
    QTest::newRow("cmti same form") << "stored" << QByteArrayList{"+CMTI: \"SM\",3"} << "SM 3";
    QTest::newRow("cdsi index missing") << "stored" << QByteArrayList{"+CDSI: \"SR\","} << "none";
    // Exactly one value after the storage is allowed; an extra field rejects the notice.
    QTest::newRow("cdsi too many fields") << "stored" << QByteArrayList{"+CDSI: \"SR\",4,5"} << "none";
    QTest::newRow("cds is not stored") << "stored" << QByteArrayList{"+CDS: 25"} << "none";
    QTest::newRow("cnmi=? ranges") << "cnmiTest" << QByteArrayList{"+CNMI: (0-2),(0,1),(0,2),(0-2),(0,1)"}
                                   << "0,1,2;0,1;0,2;0,1,2;0,1";
    QTest::newRow("cnmi=? stores reports only")
        << "cnmiTest" << QByteArrayList{"+CNMI: (0,1,2,3),(0-3),(0,2),(0,2),(0,1)"}
        << "0,1,2,3;0,1,2,3;0,2;0,2;0,1";
    QTest::newRow("cnmi=? single values")
        << "cnmiTest" << QByteArrayList{"+CNMI: (2),(1),(0),(0),(0)"} << "2;1;0;0;0";
    // A range whose end is below its start rejects the whole answer, and so do non-numeric bounds.
    QTest::newRow("cnmi=? backwards range") << "cnmiTest" << QByteArrayList{"+CNMI: (2-0),(1)"} << "none";
    QTest::newRow("cnmi=? words") << "cnmiTest" << QByteArrayList{"+CNMI: (a-b)"} << "none";
    QTest::newRow("cnmi=? no line") << "cnmiTest" << QByteArrayList{} << "none";
}

// Each form calls one parser with the whole reply. cds and stored are the exceptions: they get
// only the first line, and lines.value(0) gives an empty QByteArray when the list is empty. An
// unmatched form fails the row, which catches a mistyped form name in the data.
void TestAtParsers::parse()
{
    QFETCH(QString, form);
    QFETCH(QByteArrayList, lines);

    QString actual;
    if (form == u"cpmsRead")
        actual = show(cpmsRead(lines));
    else if (form == u"cpmsTest")
        actual = show(cpmsTest(lines));
    else if (form == u"copsRead")
        actual = show(copsRead(lines));
    else if (form == u"cbc")
        actual = show(cbc(lines));
    else if (form == u"cgsn")
        actual = show(cgsn(lines));
    else if (form == u"cimi")
        actual = show(cimi(lines));
    else if (form == u"cgmm")
        actual = show(cgmm(lines));
    else if (form == u"cgmi")
        actual = show(cgmi(lines));
    else if (form == u"cpin")
        actual = show(cpin(lines));
    else if (form == u"cmgs")
        actual = show(cmgs(lines));
    else if (form == u"cmgl")
        actual = showList(cmgl(lines));
    else if (form == u"cmgr")
        actual = show(cmgr(lines));
    else if (form == u"cds")
        actual = show(cdsLength(lines.value(0)));
    else if (form == u"stored")
        actual = show(storedNotice(lines.value(0)));
    else if (form == u"cnmiTest")
        actual = show(cnmiTest(lines));
    else
        QFAIL("unknown form");
    // QTEST compares the rendering with the row's "expected" column and prints both strings on a
    // mismatch.
    QTEST(actual, "expected");
}

// The parsers work on byte and string lists only, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAtParsers)
#include "test_at_parsers.moc"
