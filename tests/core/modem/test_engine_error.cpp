#include "core/modem/engine_error.h"

#include <QTest>

using engine_error::EngineError;

// The phone's +CMS and +CME numbers overlap (10 is "call barred" as +CMS, "SIM not inserted" as +CME): the
// engine's codes must keep them apart, and every code must have a text.
class TestEngineError : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
};

void TestEngineError::texts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("text");

    QTest::newRow("no error") << 0 << 0 << QString();
    QTest::newRow("cms 10") << engine_error::fromCms(10) << 10 << QStringLiteral("Вызов запрещён");
    QTest::newRow("cme 10") << engine_error::fromCme(10) << 1010 << QStringLiteral("SIM-карта не вставлена");
    QTest::newRow("cms 500") << engine_error::fromCms(500) << 500 << QStringLiteral("Неизвестная ошибка");
    QTest::newRow("cme 16") << engine_error::fromCme(16) << 1016 << QStringLiteral("Неверный пароль");
    QTest::newRow("cms unlisted") << engine_error::fromCms(600) << 600
                                  << QStringLiteral("Ошибка отправки SMS (код 600)");
    QTest::newRow("cme unlisted") << engine_error::fromCme(777) << 1777
                                  << QStringLiteral("Ошибка телефона (код 777)");
    QTest::newRow("cms beyond the range")
        << engine_error::fromCms(4000) << engine_error::code(EngineError::PhoneError)
        << QStringLiteral("Телефон сообщил об ошибке");
    QTest::newRow("cme beyond the range")
        << engine_error::fromCme(1000) << engine_error::code(EngineError::PhoneError)
        << QStringLiteral("Телефон сообщил об ошибке");
    QTest::newRow("own: busy") << engine_error::code(EngineError::Busy) << 2005
                               << QStringLiteral("Телефон занят другой операцией, повторите позже");
    QTest::newRow("own: hung up") << engine_error::code(EngineError::LineHungUp) << 2004
                                  << QStringLiteral("Связь с телефоном прервана");
}

void TestEngineError::texts()
{
    QFETCH(int, code);
    QTEST(code, "expectedCode");
    QTEST(engine_error::text(code), "text");
}

QTEST_GUILESS_MAIN(TestEngineError)
#include "test_engine_error.moc"
