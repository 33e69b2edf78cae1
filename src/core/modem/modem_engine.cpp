// The engine's facade, and what every call shares: the codes of the phone's replies and the pauses.
#include "core/modem/modem_engine.h"
#include "core/modem/modem_engine_p.h"

#include <QTimer>

using engine_error::EngineError;

// Maps a failed reply to an engine error code. Ok and Prompt fall through to UnexpectedReply,
// because a caller only asks here when the reply was not the one it needed.
int ModemEngine::Impl::codeFor(const at::Reply &reply) const
{
    switch (reply.status) {
    case at::Status::Timeout:
        // A phone that said something, only no final result, is not one that does not answer.
        return engine_error::code(reply.answered ? EngineError::UnexpectedReply : EngineError::NoAnswer);
    case at::Status::Closed:
        // m_lostLine tells a line that dropped during use apart from a port that was never opened.
        return engine_error::code(m_lostLine ? EngineError::LineHungUp : EngineError::NotConnected);
    case at::Status::Busy:
        return engine_error::code(EngineError::Busy);
    case at::Status::Cancelled:
        return engine_error::code(EngineError::Cancelled);
    case at::Status::CmeError:
        // A negative code means the number after +CME ERROR could not be read, so only the generic
        // phone error is left.
        return reply.code >= 0 ? engine_error::fromCme(reply.code)
                               : engine_error::code(EngineError::PhoneError);
    case at::Status::CmsError:
        return reply.code >= 0 ? engine_error::fromCms(reply.code)
                               : engine_error::code(EngineError::PhoneError);
    case at::Status::Error:
        return engine_error::code(EngineError::PhoneError);
    case at::Status::Ok:
    case at::Status::Prompt:
        break;
    }
    return engine_error::code(EngineError::UnexpectedReply);
}

// Always fails. A SIM waiting for its PIN is reported first, ahead of the connection state.
bool ModemEngine::Impl::refuseUnlessConnected()
{
    if (state == ConnectionState::PinRequired) return fail(EngineError::SimPinRequired);
    return fail(m_lostLine ? EngineError::LineHungUp : EngineError::NotConnected);
}

// Waits ms in a nested event loop that handles all events, so replies and signals are processed
// during the pause. m_pause points at that loop only while it runs. The result is false when the
// port closed or cancel() was called before or during the wait; with ms of 0 or less it only
// checks.
bool ModemEngine::Impl::pause(int ms)
{
    if (!m_transport.isOpen() || m_cancelled) return false;
    if (ms > 0) {
        QEventLoop loop;
        m_pause = &loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
        m_pause = nullptr;
    }
    return m_transport.isOpen() && !m_cancelled;
}

class ModemEngine::Inbox : public SmsInbox
{
public:
    explicit Inbox(std::shared_ptr<Impl> d) : m_d(std::move(d)) {}

    void setEnabled(bool enabled) override { m_d->inboxEnabled = enabled; }
    bool isEnabled() const override { return m_d->inboxEnabled; }
    bool refresh(int kind) override
    {
        // The local copy keeps Impl alive if the engine is destroyed inside the refresh, while it
        // waits for the phone.
        const std::shared_ptr<Impl> d = m_d;
        return d->refresh(kind);
    }
    bool hasMessages() const override { return !m_d->items.isEmpty(); }
    int count() const override { return int(m_d->items.size()); }
    // Positions are 1-based: position 1 reads items.at(0). An invalid position returns nullopt,
    // and a valid one also records success.
    std::optional<InboxMessage> item(int position) override
    {
        if (!m_d->checkItem(position)) return std::nullopt;
        m_d->succeed();
        return m_d->items.at(position - 1).message;
    }
    bool deleteItem(int position) override
    {
        const std::shared_ptr<Impl> d = m_d;
        return d->deleteItem(position);
    }
    InboxStorage storage() const override { return m_d->inboxStorage; }

private:
    std::shared_ptr<Impl> m_d;
};

ModemEngine::ModemEngine(QObject *parent)
    : SmsEngine(parent), m_d(std::make_shared<Impl>(this)), m_inbox(std::make_unique<Inbox>(m_d))
{}

ModemEngine::~ModemEngine()
{
    m_d->shutdown();
}

void ModemEngine::setPortResolver(PortResolver resolver)
{
    m_d->resolver = std::move(resolver);
}

// The channel may replace an out-of-range value (60000 for zero), so the base class stores what
// the channel kept, not ms.
void ModemEngine::setTimeout(int ms)
{
    m_d->setTimeout(ms);
    SmsEngine::setTimeout(m_d->timeout());
}

QString ModemEngine::keptMessageMemory() const
{
    return m_d->keptStorage;
}

bool ModemEngine::connectToPhone()
{
    const std::shared_ptr<Impl> d = m_d;
    return d->connectToPhone();
}

void ModemEngine::disconnectFromPhone()
{
    // Closing the port also ends a call that waits for the phone.
    m_d->shutdown();
    m_d->disconnect();
}

bool ModemEngine::isConnected() const
{
    return m_d->state == ConnectionState::Connected;
}

ConnectionState ModemEngine::state() const
{
    return m_d->state;
}

bool ModemEngine::enterPin(const QString &pin)
{
    const std::shared_ptr<Impl> d = m_d;
    return d->enterPin(pin);
}

QString ModemEngine::imei() const
{
    return m_d->imei;
}

QString ModemEngine::imsi() const
{
    return m_d->imsi;
}

QString ModemEngine::model() const
{
    return m_d->model;
}

QString ModemEngine::manufacturer() const
{
    return m_d->manufacturer;
}

QString ModemEngine::network() const
{
    return m_d->network;
}

int ModemEngine::batteryLevel() const
{
    return m_d->battery;
}

int ModemEngine::errorCode() const
{
    return m_d->error;
}

bool ModemEngine::sendMessage(const QString &number, const QString &text)
{
    const std::shared_ptr<Impl> d = m_d;
    return d->sendMessage(number, text);
}

void ModemEngine::cancel()
{
    m_d->cancel();
}

int ModemEngine::sentParts() const
{
    return m_d->sentParts();
}

QList<int> ModemEngine::sentReferences() const
{
    return m_d->sentReferences();
}

SmsInbox &ModemEngine::inbox()
{
    return *m_inbox;
}
