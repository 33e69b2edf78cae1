#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// One stored part of a received message: where the phone keeps it and what it holds.
struct InboxPart
{
    int slot = 0;   // the storage position (AT+CMGD index)
    QString text;   // the part's text; empty for a part that could not be decoded
    QByteArray pdu; // the part as the phone listed it (hex); empty when the phone gave none
};

// A received message as the inbox lists it.
struct InboxMessage
{
    QString sender;      // "+79161234567", "89161234567", or a name such as "Beeline"
    QString text;        // the whole text: the parts of a long message joined in order
    QDateTime timestamp; // the service centre's time stamp, with its offset from UTC
    // The stored parts in sequence order; what a delete removes. Empty when the engine does not tell.
    QList<InboxPart> parts{};
    QString storage{}; // "ME", "SM": the storage the parts are in; empty when unknown
    // False: the phone holds a message that could not be decoded. It has no sender, text or time stamp, one
    // part with its slot and raw PDU, and can still be deleted.
    bool readable = true;
};

// How full the storage the inbox reads is, as of the last refresh; -1 when the phone did not tell.
struct InboxStorage
{
    QString name; // "ME", "SM"; empty when unknown
    int used = -1;
    int total = -1;
    // A full storage takes no new messages: the network keeps them, or loses them.
    bool isFull() const { return total > 0 && used >= total; }
};

// The phone's stored incoming messages. Positions are 1-based and refer to the last refresh.
class SmsInbox
{
public:
    virtual ~SmsInbox() = default;

    // While disabled the inbox holds still: refresh() keeps the list of the last read instead of asking the
    // phone, so positions keep naming the messages the user was shown. Enabled at first.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Reads the phone's messages: kind 0 unread, 1 read, 2 all (other values read all). False when the phone
    // could not be read; the list of the last read is kept then. A message the phone holds but that cannot
    // be decoded is listed as unreadable, not left out.
    virtual bool refresh(int kind) = 0;
    virtual bool hasMessages() const = 0;
    virtual int count() const = 0;
    // The message at the position; nothing (and an error) outside 1..count().
    virtual std::optional<InboxMessage> item(int position) = 0;
    // Deletes the message at the position from the phone, every part of it; true when it is gone. The
    // messages after it move up by one position.
    virtual bool deleteItem(int position) = 0;
    // How full the read storage was at the last successful refresh.
    virtual InboxStorage storage() const = 0;
};

// What the network said of one sent part whose sender asked for a report (SMS-STATUS-REPORT, TP-SRR).
struct DeliveryReport
{
    enum class Verdict {
        Delivered, // TP-ST 0x00..0x1F: the short message reached the recipient
        Pending,   // TP-ST 0x20..0x3F: the centre still tries; a final report may follow
        Failed,    // TP-ST 0x40..0x7F: the centre gave up
    };
    int reference = -1; // the part's reference as sentReferences() gave it (TP-MR for a phone)
    QString recipient;  // the number the report names ("+79161234567"); empty when it names none
    Verdict verdict = Verdict::Pending;
    int status = -1;    // the raw TP-ST, -1 when the engine has none (a gateway's own code)
    QDateTime reported; // when the centre reached its verdict (TP-DT), with its offset from UTC
};

// What a USSD exchange came to (3GPP TS 27.007 +CUSD <m>, and the engine's own outcomes).
struct UssdReply
{
    enum class Kind {
        Unsupported,    // this engine has no USSD
        Failed,         // the phone or the line failed: error holds the code
        Answer,         // <m> 0: the network answered, the session is over
        Menu,           // <m> 1: the network waits for the user's reply (ussd() again, or endUssd())
        Ended,          // <m> 2: the network ended the session
        OtherClient,    // <m> 3: another client of the phone took the answer
        NotSupported,   // <m> 4: the network (or the phone) does not support the request
        NetworkTimeout, // <m> 5: the network gave up waiting
        NoAnswer,       // nothing came within the wait; the session was ended
        Cancelled,      // cancel() ended the wait; the session was ended
        Undecodable,    // an answer came in a coding the engine cannot read (compressed)
    };
    Kind kind = Kind::Unsupported;
    QString text;  // the answer's text, decoded; may be empty
    int error = 0; // Failed: the engine's error code
};

// One contact read from a phone's book.
struct PhoneContact
{
    QString storage; // "SM" (the SIM), "ME" (the phone)
    int index = 0;
    QString number;
    QString name;
};

// What reading the phone's books came to.
struct PhoneBookRead
{
    enum class Kind {
        Unsupported, // this engine has no phone book
        Failed,      // the phone or the line failed before any storage was read: error holds the code
        Read,
    };
    Kind kind = Kind::Unsupported;
    QList<PhoneContact> contacts;
    QStringList storages; // the storages read, in order
    QStringList skipped;  // storages the phone listed that were not read, or refused to be read
    int error = 0;
};

enum class ConnectionState {
    Disconnected,
    PinRequired, // the port is open and the SIM waits for its PIN: enterPin()
    Connected,
};

// Values of SmsEngine::setLongMessage.
namespace long_message {
constexpr int SinglePart = 0;    // a text longer than one SMS is refused before anything is sent
constexpr int SeparateParts = 1; // a long text goes as several independent SMS
constexpr int Concatenated = 3;  // a long text goes as one concatenated SMS (also every other value)
} // namespace long_message

// Values of SmsEngine::setCharacter.
namespace character_set {
constexpr int Gsm7 = 0; // GSM 7-bit; a text the GSM alphabet cannot carry goes as UCS-2 (also other values)
constexpr int Ucs2 = 2;
} // namespace character_set

// The port and message settings of an engine, as the window gives them; each engine uses those that mean
// something to it and keeps the others, so that they read back as given.
struct EngineSettings
{
    QString port;
    int baudRate = 115200;
    QString parity = QStringLiteral("N");
    int dataBits = 8;
    QString stopBits = QStringLiteral("1");
    int timeout = 60000; // ms
    QString modemInitString;
    QString validity;
    int sendDelay = 0; // ms
    int sendRetry = 0;
    int longMessage = long_message::Concatenated;
    int character = character_set::Gsm7;
    QString messageMemory;
    bool flash = false;
    bool statusReportRequest = false;
};

// The SMS engine: everything the windows do with the phone. Calls that talk to the phone block their
// caller but keep the event loop turning; a call made while another one waits fails at once with the
// "busy" error. Failures set errorCode(); a call that succeeds sets it to 0.
// Releasing the engine closes its port.
class SmsEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Port settings; they take effect at the next connectToPhone().
    virtual void setPort(const QString &port) { m_settings.port = port; } // "COM" + number
    virtual QString port() const { return m_settings.port; }
    virtual void setBaudRate(int baudRate) { m_settings.baudRate = baudRate; }
    virtual int baudRate() const { return m_settings.baudRate; }
    virtual void setParity(const QString &parity) { m_settings.parity = parity; } // "N", "E", "O", "M", "S"
    virtual QString parity() const { return m_settings.parity; }
    virtual void setDataBits(int dataBits) { m_settings.dataBits = dataBits; } // 5..8
    virtual int dataBits() const { return m_settings.dataBits; }
    virtual void setStopBits(const QString &stopBits) { m_settings.stopBits = stopBits; } // "1", "1.5", "2"
    virtual QString stopBits() const { return m_settings.stopBits; }
    // The longest wait for one answer of the phone, in ms; from the next command on.
    virtual void setTimeout(int ms) { m_settings.timeout = ms; }
    virtual int timeout() const { return m_settings.timeout; }
    // An AT command sent once after the port opens, such as "AT&F"; empty sends none.
    virtual void setModemInitString(const QString &command) { m_settings.modemInitString = command; }
    virtual QString modemInitString() const { return m_settings.modemInitString; }

    // Message settings; they take effect at the next call.
    // How long the network keeps an undelivered message: a number and M, H, D or W ("1D"); empty or
    // unreadable leaves it to the network.
    virtual void setValidity(const QString &validity) { m_settings.validity = validity; }
    virtual QString validity() const { return m_settings.validity; }
    // Pause in ms between two messages and between the parts of one.
    virtual void setSendDelay(int ms) { m_settings.sendDelay = ms; }
    virtual int sendDelay() const { return m_settings.sendDelay; }
    // Extra attempts at a part the phone refused.
    virtual void setSendRetry(int retries) { m_settings.sendRetry = retries; }
    virtual int sendRetry() const { return m_settings.sendRetry; }
    // How a long text goes: long_message::*.
    virtual void setLongMessage(int mode) { m_settings.longMessage = mode; }
    virtual int longMessage() const { return m_settings.longMessage; }
    // Character set of the next messages: character_set::*.
    virtual void setCharacter(int characterSet) { m_settings.character = characterSet; }
    virtual int character() const { return m_settings.character; }
    // Storage for reading, writing and receiving messages: "ME" (phone) or "SM" (SIM); empty keeps the
    // phone's.
    virtual void setMessageMemory(const QString &memory) { m_settings.messageMemory = memory; }
    virtual QString messageMemory() const { return m_settings.messageMemory; }
    // The storage the phone kept for reading since the last connection, when it would not take the one asked
    // for (some phones refuse every form of selecting it); empty when the one asked for is read.
    virtual QString keptMessageMemory() const { return {}; }
    // Whether the next messages are flash messages (shown at once, not stored: message class 0).
    virtual void setFlash(bool flash) { m_settings.flash = flash; }
    virtual bool flash() const { return m_settings.flash; }
    // Whether the next messages ask the network for a delivery report (TP-SRR); off at first.
    virtual void setStatusReportRequest(bool on) { m_settings.statusReportRequest = on; }
    virtual bool statusReportRequest() const { return m_settings.statusReportRequest; }

    // Every setting above as one value: what an engine reads when it uses them.
    const EngineSettings &engineSettings() const { return m_settings; }

    // Opens the port, prepares the phone and reads its identity. False on failure; when the SIM asks for its
    // PIN the port stays open, state() is PinRequired and enterPin() goes on.
    virtual bool connectToPhone() = 0;
    virtual void disconnectFromPhone() = 0;
    // Whether the port is open and the phone answered its preparation.
    virtual bool isConnected() const = 0;
    virtual ConnectionState state() const = 0;
    // Hands the phone the PIN the user typed (4 to 8 digits) and finishes the connection. The PIN is passed
    // to the phone once and neither kept nor logged.
    virtual bool enterPin(const QString &pin) = 0;

    // The phone as read at the last connection; empty (battery -1) when the phone did not tell.
    virtual QString imei() const = 0;
    virtual QString imsi() const = 0;
    virtual QString model() const = 0;
    virtual QString manufacturer() const = 0;
    virtual QString network() const = 0;  // the operator's name
    virtual int batteryLevel() const = 0; // percent

    // The outcome of the last call: 0 after a success, else the code of engine_error.h.
    virtual int errorCode() const = 0;

    // Sends the text to the number ('+' and digits). True when the phone accepted every part. When a part's
    // PDU was written and no verdict came (time-out, line lost) the call fails with EngineError::UnknownFate:
    // the message may have gone and must not be sent again blindly.
    virtual bool sendMessage(const QString &number, const QString &text) = 0;
    // The parts of the last sendMessage() the phone confirmed: every part after a success, those before the
    // failing one after a failure. They went out and cost money whatever became of the rest.
    virtual int sentParts() const { return 0; }
    // The references of the parts of the last sendMessage() the phone confirmed, in part order (the TP-MR of
    // each "+CMGS: <mr>"); a delivery report names its part by it. Empty when the engine does not tell.
    virtual QList<int> sentReferences() const { return {}; }

    // Ends the running call's waits that come before anything is written for a message (the pause between
    // messages and parts, a retry, the prompt, a preparation command, a connection attempt) at once; the call
    // fails with EngineError::Cancelled. A part whose PDU is already written is still awaited, up to Timeout,
    // for its verdict. Does nothing while no call runs.
    virtual void cancel() = 0;

    virtual SmsInbox &inbox() = 0;

    // Sends a USSD request, or the reply to a menu the last one opened, and waits up to waitMs for the
    // network's answer. cancel() ends the wait. No session is left open unless the answer is a Menu.
    virtual UssdReply ussd(const QString &text, int waitMs)
    {
        Q_UNUSED(text);
        Q_UNUSED(waitMs);
        return {};
    }
    // Ends a session a Menu answer left open; nothing when none is.
    virtual void endUssd() {}
    // Reads the contacts the SIM and the phone keep. Storages that hold other things (own numbers, fixed
    // dialling, call lists) are not read.
    virtual PhoneBookRead readPhoneBook() { return {}; }

signals:
    // A delivery report came for a part sent earlier (in this connection or a former one).
    void deliveryReported(const DeliveryReport &report);

private:
    EngineSettings m_settings;
};
