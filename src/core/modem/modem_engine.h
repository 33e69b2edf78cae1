#pragma once

#include "core/modem/port_resolver.h"
#include "core/modem/sms_engine.h"

#include <memory>

// The SMS engine over a phone on a serial port, speaking AT commands in PDU mode.
//
// The engine's own choices:
// - connectToPhone() first probes with ATQ0V1 (at most 2 s or Timeout, twice; a numeric "0" counts), so a
//   silent port fails in seconds and a phone left quiet or numeric speaks again; then it sends
//   ModemInitString once, then ATE0V1Q0 (ATE0 where refused), AT+CMEE=1 (numbered
//   errors), AT+CMGF=0 (PDU mode); asks AT+CPIN?; selects MessageMemory with AT+CPMS for reading, writing
//   and receiving as far as the phone accepts it (AT+CPMS=? tells; a refused form is tried again with
//   fewer parameters); asks the phone to store new messages and
//   only announce them (AT+CNMI=2,1,0,0,0), so none passes by unstored; and reads the identity (AT+CGMI,
//   AT+CGMM, AT+CGSN, AT+CIMI, AT+COPS? in long alphanumeric form, AT+CBC).
// - Validity "1D" (number + M/H/D/W) becomes a relative TP-VP; an unreadable one sends none.
// - SendDelay ms pass between two messages and between the parts of one; SendRetry extra attempts follow a
//   refused part (or one whose PDU never reached the phone), each after SendDelay. A part whose PDU was
//   written and whose verdict never came is never tried again: the message fails with UnknownFate.
// - Timeout bounds every wait; zero, negative and values above 10 minutes are taken as 60000.
// - After a time-out, a cancelled wait or a line nobody asked for, the channel resynchronises (ESC, drain,
//   AT -> OK) before its next command; cancel() ends every wait before a PDU is written.
// - LongMessage 0 refuses a text longer than one SMS, 1 sends it as independent SMS, any other value (3 by
//   default) as one concatenated SMS.
// - Character 2 is UCS-2; 0 (and any other value) is GSM 7-bit, or UCS-2 for a text the GSM alphabet cannot
//   carry, so no text is ever corrupted. Flash is message class 0.
// - Numbers and texts reach the phone only inside PDUs; a number that is not '+' and digits is refused
//   before anything is written.
// - Inbox refresh lists AT+CMGL stat 0 (kind 0, unread), 1 (kind 1, read) or 4 (kind 2, all); the parts of a
//   concatenated message become one item (in order of their sequence numbers), deleting it deletes every
//   part. Only received messages are listed. A disabled inbox keeps its last list.
// - StatusReportRequest sets TP-SRR in every part; sentReferences() then holds the TP-MR of each confirmed
//   part (-1 for one whose "+CMGS: <mr>" could not be read). With it the connection puts the phone in SMS
//   phase 2 (AT+CSMS=0: routed reports need no AT+CNMA) and asks for reports routed to the port
//   (AT+CNMI=2,1,0,1,0, +CDS), or stored and announced (AT+CNMI=2,1,0,2,0, +CDSI) where AT+CNMI=? lists no
//   ds 1; switched on while connected, the next send asks. Routed reports are taken whenever they come, also
//   between calls; announced ones are read (AT+CMGR) and deleted (AT+CMGD) at the end of the next send or
//   refresh, and a refresh hands on and deletes the status reports its listing finds instead of listing
//   them. deliveryReported() is emitted from the event loop when no call runs, never inside a call.
// - USSD goes as AT+CUSD=1,"<text>",15, the text packed into GSM 7-bit hex first (the form USB modems want),
//   as the text itself where the phone refuses that (ERROR or +CUSD: 4); the form that worked is kept for
//   the connection. An empty "+CUSD: 0" is passed over for the answer that follows it. A wait that runs out
//   or is cancelled ends the session (AT+CUSD=2), so the phone is free again.
// - The phone book is read from "SM" and "ME" as AT+CPBS=? offers them (other storages hold own numbers,
//   fixed dialling or call lists), each in chunks of AT+CPBR over the range AT+CPBR=? gives, with the
//   character set switched to UCS2 for the names and back afterwards.
class ModemEngine : public SmsEngine
{
    Q_OBJECT
public:
    explicit ModemEngine(QObject *parent = nullptr);
    // Closes the port; a call waiting for the phone returns at once with a failure.
    ~ModemEngine() override;

    // How port names become devices (systemPortResolver(portsFolder) for the system's ports); until it is
    // set, no port name names a device.
    void setPortResolver(PortResolver resolver);

    // The time limit goes to the channel at once: a call that waits already waits no longer than it says.
    void setTimeout(int ms) override;
    QString keptMessageMemory() const override;

    bool connectToPhone() override;
    void disconnectFromPhone() override;
    bool isConnected() const override;
    ConnectionState state() const override;
    bool enterPin(const QString &pin) override;

    QString imei() const override;
    QString imsi() const override;
    QString model() const override;
    QString manufacturer() const override;
    QString network() const override;
    int batteryLevel() const override;

    int errorCode() const override;

    bool sendMessage(const QString &number, const QString &text) override;
    int sentParts() const override;
    QList<int> sentReferences() const override;
    void cancel() override;

    SmsInbox &inbox() override;

    UssdReply ussd(const QString &text, int waitMs) override;
    void endUssd() override;
    PhoneBookRead readPhoneBook() override;

private:
    class Impl;
    class Inbox;
    // Shared with every call in progress: a call that waits keeps it alive when the engine is released
    // from inside that wait.
    std::shared_ptr<Impl> m_d;
    std::unique_ptr<Inbox> m_inbox;
};
