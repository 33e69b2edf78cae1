// Delivery reports: asking the phone for them, and taking them routed, announced or listed.
#include "core/modem/modem_engine_p.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcReports, "palomir.modem.reports", QtWarningMsg)

namespace {

// Announced reports kept for the next call; a phone that announces more between two calls has them
// listed by the next refresh anyway.
constexpr int MaxStoredReports = 100;

bool stopped(const at::Reply &reply)
{
    return reply.status == at::Status::Timeout || reply.status == at::Status::Closed ||
           reply.status == at::Status::Cancelled || reply.status == at::Status::Busy;
}

DeliveryReport::Verdict verdictOf(int status)
{
    switch (pdu::deliveryStatus(status)) {
    case pdu::DeliveryStatus::Delivered:
        return DeliveryReport::Verdict::Delivered;
    case pdu::DeliveryStatus::Failed:
        return DeliveryReport::Verdict::Failed;
    case pdu::DeliveryStatus::Pending:
    case pdu::DeliveryStatus::Unknown:
        break;
    }
    // A reserved TP-ST is no verdict either way: the message is not called delivered or lost on it.
    return DeliveryReport::Verdict::Pending;
}

} // namespace

at::Reply ModemEngine::Impl::routeReports()
{
    m_routeAsked = true;
    // Phase 2 (AT+CSMS=0): a routed report needs no AT+CNMA, which a phone in phase 2+ would wait for and,
    // without it, stop routing. A phone without AT+CSMS knows no other phase.
    at::Reply test;
    if (m_chains) {
        test = m_channel.command("AT+CSMS=0;+CNMI=?");
        if (stopped(test)) return test;
    }
    if (!test.ok()) {
        const at::Reply phase = m_channel.command("AT+CSMS=0");
        if (stopped(phase)) return phase;
        test = m_channel.command("AT+CNMI=?");
        if (stopped(test)) return test;
    }
    // Routed where the phone can (nothing to read back, no storage filled), else stored and announced.
    QList<int> routes{1, 2};
    if (const auto ranges = test.ok() ? at::parse::cnmiTest(test.lines) : std::nullopt;
        ranges && ranges->size() >= 4) {
        routes.removeIf([&](int ds) { return !ranges->at(3).contains(ds); });
    }
    for (const int ds : routes) {
        const at::Reply set = m_channel.command("AT+CNMI=2,1,0," + QByteArray::number(ds) + ",0");
        if (stopped(set) || set.ok()) return set;
    }
    // Neither: new messages are still to be stored, not routed past the inbox.
    qCInfo(lcReports) << "the phone hands no status reports over";
    at::Reply plain = m_channel.command("AT+CNMI=2,1,0,0,0");
    // Refused too: the phone stores new messages already or cannot be told (see keepNewMessages).
    if (!stopped(plain)) plain.status = at::Status::Ok;
    return plain;
}

void ModemEngine::Impl::onNotice(const QByteArray &line)
{
    if (!line.startsWith("+CDSI:")) return;
    const std::optional<at::parse::StoredNotice> stored = at::parse::storedNotice(line);
    if (!stored) {
        qCWarning(lcReports) << "unreadable report notice:" << line;
        return;
    }
    for (const at::parse::StoredNotice &known : std::as_const(m_storedReports))
        if (known.index == stored->index && known.storage == stored->storage) return;
    if (m_storedReports.size() >= MaxStoredReports) return;
    m_storedReports.append(*stored);
}

void ModemEngine::Impl::onRoutedReport(const QByteArray &header, const QByteArray &body)
{
    if (!header.startsWith("+CDS:")) return;
    const std::optional<int> length = at::parse::cdsLength(header);
    const pdu::DecodeResult decoded = pdu::decodeRouted(body, length.value_or(-1));
    if (decoded.error != pdu::Error::None || decoded.message.kind != pdu::Message::Kind::StatusReport) {
        qCWarning(lcReports) << "status report dropped, its PDU does not decode:" << header << body;
        return;
    }
    queueReport(decoded.message);
}

void ModemEngine::Impl::queueReport(const pdu::Message &report)
{
    DeliveryReport r;
    r.reference = report.messageReference;
    r.recipient = report.address.value;
    r.status = report.status;
    r.verdict = verdictOf(report.status);
    r.reported = report.discharge;
    m_reports.append(r);
    scheduleReports();
}

void ModemEngine::Impl::scheduleReports()
{
    if (m_busy || m_reportsPosted || m_reports.isEmpty() || !m_owner) return;
    m_reportsPosted = true;
    // From the event loop: the channel may be reading now, and a receiver may want to call the engine.
    QMetaObject::invokeMethod(
        m_owner.data(),
        [weak = weak_from_this()] {
            if (const std::shared_ptr<Impl> d = weak.lock()) d->deliverReports();
        },
        Qt::QueuedConnection);
}

void ModemEngine::Impl::deliverReports()
{
    m_reportsPosted = false;
    // A call began meanwhile: its end hands them on.
    if (m_busy || !m_owner) return;
    const QList<DeliveryReport> reports = std::exchange(m_reports, {});
    const QPointer<ModemEngine> owner = m_owner;
    for (const DeliveryReport &report : reports) {
        if (!owner) return;
        emit owner->deliveryReported(report);
    }
}

at::Reply ModemEngine::Impl::bringStorageBack()
{
    at::Reply back;
    back.status = at::Status::Ok;
    if (!m_storageAway) return back;
    back = m_channel.command(selectCommand(readStorage()));
    if (back.ok()) m_storageAway = false;
    return back;
}

QString ModemEngine::Impl::readStorage() const
{
    if (!keptStorage.isEmpty()) return keptStorage;
    const QString chosen = settings.messageMemory.trimmed().toUpper();
    return chosen.isEmpty() ? inboxStorage.name : chosen;
}

void ModemEngine::Impl::readStoredReports()
{
    // Stopped by the user: nothing more goes to the phone in this call.
    if (m_cancelled) return;
    // An announcement may have come just now, with nothing reading the port since.
    if (state == ConnectionState::Connected) m_channel.readArrived();
    if (m_storedReports.isEmpty() || state != ConnectionState::Connected || !m_transport.isOpen()) return;
    // Places are read in the inbox's storage: not while another one is still selected.
    if (!bringStorageBack().ok()) return;
    // What the call itself came to stays its outcome.
    const int outcome = error;
    const QString current = readStorage();
    const QList<at::parse::StoredNotice> stored = std::exchange(m_storedReports, {});

    enum class Found { Taken, NotThere, Stop };
    auto readOne = [this](int index) {
        const at::Reply read = m_channel.command("AT+CMGR=" + QByteArray::number(index));
        if (stopped(read)) return Found::Stop;
        const std::optional<at::parse::ListedMessage> entry =
            read.ok() ? at::parse::cmgr(read.lines) : std::nullopt;
        if (!entry) return Found::NotThere; // gone already, or never there
        const pdu::DecodeResult decoded = pdu::decode(entry->pdu);
        // Only the report the notice announced goes, new and so unread: the place may hold a message by now,
        // or, on a phone that names the wrong storage, anything at all.
        if (decoded.error != pdu::Error::None || decoded.message.kind != pdu::Message::Kind::StatusReport ||
            entry->stat != 0) {
            qCWarning(lcReports) << "announced report at" << index << "is none; left in place";
            return Found::NotThere;
        }
        queueReport(decoded.message);
        return stopped(m_channel.command("AT+CMGD=" + QByteArray::number(index))) ? Found::Stop
                                                                                  : Found::Taken;
    };

    // Reads the notices' places: those in the storage the inbox reads first, then each other storage in turn
    // (many phones keep reports in "SR"), which is selected for reading only while they are read and the
    // inbox's put back after. Gives the notices whose place held no report; false when nothing more can go
    // to the phone.
    auto readPlaces = [&](const QList<at::parse::StoredNotice> &notices,
                          QList<at::parse::StoredNotice> *missed) {
        QStringList storages{QString()};
        for (const at::parse::StoredNotice &notice : notices) {
            const QString name = notice.storage == current ? QString() : notice.storage;
            if (!storages.contains(name)) storages.append(name);
        }
        for (const QString &storage : std::as_const(storages)) {
            if (!storage.isEmpty()) {
                // Without knowing the inbox's storage there is no putting it back.
                static const QRegularExpression storageName(QStringLiteral("^[A-Z]{2}$"));
                if (current.isEmpty() || !storageName.match(storage).hasMatch()) continue;
                const at::Reply select = m_channel.command(selectCommand(storage));
                if (stopped(select)) return false;
                if (!select.ok()) {
                    for (const at::parse::StoredNotice &notice : notices)
                        if (notice.storage == storage) missed->append(notice);
                    continue;
                }
                m_storageAway = true;
            }
            bool going = true;
            for (const at::parse::StoredNotice &notice : notices) {
                const QString name = notice.storage == current ? QString() : notice.storage;
                if (name != storage) continue;
                const Found found = readOne(notice.index);
                if (found == Found::NotThere) missed->append(notice);
                if (!(going = found != Found::Stop)) break;
            }
            if (!storage.isEmpty()) {
                // Until it is back, the inbox would list the reports' storage: the next refresh selects it
                // first.
                if (!bringStorageBack().ok()) {
                    qCWarning(lcReports) << "the inbox's storage could not be selected again";
                    return false;
                }
            }
            if (!going) return false;
        }
        return true;
    };

    QList<at::parse::StoredNotice> missed;
    if (readPlaces(stored, &missed)) {
        // Some modules announce a report in "SM" and store it in "SR": it is looked for there too.
        QList<at::parse::StoredNotice> elsewhere;
        for (at::parse::StoredNotice notice : std::as_const(missed)) {
            if (notice.storage == QLatin1String("SR")) continue;
            notice.storage = QStringLiteral("SR");
            elsewhere.append(notice);
        }
        QList<at::parse::StoredNotice> nowhere;
        if (!elsewhere.isEmpty()) readPlaces(elsewhere, &nowhere);
    }
    error = outcome;
}

int ModemEngine::Impl::takeListedReports(const QList<std::pair<int, pdu::Message>> &reports)
{
    int removed = 0;
    for (const auto &[index, report] : reports) {
        queueReport(report);
        m_storedReports.removeIf(
            [index = index](const at::parse::StoredNotice &n) { return n.index == index; });
        const at::Reply gone = m_channel.command("AT+CMGD=" + QByteArray::number(index));
        if (gone.ok()) ++removed;
        if (stopped(gone)) break;
    }
    return removed;
}
