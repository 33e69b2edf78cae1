#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One parser per AT reply form. Each takes the information lines of a reply (AtChannel strips echo, final
// result and notices) and gives nothing when the reply has not the expected form.
namespace at::parse {

struct Storage
{
    QString name; // "ME", "SM"
    int used = 0;
    int total = 0;
};

// AT+CPMS?     +CPMS: "ME",3,100,"ME",3,100,"ME",3,100
// (the answer to AT+CPMS="ME","ME","ME" has the same numbers without names: +CPMS: 3,100,3,100,3,100)
std::optional<QList<Storage>> cpmsRead(const QList<QByteArray> &lines);

// AT+CPMS=?    +CPMS: ("ME","SM"),("ME","SM"),("ME","SM")
// The storages each of the (up to three) parameters accepts: reading and deleting, writing, receiving.
std::optional<QList<QStringList>> cpmsTest(const QList<QByteArray> &lines);

struct ListedMessage
{
    int index = 0;  // storage position, for AT+CMGD
    int stat = 0;   // 0 received unread, 1 received read, 2 stored unsent, 3 stored sent
    int length = 0; // TPDU octets
    QByteArray pdu; // hex, starting with the SMSC field
};

// AT+CMGL=4    +CMGL: 1,1,,24
//              07919761989901F0040B919761111111F10000902150121181210BC8329BFD065DDF72363904
// Lines that are neither header nor hex between a header and its PDU are passed over (a notice the phone
// interleaved); an entry without a PDU before the next header is skipped.
QList<ListedMessage> cmgl(const QList<QByteArray> &lines);

// AT+COPS?     +COPS: 0,0,"MegaFon",2
// The operator's name; empty when the phone is registered nowhere (+COPS: 0).
std::optional<QString> copsRead(const QList<QByteArray> &lines);

// AT+CBC       +CBC: 0,85
// The battery charge in percent, 0..100.
std::optional<int> cbc(const QList<QByteArray> &lines);

// AT+CGSN      490154203237518        (some phones: +CGSN: "490154203237518")
std::optional<QString> cgsn(const QList<QByteArray> &lines);

// AT+CIMI      250011234567890        (some phones: +CIMI: 250011234567890)
std::optional<QString> cimi(const QList<QByteArray> &lines);

// AT+CGMM      SIM800 R14.18          (some phones: +CGMM: "E1550")
std::optional<QString> cgmm(const QList<QByteArray> &lines);

// AT+CGMI      SIMCOM_Ltd             (some phones: +CGMI: "huawei")
std::optional<QString> cgmi(const QList<QByteArray> &lines);

struct PinStatus
{
    enum class State {
        Ready,  // nothing to enter
        SimPin, // the SIM PIN, the one code the user is asked for
        Locked, // another code (PUK, phone lock, network lock); cmeCode tells which
    };
    State state = State::Ready;
    int cmeCode = -1; // the +CME ERROR number standing for the code the phone waits for
};

// AT+CPIN?     +CPIN: SIM PIN
std::optional<PinStatus> cpin(const QList<QByteArray> &lines);

// AT+CMGS=n + PDU    +CMGS: 12
// The message reference the network gave.
std::optional<int> cmgs(const QList<QByteArray> &lines);

// AT+CMGR=4   +CMGR: 0,,25
//              0006D50B919761214365F7622121814521006221218145410000
// The stored message's state, TP-DU length and PDU (hex, starting with the SMSC field). Nothing when the
// reply lacks the header or the PDU line after it.
std::optional<ListedMessage> cmgr(const QList<QByteArray> &lines);

// +CDS: 25     (the unsolicited header of a status report routed to us; the PDU line follows)
// The TP-DU length in octets. Some phones put an empty <alpha> first: +CDS: ,25.
std::optional<int> cdsLength(const QByteArray &line);

struct StoredNotice
{
    QString storage; // "SM", "ME", "SR"; empty when the phone named none
    int index = 0;
};

// +CDSI: "SR",4   (a status report was stored there)
// +CMTI: "ME",3   (a message was stored there; the same form)
std::optional<StoredNotice> storedNotice(const QByteArray &line);

// AT+CNMI=?    +CNMI: (0-2),(0,1),(0,2),(0-2),(0,1)
// The values each parameter (<mode>,<mt>,<bm>,<ds>,<bfr>) accepts, ranges spelt out.
std::optional<QList<QList<int>>> cnmiTest(const QList<QByteArray> &lines);

} // namespace at::parse
