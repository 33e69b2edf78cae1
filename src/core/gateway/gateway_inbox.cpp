/*
 * Keeps received messages in memory, each with an increasing id. refresh() builds a listing and
 * marks the listed entries read, and item() and deleteItem() take 1-based positions in that
 * listing.
 */
#include "core/gateway/gateway_inbox.h"

void GatewayInbox::add(const InboxMessage &message)
{
    m_received.append({m_nextId++, message, false});
}

bool GatewayInbox::refresh(int kind)
{
    if (!m_enabled) return true;
    m_listed.clear();
    for (Entry &entry : m_received) {
        // kind 0 lists unread entries, 1 lists read ones, and any other value lists all.
        const bool wanted = kind == 0 ? !entry.read : kind == 1 ? entry.read : true;
        if (!wanted) continue;
        m_listed.append(entry);
        entry.read = true;
    }
    return true;
}

std::optional<InboxMessage> GatewayInbox::item(int position)
{
    if (position < 1 || position > m_listed.size()) return std::nullopt;
    return m_listed[position - 1].message;
}

bool GatewayInbox::deleteItem(int position)
{
    if (position < 1 || position > m_listed.size()) return false;
    const quint64 id = m_listed[position - 1].id;
    m_listed.removeAt(position - 1);
    m_received.removeIf([id](const Entry &entry) { return entry.id == id; });
    return true;
}
