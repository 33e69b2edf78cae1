#include "core/modem/engine_error.h"
#include "gui/common/engine_texts.h"

#include <QTest>

using engine_error::EngineError;

// The words the user reads for an engine error: the phone's +CMS and +CME numbers overlap (10 is "call
// barred" as +CMS, "SIM not inserted" as +CME) and must read differently, and every code must have a text.
class TestEngineTexts : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void everyOwnFailureHasItsText();
};

void TestEngineTexts::texts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("no error") << 0 << QString();
    QTest::newRow("cms 10") << engine_error::fromCms(10) << QStringLiteral("Вызов запрещён");
    QTest::newRow("cme 10") << engine_error::fromCme(10) << QStringLiteral("SIM-карта не вставлена");
    QTest::newRow("cms 500") << engine_error::fromCms(500) << QStringLiteral("Неизвестная ошибка");
    QTest::newRow("cme 16") << engine_error::fromCme(16) << QStringLiteral("Неверный пароль");
    QTest::newRow("cms unlisted") << engine_error::fromCms(600)
                                  << QStringLiteral("Ошибка отправки SMS (код 600)");
    QTest::newRow("cme unlisted") << engine_error::fromCme(777)
                                  << QStringLiteral("Ошибка телефона (код 777)");
    QTest::newRow("cms beyond the range")
        << engine_error::fromCms(4000) << QStringLiteral("Телефон сообщил об ошибке");
    QTest::newRow("cme beyond the range")
        << engine_error::fromCme(1000) << QStringLiteral("Телефон сообщил об ошибке");
    QTest::newRow("own: busy") << engine_error::code(EngineError::Busy)
                               << QStringLiteral("Телефон занят другой операцией, повторите позже");
    QTest::newRow("own: hung up") << engine_error::code(EngineError::LineHungUp)
                                  << QStringLiteral("Связь с телефоном прервана");
    QTest::newRow("own: unknown fate")
        << engine_error::code(EngineError::UnknownFate)
        << QStringLiteral("Телефон не подтвердил отправку — сообщение могло уйти");
    QTest::newRow("own, unlisted") << 2999 << QStringLiteral("Ошибка (код 2999)");
}

void TestEngineTexts::texts()
{
    QFETCH(int, code);
    QTEST(engineErrorText(code), "text");
}

// A failure of the engine's own read as a bare number would tell the user nothing.
void TestEngineTexts::everyOwnFailureHasItsText()
{
    for (int code = engine_error::code(EngineError::NoSuchPort);
         code <= engine_error::code(EngineError::PartlySent); ++code) {
        const QString text = engineErrorText(code);
        QVERIFY2(!text.isEmpty() && text != QStringLiteral("Ошибка (код %1)").arg(code),
                 qPrintable(QString::number(code)));
    }
}

QTEST_GUILESS_MAIN(TestEngineTexts)
#include "test_engine_texts.moc"
