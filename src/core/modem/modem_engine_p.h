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

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>

class ModemEngine::Impl
{
public:
    Impl()
    {
        QObject::connect(&m_transport, &AtTransport::lost, &m_transport, [this] { onLost(); });
        m_nextReference = int(QRandomGenerator::global()->bounded(256));
        m_channel.setTimeout(timeout);
    }

    // Settings, as given.
    QString port;
    SerialSettings serial;
    int timeout = 60000;
    QString initString;
    QString validity;
    int sendDelay = 0;
    int sendRetry = 0;
    int longMessage = long_message::Concatenated;
    int character = character_set::Gsm7;
    QString memory;
    bool flash = false;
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
            if (m_entered) d.m_cancelled = false;
        }
        ~Call()
        {
            if (m_entered) m_d.m_busy = false;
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

    void setTimeout(int ms)
    {
        m_channel.setTimeout(ms);
        timeout = m_channel.timeout();
    }

    // Ends the running call's waits before anything more is written (see SmsEngine::cancel).
    void cancel()
    {
        if (!m_busy) return;
        m_cancelled = true;
        m_channel.cancel();
        if (m_pause) m_pause->quit();
    }

    int sentParts() const { return m_sentParts; }

    // Ends a waiting call and closes the port; the engine is being released.
    void shutdown()
    {
        m_channel.abort();
        if (m_pause) m_pause->quit();
        m_transport.close();
        state = ConnectionState::Disconnected;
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
    }
    void onLost()
    {
        state = ConnectionState::Disconnected;
        m_lostLine = true;
        if (m_pause) m_pause->quit();
    }

    SerialTransport m_transport;
    AtChannel m_channel{&m_transport};
    bool m_busy = false;
    bool m_cancelled = false; // cancel() came during the running call
    bool m_lostLine = false;  // the port closed on its own, not by us
    int m_sentParts = 0;      // parts of the last message the phone confirmed
    QEventLoop *m_pause = nullptr;
    QElapsedTimer m_sinceLastSend;
    int m_nextReference = 0;
    bool m_chains = true; // the phone took the first chain of this connection: later ones are worth a try

public:
    InboxStorage inboxStorage; // as the last successful refresh found it
    // Places in the storage the connection selected, as its AT+CPMS? told; -1 when it did not tell.
    int storageTotal = -1;
};
