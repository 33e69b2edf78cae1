/*
 * Runs GatewayEngine against StandinSendsms, a loopback HTTP server that records each sendsms
 * request and answers as its fields say, and against plain GETs to the engine's own endpoint. Most
 * tests connect through connectedEngine and then clear the recorded requests, so counts cover only
 * what the test itself sends. Sending is checked through sendMessage, which returns its result
 * directly. It is also checked through the SendPipeline interface, where startMessage queues work
 * under a ticket and takeVerdicts is polled until outstanding() is zero. Incoming messages and
 * delivery reports arrive as GETs to the endpoint and are read back through inbox() and the
 * deliveryReported signal.
 */
#include "core/gateway/gateway_engine.h"
#include "core/gateway/gateway_error.h"
#include "core/modem/engine_error.h"

#include "core/gateway/standin_sendsms.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using engine_error::EngineError;
using gateway_error::GatewayError;

// Lets the server's behaviour be a data column in send_data.
Q_DECLARE_METATYPE(StandinSendsms::Behaviour)

namespace {

// The code for a request that was written but never answered, so the message may or may not have
// gone.
const int kUnknownFate = engine_error::code(EngineError::UnknownFate);

// The timeout is in milliseconds. The port 0 lets the endpoint take any free port, and the secret
// "s3cret" is what the endpoint rows put in the path.
GatewaySettings settingsFor(const QString &url, int timeoutMs = 5000)
{
    GatewaySettings s;
    s.SendUrl = url;
    s.User = QStringLiteral("palomir");
    s.EndpointPort = 0; // any free port
    s.EndpointSecret = QStringLiteral("s3cret");
    s.Timeout = timeoutMs;
    return s;
}

// An engine connected to the stand-in, whose probe the stand-in has answered as smsbox does.
std::unique_ptr<GatewayEngine> connectedEngine(StandinSendsms &standin, int timeoutMs = 5000)
{
    auto engine = std::make_unique<GatewayEngine>(settingsFor(standin.url(), timeoutMs));
    engine->setPassword(QStringLiteral("pw"));
    // The probe is answered with smsbox's refusal of the bad message class, which connecting_data
    // shows counts as success. The recorded probe is then cleared and the server set back to
    // accepting, so each test counts only its own requests.
    standin.status = 400;
    standin.body = "MClass field misformed, rejected";
    if (!engine->connectToPhone()) return nullptr;
    standin.requests.clear();
    standin.status = 202;
    standin.body = "0: Accepted for delivery";
    return engine;
}

// A GET to the engine's endpoint; the HTTP status.
int get(const QString &url)
{
    // Each call uses its own manager and waits up to 5 s for the reply to finish: -1 means no
    // reply in time, otherwise the HTTP status is returned.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(5000)) return -1;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

} // namespace

class TestGatewayEngine : public QObject
{
    Q_OBJECT
private slots:
    void connecting_data();
    void connecting();
    void connectingWithTheEndpointPortTaken();
    void send_data();
    void send();
    void sendRequest_data();
    void sendRequest();
    void reportsAskedOnlyWhenWanted();
    void pipelineKeepsSeveralInFlight();
    void pipelineGivesEachMessageOneVerdict();
    void pipelineStopLeavesUnwrittenUnsent();
    void endpoint_data();
    void endpoint();
    void reports_data();
    void reports();
    void inboxDeletesFromTheListOnly();
};

// The check of the account sends nothing: it names no recipient, and smsbox's refusal for that is success.
void TestGatewayEngine::connecting_data()
{
    // down rows point the engine at a port that was free a moment earlier; an error of 0 means
    // connecting must succeed.
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");

    // smsbox refuses the check's message for its bad field only when the account passed every check before.
    QTest::newRow("account good") << false << 400 << QByteArray("MClass field misformed, rejected") << 0;
    QTest::newRow("account with a number list")
        << false << 400 << QByteArray("Number(s) has/have been denied by white- and/or black-lists.") << 0;
    QTest::newRow("no sender for the account")
        << false << 400 << QByteArray("Sender missing and no global set, rejected")
        << gateway_error::code(GatewayError::AccountRefused);
    QTest::newRow("wrong password") << false << 403 << QByteArray("Authorization failed for sendsms")
                                    << gateway_error::code(GatewayError::Unauthorized);
    QTest::newRow("not a sendsms address")
        << false << 404 << QByteArray("Unknown service") << gateway_error::code(GatewayError::Refused);
    QTest::newRow("gateway down") << true << 0 << QByteArray() << gateway_error::code(GatewayError::Down);
}

void TestGatewayEngine::connecting()
{
    QFETCH(bool, down);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    StandinSendsms standin;
    standin.status = status;
    standin.body = body;
    GatewayEngine engine(settingsFor(down ? StandinSendsms::downUrl() : standin.url()));
    engine.setPassword(QStringLiteral("pw"));

    QCOMPARE(engine.connectToPhone(), error == 0);
    QCOMPARE(engine.errorCode(), error);
    QCOMPARE(engine.isConnected(), error == 0);
    // The endpoint is open exactly while connected.
    QCOMPARE(engine.endpointUrl().isEmpty(), error != 0);
    if (!down) {
        QCOMPARE(standin.requests.size(), 1);
        const QUrlQuery query(standin.requests.front());
        // Nobody's number and a message class smsbox refuses: nothing can be sent.
        QCOMPARE(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), QStringLiteral("+"));
        QCOMPARE(query.queryItemValue(QStringLiteral("mclass")), QStringLiteral("9"));
        QVERIFY(!query.hasQueryItem(QStringLiteral("text")));
        QCOMPARE(query.queryItemValue(QStringLiteral("username")), QStringLiteral("palomir"));
        QCOMPARE(query.queryItemValue(QStringLiteral("password")), QStringLiteral("pw"));
    }
    // On a refusal the engine keeps smsbox's body, read as Latin-1, as its gateway answer.
    if (error != 0 && !down) QCOMPARE(engine.gatewayAnswer(), QString::fromLatin1(body));
}

void TestGatewayEngine::connectingWithTheEndpointPortTaken()
{
    // The endpoint port is already held by another listener, so connecting fails with
    // EndpointUnavailable and no probe is ever sent.
    StandinSendsms standin;
    standin.status = 400;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    GatewaySettings s = settingsFor(standin.url());
    s.EndpointPort = taken.serverPort();
    GatewayEngine engine(s);
    QVERIFY(!engine.connectToPhone());
    QCOMPARE(engine.errorCode(), gateway_error::code(GatewayError::EndpointUnavailable));
    QCOMPARE(standin.requests.size(), 0);

    // A non-HTTP send address is refused as BadAddress; the port goes back to 0 so that the
    // endpoint cannot be the cause.
    s.SendUrl = QStringLiteral("ftp://127.0.0.1/x");
    s.EndpointPort = 0;
    GatewayEngine badAddress(s);
    QVERIFY(!badAddress.connectToPhone());
    QCOMPARE(badAddress.errorCode(), gateway_error::code(GatewayError::BadAddress));
}

// Every outcome of one request: each message is written at most once, and only an answer of smsbox's decides
// it was not sent; a request written without an answer is of unknown fate.
void TestGatewayEngine::send_data()
{
    // answer is the gateway text the engine must keep: smsbox's body on a refusal, empty on
    // success or when nothing came back.
    QTest::addColumn<StandinSendsms::Behaviour>("behaviour");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("answer");

    using B = StandinSendsms::Behaviour;
    QTest::newRow("accepted") << B::Answer << 202 << QByteArray("0: Accepted for delivery") << false << 0
                              << QString();
    QTest::newRow("queued") << B::Answer << 202 << QByteArray("3: Queued for later delivery") << false << 0
                            << QString();
    QTest::newRow("wrong password") << B::Answer << 403 << QByteArray("Authorization failed for sendsms")
                                    << false << gateway_error::code(GatewayError::Unauthorized)
                                    << QStringLiteral("Authorization failed for sendsms");
    QTest::newRow("refused with smsbox's reason")
        << B::Answer << 400 << QByteArray("Number(s) has/have been denied by white- and/or black-lists.")
        << false << gateway_error::code(GatewayError::Refused)
        << QStringLiteral("Number(s) has/have been denied by white- and/or black-lists.");
    QTest::newRow("temporarily unavailable")
        << B::Answer << 503 << QByteArray("Sendsms temporarily unavailable") << false
        << gateway_error::code(GatewayError::Unavailable)
        << QStringLiteral("Sendsms temporarily unavailable");
    // Close reads the request and drops the connection, while Silent never answers and the 700 ms
    // timeout given to connectedEngine ends the wait. Both give UnknownFate because the request
    // was written.
    QTest::newRow("answer lost: connection closed")
        << B::Close << 0 << QByteArray() << false << kUnknownFate << QString();
    QTest::newRow("slow gateway: no answer in time")
        << B::Silent << 0 << QByteArray() << false << kUnknownFate << QString();
    QTest::newRow("gateway went down")
        << B::Answer << 0 << QByteArray() << true << gateway_error::code(GatewayError::Down) << QString();
}

void TestGatewayEngine::send()
{
    QFETCH(StandinSendsms::Behaviour, behaviour);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, down);
    QFETCH(int, error);
    QFETCH(QString, answer);
    StandinSendsms standin;
    auto engine = connectedEngine(standin, 700);
    QVERIFY(engine);
    standin.behaviour = behaviour;
    standin.status = status;
    standin.body = body;
    if (down) {
        // The gateway is gone after the connection: a new address where nothing listens.
        GatewaySettings s = engine->settings();
        s.SendUrl = StandinSendsms::downUrl();
        engine = std::make_unique<GatewayEngine>(s);
        standin.status = 400;
        // This row ends here: connecting already fails with Down, so sendMessage is never reached.
        QVERIFY(!engine->connectToPhone());
        QCOMPARE(engine->errorCode(), gateway_error::code(GatewayError::Down));
        return;
    }

    // Whatever the outcome, exactly one request was written. Parts and references are counted only
    // on success, and mayHaveGone must hold just for UnknownFate.
    const bool sent = engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("Hello"));
    QCOMPARE(sent, error == 0);
    QCOMPARE(engine->errorCode(), error);
    QCOMPARE(engine->gatewayAnswer(), answer);
    QCOMPARE(standin.requests.size(), 1);
    QCOMPARE(engine->sentParts(), error == 0 ? 1 : 0);
    QCOMPARE(engine->sentReferences().size(), error == 0 ? 1 : 0);
    QCOMPARE(engine_error::mayHaveGone(engine->errorCode()), error == kUnknownFate);
}

// What smsbox is asked: the text in UTF-8 with the coding that carries it (UCS-2 for Cyrillic), the number
// with its '+' intact, and the message options.
void TestGatewayEngine::sendRequest_data()
{
    // coding is what smsbox is asked for: "0" for the Latin rows and "2" (UCS-2) for Cyrillic.
    // parts is how many SMS the text takes.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<QString>("coding");
    QTest::addColumn<int>("parts");

    QTest::newRow("latin") << QStringLiteral("Meeting at 15:00 & bring {docs}") << false << QString() << "0"
                           << 1;
    QTest::newRow("cyrillic") << QStringLiteral("Привет, мир! ёЁ №5 «кавычки»") << false << QString() << "2"
                              << 1;
    // 71 characters of Ж are one more than a single UCS-2 message holds (70), so the text goes as
    // 2 parts.
    QTest::newRow("cyrillic, long") << QString(71, QChar(0x0416)) << false << QString() << "2" << 2;
    QTest::newRow("flash, a day") << QStringLiteral("Flash") << true << QStringLiteral("1D") << "0" << 1;
    // '+', '%', '?', '&' and '=' in the text must be escaped, or the decoding below would turn
    // them into a blank, a byte or a parameter break.
    QTest::newRow("plus and percent in the text")
        << QStringLiteral("a+b=100% ?&x=y") << false << QStringLiteral("12H") << "0" << 1;
}

void TestGatewayEngine::sendRequest()
{
    QFETCH(QString, text);
    QFETCH(bool, flash);
    QFETCH(QString, validity);
    QFETCH(QString, coding);
    QFETCH(int, parts);
    StandinSendsms standin;
    GatewaySettings s = settingsFor(standin.url());
    s.Smsc = QStringLiteral("modems");
    s.Sender = QStringLiteral("Palomir");
    GatewayEngine engine(s);
    // The password holds '&', a blank and '+', so it too must be escaped to come back intact.
    engine.setPassword(QStringLiteral("p&ss word+"));
    // The same connect sequence as connectedEngine, done by hand because this engine needs Smsc
    // and Sender set first.
    standin.status = 400;
    standin.body = "MClass field misformed, rejected";
    QVERIFY(engine.connectToPhone());
    standin.requests.clear();
    standin.status = 202;
    engine.setFlash(flash);
    engine.setValidity(validity);

    QVERIFY(engine.sendMessage(QStringLiteral("+79161234567"), text));
    QCOMPARE(engine.sentParts(), parts);
    QCOMPARE(standin.requests.size(), 1);
    // As smsbox decodes it: '+' is a blank, %XX a byte.
    QByteArray encoded = standin.requests.front().query(QUrl::FullyEncoded).toLatin1();
    QHash<QString, QString> q;
    // Each pair is cut at its first '=' and decoded the way smsbox decodes it, so a '+' sent
    // unescaped would come back as a blank and fail the compare.
    for (const QByteArray &pair : encoded.split('&')) {
        QByteArray value = pair.mid(pair.indexOf('=') + 1);
        value.replace('+', ' ');
        q.insert(QString::fromLatin1(pair.left(pair.indexOf('='))),
                 QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    QCOMPARE(q.value(QStringLiteral("to")), QStringLiteral("+79161234567"));
    QCOMPARE(q.value(QStringLiteral("text")), text);
    QCOMPARE(q.value(QStringLiteral("password")), QStringLiteral("p&ss word+"));
    QCOMPARE(q.value(QStringLiteral("charset")), QStringLiteral("UTF-8"));
    QCOMPARE(q.value(QStringLiteral("coding")), coding);
    QCOMPARE(q.value(QStringLiteral("smsc")), QStringLiteral("modems"));
    QCOMPARE(q.value(QStringLiteral("from")), QStringLiteral("Palomir"));
    QCOMPARE(q.contains(QStringLiteral("mclass")), flash);
    if (flash) QCOMPARE(q.value(QStringLiteral("mclass")), QStringLiteral("0"));
    // Validity is sent in minutes: 1D is 1440 and 12H is 720. For an empty validity, minutes.value
    // gives an empty string, which matches a request with no validity value.
    const QHash<QString, QString> minutes{{QStringLiteral("1D"), QStringLiteral("1440")},
                                          {QStringLiteral("12H"), QStringLiteral("720")}};
    QCOMPARE(q.value(QStringLiteral("validity")), minutes.value(validity));
}

void TestGatewayEngine::reportsAskedOnlyWhenWanted()
{
    StandinSendsms standin;
    auto engine = connectedEngine(standin);
    QVERIFY(engine);
    QVERIFY(engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("no report")));
    // Until setStatusReportRequest(true) is called, no dlr-url is sent at all.
    QVERIFY(!QUrlQuery(standin.requests.back()).hasQueryItem(QStringLiteral("dlr-url")));

    engine->setStatusReportRequest(true);
    QVERIFY(engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("report")));
    const QUrlQuery query(standin.requests.back());
    const QString dlrUrl = query.queryItemValue(QStringLiteral("dlr-url"), QUrl::FullyDecoded);
    // The report comes back to this run's endpoint, with the secret and the message's own reference.
    QVERIFY2(dlrUrl.startsWith(engine->endpointUrl() + QStringLiteral("/dlr?")), qPrintable(dlrUrl));
    // The ref in the dlr-url is the engine's first sentReferences value followed by '&'. type=%d
    // is left for smsbox to fill in, and the reports rows refuse it when it comes back unfilled.
    QVERIFY(dlrUrl.contains(QStringLiteral("ref=%1&").arg(engine->sentReferences().value(0))));
    QVERIFY(dlrUrl.contains(QStringLiteral("type=%d")));
    // Bit 1 of dlr-mask asks for the delivered report.
    QVERIFY(query.queryItemValue(QStringLiteral("dlr-mask")).toInt() & 1);
    const int first = engine->sentReferences().value(0);
    QVERIFY(engine->sendMessage(QStringLiteral("+79161234567"), QStringLiteral("another")));
    // A second message gets a new reference, so reports for the two can be told apart.
    QVERIFY(engine->sentReferences().value(0) != first);
}

void TestGatewayEngine::pipelineKeepsSeveralInFlight()
{
    StandinSendsms standin;
    GatewaySettings s = settingsFor(standin.url());
    // InFlight 4 is the depth the pipeline may keep; the 50 ms delay holds each request open long
    // enough for others to overlap it.
    s.InFlight = 4;
    GatewayEngine engine(s);
    standin.status = 400;
    standin.body = "MClass field misformed, rejected";
    QVERIFY(engine.connectToPhone());
    standin.requests.clear();
    standin.status = 202;
    standin.delayMs = 50;
    SendPipeline &pipeline = engine;
    int ticket = 0, verdicts = 0;
    // Messages are started until pipelineDepth of them are outstanding, then verdicts are
    // collected. The loop ends once all 12 are started and none is outstanding.
    while (ticket < 12 || pipeline.outstanding() > 0) {
        while (ticket < 12 && pipeline.outstanding() < pipeline.pipelineDepth()) {
            ++ticket;
            // ticket % 10 gives the last digit, so tickets 1 to 12 end in 1 to 9, 0, 1 and 2.
            pipeline.startMessage(ticket, QStringLiteral("+7916000000%1").arg(ticket % 10),
                                  QStringLiteral("x"));
        }
        verdicts += int(pipeline.takeVerdicts().size());
    }
    QCOMPARE(verdicts, 12);
    QCOMPARE(standin.requests.size(), 12);
    // mostOpen above 1 shows the requests overlapped, and at most 4 shows the depth was kept.
    QVERIFY2(standin.mostOpen > 1 && standin.mostOpen <= 4, qPrintable(QString::number(standin.mostOpen)));
}

// Each started message gets exactly one verdict, whatever became of its request; a lost answer is unknown
// fate and the engine writes nothing again by itself.
void TestGatewayEngine::pipelineGivesEachMessageOneVerdict()
{
    StandinSendsms standin;
    auto engine = connectedEngine(standin, 700);
    QVERIFY(engine);
    // Chooses the answer by the text: "refuse" gets a 400 with smsbox's reason, and "ok" is
    // accepted.
    standin.answerFor = [](const QUrlQuery &q) -> std::pair<int, QByteArray> {
        const QString text = q.queryItemValue(QStringLiteral("text"));
        if (text == QLatin1String("refuse")) return {400, "Not routable. Do not try again."};
        if (text == QLatin1String("lose")) return {0, {}};
        return {202, "0: Accepted for delivery"};
    };
    SendPipeline &pipeline = *engine;
    const QStringList texts{QStringLiteral("ok"), QStringLiteral("refuse"), QStringLiteral("ok"),
                            QStringLiteral("bad number"), QStringLiteral("ok")};
    // Ticket i + 1 carries text i. Ticket 4 gets "12ab", a number with letters in it, and the rest
    // all get one valid number.
    for (int i = 0; i < texts.size(); ++i)
        pipeline.startMessage(i + 1, i == 3 ? QStringLiteral("12ab") : QStringLiteral("+79160000001"),
                              texts[i]);
    QHash<int, PipelineVerdict> got;
    // Verdicts are collected until none is outstanding, failing if a ticket is seen twice.
    while (pipeline.outstanding() > 0)
        for (const PipelineVerdict &v : pipeline.takeVerdicts()) {
            QVERIFY2(!got.contains(v.ticket), "a second verdict for one message");
            got.insert(v.ticket, v);
        }
    QCOMPARE(got.size(), 5);
    QCOMPARE(got[1].errorCode, 0);
    QCOMPARE(got[1].parts, 1);
    QCOMPARE(got[1].references.size(), 1);
    QCOMPARE(got[2].errorCode, gateway_error::code(GatewayError::Refused));
    QCOMPARE(got[2].answer, QStringLiteral("Not routable. Do not try again."));
    // Ticket 4 is rejected inside the engine, which the request count below confirms.
    QCOMPARE(got[4].errorCode, engine_error::code(EngineError::InvalidNumber));
    // The invalid number never reached the gateway.
    QCOMPARE(standin.requests.size(), 4);

    // With a silent server and the 700 ms timeout, the one verdict is UnknownFate, and a request
    // count up by exactly one shows the engine wrote nothing again.
    standin.answerFor = nullptr;
    standin.behaviour = StandinSendsms::Behaviour::Silent;
    pipeline.startMessage(6, QStringLiteral("+79160000001"), QStringLiteral("slow"));
    QList<PipelineVerdict> slow;
    while (pipeline.outstanding() > 0)
        slow += pipeline.takeVerdicts();
    QCOMPARE(slow.size(), 1);
    QCOMPARE(slow[0].errorCode, kUnknownFate);
    QCOMPARE(standin.requests.size(), 5);
}

// Stop (cancel) ends the requests not yet written; a written one is awaited for its verdict.
void TestGatewayEngine::pipelineStopLeavesUnwrittenUnsent()
{
    StandinSendsms standin;
    auto engine = connectedEngine(standin);
    QVERIFY(engine);
    // The 100 ms delay keeps the first request unanswered while the second is started and
    // cancelled.
    standin.delayMs = 100;
    SendPipeline &pipeline = *engine;
    pipeline.startMessage(1, QStringLiteral("+79160000001"), QStringLiteral("a"));
    // Waits until the server has read the first request, so it is written before cancel is called.
    QTRY_COMPARE_WITH_TIMEOUT(standin.requests.size(), 1, 5000);
    pipeline.startMessage(2, QStringLiteral("+79160000002"), QStringLiteral("b"));
    engine->cancel(); // before the second request's connection is even made
    QHash<int, int> errors;
    while (pipeline.outstanding() > 0)
        for (const PipelineVerdict &v : pipeline.takeVerdicts())
            errors.insert(v.ticket, v.errorCode);
    // The default of -1 tells a missing verdict apart from code 0. Ticket 1 still gets its
    // success, ticket 2 gets Cancelled, and only one request ever reached the server.
    QCOMPARE(errors.value(1, -1), 0);
    QCOMPARE(errors.value(2, -1), engine_error::code(EngineError::Cancelled));
    QCOMPARE(standin.requests.size(), 1);
}

// What smsbox's sms-service calls with: only requests with the secret count, and a request that lacks what it
// must carry is refused and changes nothing.
void TestGatewayEngine::endpoint_data()
{
    // status is the endpoint's HTTP answer; sender and text are what the inbox must hold when it
    // is 200.
    QTest::addColumn<QString>("path"); // after the port; SECRET stands for the engine's secret
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");

    // The text is decoded by its charset: UTF-8, UTF-16BE bytes with coding 2, and ISO-8859-1 all
    // end as readable text.
    QTest::newRow("utf-8 text")
        << "/SECRET/incoming?from=%2B79031112233&to=1234&coding=0&charset=UTF-8&time="
           "1797341376&text=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82%2C+%D0%BC%D0%B8%D1%80"
        << 200 << "+79031112233" << QStringLiteral("Привет, мир");
    QTest::newRow("ucs-2 as it came")
        << "/SECRET/incoming?from=%2B79031112233&coding=2&charset=UTF-16BE&text="
           "%04%1F%04%40%048%042%045%04B"
        << 200 << "+79031112233" << QStringLiteral("Привет");
    QTest::newRow("alphanumeric sender, latin-1")
        << "/SECRET/incoming?from=Beeline&coding=0&charset=ISO-8859-1&text=Caf%E9+ok" << 200 << "Beeline"
        << QStringLiteral("Café ok");
    QTest::newRow("wrong secret") << "/wrong/incoming?from=1&text=x" << 403 << QString() << QString();
    // "s3cre" is a prefix of "s3cret" and is still refused, so the whole segment must match.
    QTest::newRow("secret's prefix") << "/s3cre/incoming?from=1&text=x" << 403 << QString() << QString();
    // With no secret segment the path is not found (404) rather than forbidden (403).
    QTest::newRow("no secret") << "/incoming?from=1&text=x" << 404 << QString() << QString();
    QTest::newRow("no sender") << "/SECRET/incoming?text=x" << 400 << QString() << QString();
    QTest::newRow("no text") << "/SECRET/incoming?from=123" << 400 << QString() << QString();
    QTest::newRow("unknown kind") << "/SECRET/other?from=1&text=x" << 400 << QString() << QString();
}

void TestGatewayEngine::endpoint()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, sender);
    QFETCH(QString, text);
    StandinSendsms standin;
    auto engine = connectedEngine(standin);
    QVERIFY(engine);
    const QString base = engine->endpointUrl();
    // endpointUrl ends with the secret as its last segment, since inboxDeletesFromTheListOnly
    // appends "/incoming" to it directly. root is the address up to the secret, and each row
    // supplies its own secret segment.
    const QString root = base.left(base.lastIndexOf(QLatin1Char('/')));
    path.replace(QStringLiteral("SECRET"), QStringLiteral("s3cret"));

    QCOMPARE(get(root + path), status);
    // refresh(2) lists every message received, read or not, so a refused request must have added
    // none.
    QVERIFY(engine->inbox().refresh(2));
    QCOMPARE(engine->inbox().count(), status == 200 ? 1 : 0);
    if (status != 200) return;
    // Inbox positions start at 1.
    const InboxMessage message = *engine->inbox().item(1);
    QCOMPARE(message.sender, sender);
    QCOMPARE(message.text, text);
    QVERIFY(message.timestamp.isValid());
}

void TestGatewayEngine::reports_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("verdict"); // DeliveryReport::Verdict, -1 none

    // The type numbers match the rows' names: 1 delivered, 2 failed, 16 refused by the centre
    // (also Failed), and 4 buffered (Pending).
    QTest::newRow("delivered") << "ref=77&type=1&to=%2B79161234567&time=1797341376" << 200
                               << int(DeliveryReport::Verdict::Delivered);
    QTest::newRow("failed at the phone")
        << "ref=77&type=2&to=%2B79161234567" << 200 << int(DeliveryReport::Verdict::Failed);
    QTest::newRow("refused by the centre")
        << "ref=77&type=16&to=%2B79161234567" << 200 << int(DeliveryReport::Verdict::Failed);
    QTest::newRow("buffered") << "ref=77&type=4&to=%2B79161234567" << 200
                              << int(DeliveryReport::Verdict::Pending);
    // A report with no reference, an unknown type, or "%d" left unfilled ("%25d" decodes to it)
    // gets 400 and emits nothing.
    QTest::newRow("no reference") << "type=1&to=1" << 400 << -1;
    QTest::newRow("unknown type") << "ref=77&type=32&to=1" << 400 << -1;
    QTest::newRow("type not filled in") << "ref=77&type=%25d&to=1" << 400 << -1;
}

void TestGatewayEngine::reports()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(int, verdict);
    StandinSendsms standin;
    auto engine = connectedEngine(standin);
    QVERIFY(engine);
    QSignalSpy spy(engine.get(), &SmsEngine::deliveryReported);

    QCOMPARE(get(engine->endpointUrl() + QStringLiteral("/dlr?") + query), status);
    QCOMPARE(spy.size(), verdict < 0 ? 0 : 1);
    if (verdict < 0) return;
    // spy.front() holds the first emission's arguments, and its front() is the report.
    const auto report = spy.front().front().value<DeliveryReport>();
    QCOMPARE(report.reference, 77);
    QCOMPARE(report.recipient, QStringLiteral("+79161234567"));
    QCOMPARE(int(report.verdict), verdict);
}

void TestGatewayEngine::inboxDeletesFromTheListOnly()
{
    StandinSendsms standin;
    auto engine = connectedEngine(standin);
    QVERIFY(engine);
    const QString base = engine->endpointUrl();
    // Messages go straight to base, which already holds the secret.
    for (const char *text : {"one", "two", "three"})
        QCOMPARE(get(base + QStringLiteral("/incoming?from=%2B7916&text=") + QLatin1String(text)), 200);
    SmsInbox &inbox = engine->inbox();
    QVERIFY(inbox.refresh(0)); // unread: all three, which become read
    QCOMPARE(inbox.count(), 3);
    QCOMPARE(get(base + QStringLiteral("/incoming?from=%2B7916&text=four")), 200);
    // Positions keep naming what the last refresh listed: a new arrival does not move them.
    QVERIFY(inbox.deleteItem(2));
    // Deleting position 2 removes "two" and closes the gap, so "three" is now at 2; "four", not
    // yet listed, takes no position.
    QCOMPARE(inbox.item(2)->text, QStringLiteral("three"));
    // The first refresh made "one", "two" and "three" read, so only "four" is unread now;
    // refresh(2) then lists all three that remain, in arrival order.
    QVERIFY(inbox.refresh(0));
    QCOMPARE(inbox.count(), 1);
    QCOMPARE(inbox.item(1)->text, QStringLiteral("four"));
    QVERIFY(inbox.refresh(2));
    QStringList all;
    for (int i = 1; i <= inbox.count(); ++i)
        all << inbox.item(i)->text;
    QCOMPARE(all, (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("four")}));
    // Nothing was asked of the gateway for any of it.
    QCOMPARE(standin.requests.size(), 0);
    // Only three are listed, so position 4 is out of range and deleteItem fails.
    QVERIFY(!inbox.deleteItem(4));
}

QTEST_GUILESS_MAIN(TestGatewayEngine)
#include "test_gateway_engine.moc"
