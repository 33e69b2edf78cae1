#pragma once

// The simulated phone behind the serial line: its settings, identity, SIM, network and SMS storages, and what
// each AT command does to them. Byte-level matters (echo, line assembly, the "> " prompt input, faults)
// belong to ModemLine; this class sees whole command lines.

#include "at_syntax.h"
#include "phonebook.h"
#include "sms_storage.h"
#include "ussd.h"

#include "core/modem/pdu.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// The outcome of a command line before framing.
struct AtReply
{
    enum class Result {
        Ok,       // OK
        Error,    // ERROR
        CmeError, // +CME ERROR: <code>
        CmsError, // +CMS ERROR: <code>
        Prompt,   // "> ": the phone waits for a PDU ended by Ctrl-Z
    };
    QList<QByteArray> lines; // information text, one entry per line
    Result result = Result::Ok;
    int code = 0;

    static AtReply ok(const QList<QByteArray> &lines = {}) { return AtReply{lines, Result::Ok, 0}; }
    static AtReply error() { return AtReply{{}, Result::Error, 0}; }
    static AtReply cme(int code) { return AtReply{{}, Result::CmeError, code}; }
    static AtReply cms(int code) { return AtReply{{}, Result::CmsError, code}; }
    static AtReply prompt() { return AtReply{{}, Result::Prompt, 0}; }
};

struct PhoneIdentity
{
    QString manufacturer = "SIMCOM_Ltd";
    QString model = "SIMCOM_SIM900";
    QString revision = "1137B13SIM900M64_ST";
    QString imei = "861234050123452";
    QString imsi = "250021234567890";
};

// How a family of real phones differs from the plain one; README.md names each profile and its source.
struct PhoneQuirks
{
    bool strictLine = false;        // a line must start with AT: ESC or noise before it makes it ignored
    bool bareAtError = false;       // "AT" alone answers ERROR
    bool cpmsThreeOnly = false;     // AT+CPMS= takes three storages only, and only "SM" receives
    bool listIgnoresFilter = false; // AT+CMGL=<stat> lists every message
    bool reportsNamedSm = false;    // reports stored in "SR" are announced +CDSI: "SM",<index>
    bool numericOnReplug = false;   // the stored profile is ATV0: back after each port open, ATZ and AT&F
    bool emptyListError = false;    // listing an empty storage answers +CMS ERROR: 321
    bool prefixedIdentity = false;  // +CGMI: "...", +CGMM: "...", +CGSN: "...", +CIMI: ...
};

class Phone : public QObject
{
    Q_OBJECT
public:
    explicit Phone(QObject *parent = nullptr);

    // Runs the commands of one line (the text after "AT") in order and stops at the first that fails, as
    // modems do. The information text of each command becomes one block of the framed reply.
    QByteArray execute(const QByteArray &body);
    // The PDU typed after the "> " prompt, ended by Ctrl-Z.
    QByteArray finishPdu(const QByteArray &hex);
    // ESC after the prompt: nothing is sent or written.
    QByteArray cancelPdu();
    bool awaitingPdu() const { return m_pending.kind != Pending::None; }
    // Forgets a half-finished prompt (the client went away).
    void abandonPdu() { m_pending = Pending(); }
    // The client closed the port: a phone of the numeric profile is replugged the next time.
    void portClosed();

    // The profiles, comma-separated ("strict-line,at-error"); "plain" is none. False for an unknown name.
    bool setProfile(const QString &names);
    QString profile() const { return m_profile; }
    static QStringList profileNames();
    const PhoneQuirks &quirks() const { return m_quirks; }

    // An unsolicited result code ("+CMTI: \"SM\",3") framed as the client sees it.
    QByteArray frameUnsolicited(const QByteArray &line) const;
    bool echo() const { return m_echo; }

    // Control side.
    PhoneIdentity &identity() { return m_identity; }
    void setOperator(const QString &name, const QString &numeric);
    void setBattery(int percent) { m_battery = percent; }
    void setSignal(int rssi) { m_rssi = rssi; }
    // The SIM asks for this PIN from now on; an empty code takes the lock away.
    void setPin(const QString &code);
    // The next `count` sends fail with +CMS ERROR: code.
    void failNextSends(int code, int count);
    // AT+CPMS= takes at most this many storages (1 to 3); more give ERROR, as on phones whose AT+CPMS=?
    // lists three but whose set command takes one.
    void setStorageParams(int count) { m_cpmsParams = count; }
    // False: a line with more than one extended command ("AT+CMEE=1;+CMGF=0") answers ERROR, as on phones
    // that take one at a time. Basic commands still chain ("ATE0V1Q0").
    void setChains(bool on) { m_chains = on; }

    // What the network reports of each part submitted with TP-SRR: nothing, a final verdict, or first a
    // "still trying" report and the final one a delay later.
    enum class ReportPolicy { None, Delivered, Failed, PendingThenDelivered };
    // "none", "delivered", "failed", "pending-then-delivered"; false for another word.
    static bool reportPolicy(const QString &name, ReportPolicy *policy);
    void setReports(ReportPolicy policy, int delayMs)
    {
        m_reportPolicy = policy;
        m_reportDelayMs = delayMs;
    }
    // The <ds> values of AT+CNMI this phone takes and lists in AT+CNMI=? (0 is always among them): {0, 2}
    // for a phone that only stores reports and announces them.
    bool setReportRoutes(const QList<int> &values);
    // Where a report that is stored goes: "" <mem3> of AT+CPMS (the default), else "ME", "SM" or "SR" (a
    // storage of its own, then listed by AT+CPMS=? for reading and deleting).
    bool setReportStorage(const QString &name);

    struct Delivery
    {
        QString error; // empty on success
        QList<int> indexes;
    };
    // An incoming message, cut into parts as needed, stored unread; +CMTI follows when AT+CNMI asked for it.
    Delivery deliver(const QString &storageName, const pdu::DeliverRequest &request);
    SmsStorage *storage(const QString &name);
    // Where the phone puts a message that arrives: <mem3> of AT+CPMS.
    QString receivingStorage() const { return m_mem[2]; }
    // Every PDU the network accepted, in order: what AT+CMGS was given, or the stored PDU AT+CMSS sent.
    const QList<QByteArray> &submitted() const { return m_submitted; }
    void clearSubmitted() { m_submitted.clear(); }
    UssdOperator &ussd() { return *m_ussd; }
    PhoneBooks &books() { return m_books; }

signals:
    void unsolicited(const QByteArray &framed);
    void submittedPdu(const QByteArray &hex);

private:
    enum class Domain { Equipment, Sms }; // which error family a command reports: +CME or +CMS
    using Handler = AtReply (Phone::*)(const at::Command &);
    struct ExtendedCommand
    {
        const char *name;
        Domain domain;
        bool needsSim;
        Handler handler;
        const char *sample;
    };
    struct BasicCommand
    {
        const char *name;
        Handler handler;
        const char *sample;
    };
    static const ExtendedCommand s_extended[];
    static const BasicCommand s_basic[];

    struct Pending
    {
        enum Kind { None, Send, Write } kind = None;
        int length = 0;
        SmsStat stat = SmsStat::StoredUnsent;
    };

    AtReply dispatch(const at::Command &command);
    QByteArray frame(const QList<QByteArray> &blocks, const AtReply &final) const;
    void resetSettings();
    AtReply simLocked(Domain domain) const;
    AtReply badParameter(Domain domain) const;
    QByteArray teString(const QString &text) const;
    QString fromTe(const at::Param &param) const;
    SmsStorage *memory(int which); // 1, 2 or 3 of +CPMS
    int nextReference();
    AtReply acceptSubmission(const QByteArray &hex, const char *resultName);
    // A status report of the part, after the delay, the way <ds> of AT+CNMI says at that moment.
    void scheduleReport(int reference, const QString &recipient, const QDateTime &submitted, int status,
                        int delayMs);
    void issueReport(const QByteArray &pdu);
    SmsStorage *reportStorage();

    // Basic commands.
    AtReply cmdEcho(const at::Command &c);
    AtReply cmdVerbose(const at::Command &c);
    AtReply cmdQuiet(const at::Command &c);
    AtReply cmdReset(const at::Command &c);
    AtReply cmdInfo(const at::Command &c);
    AtReply cmdHangUp(const at::Command &c);
    AtReply cmdIgnored(const at::Command &c);
    AtReply cmdSRegister(const at::Command &c);

    // Extended commands.
    AtReply cmdManufacturer(const at::Command &c);
    AtReply cmdModel(const at::Command &c);
    AtReply cmdRevision(const at::Command &c);
    AtReply cmdImei(const at::Command &c);
    AtReply cmdImsi(const at::Command &c);
    AtReply cmdCapabilities(const at::Command &c);
    AtReply cmdCommandList(const at::Command &c);
    AtReply cmdCharset(const at::Command &c);
    AtReply cmdErrorMode(const at::Command &c);
    AtReply cmdPin(const at::Command &c);
    AtReply cmdOperator(const at::Command &c);
    AtReply cmdRegistration(const at::Command &c);
    AtReply cmdPacketAttach(const at::Command &c);
    AtReply cmdSignal(const at::Command &c);
    AtReply cmdBattery(const at::Command &c);
    AtReply cmdFunctionality(const at::Command &c);
    AtReply cmdActivity(const at::Command &c);
    AtReply cmdOwnNumber(const at::Command &c);
    AtReply cmdMessageFormat(const at::Command &c);
    AtReply cmdServiceCentre(const at::Command &c);
    AtReply cmdMessageService(const at::Command &c);
    AtReply cmdStorages(const at::Command &c);
    AtReply cmdIndications(const at::Command &c);
    AtReply cmdMoreMessages(const at::Command &c);
    AtReply cmdList(const at::Command &c);
    AtReply cmdRead(const at::Command &c);
    AtReply cmdDelete(const at::Command &c);
    AtReply cmdSend(const at::Command &c);
    AtReply cmdWrite(const at::Command &c);
    AtReply cmdSendStored(const at::Command &c);
    AtReply cmdUssd(const at::Command &c);        // ussd.cpp
    AtReply cmdBookStorage(const at::Command &c); // phonebook.cpp
    AtReply cmdBookRead(const at::Command &c);
    AtReply cmdBookWrite(const at::Command &c);

    // Settings a reset restores.
    bool m_echo = true;
    bool m_verbose = true;
    bool m_quiet = false;
    int m_cmee = 0;
    QByteArray m_charset = "GSM";
    int m_copsFormat = 0;
    int m_cregMode = 0;
    int m_cgregMode = 0;
    QList<int> m_cnmi{0, 0, 0, 0, 0};
    int m_cmms = 0;
    int m_registers[13] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};

    PhoneIdentity m_identity;
    QString m_operatorName = "MegaFon";
    QString m_operatorNumeric = "25002";
    QString m_ownNumber = "+79261234567";
    QString m_smsc = "+79168999100";
    int m_smscType = 145;
    int m_battery = 85;
    int m_rssi = 21;

    enum class SimState { Ready, PinRequired, PukRequired } m_sim = SimState::Ready;
    QString m_pin;
    QString m_puk = "12345678";
    int m_pinAttempts = 3;

    SmsStorage m_me{"ME", 100};
    SmsStorage m_sm{"SM", 30};
    SmsStorage m_sr{"SR", 20};
    QString m_reportStorage; // empty: <mem3>
    ReportPolicy m_reportPolicy = ReportPolicy::Delivered;
    int m_reportDelayMs = 1000;
    QList<int> m_reportRoutes{0, 1, 2};
    QString m_mem[3] = {"ME", "ME", "ME"};
    Pending m_pending;
    QList<int> m_failures;
    QList<QByteArray> m_submitted;
    int m_reference = 0;
    int m_cpmsParams = 3;
    bool m_chains = true;
    PhoneQuirks m_quirks;
    QString m_profile = "plain";
    UssdOperator *m_ussd = nullptr;
    PhoneBooks m_books;
};

// The words of +CME / +CMS error codes for AT+CMEE=2; empty for an unknown code.
QByteArray cmeErrorText(int code);
QByteArray cmsErrorText(int code);
