#include "core/gateway/gateway_engine.h"

#include "core/gateway/gateway_error.h"
#include "core/modem/pdu.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrlQuery>

using engine_error::EngineError;
using gateway_error::GatewayError;

namespace {

// Kannel's dlr-mask bits: 1 delivered, 2 failed, 4 buffered at the centre, 16 refused by the centre. The
// centre's plain acceptance (8) tells nothing the 202 of smsbox did not.
constexpr int kDlrMask = 1 | 2 | 4 | 16;

// The longest answer text kept for the status.
constexpr int kAnswerChars = 200;

// A validity such as "1D" in minutes, as sendsms's validity takes it; -1 for none.
int validityMinutes(const QString &validity)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*([MHDWmhdw])\\s*$"));
    const QRegularExpressionMatch m = form.match(validity);
    if (!m.hasMatch()) return -1;
    const int n = m.captured(1).toInt();
    switch (m.captured(2).toUpper().at(0).unicode()) {
    case 'M':
        return n;
    case 'H':
        return n * 60;
    case 'D':
        return n * 60 * 24;
    default:
        return n * 60 * 24 * 7;
    }
}

bool validNumber(const QString &number)
{
    static const QRegularExpression form(QStringLiteral("^\\+?[0-9]{1,20}$"));
    return form.match(number).hasMatch();
}

// Whether smsbox's 400 to the account check is the one a usable account gets: the check's own bad field
// ("MClass field misformed, rejected"), or the recipient refused by the account's number lists ("Number(s)
// has/have been denied by white- and/or black-lists."), which smsbox checks before the sender.
bool probeRefusedAsExpected(const QString &answer)
{
    return answer.contains(QLatin1String("misformed"), Qt::CaseInsensitive) ||
           answer.contains(QLatin1String("denied"), Qt::CaseInsensitive);
}

// smsbox's answer as one short line for the status.
QString answerText(const QByteArray &body)
{
    return QString::fromUtf8(body).simplified().left(kAnswerChars);
}

} // namespace

GatewayEngine::GatewayEngine(const GatewaySettings &settings, QObject *parent)
    : SmsEngine(parent), m_settings(settings), m_http(gatewayNetwork()), m_endpoint(m_http),
      // References of this run start at a random place, so that a report for a message of a former run
      // is not taken for one of this run's.
      m_nextReference(int(QRandomGenerator::global()->bounded(1, 1 << 30)))
{
    setTimeout(settings.Timeout);
    connect(&m_endpoint, &GatewayEndpoint::messageReceived, this,
            [this](const InboxMessage &message) { m_inbox.add(message); });
    connect(&m_endpoint, &GatewayEndpoint::reportReceived, this, &SmsEngine::deliveryReported);
}

GatewayEngine::~GatewayEngine()
{
    // Exchanges still running are ended without a verdict: nobody is left to take it.
    // (Those of exchangeNow() are its own and cannot be running here.)
    for (HttpExchange *exchange : m_inFlight.keys())
        if (exchange->parent() == this) delete exchange;
}

QString GatewayEngine::endpointUrl() const
{
    return m_endpoint.isListening() ? m_endpoint.baseUrl() : QString();
}

bool GatewayEngine::enterPin(const QString &)
{
    m_error = engine_error::code(EngineError::PinNotExpected);
    return false;
}

std::unique_ptr<HttpExchange> GatewayEngine::exchangeNow(const QUrl &url)
{
    QEventLoop loop;
    bool finished = false;
    std::unique_ptr<HttpExchange> exchange(m_http->get(
        url, timeout(),
        [&](HttpExchange *) {
            finished = true;
            loop.quit();
        },
        nullptr));
    HttpExchange *running = exchange.get();
    m_inFlight.insert(running, {});
    const auto forget = qScopeGuard([this, running] { m_inFlight.remove(running); });
    if (!finished) loop.exec();
    return exchange;
}

bool GatewayEngine::connectToPhone()
{
    if (m_busy) {
        m_error = engine_error::code(EngineError::Busy);
        return false;
    }
    m_busy = true;
    m_connecting = true;
    m_cancelled = false;
    const auto done = qScopeGuard([this] { m_busy = m_connecting = false; });
    disconnectFromPhone();
    m_answer.clear();

    const QUrl url(m_settings.SendUrl);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        m_error = gateway_error::code(GatewayError::BadAddress);
        return false;
    }
    if (!m_http) {
        m_error = gateway_error::code(GatewayError::NoNetwork);
        return false;
    }
    QString secret = m_settings.EndpointSecret;
    if (secret.isEmpty())
        secret = QString::number(QRandomGenerator::global()->generate64(), 16) +
                 QString::number(QRandomGenerator::global()->generate64(), 16);
    if (m_settings.EndpointPort < 0 || m_settings.EndpointPort > 65535 ||
        !m_endpoint.listen(m_settings.EndpointAddress, quint16(m_settings.EndpointPort), secret)) {
        m_error = gateway_error::code(GatewayError::EndpointUnavailable);
        return false;
    }

    // The account is checked with a message smsbox must refuse: its message class is out of range. smsbox
    // checks the user and password, then the recipients, then the sender, and only then the message's
    // fields, so an answer that names the field tells that this account's messages get through every check
    // before; a Kannel without a default sender ("Sender missing and no global set") answers 400 to every
    // message and is told apart. The recipient "+" is no number anybody has, should a gateway take the
    // message after all.
    QUrl probe = url;
    QUrlQuery query;
    const auto add = [&query](const QString &key, const QString &value) {
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("username"), m_settings.User);
    add(QStringLiteral("password"), m_password);
    add(QStringLiteral("to"), QStringLiteral("+"));
    add(QStringLiteral("mclass"), QStringLiteral("9"));
    if (!m_settings.Smsc.isEmpty()) add(QStringLiteral("smsc"), m_settings.Smsc);
    if (!m_settings.Sender.isEmpty()) add(QStringLiteral("from"), m_settings.Sender);
    probe.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    const std::unique_ptr<HttpExchange> exchange = exchangeNow(probe);
    int error = 0;
    switch (exchange->outcome()) {
    case HttpExchange::Outcome::NotConnected:
        error = m_cancelled ? engine_error::code(EngineError::Cancelled)
                            : gateway_error::code(GatewayError::Down);
        break;
    case HttpExchange::Outcome::Lost:
    case HttpExchange::Outcome::Pending:
        error = m_cancelled ? engine_error::code(EngineError::Cancelled)
                            : gateway_error::code(GatewayError::NoAnswer);
        break;
    case HttpExchange::Outcome::Answered:
        m_answer = answerText(exchange->body());
        if (exchange->status() == 403)
            error = gateway_error::code(GatewayError::Unauthorized);
        else if (exchange->status() == 503)
            error = gateway_error::code(GatewayError::Unavailable);
        else if (exchange->status() == 400 && !probeRefusedAsExpected(m_answer))
            error = gateway_error::code(GatewayError::AccountRefused);
        else if (exchange->status() != 400 && exchange->status() / 100 != 2)
            error = gateway_error::code(GatewayError::Refused);
        break;
    }
    if (error != 0) {
        m_endpoint.close();
        m_error = error;
        return false;
    }
    m_answer.clear();
    readStatusPage();
    m_connected = true;
    m_error = 0;
    return true;
}

// The first lines of bearerbox's status page (status.txt): its version, its state, and each SMS centre
// with its state, e.g.
//   Kannel bearerbox version `1.4.5'.
//   Status: running, uptime 0d 0h 1m 8s
//   SMSC connections:
//       fake[fake]    FAKE:42032 (online 53s, rcvd: sms 1 ...
bool GatewayEngine::readStatusPage()
{
    m_model.clear();
    m_network.clear();
    if (m_settings.StatusUrl.isEmpty()) return false;
    const std::unique_ptr<HttpExchange> exchange = exchangeNow(QUrl(m_settings.StatusUrl));
    if (exchange->outcome() != HttpExchange::Outcome::Answered || exchange->status() != 200) return false;
    const QStringList lines = QString::fromUtf8(exchange->body()).split(QLatin1Char('\n'));
    static const QRegularExpression version(QStringLiteral("^Kannel bearerbox version `([^']*)'"));
    static const QRegularExpression status(QStringLiteral("^Status: (\\w+)"));
    static const QRegularExpression smsc(QStringLiteral("^\\s+(\\S+)\\s+\\S+\\s+\\((\\w+)"));
    QStringList centres;
    bool inCentres = false;
    QString ver, state;
    for (const QString &line : lines) {
        if (const auto m = version.match(line); m.hasMatch()) ver = m.captured(1);
        if (const auto m = status.match(line); m.hasMatch()) state = m.captured(1);
        if (line.startsWith(QLatin1String("SMSC connections:"))) {
            inCentres = true;
            continue;
        }
        if (inCentres) {
            if (const auto m = smsc.match(line); m.hasMatch())
                centres << m.captured(1) + QStringLiteral(" (") + m.captured(2) + QLatin1Char(')');
            else if (!line.trimmed().isEmpty())
                inCentres = false;
        }
    }
    if (ver.isEmpty()) return false;
    m_model =
        QStringLiteral("bearerbox ") + ver + (state.isEmpty() ? QString() : QStringLiteral(", ") + state);
    m_network = centres.join(QStringLiteral(", "));
    return true;
}

void GatewayEngine::disconnectFromPhone()
{
    m_endpoint.close();
    m_connected = false;
}

int GatewayEngine::checkMessage(const QString &number, const QString &text, int *parts) const
{
    if (!m_connected) return engine_error::code(EngineError::NotConnected);
    if (!validNumber(number)) return engine_error::code(EngineError::InvalidNumber);
    const pdu::Coding coding = pdu::submitCoding(text, character() == character_set::Ucs2);
    *parts = pdu::partCount(text, coding);
    if (*parts < 0) return engine_error::code(EngineError::EncodingFailed);
    if (*parts > 1 && longMessage() == long_message::SinglePart)
        return engine_error::code(EngineError::MessageTooLong);
    if (*parts > 255) return engine_error::code(EngineError::MessageTooLong);
    return 0;
}

QUrl GatewayEngine::sendUrl(const QString &number, const QString &text, const QList<int> &references) const
{
    QUrl url(m_settings.SendUrl);
    QUrlQuery query(url);
    const auto add = [&query](const QString &key, const QString &value) {
        // Every reserved character encoded, '+' of a number included: smsbox decodes '+' as a blank.
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("username"), m_settings.User);
    add(QStringLiteral("password"), m_password);
    add(QStringLiteral("to"), number);
    add(QStringLiteral("text"), text);
    // The text travels as UTF-8; smsbox converts it into the coding asked for: GSM 7-bit (0), or UCS-2 (2)
    // for Cyrillic and anything else the GSM alphabet lacks.
    add(QStringLiteral("charset"), QStringLiteral("UTF-8"));
    const bool ucs2 = pdu::submitCoding(text, character() == character_set::Ucs2) == pdu::Coding::Ucs2;
    add(QStringLiteral("coding"), ucs2 ? QStringLiteral("2") : QStringLiteral("0"));
    if (flash()) add(QStringLiteral("mclass"), QStringLiteral("0"));
    if (const int minutes = validityMinutes(validity()); minutes > 0)
        add(QStringLiteral("validity"), QString::number(minutes));
    if (!m_settings.Smsc.isEmpty()) add(QStringLiteral("smsc"), m_settings.Smsc);
    if (!m_settings.Sender.isEmpty()) add(QStringLiteral("from"), m_settings.Sender);
    if (statusReportRequest() && m_endpoint.isListening() && !references.isEmpty()) {
        add(QStringLiteral("dlr-mask"), QString::number(kDlrMask));
        add(QStringLiteral("dlr-url"),
            m_endpoint.baseUrl() +
                QStringLiteral("/dlr?ref=%1&type=%d&to=%p&time=%T").arg(references.front()));
    }
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

int GatewayEngine::verdictOf(HttpExchange *exchange)
{
    m_answer.clear();
    switch (exchange->outcome()) {
    case HttpExchange::Outcome::NotConnected:
        return m_cancelled ? engine_error::code(EngineError::Cancelled)
                           : gateway_error::code(GatewayError::Down);
    case HttpExchange::Outcome::Lost:
    case HttpExchange::Outcome::Pending:
        return engine_error::code(EngineError::UnknownFate);
    case HttpExchange::Outcome::Answered:
        break;
    }
    const int status = exchange->status();
    if (status / 100 == 2) return 0;
    m_answer = answerText(exchange->body());
    if (status == 403) return gateway_error::code(GatewayError::Unauthorized);
    if (status == 503) return gateway_error::code(GatewayError::Unavailable);
    return gateway_error::code(GatewayError::Refused);
}

bool GatewayEngine::sendMessage(const QString &number, const QString &text)
{
    if (m_busy) {
        m_error = engine_error::code(EngineError::Busy);
        return false;
    }
    m_sentParts = 0;
    m_sentReferences.clear();
    m_answer.clear();
    m_cancelled = false;
    int parts = 0;
    if (const int error = checkMessage(number, text, &parts); error != 0) {
        m_error = error;
        return false;
    }
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    const QList<int> references{m_nextReference++};
    const std::unique_ptr<HttpExchange> exchange = exchangeNow(sendUrl(number, text, references));
    m_error = verdictOf(exchange.get());
    if (m_error != 0) return false;
    m_sentParts = parts;
    m_sentReferences = references;
    return true;
}

void GatewayEngine::startMessage(int ticket, const QString &number, const QString &text)
{
    if (m_inFlight.isEmpty()) m_cancelled = false;
    int parts = 0;
    if (const int error = checkMessage(number, text, &parts); error != 0) {
        m_verdicts.append({ticket, error, 0, {}, {}});
        return;
    }
    const QList<int> references{m_nextReference++};
    HttpExchange *exchange = m_http->get(
        sendUrl(number, text, references), timeout(),
        [this](HttpExchange *done) { onExchangeFinished(done); }, this);
    m_inFlight.insert(exchange, {ticket, parts, references});
}

void GatewayEngine::onExchangeFinished(HttpExchange *exchange)
{
    const auto it = m_inFlight.find(exchange);
    if (it == m_inFlight.end()) return;
    const Request request = *it;
    m_inFlight.erase(it);
    const int error = verdictOf(exchange);
    m_verdicts.append({request.ticket, error, error == 0 ? request.parts : 0,
                       error == 0 ? request.references : QList<int>(), m_answer});
    exchange->deleteLater();
    if (m_waitLoop) m_waitLoop->quit();
}

QList<PipelineVerdict> GatewayEngine::takeVerdicts()
{
    if (m_verdicts.isEmpty() && !m_inFlight.isEmpty()) {
        QEventLoop loop;
        m_waitLoop = &loop;
        loop.exec();
        m_waitLoop = nullptr;
    }
    QList<PipelineVerdict> taken;
    taken.swap(m_verdicts);
    if (!taken.isEmpty()) {
        m_error = taken.back().errorCode;
        m_answer = taken.back().answer;
    }
    return taken;
}

void GatewayEngine::cancel()
{
    m_cancelled = true;
    // Only requests not yet written end now; a written message is awaited for its verdict. The checks of a
    // connection send nothing and end at once.
    for (HttpExchange *exchange : m_inFlight.keys())
        if (!exchange->written() || m_connecting) exchange->abort();
}
