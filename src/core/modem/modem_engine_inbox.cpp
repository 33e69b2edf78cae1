// The inbox: listing the stored messages and deleting them part by part.
#include "core/modem/modem_engine_p.h"

#include "core/modem/at_parsers.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

using engine_error::EngineError;

namespace {

struct ListedPlace
{
    int index = 0;
    int stat = -1; // as the entry's header gives it; -1 when it gives none that can be read
};

// The places of a +CMGL listing, in order, each once. Every entry's header tells its place, also when the
// parser had to leave the entry out for a missing or broken PDU line: such a message still fills a place, so
// it is listed, to be seen and deleted.
QList<ListedPlace> listedPlaces(const QList<QByteArray> &lines)
{
    static const QRegularExpression header(QStringLiteral("^\\+CMGL:\\s*(\\d+)\\s*,\\s*(\\d*)"));
    QList<ListedPlace> seen;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
        if (!match.hasMatch()) continue;
        const int index = match.captured(1).toInt();
        if (std::any_of(seen.begin(), seen.end(), [&](const ListedPlace &p) { return p.index == index; }))
            continue;
        bool known = false;
        const int stat = match.captured(2).toInt(&known);
        seen.append({index, known ? stat : -1});
    }
    return seen;
}

} // namespace

QStringList ModemEngine::Impl::receivingStorages() const
{
    QStringList storages{readStorage()};
    // After a short form of AT+CPMS the phone may still put new messages elsewhere (+CMTI: "ME",1 while SM
    // is read): they are listed too, or they would never be shown.
    if (m_storages.size() >= 3 && !m_storages.at(2).isEmpty() && !storages.contains(m_storages.at(2)))
        storages.append(m_storages.at(2));
    return storages;
}

QByteArray ModemEngine::Impl::selectCommand(const QString &storage) const
{
    QByteArray command = "AT+CPMS=\"" + storage.toLatin1() + '"';
    for (int i = 1; i < m_cpmsForm && i < m_storages.size(); ++i)
        command += ",\"" + m_storages.at(i).toLatin1() + '"';
    return command;
}

bool ModemEngine::Impl::listStorage(int stat, QList<StoredPart> *parts,
                                    QList<std::pair<int, pdu::Message>> *reports, at::Reply *reply,
                                    int *places)
{
    *reply = m_channel.command("AT+CMGL=" + QByteArray::number(stat));
    // Some phones answer a list of an empty storage with "invalid memory index" instead of an empty OK.
    constexpr int kInvalidMemoryIndex = 321;
    const bool emptyStorage = reply->status == at::Status::CmsError && reply->code == kInvalidMemoryIndex;
    if (!reply->ok() && !emptyStorage) return false;
    *places = 0;
    if (emptyStorage) return true;

    QHash<int, QByteArray> pdus;
    for (const at::parse::ListedMessage &entry : at::parse::cmgl(reply->lines))
        pdus.insert(entry.index, entry.pdu);
    const QList<ListedPlace> listed = listedPlaces(reply->lines);
    *places = int(listed.size());
    QList<StoredPart> found;
    for (const ListedPlace &place : listed) {
        // Some phones list everything whatever the filter: each entry's own status decides.
        if (stat != 4 && place.stat >= 0 && place.stat != stat) continue;
        const QByteArray hex = pdus.value(place.index);
        const pdu::DecodeResult decoded =
            hex.isEmpty() ? pdu::DecodeResult{pdu::Error::BadHex, {}} : pdu::decode(hex);
        if (decoded.error != pdu::Error::None) {
            found.append({place.index, hex, false, {}});
            continue;
        }
        // Sent and unsent drafts and status reports are no messages from anybody. Reports the user asked
        // for are handed on and make room.
        if (decoded.message.kind == pdu::Message::Kind::StatusReport && settings.statusReportRequest)
            reports->append({place.index, decoded.message});
        if (decoded.message.kind != pdu::Message::Kind::Deliver) continue;
        found.append({place.index, hex, true, decoded.message});
    }
    parts->append(found);
    return true;
}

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
    QList<StoredPart> parts;
    QList<std::pair<int, pdu::Message>> reports;
    at::Reply reply;
    int places = 0;
    if (!listStorage(stat, &parts, &reports, &reply, &places)) return failWith(reply);

    // How full the storage is: a full one takes no new messages, which the user must hear of. A list of
    // everything counts the storage's messages itself, and the connection learnt its size: no need to ask.
    // Otherwise the phone tells; one that cannot still has its list read.
    InboxStorage found;
    found.name = readStorage();
    if (stat == 4 && storageTotal >= 0 && !found.name.isEmpty()) {
        found.total = storageTotal;
        found.used = places;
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

    QList<LinkedMessage> listed = linkParts(parts, found.name);
    int removed = reports.isEmpty() ? 0 : takeListedReports(reports);
    // Where new messages go when that is another storage, selected for reading while it is listed.
    const QStringList storages = receivingStorages();
    for (qsizetype i = 1; i < storages.size(); ++i) {
        const QString &other = storages.at(i);
        const at::Reply select = m_channel.command(selectCommand(other));
        if (!select.ok()) return failWith(select);
        m_storageAway = true;
        QList<StoredPart> otherParts;
        QList<std::pair<int, pdu::Message>> otherReports;
        int otherPlaces = 0;
        if (!listStorage(stat, &otherParts, &otherReports, &reply, &otherPlaces)) return failWith(reply);
        listed += linkParts(otherParts, other);
        if (!otherReports.isEmpty()) takeListedReports(otherReports);
        if (const at::Reply back = bringStorageBack(); !back.ok()) return failWith(back);
    }
    items = listed;
    if (removed > 0 && found.used >= removed) found.used -= removed;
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

    // The places are those of the item's own storage: never delete in another one.
    if (const at::Reply back = bringStorageBack(); !back.ok()) return failWith(back);
    const QString where = items.at(position - 1).message.storage;
    if (!where.isEmpty() && where != readStorage()) {
        const at::Reply select = m_channel.command(selectCommand(where));
        if (!select.ok()) return failWith(select);
        m_storageAway = true;
    }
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
    if (m_storageAway && m_transport.isOpen()) {
        const at::Reply back = bringStorageBack();
        if (failure == 0 && !back.ok()) failure = codeFor(back);
    }
    return failure == 0 ? succeed() : fail(failure);
}
