/*
 * Turns smsbox's HTTP calls into messageReceived and reportReceived signals. listen() stores the
 * secret and opens a listener whose callback sends every request through handle(), which checks
 * the secret before anything else and then reads the query by its kind, "incoming" or "dlr".
 * Parameters are taken as raw bytes from the encoded query, so decodeText can decode a message's
 * text by its coding and charset. close() drops the listener, and port() and baseUrl() give 0 or
 * empty while none exists.
 */
#include "core/gateway/gateway_endpoint.h"

#include "core/gateway/gateway_network.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QUrlQuery>

namespace {

// A parameter's bytes as smsbox sent them: '+' is a blank, %XX the byte.
QByteArray rawValue(const QUrlQuery &query, const QString &key)
{
    // FullyEncoded keeps the %XX escapes intact. '+' becomes a blank before percent-decoding, so
    // an escaped %2B still decodes to a real '+'.
    QByteArray value = query.queryItemValue(key, QUrl::FullyEncoded).toLatin1();
    value.replace('+', ' ');
    return QByteArray::fromPercentEncoding(value);
}

QString textValue(const QUrlQuery &query, const QString &key)
{
    return QString::fromUtf8(rawValue(query, key));
}

// Compares in a time that does not depend on where the first difference is.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // Only a length mismatch ends the comparison early; equal lengths always scan every byte.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QDateTime timeValue(const QUrlQuery &query)
{
    bool ok = false;
    const qint64 seconds = rawValue(query, QStringLiteral("time")).toLongLong(&ok);
    // A missing, non-numeric, zero or negative time gives an invalid QDateTime, and each caller
    // decides what to do with that.
    return ok && seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
}

// Kannel's dlr types (%d): 1 delivered, 2 failed at the phone, 4 buffered by the centre, 8 taken by the
// centre, 16 refused by the centre.
std::optional<DeliveryReport::Verdict> verdictOf(int type)
{
    switch (type) {
    case 1:
        return DeliveryReport::Verdict::Delivered;
    case 2:
    case 16:
        return DeliveryReport::Verdict::Failed;
    case 4:
    case 8:
        return DeliveryReport::Verdict::Pending;
    default:
        return std::nullopt;
    }
}

} // namespace

GatewayEndpoint::GatewayEndpoint(GatewayNetwork *network, QObject *parent)
    : QObject(parent), m_network(network)
{}

GatewayEndpoint::~GatewayEndpoint() = default;

bool GatewayEndpoint::listen(const QString &address, quint16 port, const QString &secret)
{
    // Closing first means a failed listen leaves the endpoint closed rather than still on the
    // former address.
    close();
    if (secret.isEmpty() || !m_network) return false;
    m_secret = secret.toUtf8();
    std::unique_ptr<HttpListener> listener(
        m_network->listener([this](const QString &given, const QString &kind,
                                   const QUrlQuery &query) { return int(handle(given, kind, query)); },
                            nullptr));
    if (!listener->listen(address, port)) return false;
    m_listener = std::move(listener);
    return true;
}

void GatewayEndpoint::close()
{
    m_listener.reset();
}

bool GatewayEndpoint::isListening() const
{
    return m_listener != nullptr;
}

quint16 GatewayEndpoint::port() const
{
    return m_listener ? m_listener->port() : 0;
}

QString GatewayEndpoint::baseUrl() const
{
    if (!m_listener) return {};
    return QStringLiteral("http://%1:%2/%3")
        .arg(m_listener->urlHost())
        .arg(m_listener->port())
        .arg(QString::fromUtf8(m_secret));
}

GatewayEndpoint::Answer GatewayEndpoint::handle(const QString &given, const QString &kind,
                                                const QUrlQuery &query)
{
    // The secret is checked before the kind, so a wrong secret gets 403 even for an unknown path.
    if (!sameSecret(given.toUtf8(), m_secret)) return Answer::Forbidden;
    if (kind == QLatin1String("incoming")) {
        InboxMessage message;
        message.sender = textValue(query, QStringLiteral("from")).trimmed();
        if (message.sender.isEmpty() || !query.hasQueryItem(QStringLiteral("text")))
            return Answer::BadRequest;
        bool codingOk = false;
        int coding = rawValue(query, QStringLiteral("coding")).toInt(&codingOk);
        // A missing or non-numeric coding counts as 0, the 7-bit case in decodeText.
        if (!codingOk) coding = 0;
        message.text = decodeText(rawValue(query, QStringLiteral("text")), coding,
                                  rawValue(query, QStringLiteral("charset")));
        message.timestamp = timeValue(query);
        // A message without a usable time is stamped with the time it arrived here.
        if (!message.timestamp.isValid()) message.timestamp = QDateTime::currentDateTimeUtc();
        emit messageReceived(message);
        return Answer::Taken;
    }
    if (kind == QLatin1String("dlr")) {
        bool refOk = false, typeOk = false;
        const int reference = rawValue(query, QStringLiteral("ref")).toInt(&refOk);
        const auto verdict = verdictOf(rawValue(query, QStringLiteral("type")).toInt(&typeOk));
        // For example, type=8 gives Pending, while type=3 has no verdict and is refused with 400.
        if (!refOk || !typeOk || !verdict) return Answer::BadRequest;
        DeliveryReport report;
        report.reference = reference;
        report.recipient = textValue(query, QStringLiteral("to")).trimmed();
        report.verdict = *verdict;
        // Unlike an incoming message, a report keeps an invalid time when none was given.
        report.reported = timeValue(query);
        emit reportReceived(report);
        return Answer::Taken;
    }
    return Answer::BadRequest;
}

QString GatewayEndpoint::decodeText(const QByteArray &raw, int coding, const QByteArray &charset)
{
    // coding 2: UCS-2, which smsbox hands over as it came unless it could recode it (mo-recode).
    if (coding == 2) {
        // With coding 2 the charset is ignored and the bytes are always read as big-endian UTF-16.
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return utf16(raw);
    }
    const QByteArray name = charset.trimmed();
    // For any other coding, a charset that Qt knows (such as "UTF-8") decides the decoding; an
    // unknown name falls through.
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) return decoder(raw);
    }
    if (coding == 0) {
        // A 7-bit text without a charset: smsbox's internal UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(raw);
        if (!utf8.hasError()) return text;
    }
    // Latin-1 maps every byte to a character, so this last step cannot fail.
    return QString::fromLatin1(raw);
}
