// The incoming list's lines and the status texts of a read.
#include "core/text/cp1251.h"
#include "gui/inbox/inbox_texts.h"

#include "support/text.h"

#include <QTest>

namespace {

// Qt::ISODate keeps the offset written in the string, and that is the zone the lines print in.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The default stamp is the one the rows print as [05.03.2009 14:07].
InboxMessage message(const char *sender, const char *text, const char *iso = "2009-03-05T14:07:00+03:00")
{
    return {QString::fromUtf8(sender), QString::fromUtf8(text), at(iso)};
}

// A message nobody could decode, in a place of ME.
InboxMessage unreadable(int slot, const QByteArray &pdu = "00")
{
    InboxMessage m;
    m.readable = false;
    m.storage = QStringLiteral("ME");
    // The slot given here is what the line reports as the cell; the middle field is left empty.
    m.parts.append({slot, {}, pdu});
    return m;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry these types in the data tables.
Q_DECLARE_METATYPE(InboxMessage)
Q_DECLARE_METATYPE(InboxStorage)

class TestInboxTexts : public QObject
{
    Q_OBJECT

private slots:
    void line_data()
    {
        QTest::addColumn<InboxMessage>("message");
        QTest::addColumn<bool>("noDateTime");
        QTest::addColumn<QByteArray>("expected");

        const InboxMessage hello = message("+79000000001", "Привет");
        QTest::newRow("with date") << hello << false << cp("+79000000001 [05.03.2009 14:07] Привет");
        QTest::newRow("without date") << hello << true << cp("+79000000001 Привет");
        // one\r\ntwo\rthree gives one~\ntwo~three: each CR turns into ~, whether alone or before
        // an LF, and the LF is kept.
        QTest::newRow("CR becomes the marker, LF stays")
            << message("+79000000001", "one\r\ntwo\rthree") << false
            << QByteArray("+79000000001 [05.03.2009 14:07] one~\ntwo~three");
        // 23:59 at +05:00 prints as written, with no shift to another zone or day.
        QTest::newRow("time in the stamp's own zone")
            << message("+79000000001", "x", "2009-12-31T23:59:00+05:00") << false
            << QByteArray("+79000000001 [31.12.2009 23:59] x");
        QTest::newRow("single-digit day and hour are padded")
            << message("Beeline", "x", "2010-01-02T03:04:00Z") << false
            << QByteArray("Beeline [02.01.2010 03:04] x");
        // The first character has no byte in the code page and becomes ?; the second maps to the
        // single byte \x88.
        QTest::newRow("characters outside the code page become ?")
            << message("+79000000001", "ok \xE2\x9C\x93 \xE2\x82\xAC") << true
            << QByteArray("+79000000001 ok ? \x88");
        // Nothing is trimmed: the sender and its separating space remain.
        QTest::newRow("empty text keeps the blank")
            << message("+79000000001", "") << true << QByteArray("+79000000001 ");
        // With no sender, the line begins with the failure text and then names storage ME and slot
        // 5.
        QTest::newRow("undecodable: where it is kept, no number first")
            << unreadable(5) << false << cp("Не удалось прочитать сообщение (память ME, ячейка 5)");
        InboxMessage nowhere = unreadable(7);
        nowhere.storage.clear();
        QTest::newRow("undecodable, storage unknown")
            << nowhere << true << cp("Не удалось прочитать сообщение (ячейка 7)");
    }
    void line()
    {
        QFETCH(InboxMessage, message);
        QFETCH(bool, noDateTime);
        QFETCH(QByteArray, expected);
        QCOMPARE(inboxLine(message, noDateTime), expected);
    }

    void readStatus_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<InboxStorage>("storage");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("unknown use") << 3 << InboxStorage{} << cp("Сообщений: 3");
        // 99 of 100 is not full, so only the count line appears.
        QTest::newRow("room left") << 3 << InboxStorage{QStringLiteral("ME"), 99, 100} << cp("Сообщений: 3");
        // Full means used equals total; the memory line follows after a \r, with the storage name
        // before the figures.
        QTest::newRow("full") << 30 << InboxStorage{QStringLiteral("SM"), 30, 30}
                              << cp("Сообщений: 30\rПамять SMS заполнена (SM: 30 из 30)");
        // With zero messages the count line becomes Нет сообщений.
        QTest::newRow("full, no messages listed") << 0 << InboxStorage{QStringLiteral("SM"), 30, 30}
                                                  << cp("Нет сообщений\rПамять SMS заполнена (SM: 30 из 30)");
        QTest::newRow("full, storage unnamed")
            << 2 << InboxStorage{QString(), 2, 2} << cp("Сообщений: 2\rПамять SMS заполнена (2 из 2)");
        // 0 of 0 means no size was reported, so there is no full line although the figures are
        // equal.
        QTest::newRow("no size told") << 0 << InboxStorage{QStringLiteral("ME"), 0, 0} << cp("Нет сообщений");
    }
    void readStatus()
    {
        QFETCH(int, count);
        QFETCH(InboxStorage, storage);
        // The :: prefix reaches the global function, which the slot of the same name would
        // otherwise hide inside the class.
        QTEST(::readStatus(count, storage), "expected");
    }

    void readFailureStatus()
    {
        QCOMPARE(::readFailureStatus(QStringLiteral("Телефон не отвечает")),
                 cp("Сообщения не прочитаны: Телефон не отвечает\r"
                    "(список сообщений остался от последнего успешного чтения)"));
    }
};

// No QApplication is created; formatting these texts needs none.
QTEST_APPLESS_MAIN(TestInboxTexts)
#include "test_inbox_texts.moc"
