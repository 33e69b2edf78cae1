#include "core/modem/engine_error.h"

#include <QTest>

using engine_error::EngineError;

// The phone's +CMS and +CME numbers overlap (10 is "call barred" as +CMS, "SIM not inserted" as +CME): the
// engine's codes must keep them apart, and a number outside its range must not pass for another kind.
class TestEngineError : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void mayHaveGone_data();
    void mayHaveGone();
};

void TestEngineError::codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expectedCode");

    QTest::newRow("cms 10") << engine_error::fromCms(10) << 10;
    QTest::newRow("cme 10") << engine_error::fromCme(10) << 1010;
    QTest::newRow("cms 500") << engine_error::fromCms(500) << 500;
    QTest::newRow("cme 0") << engine_error::fromCme(0) << 1000;
    QTest::newRow("cme 16") << engine_error::fromCme(16) << 1016;
    QTest::newRow("cms unlisted") << engine_error::fromCms(600) << 600;
    QTest::newRow("cme unlisted") << engine_error::fromCme(777) << 1777;
    QTest::newRow("cms 0 is no error")
        << engine_error::fromCms(0) << engine_error::code(EngineError::PhoneError);
    QTest::newRow("cms beyond the range")
        << engine_error::fromCms(4000) << engine_error::code(EngineError::PhoneError);
    QTest::newRow("cme beyond the range")
        << engine_error::fromCme(1000) << engine_error::code(EngineError::PhoneError);
    QTest::newRow("cme negative") << engine_error::fromCme(-1) << engine_error::code(EngineError::PhoneError);
    QTest::newRow("own: busy") << engine_error::code(EngineError::Busy) << 2005;
    QTest::newRow("own: hung up") << engine_error::code(EngineError::LineHungUp) << 2004;
}

void TestEngineError::codes()
{
    QFETCH(int, code);
    QTEST(code, "expectedCode");
}

// Only a message that may already be with the recipient is kept from a blind resend.
void TestEngineError::mayHaveGone_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("gone");

    QTest::newRow("unknown fate") << engine_error::code(EngineError::UnknownFate) << true;
    QTest::newRow("partly sent") << engine_error::code(EngineError::PartlySent) << true;
    QTest::newRow("refused by the network") << engine_error::fromCms(500) << false;
    QTest::newRow("no answer before the PDU") << engine_error::code(EngineError::NoAnswer) << false;
    QTest::newRow("cancelled") << engine_error::code(EngineError::Cancelled) << false;
    QTest::newRow("no error") << 0 << false;
}

void TestEngineError::mayHaveGone()
{
    QFETCH(int, code);
    QTEST(engine_error::mayHaveGone(code), "gone");
}

QTEST_GUILESS_MAIN(TestEngineError)
#include "test_engine_error.moc"
