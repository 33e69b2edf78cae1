/*
 * Simulates the AT command set of a GSM phone that speaks PDU mode. Phone::execute parses one
 * command line, sends each command through the basic or extended table to a cmd handler that
 * returns an AtReply, and frame() turns the collected lines and the final result into bytes shaped
 * by the ATV, ATQ and +CMEE settings. Sending or writing a message takes two steps: cmdSend or
 * cmdWrite records m_pending and returns a prompt, and the caller later passes the typed PDU to
 * finishPdu, or drops it with cancelPdu. Accepted submissions are logged, emitted as submittedPdu
 * and may schedule status reports on timers, which issueReport routes according to +CNMI; incoming
 * messages arrive through deliver(). Profiles switch on quirks that change single behaviours.
 */
#include "phone.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// ITU-T V.250 result codes: the verbose word (ATV1) and its number (ATV0).
struct ResultCode
{
    AtReply::Result result;
    const char *verbose;
    const char *numeric;
};
// frame() looks up only Ok and Error here: a prompt returns before the lookup, and CME or CMS
// errors arrive as Error only when +CMEE is 0.
const ResultCode kResultCodes[] = {
    {AtReply::Result::Ok, "OK", "0"},       // <CR><LF>OK<CR><LF>   /  0<CR>
    {AtReply::Result::Error, "ERROR", "4"}, // <CR><LF>ERROR<CR><LF> / 4<CR>
};

struct ErrorText
{
    int code;
    const char *text;
};

// +CME ERROR codes of 3GPP TS 27.007, 9.2. Sample: "+CME ERROR: 16" / "+CME ERROR: incorrect password".
const ErrorText kCmeErrors[] = {
    {0, "phone failure"},
    {1, "no connection to phone"},
    {3, "operation not allowed"},
    {4, "operation not supported"},
    {5, "PH-SIM PIN required"},
    {10, "SIM not inserted"},
    {11, "SIM PIN required"},
    {12, "SIM PUK required"},
    {13, "SIM failure"},
    {14, "SIM busy"},
    {15, "SIM wrong"},
    {16, "incorrect password"},
    {20, "memory full"},
    {21, "invalid index"},
    {22, "not found"},
    {23, "memory failure"},
    {24, "text string too long"},
    {25, "invalid characters in text string"},
    {30, "no network service"},
    {31, "network timeout"},
    {32, "network not allowed - emergency calls only"},
    {100, "unknown"},
};

// +CMS ERROR codes: network causes of 3GPP TS 24.011 E.2 / TS 23.040 9.2.3.22, then the phone's own of
// TS 27.005, 3.2.5. Sample: "+CMS ERROR: 304" / "+CMS ERROR: invalid PDU mode parameter".
const ErrorText kCmsErrors[] = {
    {1, "Unassigned (unallocated) number"},
    {8, "Operator determined barring"},
    {10, "Call barred"},
    {21, "Short message transfer rejected"},
    {27, "Destination out of service"},
    {28, "Unidentified subscriber"},
    {29, "Facility rejected"},
    {30, "Unknown subscriber"},
    {38, "Network out of order"},
    {41, "Temporary failure"},
    {42, "Congestion"},
    {47, "Resources unavailable, unspecified"},
    {50, "Requested facility not subscribed"},
    {69, "Requested facility not implemented"},
    {81, "Invalid short message transfer reference value"},
    {95, "Invalid message, unspecified"},
    {96, "Invalid mandatory information"},
    {97, "Message type non-existent or not implemented"},
    {98, "Message not compatible with short message protocol state"},
    {99, "Information element non-existent or not implemented"},
    {111, "Protocol error, unspecified"},
    {127, "Interworking, unspecified"},
    {300, "ME failure"},
    {301, "SMS service of ME reserved"},
    {302, "operation not allowed"},
    {303, "operation not supported"},
    {304, "invalid PDU mode parameter"},
    {305, "invalid text mode parameter"},
    {310, "SIM not inserted"},
    {311, "SIM PIN required"},
    {312, "PH-SIM PIN required"},
    {313, "SIM failure"},
    {314, "SIM busy"},
    {315, "SIM wrong"},
    {316, "SIM PUK required"},
    {320, "memory failure"},
    {321, "invalid memory index"},
    {322, "memory full"},
    {330, "SMSC address unknown"},
    {331, "no network service"},
    {332, "network timeout"},
    {340, "no +CNMA acknowledgement expected"},
    {500, "unknown error"},
};

// The profiles: each a family of real phones and the one difference the engine has to survive.
struct Profile
{
    const char *name;
    // A pointer to one bool member of PhoneQuirks, so setProfile can switch a quirk on by name
    // through .* without a switch statement.
    bool PhoneQuirks::*quirk;
};
// These are the names --profile and setProfile accept, together with "plain", which is handled
// outside the table and switches nothing on.
const Profile kProfiles[] = {
    {"strict-line", &PhoneQuirks::strictLine},   {"at-error", &PhoneQuirks::bareAtError},
    {"cpms3", &PhoneQuirks::cpmsThreeOnly},      {"cmgl-nofilter", &PhoneQuirks::listIgnoresFilter},
    {"cdsi-sr", &PhoneQuirks::reportsNamedSm},   {"numeric", &PhoneQuirks::numericOnReplug},
    {"empty-321", &PhoneQuirks::emptyListError}, {"prefixed-ids", &PhoneQuirks::prefixedIdentity},
};

// The TP-DA of an SMS-SUBMIT (hex, SMSC field first) replaced by another number; empty when the PDU is too
// short to hold one.
QByteArray withDestination(const QByteArray &hex, const QString &number, int type)
{
    // Example: in 0011000B91… the SMSC octet is 00, so smsc=1 and da=3. The length octet 0B counts
    // 11 digits, so oldLength=2+6=8. "+79161234567" becomes 0B 91 97 61 21 43 65 F7, each pair of
    // digits swapped and an odd last digit padded with F.
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (bytes.isEmpty()) return {};
    // The SMSC length octet counts only the octets after it, so one is added for the length octet
    // itself.
    const int smsc = 1 + quint8(bytes.at(0));
    const int da = smsc + 2; // first octet and TP-MR
    // At least the TP-DA length and type octets must be present before the length octet can be
    // trusted.
    if (bytes.size() < da + 2) return {};
    // The length octet counts semi-octets, so (n+1)/2 data octets follow the length and type: 11
    // digits take 6.
    const int oldLength = 2 + (quint8(bytes.at(da)) + 1) / 2;
    if (bytes.size() < da + oldLength) return {};
    // The digits are not checked here; the only caller, cmdSendStored, has already matched the
    // number against ^\+?[0-9]{1,20}$.
    const QString digits = number.startsWith('+') ? number.mid(1) : number;
    QByteArray address;
    address.append(char(digits.size()));
    address.append(char(type));
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int low = digits.at(i).digitValue();
        const int high = i + 1 < digits.size() ? digits.at(i + 1).digitValue() : 0xF;
        address.append(char((high << 4) | low));
    }
    // The result is upper-case hex, the same form stored PDUs are kept in.
    return (bytes.left(da) + address + bytes.mid(da + oldLength)).toHex().toUpper();
}

// A linear search of the table; an empty result for an unknown code makes frame() print the number
// instead.
QByteArray lookupText(const ErrorText *table, size_t size, int code)
{
    for (size_t i = 0; i < size; ++i) {
        if (table[i].code == code) return table[i].text;
    }
    return {};
}

// Character sets of AT+CSCS this phone offers.
const char *const kCharsets[] = {"GSM", "IRA", "UCS2"};

// Networks AT+COPS=? lists besides the home one: <stat>,long,short,numeric.
struct Network
{
    int stat; // 1 available, 3 forbidden
    const char *longName;
    const char *shortName;
    const char *numeric;
};
// cmdOperator's test form skips any entry whose numeric code equals the home network's, so the
// home network is never listed twice.
const Network kOtherNetworks[] = {
    {1, "MTS RUS", "MTS", "25001"},     // (1,"MTS RUS","MTS","25001")
    {3, "Beeline", "Beeline", "25099"}, // (3,"Beeline","Beeline","25099")
};

// Bounds the <length> of +CMGS and +CMGW. finishPdu later compares it with tpduLength of the typed
// hex.
constexpr int kMaxTpdu = 180;

// An integer parameter; `fallback` when it is omitted. False when it is present but not a number.
bool intParam(const at::Command &c, int i, int fallback, int *out)
{
    // A parameter past the end of the list counts as omitted. Example: for "AT+CMGD=3", i=1 yields
    // the fallback 0. A quoted value fails even when it holds digits, so "AT+CMGR=\"1\"" is
    // rejected.
    if (i >= c.params.size() || c.params.at(i).omitted()) {
        *out = fallback;
        return true;
    }
    if (c.params.at(i).quoted) return false;
    bool ok = false;
    *out = c.params.at(i).value.toInt(&ok);
    return ok;
}

QByteArray quoted(const QByteArray &text)
{
    return '"' + text + '"';
}

// True for empty text, because all_of holds on an empty range; callers that need content check the
// length themselves.
bool isHex(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// The enum's integer value, which PDU mode prints as <stat> in +CMGL and +CMGR.
QByteArray statText(SmsStat stat)
{
    return QByteArray::number(int(stat));
}

} // namespace

// Empty for codes missing from the table; frame() then falls back to the number even when +CMEE is
// 2.
QByteArray cmeErrorText(int code)
{
    return lookupText(kCmeErrors, std::size(kCmeErrors), code);
}

QByteArray cmsErrorText(int code)
{
    return lookupText(kCmsErrors, std::size(kCmsErrors), code);
}

// Basic commands (V.250 6.2, 6.1). An unnamed digit means 0: "ATE" is "ATE0".
const Phone::BasicCommand Phone::s_basic[] = {
    {"E", &Phone::cmdEcho, "ATE0 -> OK, and command lines are no longer echoed"},
    {"V", &Phone::cmdVerbose, "ATV0 -> 0<CR> instead of <CR><LF>OK<CR><LF>"},
    {"Q", &Phone::cmdQuiet, "ATQ1 -> nothing: result codes are suppressed"},
    {"Z", &Phone::cmdReset, "ATZ -> OK, settings back to their defaults"},
    {"&F", &Phone::cmdReset, "AT&F -> OK, factory settings"},
    {"I", &Phone::cmdInfo,
     "ATI -> Manufacturer: SIMCOM_Ltd / Model: SIMCOM_SIM900 / Revision: ... / IMEI: ..."},
    {"S", &Phone::cmdSRegister, "ATS3? -> 013"},
    {"H", &Phone::cmdHangUp, "ATH -> OK (there is no call to end)"},
    {"&C", &Phone::cmdIgnored, "AT&C1 -> OK"},
    {"&D", &Phone::cmdIgnored, "AT&D2 -> OK"},
    {"&K", &Phone::cmdIgnored, "AT&K0 -> OK"},
    {"&W", &Phone::cmdIgnored, "AT&W -> OK"},
    {"X", &Phone::cmdIgnored, "ATX4 -> OK"},
    {"L", &Phone::cmdIgnored, "ATL0 -> OK"},
    {"M", &Phone::cmdIgnored, "ATM0 -> OK"},
};

// Extended commands of 3GPP TS 27.007 (equipment, network) and TS 27.005 (SMS, PDU mode).
const Phone::ExtendedCommand Phone::s_extended[] = {
    {"+CGMI", Domain::Equipment, false, &Phone::cmdManufacturer, "AT+CGMI -> SIMCOM_Ltd"},
    {"+GMI", Domain::Equipment, false, &Phone::cmdManufacturer, "AT+GMI -> SIMCOM_Ltd"},
    {"+CGMM", Domain::Equipment, false, &Phone::cmdModel, "AT+CGMM -> SIMCOM_SIM900"},
    {"+GMM", Domain::Equipment, false, &Phone::cmdModel, "AT+GMM -> SIMCOM_SIM900"},
    {"+CGMR", Domain::Equipment, false, &Phone::cmdRevision, "AT+CGMR -> Revision:1137B13SIM900M64_ST"},
    {"+GMR", Domain::Equipment, false, &Phone::cmdRevision, "AT+GMR -> Revision:1137B13SIM900M64_ST"},
    {"+CGSN", Domain::Equipment, false, &Phone::cmdImei, "AT+CGSN -> 861234050123452"},
    {"+GSN", Domain::Equipment, false, &Phone::cmdImei, "AT+GSN -> 861234050123452"},
    {"+CIMI", Domain::Equipment, true, &Phone::cmdImsi, "AT+CIMI -> 250021234567890"},
    {"+GCAP", Domain::Equipment, false, &Phone::cmdCapabilities, "AT+GCAP -> +GCAP: +CGSM"},
    {"+CLAC", Domain::Equipment, false, &Phone::cmdCommandList, "AT+CLAC -> +CGMI / +GMI / ..."},
    {"+CSCS", Domain::Equipment, false, &Phone::cmdCharset, "AT+CSCS? -> +CSCS: \"GSM\""},
    {"+CMEE", Domain::Equipment, false, &Phone::cmdErrorMode, "AT+CMEE? -> +CMEE: 1"},
    {"+CPIN", Domain::Equipment, false, &Phone::cmdPin, "AT+CPIN? -> +CPIN: SIM PIN"},
    {"+COPS", Domain::Equipment, false, &Phone::cmdOperator, "AT+COPS? -> +COPS: 0,0,\"MegaFon\""},
    {"+CREG", Domain::Equipment, false, &Phone::cmdRegistration, "AT+CREG? -> +CREG: 0,1"},
    {"+CGREG", Domain::Equipment, false, &Phone::cmdRegistration, "AT+CGREG? -> +CGREG: 0,1"},
    {"+CGATT", Domain::Equipment, false, &Phone::cmdPacketAttach, "AT+CGATT? -> +CGATT: 1"},
    {"+CSQ", Domain::Equipment, false, &Phone::cmdSignal, "AT+CSQ -> +CSQ: 21,99"},
    {"+CBC", Domain::Equipment, false, &Phone::cmdBattery, "AT+CBC -> +CBC: 0,85"},
    {"+CFUN", Domain::Equipment, false, &Phone::cmdFunctionality, "AT+CFUN? -> +CFUN: 1"},
    {"+CPAS", Domain::Equipment, false, &Phone::cmdActivity, "AT+CPAS -> +CPAS: 0"},
    {"+CNUM", Domain::Equipment, true, &Phone::cmdOwnNumber, "AT+CNUM -> +CNUM: \"\",\"+79261234567\",145"},
    {"+CMGF", Domain::Sms, false, &Phone::cmdMessageFormat, "AT+CMGF? -> +CMGF: 0"},
    {"+CSCA", Domain::Sms, true, &Phone::cmdServiceCentre, "AT+CSCA? -> +CSCA: \"+79168999100\",145"},
    {"+CSMS", Domain::Sms, false, &Phone::cmdMessageService, "AT+CSMS? -> +CSMS: 0,1,1,1"},
    {"+CPMS", Domain::Sms, true, &Phone::cmdStorages,
     "AT+CPMS? -> +CPMS: \"ME\",3,100,\"ME\",3,100,\"ME\",3,100"},
    {"+CNMI", Domain::Sms, false, &Phone::cmdIndications, "AT+CNMI? -> +CNMI: 2,1,0,0,0"},
    {"+CMMS", Domain::Sms, false, &Phone::cmdMoreMessages, "AT+CMMS? -> +CMMS: 0"},
    {"+CMGL", Domain::Sms, true, &Phone::cmdList, "AT+CMGL=4 -> +CMGL: 1,1,,24 / 07919761989901F0040B91..."},
    {"+CMGR", Domain::Sms, true, &Phone::cmdRead, "AT+CMGR=1 -> +CMGR: 1,,24 / 07919761989901F0040B91..."},
    {"+CMGD", Domain::Sms, true, &Phone::cmdDelete, "AT+CMGD=1 -> OK"},
    {"+CMGS", Domain::Sms, true, &Phone::cmdSend, "AT+CMGS=18 -> > ; 0011000B919761...<Ctrl-Z> -> +CMGS: 12"},
    {"+CMGW", Domain::Sms, true, &Phone::cmdWrite,
     "AT+CMGW=18,2 -> > ; 0011000B919761...<Ctrl-Z> -> +CMGW: 4"},
    {"+CMSS", Domain::Sms, true, &Phone::cmdSendStored, "AT+CMSS=4 -> +CMSS: 13"},
    {"+CUSD", Domain::Equipment, true, &Phone::cmdUssd,
     "AT+CUSD=1,\"*100#\",15 -> OK, then +CUSD: 0,\"0411...\",72"},
    {"+CPBS", Domain::Equipment, true, &Phone::cmdBookStorage,
     "AT+CPBS=? -> +CPBS: (\"SM\",\"ME\",\"ON\",\"FD\")"},
    {"+CPBR", Domain::Equipment, true, &Phone::cmdBookRead,
     "AT+CPBR=1,2 -> +CPBR: 1,\"+79161234567\",145,\"Ivan\""},
    {"+CPBW", Domain::Equipment, true, &Phone::cmdBookWrite, "AT+CPBW=,\"+79161234567\",145,\"Ivan\" -> OK"},
};

// USSD answers are framed when they arrive, so they follow the ATV setting in force at that
// moment, not at the time of the request.
Phone::Phone(QObject *parent) : QObject(parent), m_ussd(new UssdOperator(this))
{
    connect(m_ussd, &UssdOperator::answer, this,
            [this](const QByteArray &line) { emit unsolicited(frameUnsolicited(line)); });
}

// Used by ATZ and AT&F, and on replug under the numeric profile. It leaves SIM state, storages,
// the +CPMS memories and the report routes as they are, and restores only the settings listed
// here.
void Phone::resetSettings()
{
    m_echo = true;
    m_verbose = !m_quirks.numericOnReplug;
    m_quiet = false;
    m_cmee = 0;
    m_charset = "GSM";
    m_copsFormat = 0;
    m_cregMode = 0;
    m_cgregMode = 0;
    m_cnmi = {0, 0, 0, 0, 0};
    m_cmms = 0;
}

// "plain" comes first, then the table's names in table order.
QStringList Phone::profileNames()
{
    QStringList names{"plain"};
    for (const Profile &profile : kProfiles)
        names.append(profile.name);
    return names;
}

// Example: "strict-line,cpms3" switches two quirks on, and "plain" alone switches all of them off.
// The quirks are built in a local copy, so an unknown name returns false and leaves the current
// profile untouched. Empty input, or input of commas only, is refused.
bool Phone::setProfile(const QString &names)
{
    PhoneQuirks quirks;
    const QStringList wanted = names.split(',', Qt::SkipEmptyParts);
    if (wanted.isEmpty()) return false;
    for (const QString &name : wanted) {
        if (name == "plain") continue;
        const auto found = std::find_if(std::begin(kProfiles), std::end(kProfiles),
                                        [&](const Profile &p) { return name == p.name; });
        if (found == std::end(kProfiles)) return false;
        quirks.*(found->quirk) = true;
    }
    m_quirks = quirks;
    m_profile = wanted.join(',');
    // Under this profile all three memories move to SM at once, since cmdStorages accepts only SM
    // as the third memory.
    if (quirks.cpmsThreeOnly) {
        for (QString &mem : m_mem)
            mem = "SM";
    }
    // Status reports get their own SR storage, and <ds> 2 becomes selectable, announced with
    // +CDSI.
    if (quirks.reportsNamedSm) {
        setReportStorage("SR");
        setReportRoutes({2});
    }
    // Takes effect at once, without waiting for the port to be closed and opened again.
    if (quirks.numericOnReplug) m_verbose = false;
    return true;
}

void Phone::portClosed()
{
    abandonPdu();
    // Unplugged: the phone starts again from its stored profile.
    if (m_quirks.numericOnReplug) resetSettings();
}

void Phone::setOperator(const QString &name, const QString &numeric)
{
    m_operatorName = name;
    // An empty numeric code keeps the previous one, so the network's name can be changed alone.
    if (!numeric.isEmpty()) m_operatorNumeric = numeric;
}

// An empty code means a SIM without a PIN, which is ready at once; any other code locks the SIM
// and gives three attempts.
void Phone::setPin(const QString &code)
{
    m_pin = code;
    m_pinAttempts = 3;
    m_sim = code.isEmpty() ? SimState::Ready : SimState::PinRequired;
}

// Codes are queued: acceptSubmission takes one per submission, oldest first. A count of zero or
// less queues nothing.
void Phone::failNextSends(int code, int count)
{
    for (int i = 0; i < count; ++i)
        m_failures.append(code);
}

// Names are matched without regard to case: "me" finds ME. An unknown name gives null.
SmsStorage *Phone::storage(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == "ME") return &m_me;
    if (upper == "SM") return &m_sm;
    // Status reports have a storage of their own only on phones that keep them apart.
    if (upper == "SR" && m_reportStorage == "SR") return &m_sr;
    return nullptr;
}

// Names must match exactly in lower case: "Delivered" is refused. *policy is left unchanged on
// false.
bool Phone::reportPolicy(const QString &name, ReportPolicy *policy)
{
    static const QMap<QString, ReportPolicy> kPolicies{
        {"none", ReportPolicy::None},
        {"delivered", ReportPolicy::Delivered},
        {"failed", ReportPolicy::Failed},
        {"pending-then-delivered", ReportPolicy::PendingThenDelivered},
    };
    if (!kPolicies.contains(name)) return false;
    *policy = kPolicies.value(name);
    return true;
}

// <ds> 0 is always allowed, duplicates are dropped and the list is sorted: {2,2} gives {0,2}. A
// value outside 0–2 refuses the whole list without changing anything. A current <ds> no longer
// allowed falls back to 0.
bool Phone::setReportRoutes(const QList<int> &values)
{
    QList<int> routes{0};
    for (int ds : values) {
        if (ds < 0 || ds > 2) return false;
        if (!routes.contains(ds)) routes.append(ds);
    }
    std::sort(routes.begin(), routes.end());
    m_reportRoutes = routes;
    if (!routes.contains(m_cnmi.at(3))) m_cnmi[3] = 0;
    return true;
}

// An empty name sends reports to the third +CPMS memory (see reportStorage). Any name other than
// SR empties the SR storage and moves each memory set to SR back to ME, so no memory is left
// pointing at a storage that storage() no longer returns.
bool Phone::setReportStorage(const QString &name)
{
    const QString upper = name.toUpper();
    if (!upper.isEmpty() && upper != "ME" && upper != "SM" && upper != "SR") return false;
    m_reportStorage = upper;
    if (upper != "SR") {
        m_sr.clear();
        for (QString &mem : m_mem)
            if (mem == "SR") mem = "ME";
    }
    return true;
}

SmsStorage *Phone::reportStorage()
{
    return m_reportStorage.isEmpty() ? memory(3) : storage(m_reportStorage);
}

void Phone::scheduleReport(int reference, const QString &recipient, const QDateTime &submitted, int status,
                           int delayMs)
{
    // Negative delays are clamped to 0. The timer belongs to the phone, so pending reports die
    // with it. The reached time and the SMSC are read when the timer fires, not when the report is
    // scheduled.
    QTimer::singleShot(qMax(0, delayMs), this, [=, this] {
        pdu::StatusReportRequest report;
        report.reference = reference;
        report.recipient = recipient;
        report.submitted = submitted;
        report.reached = QDateTime::currentDateTime();
        report.status = status;
        report.smsc = m_smsc;
        issueReport(pdu::encodeStatusReport(report));
    });
}

void Phone::issueReport(const QByteArray &pdu)
{
    // A phone waiting for the PDU after its prompt holds notices back until the send is over.
    if (awaitingPdu()) {
        // Retried every 50 ms until the prompt is closed by finishPdu or cancelPdu, so a +CDS
        // never lands in the middle of a PDU the client is typing.
        QTimer::singleShot(50, this, [this, pdu] { issueReport(pdu); });
        return;
    }
    // With <mode> 0 and <ds> 2 the report is still stored, only without announcement.
    const bool indications = m_cnmi.at(0) > 0;
    switch (m_cnmi.at(3)) {
    case 1:
        // Routed: +CDS: <TP-DU length>, then the PDU with its SMSC field. Nothing is kept.
        if (indications)
            emit unsolicited(frameUnsolicited("+CDS: " + QByteArray::number(tpduLength(pdu))) + pdu + "\r\n");
        return;
    case 2: {
        // Stored, and its place announced.
        SmsStorage *target = reportStorage();
        // A missing or full storage gives a negative index, and the report is then lost without a
        // notice.
        const int index = target ? target->store(SmsStat::ReceivedUnread, pdu) : -1;
        if (index >= 0 && indications) {
            // Under cdsi-sr the notice names SM even though the report sits in SR.
            const QByteArray named = m_quirks.reportsNamedSm ? QByteArray("SM") : target->name().toLatin1();
            emit unsolicited(frameUnsolicited("+CDSI: " + quoted(named) + ',' + QByteArray::number(index)));
        }
        return;
    }
    default:
        // Not asked for: the report is dropped.
        return;
    }
}

SmsStorage *Phone::memory(int which)
{
    // which is 1, 2 or 3, for the read/delete, write/send and receive memories of +CPMS, held in
    // m_mem[0..2].
    return storage(m_mem[which - 1]);
}

// Room is checked for all parts before any is stored: a three-part message into a storage with two
// free slots stores nothing and reports the storage full.
Phone::Delivery Phone::deliver(const QString &storageName, const pdu::DeliverRequest &request)
{
    Delivery delivery;
    SmsStorage *target = storage(storageName);
    if (!target) {
        delivery.error = "no storage " + storageName;
        return delivery;
    }
    const QList<QByteArray> parts = pdu::encodeDeliver(request);
    if (parts.isEmpty()) {
        delivery.error = "text cannot be written in that coding";
        return delivery;
    }
    if (target->freeSlots() < parts.size()) {
        delivery.error = QString("storage %1 full").arg(target->name());
        return delivery;
    }
    for (const QByteArray &part : parts) {
        // Stored upper-case, so a PDU from the control interface lists the same way as one the
        // phone made.
        const int index = target->store(SmsStat::ReceivedUnread, part.toUpper());
        delivery.indexes.append(index);
        // AT+CNMI=<mode>,1: the phone announces where it stored the message.
        if (m_cnmi.at(0) > 0 && m_cnmi.at(1) == 1) {
            emit unsolicited(frameUnsolicited("+CMTI: " + quoted(target->name().toLatin1()) + ',' +
                                              QByteArray::number(index)));
        }
    }
    return delivery;
}

// Each command's lines form one block. The first result other than Ok ends the line with what has
// been gathered so far; otherwise a final OK follows. A line without commands runs no handler and
// gets OK, except under at-error, where a bare "AT" gets ERROR.
QByteArray Phone::execute(const QByteArray &body)
{
    if (m_quirks.bareAtError && body.trimmed().isEmpty()) return frame({}, AtReply::error());
    const at::Line line = at::parse(body);
    if (!line.ok) return frame({}, AtReply::error());
    // With chains off, a line naming more than one extended command is refused whole before any
    // runs: "AT+CMGF=0;+CNMI=2,1" gives ERROR, while "ATE0+CMGF=0" runs.
    if (!m_chains) {
        const auto extended =
            std::count_if(line.commands.begin(), line.commands.end(), [](const at::Command &c) {
                return !c.name.isEmpty() && QByteArrayView("+^$*%").contains(c.name.at(0));
            });
        if (extended > 1) return frame({}, AtReply::error());
    }
    QList<QByteArray> blocks;
    for (const at::Command &command : line.commands) {
        // The lines of one command are joined with CRLF into a single block, so frame() puts the
        // verbose CRLFs around the block and not around each line.
        const AtReply reply = dispatch(command);
        if (!reply.lines.isEmpty()) blocks.append(reply.lines.join("\r\n"));
        // A failure ends the line; so does a prompt, which takes over the input: whatever follows the command
        // on the line is lost, as on real phones.
        if (reply.result != AtReply::Result::Ok) return frame(blocks, reply);
    }
    return frame(blocks, AtReply::ok());
}

AtReply Phone::dispatch(const at::Command &command)
{
    // Extended names start with one of + ^ $ * % and are matched exactly against the table. An
    // unknown name gives plain ERROR, not a +CME error.
    const char first = command.name.at(0);
    if (first == '+' || first == '^' || first == '$' || first == '*' || first == '%') {
        for (const ExtendedCommand &entry : s_extended) {
            if (command.name != entry.name) continue;
            // Commands that need the SIM report it locked while PIN or PUK is pending, except in
            // their test form, which still answers.
            if (entry.needsSim && m_sim != SimState::Ready && command.form != at::Form::Test)
                return simLocked(entry.domain);
            return (this->*entry.handler)(command);
        }
        return AtReply::error();
    }
    // Every S-register shares one table entry: "S3" looks up "S", and cmdSRegister reads the
    // register number from the name.
    const QByteArray key = first == 'S' ? QByteArray("S") : command.name;
    for (const BasicCommand &entry : s_basic) {
        if (key == entry.name) return (this->*entry.handler)(command);
    }
    return AtReply::error();
}

// Example for a CMS error with code 304: with +CMEE 0 it prints "\r\nERROR\r\n", or "4\r" under
// ATV0. With +CMEE 1 it prints "\r\n+CMS ERROR: 304\r\n", and with +CMEE 2 the words from the
// table; under ATV0 such a line ends in CR alone. ATQ1 drops the final result but keeps the
// information blocks.
QByteArray Phone::frame(const QList<QByteArray> &blocks, const AtReply &final) const
{
    QByteArray out;
    for (const QByteArray &block : blocks)
        out += m_verbose ? "\r\n" + block + "\r\n" : block + "\r\n";
    // The prompt is sent whatever ATQ and ATV say, because the client must see it to start typing
    // the PDU.
    if (final.result == AtReply::Result::Prompt) return out + "\r\n> ";
    if (m_quiet) return out;

    AtReply::Result result = final.result;
    QByteArray text;
    if (result == AtReply::Result::CmeError || result == AtReply::Result::CmsError) {
        const bool cme = result == AtReply::Result::CmeError;
        if (m_cmee == 0) {
            result = AtReply::Result::Error;
        } else {
            const QByteArray words = cme ? cmeErrorText(final.code) : cmsErrorText(final.code);
            text = (cme ? "+CME ERROR: " : "+CMS ERROR: ") +
                   (m_cmee == 2 && !words.isEmpty() ? words : QByteArray::number(final.code));
        }
    }
    if (text.isEmpty()) {
        for (const ResultCode &code : kResultCodes) {
            if (code.result == result)
                return out + (m_verbose ? "\r\n" + QByteArray(code.verbose) + "\r\n"
                                        : code.numeric + QByteArray("\r"));
        }
    }
    return out + (m_verbose ? "\r\n" + text + "\r\n" : text + "\r");
}

// Unlike a numeric final result, an unsolicited line ends with CRLF even under ATV0.
QByteArray Phone::frameUnsolicited(const QByteArray &line) const
{
    return m_verbose ? "\r\n" + line + "\r\n" : line + "\r\n";
}

// SMS commands report a locked SIM as +CMS 311, or 316 when the PUK is wanted; the others as +CME
// 11, or 12.
AtReply Phone::simLocked(Domain domain) const
{
    const bool puk = m_sim == SimState::PukRequired;
    if (domain == Domain::Sms) return AtReply::cms(puk ? 316 : 311);
    return AtReply::cme(puk ? 12 : 11);
}

// The code for a bad parameter in each domain: +CMS 304 for SMS commands, +CME 4 for the others.
AtReply Phone::badParameter(Domain domain) const
{
    return domain == Domain::Sms ? AtReply::cms(304) : AtReply::cme(4);
}

// Under UCS2 each UTF-16 unit becomes four upper-case hex digits: "SM" gives "0053004D". In any
// other charset a character above 127 becomes '?'.
QByteArray Phone::teString(const QString &text) const
{
    QByteArray out;
    if (m_charset == "UCS2") {
        for (const QChar ch : text)
            out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
        return out;
    }
    for (const QChar ch : text)
        out += ch.unicode() < 128 ? char(ch.unicode()) : '?';
    return out;
}

QString Phone::fromTe(const at::Param &param) const
{
    const QByteArray &v = param.value;
    // Decoded only when the text is non-empty hex whose length is a multiple of four: under UCS2,
    // "0053004D" reads as "SM", while a literal "SM" (two characters) is taken as it stands.
    if (m_charset == "UCS2" && !v.isEmpty() && v.size() % 4 == 0 && isHex(v)) {
        QString text;
        for (qsizetype i = 0; i < v.size(); i += 4)
            text += QChar(char16_t(v.mid(i, 4).toUShort(nullptr, 16)));
        return text;
    }
    return QString::fromLatin1(v);
}

// Counts 0–255 and wraps: after 255 comes 0. The value is the TP-MR reported by +CMGS and +CMSS
// and carried in status reports.
int Phone::nextReference()
{
    m_reference = (m_reference + 1) % 256;
    return m_reference;
}

// ---- Basic commands ----

AtReply Phone::cmdEcho(const at::Command &c)
{
    // Only 0 and 1 are valid; "ATE2" gives ERROR and leaves echo as it was.
    if (c.number > 1) return AtReply::error();
    m_echo = c.number == 1;
    return AtReply::ok();
}

AtReply Phone::cmdVerbose(const at::Command &c)
{
    if (c.number > 1) return AtReply::error();
    m_verbose = c.number != 0;
    return AtReply::ok();
}

AtReply Phone::cmdQuiet(const at::Command &c)
{
    if (c.number > 1) return AtReply::error();
    m_quiet = c.number == 1;
    return AtReply::ok();
}

AtReply Phone::cmdReset(const at::Command &)
{
    resetSettings();
    return AtReply::ok();
}

AtReply Phone::cmdInfo(const at::Command &)
{
    return AtReply::ok({"Manufacturer: " + m_identity.manufacturer.toLatin1(),
                        "Model: " + m_identity.model.toLatin1(),
                        "Revision: " + m_identity.revision.toLatin1(), "IMEI: " + m_identity.imei.toLatin1(),
                        "+GCAP: +CGSM"});
}

AtReply Phone::cmdHangUp(const at::Command &)
{
    return AtReply::ok();
}

AtReply Phone::cmdIgnored(const at::Command &)
{
    return AtReply::ok();
}

AtReply Phone::cmdSRegister(const at::Command &c)
{
    // The register number comes from the name: "S3" gives 3, and a bare "S" gives 0, since toInt()
    // of empty text is 0. A read pads to three digits (13 gives "013"); a set accepts 0–255.
    const int n = c.name.mid(1).toInt();
    if (n < 0 || n >= int(std::size(m_registers))) return AtReply::error();
    if (c.form == at::Form::Read)
        return AtReply::ok({QByteArray::number(m_registers[n]).rightJustified(3, '0')});
    if (c.form == at::Form::Set) {
        bool ok = false;
        const int value = c.params.value(0).value.toInt(&ok);
        if (!ok || value < 0 || value > 255) return AtReply::error();
        m_registers[n] = value;
        return AtReply::ok();
    }
    return AtReply::error();
}

// ---- Identity ----

AtReply Phone::cmdManufacturer(const at::Command &c)
{
    // Each identity command answers its test form with a bare OK and refuses read and set forms
    // with ERROR.
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    if (m_quirks.prefixedIdentity)
        return AtReply::ok({"+CGMI: " + quoted(m_identity.manufacturer.toLatin1())});
    return AtReply::ok({m_identity.manufacturer.toLatin1()});
}

AtReply Phone::cmdModel(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    if (m_quirks.prefixedIdentity) return AtReply::ok({"+CGMM: " + quoted(m_identity.model.toLatin1())});
    return AtReply::ok({m_identity.model.toLatin1()});
}

AtReply Phone::cmdRevision(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    // Without a space after the colon and without a profile variant, unlike the "Revision: " line
    // of ATI.
    return AtReply::ok({"Revision:" + m_identity.revision.toLatin1()});
}

AtReply Phone::cmdImei(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    if (m_quirks.prefixedIdentity) return AtReply::ok({"+CGSN: " + quoted(m_identity.imei.toLatin1())});
    return AtReply::ok({m_identity.imei.toLatin1()});
}

AtReply Phone::cmdImsi(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    if (m_quirks.prefixedIdentity) return AtReply::ok({"+CIMI: " + (m_identity.imsi.toLatin1())});
    return AtReply::ok({m_identity.imsi.toLatin1()});
}

AtReply Phone::cmdCapabilities(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    return AtReply::ok({"+GCAP: +CGSM"});
}

AtReply Phone::cmdCommandList(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    // Lists only the extended table, in table order; basic commands such as E or V are left out.
    QList<QByteArray> lines;
    for (const ExtendedCommand &entry : s_extended)
        lines.append(entry.name);
    return AtReply::ok(lines);
}

// ---- Settings ----

AtReply Phone::cmdCharset(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CSCS: " + quoted(m_charset)});
    case at::Form::Test: {
        QList<QByteArray> names;
        for (const char *name : kCharsets)
            names.append(quoted(name));
        return AtReply::ok({"+CSCS: (" + names.join(',') + ')'});
    }
    case at::Form::Set: {
        if (c.params.size() != 1) return AtReply::error();
        // The requested name is itself decoded with the current charset and compared without
        // regard to case: under UCS2, "0047534D" selects GSM. An unknown name gives +CME 4.
        const QByteArray wanted = fromTe(c.params.at(0)).toLatin1().toUpper();
        for (const char *name : kCharsets) {
            if (wanted == name) {
                m_charset = wanted;
                return AtReply::ok();
            }
        }
        return AtReply::cme(4);
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdErrorMode(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CMEE: " + QByteArray::number(m_cmee)});
    case at::Form::Test:
        return AtReply::ok({"+CMEE: (0-2)"});
    case at::Form::Set: {
        int mode = 0;
        // "AT+CMEE=" with the value omitted means 0, as does the exec form "AT+CMEE".
        if (!intParam(c, 0, 0, &mode) || mode < 0 || mode > 2) return AtReply::error();
        m_cmee = mode;
        return AtReply::ok();
    }
    case at::Form::Exec:
        m_cmee = 0;
        return AtReply::ok();
    }
    return AtReply::error();
}

// ---- SIM and network ----

AtReply Phone::cmdPin(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        switch (m_sim) {
        case SimState::Ready:
            return AtReply::ok({"+CPIN: READY"});
        case SimState::PinRequired:
            return AtReply::ok({"+CPIN: SIM PIN"});
        case SimState::PukRequired:
            return AtReply::ok({"+CPIN: SIM PUK"});
        }
        break;
    case at::Form::Test:
        return AtReply::ok();
    case at::Form::Set: {
        // One parameter is the PIN, or the PUK when a second gives the new PIN; more than two is
        // ERROR.
        if (c.params.isEmpty() || c.params.size() > 2) return AtReply::error();
        const QString code = QString::fromLatin1(c.params.at(0).value);
        // Entering a code when none is asked for gives +CME 3 and leaves the SIM unchanged.
        if (m_sim == SimState::Ready) return AtReply::cme(3);
        if (m_sim == SimState::PinRequired) {
            if (code == m_pin) {
                m_sim = SimState::Ready;
                m_pinAttempts = 3;
                return AtReply::ok();
            }
            // Each wrong PIN gives +CME 16; the third one in a row (3, 2, 1, 0 attempts left)
            // locks the SIM behind its PUK.
            if (--m_pinAttempts <= 0) m_sim = SimState::PukRequired;
            return AtReply::cme(16);
        }
        // SIM PUK: AT+CPIN="<puk>","<new pin>"
        if (c.params.size() == 2 && code == m_puk && !c.params.at(1).value.isEmpty()) {
            m_pin = QString::fromLatin1(c.params.at(1).value);
            m_sim = SimState::Ready;
            m_pinAttempts = 3;
            return AtReply::ok();
        }
        // A wrong PUK, or a missing or empty new PIN, gives +CME 16; PUK attempts are not counted.
        return AtReply::cme(16);
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdOperator(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read: {
        // While the SIM is locked the phone shows no network, only the automatic mode.
        if (m_sim != SimState::Ready) return AtReply::ok({"+COPS: 0"});
        // Format 2 gives the numeric code; formats 0 and 1 both give the name, since the home
        // network has a single name used as long and short.
        const QByteArray name = m_copsFormat == 2 ? m_operatorNumeric.toLatin1() : teString(m_operatorName);
        return AtReply::ok({"+COPS: 0," + QByteArray::number(m_copsFormat) + ',' + quoted(name)});
    }
    case at::Form::Test: {
        QByteArray list = "+COPS: (2," + quoted(teString(m_operatorName)) + ',' +
                          quoted(teString(m_operatorName)) + ',' + quoted(m_operatorNumeric.toLatin1()) + ')';
        for (const Network &n : kOtherNetworks) {
            if (m_operatorNumeric == n.numeric) continue;
            list += ",(" + QByteArray::number(n.stat) + ',' + quoted(teString(n.longName)) + ',' +
                    quoted(teString(n.shortName)) + ',' + quoted(n.numeric) + ')';
        }
        // The empty field separates the networks from the supported mode and format ranges.
        return AtReply::ok({list + ",,(0-4),(0-2)"});
    }
    case at::Form::Set: {
        int mode = 0;
        int format = m_copsFormat;
        if (!intParam(c, 0, 0, &mode) || !intParam(c, 1, m_copsFormat, &format) || format < 0 || format > 2)
            return AtReply::error();
        // Mode 0 validates the format but stores nothing. Mode 3 only sets the format:
        // "AT+COPS=3,2" makes the next read show the numeric code. Modes 1, 2 and 4 give +CME 3.
        if (mode == 0) return AtReply::ok();
        if (mode == 3) {
            m_copsFormat = format;
            return AtReply::ok();
        }
        return AtReply::cme(3);
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

// +CREG (circuit-switched) and +CGREG (packet-switched) registration: the home network once the SIM is open.
AtReply Phone::cmdRegistration(const at::Command &c)
{
    // One handler serves both commands and picks which mode to read and set by the command's name.
    int &mode = c.name == "+CGREG" ? m_cgregMode : m_cregMode;
    switch (c.form) {
    case at::Form::Read: {
        const bool registered = m_sim == SimState::Ready;
        QByteArray line = c.name + ": " + QByteArray::number(mode) + ',' + (registered ? "1" : "0");
        // Mode 2 adds fixed location-area and cell codes, and only while registered.
        if (mode == 2 && registered) line += ",\"1A2B\",\"0C3D\"";
        return AtReply::ok({line});
    }
    case at::Form::Test:
        return AtReply::ok({c.name + ": (0-2)"});
    case at::Form::Set: {
        int wanted = 0;
        if (!intParam(c, 0, 0, &wanted) || wanted < 0 || wanted > 2) return AtReply::error();
        mode = wanted;
        return AtReply::ok();
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdPacketAttach(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({QByteArray("+CGATT: ") + (m_sim == SimState::Ready ? "1" : "0")});
    case at::Form::Test:
        return AtReply::ok({"+CGATT: (0,1)"});
    case at::Form::Set: {
        int state = 0;
        // The value is checked to be 0 or 1 but changes nothing: the read form still reports
        // attachment from the SIM state alone.
        if (!intParam(c, 0, -1, &state) || state < 0 || state > 1) return AtReply::error();
        return AtReply::ok();
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdSignal(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok({"+CSQ: (0-31,99),(0-7,99)"});
    if (c.form != at::Form::Exec) return AtReply::error();
    return AtReply::ok({"+CSQ: " + QByteArray::number(m_rssi) + ",99"});
}

AtReply Phone::cmdBattery(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok({"+CBC: (0-3),(0-100)"});
    if (c.form != at::Form::Exec) return AtReply::error();
    return AtReply::ok({"+CBC: 0," + QByteArray::number(m_battery)});
}

AtReply Phone::cmdFunctionality(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CFUN: 1"});
    case at::Form::Test:
        return AtReply::ok({"+CFUN: (1),(0)"});
    case at::Form::Set: {
        int fun = 0;
        if (!intParam(c, 0, -1, &fun)) return AtReply::error();
        // Only full functionality is offered: 1 gives OK; any other number, or a missing value
        // (which falls back to -1), gives +CME 3.
        return fun == 1 ? AtReply::ok() : AtReply::cme(3);
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdActivity(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok({"+CPAS: (0-5)"});
    if (c.form != at::Form::Exec) return AtReply::error();
    return AtReply::ok({"+CPAS: 0"});
}

AtReply Phone::cmdOwnNumber(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Exec) return AtReply::error();
    return AtReply::ok({"+CNUM: \"\"," + quoted(teString(m_ownNumber)) + ",145"});
}

// ---- SMS ----

AtReply Phone::cmdMessageFormat(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CMGF: 0"});
    case at::Form::Test:
        // PDU mode only: a client that can use text mode sees that it must not.
        return AtReply::ok({"+CMGF: (0)"});
    case at::Form::Set: {
        int mode = 0;
        if (!intParam(c, 0, 0, &mode)) return AtReply::error();
        // Text mode (1) gives +CMS 303; an omitted value means 0 and is accepted.
        return mode == 0 ? AtReply::ok() : AtReply::cms(303);
    }
    case at::Form::Exec:
        return AtReply::ok();
    }
    return AtReply::error();
}

AtReply Phone::cmdServiceCentre(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CSCA: " + quoted(teString(m_smsc)) + ',' + QByteArray::number(m_smscType)});
    case at::Form::Test:
        return AtReply::ok();
    case at::Form::Set: {
        if (c.params.isEmpty() || c.params.size() > 2) return AtReply::error();
        const QString number = fromTe(c.params.at(0));
        static const QRegularExpression kNumber("^\\+?[0-9]{1,20}$");
        // The default type follows the number: 145 with a leading '+', 129 without. An explicit
        // second parameter overrides it with any integer.
        int type = number.startsWith('+') ? 145 : 129;
        if (!kNumber.match(number).hasMatch() || !intParam(c, 1, type, &type)) return AtReply::cms(304);
        m_smsc = number;
        m_smscType = type;
        return AtReply::ok();
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdMessageService(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CSMS: 0,1,1,1"});
    case at::Form::Test:
        return AtReply::ok({"+CSMS: (0,1)"});
    case at::Form::Set: {
        int service = 0;
        if (!intParam(c, 0, -1, &service) || service < 0 || service > 1) return AtReply::cms(303);
        // The reply is the same for service 0 and 1; nothing is stored.
        return AtReply::ok({"+CSMS: 1,1,1"});
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdStorages(const at::Command &c)
{
    // Reports "used,capacity" of memory 1, 2 or 3 as +CPMS prints them.
    auto usage = [this](int which) {
        const SmsStorage *s = memory(which);
        return QByteArray::number(s->used()) + ',' + QByteArray::number(s->capacity());
    };
    switch (c.form) {
    case at::Form::Read: {
        QList<QByteArray> parts;
        for (int which = 1; which <= 3; ++which)
            parts.append(quoted(m_mem[which - 1].toLatin1()) + ',' + usage(which));
        return AtReply::ok({"+CPMS: " + parts.join(',')});
    }
    case at::Form::Test:
        if (m_quirks.cpmsThreeOnly) return AtReply::ok({"+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"SM\")"});
        // "SR" serves reading and deleting only.
        if (m_reportStorage == "SR")
            return AtReply::ok({"+CPMS: (\"ME\",\"SM\",\"SR\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")"});
        return AtReply::ok({"+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")"});
    case at::Form::Set: {
        // Accepts at most m_cpmsParams names; cpms3 phones want exactly three.
        if (c.params.isEmpty() || c.params.size() > m_cpmsParams) return AtReply::error();
        if (m_quirks.cpmsThreeOnly && c.params.size() != 3) return AtReply::error();
        QString wanted[3] = {m_mem[0], m_mem[1], m_mem[2]};
        for (int i = 0; i < c.params.size(); ++i) {
            if (c.params.at(i).omitted()) continue;
            const QString name = fromTe(c.params.at(i)).toUpper();
            // Every name is checked before any memory changes, so a bad third name leaves all
            // three as they were. SR is allowed only as the first memory, and only while storage()
            // knows it.
            if (!storage(name) || (i > 0 && name == "SR")) return AtReply::cms(302);
            if (m_quirks.cpmsThreeOnly && i == 2 && name != "SM") return AtReply::cms(302);
            wanted[i] = name;
        }
        for (int i = 0; i < 3; ++i)
            m_mem[i] = wanted[i];
        // The set reply gives used and capacity of all three memories, omitted ones included.
        return AtReply::ok({"+CPMS: " + usage(1) + ',' + usage(2) + ',' + usage(3)});
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdIndications(const at::Command &c)
{
    // <mode>,<mt>,<bm>,<ds>,<bfr>. <mt> 1 announces stored messages (+CMTI); <ds> 1 routes status reports
    // (+CDS), 2 stores them and announces them (+CDSI), as far as the phone offers it (setReportRoutes);
    // broadcasts never arrive here, so <bm> has nothing to act on.
    const QList<int> kAllowed[5] = {{0, 1, 2}, {0, 1}, {0, 2}, m_reportRoutes, {0, 1}};
    switch (c.form) {
    case at::Form::Read: {
        QList<QByteArray> values;
        for (int v : m_cnmi)
            values.append(QByteArray::number(v));
        return AtReply::ok({"+CNMI: " + values.join(',')});
    }
    case at::Form::Test: {
        // (0-2) for all three <ds>, else the list: (0,2).
        QList<QByteArray> ds;
        for (int v : m_reportRoutes)
            ds.append(QByteArray::number(v));
        // Example: with routes {0,2} the test reply shows "(0,2)" in the fourth field.
        const QByteArray dsText = m_reportRoutes == QList<int>{0, 1, 2} ? "0-2" : ds.join(',');
        return AtReply::ok({"+CNMI: (0-2),(0,1),(0,2),(" + dsText + "),(0,1)"});
    }
    case at::Form::Set: {
        if (c.params.size() > 5) return AtReply::cms(303);
        QList<int> wanted = m_cnmi;
        for (int i = 0; i < c.params.size(); ++i) {
            int value = 0;
            // An omitted value keeps the current one: "AT+CNMI=2,1" changes two fields and keeps
            // the other three. A value outside its allowed list gives +CMS 303 and changes
            // nothing.
            if (!intParam(c, i, m_cnmi.at(i), &value)) return AtReply::error();
            if (!kAllowed[i].contains(value)) return AtReply::cms(303);
            wanted[i] = value;
        }
        m_cnmi = wanted;
        return AtReply::ok();
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdMoreMessages(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Read:
        return AtReply::ok({"+CMMS: " + QByteArray::number(m_cmms)});
    case at::Form::Test:
        return AtReply::ok({"+CMMS: (0-2)"});
    case at::Form::Set: {
        int mode = 0;
        if (!intParam(c, 0, 0, &mode) || mode < 0 || mode > 2) return AtReply::error();
        m_cmms = mode;
        return AtReply::ok();
    }
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdList(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok({"+CMGL: (0-4)"});
    // An omitted <stat> means 0, so "AT+CMGL" alone lists only unread received messages; 4 lists
    // all.
    if (c.form == at::Form::Read) return AtReply::error();
    int stat = 0;
    if (!intParam(c, 0, 0, &stat) || stat < 0 || stat > 4 || c.params.size() > 2) return AtReply::cms(304);
    SmsStorage *mem = memory(1);
    QList<QByteArray> lines;
    const QList<StoredSms> messages = mem->all();
    for (const StoredSms &sms : messages) {
        // Under cmgl-nofilter every message is listed, whatever <stat> was asked for.
        if (stat != 4 && int(sms.stat) != stat && !m_quirks.listIgnoresFilter) continue;
        lines.append("+CMGL: " + QByteArray::number(sms.index) + ',' + statText(sms.stat) + ",," +
                     QByteArray::number(tpduLength(sms.pdu)));
        lines.append(sms.pdu);
        // Listing delivers the message to the user: it is read from now on, as phones count it.
        if (sms.stat == SmsStat::ReceivedUnread) mem->at(sms.index)->stat = SmsStat::ReceivedRead;
    }
    // Under empty-321 an empty list answers +CMS 321 instead of a bare OK.
    if (lines.isEmpty() && m_quirks.emptyListError) return AtReply::cms(321);
    return AtReply::ok(lines);
}

AtReply Phone::cmdRead(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Set) return AtReply::error();
    int index = 0;
    // A missing index falls back to -1, which no stored message has, so the reply is +CMS 321.
    if (!intParam(c, 0, -1, &index) || c.params.size() > 2) return AtReply::cms(304);
    StoredSms *sms = memory(1)->at(index);
    if (!sms) return AtReply::cms(321);
    const QList<QByteArray> lines{
        "+CMGR: " + statText(sms->stat) + ",," + QByteArray::number(tpduLength(sms->pdu)), sms->pdu};
    // The reply was built first, so the first read still shows the unread <stat>; only later reads
    // and lists show it as read.
    if (sms->stat == SmsStat::ReceivedUnread) sms->stat = SmsStat::ReceivedRead;
    return AtReply::ok(lines);
}

AtReply Phone::cmdDelete(const at::Command &c)
{
    SmsStorage *mem = memory(1);
    if (c.form == at::Form::Test) {
        QList<QByteArray> indexes;
        for (const StoredSms &sms : mem->all())
            indexes.append(QByteArray::number(sms.index));
        return AtReply::ok({"+CMGD: (" + indexes.join(',') + "),(0-4)"});
    }
    if (c.form != at::Form::Set) return AtReply::error();
    int index = 0;
    int flag = 0;
    if (!intParam(c, 0, -1, &index) || !intParam(c, 1, 0, &flag) || flag < 0 || flag > 4 ||
        c.params.size() > 2)
        return AtReply::cms(304);
    // <delflag> 0 deletes the one index given, or answers +CMS 321; any other flag ignores the
    // index. "AT+CMGD=1,4" empties the storage.
    if (flag == 0) {
        if (!mem->validIndex(index)) return AtReply::cms(321);
        mem->remove(index);
        return AtReply::ok();
    }
    // <delflag> 1: read, 2: read and sent, 3: read, sent and unsent, 4: all.
    for (const StoredSms &sms : mem->all()) {
        const bool remove = flag == 4 || sms.stat == SmsStat::ReceivedRead ||
                            (flag >= 2 && sms.stat == SmsStat::StoredSent) ||
                            (flag >= 3 && sms.stat == SmsStat::StoredUnsent);
        if (remove) mem->remove(sms.index);
    }
    return AtReply::ok();
}

AtReply Phone::cmdSend(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Set) return AtReply::error();
    int length = 0;
    // Exactly one parameter, the TPDU length; a length outside 1–180 gives +CMS 304 before any
    // prompt.
    if (!intParam(c, 0, -1, &length) || c.params.size() != 1) return AtReply::error();
    if (length < 1 || length > kMaxTpdu) return AtReply::cms(304);
    m_pending = Pending{Pending::Send, length, SmsStat::StoredUnsent};
    return AtReply::prompt();
}

AtReply Phone::cmdWrite(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Set) return AtReply::error();
    int length = 0;
    int stat = int(SmsStat::StoredUnsent);
    if (!intParam(c, 0, -1, &length) || !intParam(c, 1, stat, &stat) || c.params.size() > 2)
        return AtReply::error();
    if (length < 1 || length > kMaxTpdu || stat < 0 || stat > 3) return AtReply::cms(304);
    // Room in the write memory is checked before the prompt, and again by store() in finishPdu,
    // which gives +CMS 322 if the storage filled meanwhile.
    if (memory(2)->freeSlots() == 0) return AtReply::cms(322);
    m_pending = Pending{Pending::Write, length, SmsStat(stat)};
    return AtReply::prompt();
}

AtReply Phone::cmdSendStored(const at::Command &c)
{
    if (c.form == at::Form::Test) return AtReply::ok();
    if (c.form != at::Form::Set) return AtReply::error();
    // +CMSS=<index>[,<da>[,<toda>]]: the stored message, to its own recipient or to <da>.
    int index = 0;
    if (!intParam(c, 0, -1, &index) || c.params.size() > 3) return AtReply::cms(304);
    QByteArray pdu;
    StoredSms *sms = memory(2)->at(index);
    if (!sms) return AtReply::cms(321);
    const pdu::DecodeResult decoded = pdu::decode(sms->pdu);
    // Only a stored SMS-SUBMIT can be sent: a received message, or one that does not decode, gives
    // +CMS 302.
    if (decoded.error != pdu::Error::None || decoded.message.kind != pdu::Message::Kind::Submit)
        return AtReply::cms(302);
    pdu = sms->pdu;
    if (c.params.size() > 1 && !c.params.at(1).omitted()) {
        const QString number = fromTe(c.params.at(1));
        static const QRegularExpression kNumber("^\\+?[0-9]{1,20}$");
        int type = number.startsWith('+') ? 145 : 129;
        // A new destination must be quoted, and its type must lie in 128–255.
        if (!c.params.at(1).quoted || !kNumber.match(number).hasMatch() || !intParam(c, 2, type, &type) ||
            type < 128 || type > 255)
            return AtReply::cms(304);
        pdu = withDestination(sms->pdu, number, type);
        if (pdu.isEmpty()) return AtReply::cms(304);
    }
    const AtReply reply = acceptSubmission(pdu, "+CMSS: ");
    // Marked sent only after the network accepted it; an injected failure leaves the stat
    // unchanged.
    if (reply.result == AtReply::Result::Ok) sms->stat = SmsStat::StoredSent;
    return reply;
}

AtReply Phone::acceptSubmission(const QByteArray &hex, const char *resultName)
{
    // An injected failure uses one queued code and stops here: nothing is logged, no signal is
    // emitted and the reference does not advance.
    if (!m_failures.isEmpty()) return AtReply::cms(m_failures.takeFirst());
    m_submitted.append(hex);
    emit submittedPdu(hex);
    const int reference = nextReference();
    // TP-SRR: the network reports on the part later.
    const pdu::DecodeResult sent = pdu::decode(hex);
    if (sent.error == pdu::Error::None && sent.message.statusReportRequest) {
        const QString recipient = sent.message.address.value;
        const QDateTime now = QDateTime::currentDateTime();
        // TP-Status values given to the scheduled reports.
        constexpr int kDelivered = 0x00, kStillTrying = 0x20, kIncompatibleDestination = 0x41;
        switch (m_reportPolicy) {
        case ReportPolicy::None:
            break;
        case ReportPolicy::Delivered:
            scheduleReport(reference, recipient, now, kDelivered, m_reportDelayMs);
            break;
        case ReportPolicy::Failed:
            scheduleReport(reference, recipient, now, kIncompatibleDestination, m_reportDelayMs);
            break;
        case ReportPolicy::PendingThenDelivered:
            scheduleReport(reference, recipient, now, kStillTrying, m_reportDelayMs);
            // Example with a 1000 ms delay: a "still trying" report after 1 s, then "delivered"
            // after 2 s, both with the same reference.
            scheduleReport(reference, recipient, now, kDelivered, 2 * m_reportDelayMs);
            break;
        }
    }
    return AtReply::ok({resultName + QByteArray::number(reference)});
}

QByteArray Phone::finishPdu(const QByteArray &typed)
{
    // The pending state is cleared before anything is checked, so every return leaves the prompt
    // closed. CR, LF and spaces are removed and the hex upper-cased before its length is compared
    // with the announced one.
    const Pending pending = m_pending;
    m_pending = Pending();
    QByteArray hex = typed;
    hex.replace("\r", "").replace("\n", "").replace(" ", "");
    hex = hex.toUpper();
    // A PDU arriving with no prompt open gives plain ERROR.
    if (pending.kind == Pending::None) return frame({}, AtReply::error());
    if (!isHex(hex) || tpduLength(hex) != pending.length) return frame({}, AtReply::cms(304));
    const pdu::DecodeResult decoded = pdu::decode(hex);
    if (decoded.error != pdu::Error::None) return frame({}, AtReply::cms(304));

    AtReply reply;
    if (pending.kind == Pending::Send) {
        // A send must carry an SMS-SUBMIT; a write stores any PDU that decodes, under the <stat>
        // given with +CMGW.
        if (decoded.message.kind != pdu::Message::Kind::Submit) return frame({}, AtReply::cms(304));
        reply = acceptSubmission(hex, "+CMGS: ");
    } else {
        const int index = memory(2)->store(pending.stat, hex);
        reply = index < 0 ? AtReply::cms(322) : AtReply::ok({"+CMGW: " + QByteArray::number(index)});
    }
    // Framed here rather than in execute(), because the line passes the verdict to the client as
    // it stands.
    const QList<QByteArray> blocks =
        reply.lines.isEmpty() ? QList<QByteArray>() : QList{reply.lines.join("\r\n")};
    return frame(blocks, reply);
}

// The client's Escape: nothing is stored or sent, and the prompt ends with OK.
QByteArray Phone::cancelPdu()
{
    m_pending = Pending();
    return frame({}, AtReply::ok());
}
