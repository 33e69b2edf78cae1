#pragma once

#include "core/modem/sms_engine.h"

#include <QList>

// The messages the gateway delivered to the endpoint since the engine connected, as an inbox. Nothing is
// stored at the gateway, so a delete takes a message out of this list only. A message counts as read once a
// refresh has listed it.
class GatewayInbox : public SmsInbox
{
public:
    // A message the endpoint received; it shows from the next refresh on.
    void add(const InboxMessage &message);

    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }
    bool refresh(int kind) override;
    bool hasMessages() const override { return !m_listed.isEmpty(); }
    int count() const override { return int(m_listed.size()); }
    std::optional<InboxMessage> item(int position) override;
    bool deleteItem(int position) override;
    InboxStorage storage() const override { return {}; }

    // Messages received and not deleted, listed or not.
    int received() const { return int(m_received.size()); }

private:
    struct Entry
    {
        quint64 id;
        InboxMessage message;
        bool read = false;
    };
    QList<Entry> m_received;
    QList<Entry> m_listed; // as the last refresh left it: what the positions name
    quint64 m_nextId = 1;
    bool m_enabled = true;
};
