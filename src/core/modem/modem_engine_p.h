#pragma once

// The engine's shared state and the steps of its calls, split over modem_engine.cpp (the facade and what
// every call shares), modem_engine_connect.cpp (opening the port and preparing the phone),
// modem_engine_send.cpp (a message and its parts) and modem_engine_inbox.cpp (listing and deleting).
// Private to those files.

#include "core/modem/at_channel.h"
#include "core/modem/engine_error.h"
#include "core/modem/inbox_parts.h"
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "core/modem/serial_transport.h"
#include "core/modem/ussd.h"

#include "core/modem/at_parsers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <memory>

class ModemEngine::Impl : public std::enable_shared_from_this<ModemEngine::Impl>
{
public:
    explicit Impl(ModemEngine *owner) : m_owner(owner)
    {
        QObject::connect(&m_transport, &AtTransport::lost, &m_transport, [this] { onLost(); });
        QObject::connect(&m_channel, &AtChannel::noticeReceived, &m_channel,
                         [this](const QByteArray &line) { onNotice(line); });
        QObject::connect(
            &m_channel, &AtChannel::noticeWithBodyReceived, &m_channel,
            [this](const QByteArray &header, const QByteArray &body) { onRoutedReport(header, body); });
        QObject::connect(&m_channel, &AtChannel::noticeReceived, &m_channel,
                         [this](const QByteArray &line) { onUssdNotice(line); });
        m_nextReference = int(QRandomGenerator::global()->bounded(256));
        m_channel.setTimeout(settings.timeout);
    }

    // The owner's settings as the running call found them: a call goes on with the settings it began with,
    // also when its engine is released meanwhile.
    EngineSettings settings;
    PortResolver resolver; // none until the owner says where the ports are: every port is unknown

    // The phone, as read at the last connection.
    QString imei, imsi, model, manufacturer, network;
    int battery = -1;

    ConnectionState state = ConnectionState::Disconnected;
    int error = 0;
    bool inboxEnabled = true;
    QList<LinkedMessage> items;

    // Marks the engine busy for the length of one call that talks to the phone.
    class Call
    {
    public:
        explicit Call(Impl &d) : m_d(d), m_entered(!d.m_busy)
        {
            d.m_busy = true;
            if (!m_entered) return;
            d.m_cancelled = false;
            if (d.m_owner) d.settings = d.m_owner->engineSettings();
        }
        ~Call()
        {
            if (!m_entered) return;
            m_d.m_busy = false;
            // Reports that came during the call go out once the caller has what the call returned (a
            // send's references, to match them with).
            m_d.scheduleReports();
        }
        explicit operator bool() const { return m_entered; }

    private:
        Impl &m_d;
        bool m_entered;
    };

    bool connectToPhone();
    void disconnect();
    bool enterPin(const QString &pin);
    bool sendMessage(const QString &number, const QString &text);
    bool refresh(int kind);
    bool deleteItem(int position);
    bool checkItem(int position);
    UssdReply ussd(const QString &text, int waitMs);
    void endUssd();
    PhoneBookRead readPhoneBook();

    bool fail(engine_error::EngineError error) { return fail(engine_error::code(error)); }
    bool fail(int code)
    {
        error = code;
        return false;
    }
    bool succeed()
    {
        error = 0;
        return true;
    }

    void setTimeout(int ms) { m_channel.setTimeout(ms); }
    int timeout() const { return m_channel.timeout(); }

    // Ends the running call's waits before anything more is written (see SmsEngine::cancel).
    void cancel()
    {
        if (!m_busy) return;
        m_cancelled = true;
        m_channel.cancel();
        if (m_pause) m_pause->quit();
    }

    int sentParts() const { return m_sentParts; }
    QList<int> sentReferences() const { return m_sentReferences; }

    // Ends a waiting call and closes the port; the engine is being released.
    void shutdown()
    {
        m_channel.abort();
        if (m_pause) m_pause->quit();
        m_transport.close();
        state = ConnectionState::Disconnected;
        m_storedReports.clear();
    }

private:
    int codeFor(const at::Reply &reply) const;
    bool failWith(const at::Reply &reply) { return fail(codeFor(reply)); }
    // Fails a connection attempt: the port is closed again.
    bool abandon(int code)
    {
        closePort();
        return fail(code);
    }
    bool checkPin(const at::Reply &reply);
    bool prepareSeparately();
    bool finishConnection();
    bool selectStorage();
    bool keepNewMessages();
    bool readIdentity();
    bool refuseUnlessConnected();
    bool probe();
    bool prepare();
    // What became of one part: 0 when the phone confirmed it, else the error; written tells whether its PDU
    // reached the phone (EngineError::UnknownFate when it did and no verdict came).
    struct PartOutcome
    {
        int code = 0;
        bool written = false;
        int reference = -1; // the TP-MR of "+CMGS: <mr>" when confirmed; -1 when it could not be read
    };
    PartOutcome submitPart(const pdu::EncodedPart &part);
    // Waits ms with the event loop turning; false when the port closed or cancel() came meanwhile.
    bool pause(int ms);
    // Why a pause ended early.
    int pauseFailure() const
    {
        return engine_error::code(m_cancelled ? engine_error::EngineError::Cancelled
                                              : engine_error::EngineError::LineHungUp);
    }
    void closePort()
    {
        m_transport.close();
        state = ConnectionState::Disconnected;
        m_storedReports.clear();
        m_storageAway = false;
    }

    // Delivery reports (modem_engine_reports.cpp).
    // Asks the phone to hand status reports over: routed (+CDS) where it can, else stored and announced
    // (+CDSI). Ok, or the reply after which the phone cannot be asked more (time-out, lost line, cancel).
    at::Reply routeReports();
    // Reads, hands on and deletes the stored reports the phone announced since the last call.
    void readStoredReports();
    // The listing's status reports: handed on and deleted; the places they took are returned.
    int takeListedReports(const QList<std::pair<int, pdu::Message>> &reports);
    void onNotice(const QByteArray &line);
    void onRoutedReport(const QByteArray &header, const QByteArray &body);
    void queueReport(const pdu::Message &report);
    // Emits the queued reports from the event loop, once no call runs.
    void scheduleReports();
    void deliverReports();
    // The storage AT+CMGR and AT+CMGD work on now, upper case; empty when unknown.
    QString readStorage() const;
    // AT+CPMS selecting the storage for reading and deleting in the form the phone took at the connection,
    // the other places as the phone reported them.
    QByteArray selectCommand(const QString &storage) const;
    // The storages the inbox lists: the one it reads, then where new messages go when that is another.
    QStringList receivingStorages() const;
    // Lists the selected storage with AT+CMGL=stat into parts and reports; places is how many entries it
    // held. False, with the reply, when it failed.
    bool listStorage(int stat, QList<StoredPart> *parts, QList<std::pair<int, pdu::Message>> *reports,
                     at::Reply *reply, int *places);
    // Selects the inbox's storage again after reading reports left another one selected; Ok when it is
    // selected (or never was away), else the phone's reply.
    at::Reply bringStorageBack();
    void onLost()
    {
        state = ConnectionState::Disconnected;
        m_lostLine = true;
        if (m_pause) m_pause->quit();
    }

    // USSD (modem_engine_ussd.cpp).
    void onUssdNotice(const QByteArray &line);
    // Waits up to ms for a +CUSD that says more than an empty "+CUSD: 0"; nothing when none came.
    std::optional<ussd::Result> awaitUssd(int ms);
    // Ends the phone's session, whatever it is doing (AT+CUSD=2).
    void closeUssd();
    UssdReply ussdFailure(int code)
    {
        fail(code);
        return {UssdReply::Kind::Failed, {}, code};
    }
    QList<QByteArray> m_ussdNotices;               // +CUSD lines not taken yet
    ussd::Form m_ussdForm = ussd::Form::PackedHex; // the form the phone took last
    bool m_ussdOpen = false;                       // a Menu answer left the session open

    // The phone book (modem_engine_phonebook.cpp).
    // Reads one storage's entries into contacts; Ok, or the reply that stopped it.
    at::Reply readBookStorage(const QString &storage, bool ucs2, QList<PhoneContact> &contacts);
    // AT+CPBS="SM", AT+CSCS="GSM": the plain name, or in UCS-2 where the phone wants every string in it.
    at::Reply setInCharset(const QByteArray &command, const QByteArray &name, bool ucs2);

    SerialTransport m_transport;
    AtChannel m_channel{&m_transport};
    bool m_busy = false;
    bool m_cancelled = false;    // cancel() came during the running call
    bool m_lostLine = false;     // the port closed on its own, not by us
    int m_sentParts = 0;         // parts of the last message the phone confirmed
    QList<int> m_sentReferences; // their TP-MRs, in part order
    QEventLoop *m_pause = nullptr;
    QElapsedTimer m_sinceLastSend;
    int m_nextReference = 0;
    bool m_chains = true; // the phone took the first chain of this connection: later ones are worth a try

    QPointer<ModemEngine> m_owner;
    // This connection asked the phone to hand status reports over, whatever came of it.
    bool m_routeAsked = false;
    QList<at::parse::StoredNotice> m_storedReports; // announced by +CDSI, not read yet
    QList<DeliveryReport> m_reports;                // received, not handed on yet
    bool m_reportsPosted = false;
    bool m_storageAway = false; // another storage than the inbox's is selected for reading
    // What AT+CPMS? reported after the connection chose the storage: reading, writing, receiving.
    QStringList m_storages;
    int m_cpmsForm = 1; // how many storages the AT+CPMS= the phone took names

public:
    // The storage the phone kept for reading when it took none of the forms selecting the chosen one;
    // empty when it took one.
    QString keptStorage;
    InboxStorage inboxStorage; // as the last successful refresh found it
    // Places in the storage the connection selected, as its AT+CPMS? told; -1 when it did not tell.
    int storageTotal = -1;
};
