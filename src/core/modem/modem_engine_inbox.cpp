// The inbox: listing the stored messages and deleting them part by part.
#include "core/modem/modem_engine_p.h"

#include "core/modem/at_parsers.h"

#include <QHash>
#include <QRegularExpression>

using engine_error::EngineError;

namespace {

// The places of a +CMGL listing, in order, each once. Every entry's header tells its place, also when the
// parser had to leave the entry out for a missing or broken PDU line: such a message still fills a place, so
// it is listed, to be seen and deleted.
QList<int> listedPlaces(const QList<QByteArray> &lines)
{
    static const QRegularExpression header(QStringLiteral("^\\+CMGL:\\s*(\\d+)\\s*,"));
    QList<int> seen;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
        if (!match.hasMatch()) continue;
        const int index = match.captured(1).toInt();
        if (!seen.contains(index)) seen.append(index);
    }
    return seen;
}

} // namespace

bool ModemEngine::Impl::refresh(int kind)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    if (state != ConnectionState::Connected || !m_transport.isOpen()) return refuseUnlessConnected();
    if (!inboxEnabled) {
        // Reports are no messages: reading them moves none of the listed ones.
        readStoredReports();
        return succeed();
    }
    // Reading reports may have left their storage selected: the list must be the inbox's.
    if (const at::Reply back = bringStorageBack(); !back.ok()) return failWith(back);

    // +CMGL <stat>: 0 received unread, 1 received read, 4 all.
    const int stat = kind == 0 ? 0 : kind == 1 ? 1 : 4;
    const at::Reply reply = m_channel.command("AT+CMGL=" + QByteArray::number(stat));
    // Some phones answer a list of an empty storage with "invalid memory index" instead of an empty OK.
    constexpr int kInvalidMemoryIndex = 321;
    const bool emptyStorage = reply.status == at::Status::CmsError && reply.code == kInvalidMemoryIndex;
    if (!reply.ok() && !emptyStorage) return failWith(reply);

    // How full the storage is: a full one takes no new messages, which the user must hear of. A list of
    // everything counts the storage's messages itself, and the connection learnt its size: no need to ask.
    // Otherwise the phone tells; one that cannot still has its list read.
    InboxStorage found;
    found.name = memory.trimmed().toUpper();
    if (stat == 4 && storageTotal >= 0 && !found.name.isEmpty()) {
        found.total = storageTotal;
        found.used = emptyStorage ? 0 : listedPlaces(reply.lines).size();
    } else {
        const at::Reply usage = m_channel.command("AT+CPMS?");
        if (usage.status == at::Status::Timeout || usage.status == at::Status::Closed) return failWith(usage);
        if (const auto storages = usage.ok() ? at::parse::cpmsRead(usage.lines) : std::nullopt;
            storages && !storages->isEmpty()) {
            if (!storages->first().name.isEmpty()) found.name = storages->first().name;
            found.used = storages->first().used;
            found.total = storages->first().total;
        }
    }

    QList<StoredPart> parts;
    QList<std::pair<int, pdu::Message>> reports;
    if (!emptyStorage) {
        QHash<int, QByteArray> pdus;
        for (const at::parse::ListedMessage &entry : at::parse::cmgl(reply.lines))
            pdus.insert(entry.index, entry.pdu);
        for (const int index : listedPlaces(reply.lines)) {
            const QByteArray hex = pdus.value(index);
            const pdu::DecodeResult decoded =
                hex.isEmpty() ? pdu::DecodeResult{pdu::Error::BadHex, {}} : pdu::decode(hex);
            if (decoded.error != pdu::Error::None) {
                parts.append({index, hex, false, {}});
                continue;
            }
            // Sent and unsent drafts and status reports are no messages from anybody. Reports the user asked
            // for are handed on and make room.
            if (decoded.message.kind == pdu::Message::Kind::StatusReport && statusReportRequest)
                reports.append({index, decoded.message});
            if (decoded.message.kind != pdu::Message::Kind::Deliver) continue;
            parts.append({index, hex, true, decoded.message});
        }
    }
    items = linkParts(parts, found.name);
    if (!reports.isEmpty()) {
        const int removed = takeListedReports(reports);
        if (found.used >= removed) found.used -= removed;
    }
    inboxStorage = found;
    readStoredReports();
    return succeed();
}

bool ModemEngine::Impl::checkItem(int position)
{
    if (position < 1 || position > items.size()) return fail(EngineError::NoSuchMessage);
    return true;
}

bool ModemEngine::Impl::deleteItem(int position)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    if (!checkItem(position)) return false;
    if (state != ConnectionState::Connected || !m_transport.isOpen()) return refuseUnlessConnected();

    // The places are the inbox storage's: never delete in another one.
    if (const at::Reply back = bringStorageBack(); !back.ok()) return failWith(back);
    // Each part goes on its own; the item stays listed, with the parts left, while any remains.
    const QList<int> indexes = items.at(position - 1).indexes;
    QList<int> left = indexes;
    int failure = 0;
    for (int index : indexes) {
        const at::Reply reply = m_channel.command("AT+CMGD=" + QByteArray::number(index));
        if (reply.ok()) {
            left.removeOne(index);
            continue;
        }
        failure = codeFor(reply);
        if (!m_transport.isOpen()) break;
    }
    // A handler run while we waited may have emptied the list (disconnectFromPhone): touch the item only if
    // it is still the one we deleted from.
    if (position <= items.size() && items.at(position - 1).indexes == indexes) {
        if (left.isEmpty())
            items.removeAt(position - 1);
        else
            items[position - 1].indexes = left;
    }
    return failure == 0 ? succeed() : fail(failure);
}
