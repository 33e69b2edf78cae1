// The number a reply reads back from a list line, the check that the phone still holds the messages shown,
// and how a failed delete is taken.
#include "core/inbox/inbox_lines.h"
#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "support/fake_engine.h"

#include "support/text.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Parses with Qt::ISODate, which keeps the offset written in the string. So "14:07:00+03:00" and
// "11:07:00Z" name the same instant under different offsets, which the "other zone" row depends
// on.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The default time is the one the reference message in sameMessage uses, so each row differs from
// it only in the field the row names.
InboxMessage message(const char *sender, const char *text, const char *iso = "2009-03-05T14:07:00+03:00")
{
    return {QString::fromUtf8(sender), QString::fromUtf8(text), at(iso)};
}

// A message of parts "<slot>:<text>" joined by '|', in storage ME.
InboxMessage stored(const char *parts)
{
    // Every stored message has the same sender and no time of its own, so rows differ only in
    // their places and what those places hold.
    InboxMessage m = message("+79000000001", "");
    m.storage = QStringLiteral("ME");
    for (const QString &part : QString::fromUtf8(parts).split(u'|')) {
        // For "4:ab" this gives slot 4, text "ab", and the hex of the whole "4:ab" as the part's
        // PDU. Two parts therefore have equal PDUs only when both slot and text match.
        m.parts.append({part.section(u':', 0, 0).toInt(), part.section(u':', 1), part.toUtf8().toHex()});
        // The whole text is the parts joined, so "4:ab|5:cd" and "4:a|5:bcd" both read "abcd"; the
        // "cut otherwise" row relies on that.
        m.text += part.section(u':', 1);
    }
    return m;
}

// A message nobody could decode, in a place of ME.
InboxMessage unreadable(int slot, const QByteArray &pdu = "00")
{
    // Sender, text and time stay empty, so only the place and the raw PDU can tell two such
    // messages apart.
    InboxMessage m;
    m.readable = false;
    m.storage = QStringLiteral("ME");
    // One part with no text. The PDU defaults to "00", so a row that wants a different PDU must
    // pass one.
    m.parts.append({slot, {}, pdu});
    return m;
}

} // namespace

// Needed before InboxMessage can be a QTest data column.
Q_DECLARE_METATYPE(InboxMessage)

class TestInboxLines : public QObject
{
    Q_OBJECT

private slots:
    // Expected numbers come grouped: the twelve-digit "+79000000001" becomes "+7 900 000 0001",
    // and "+380000000001" keeps two digits after the plus. An empty QByteArray means no number may
    // be read back.
    void replyNumber_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("dated line") << cp("+79000000001 [05.03.2009 14:07] Привет")
                                    << QByteArray("+7 900 000 0001");
        QTest::newRow("line without date") << cp("+79000000001 Привет") << QByteArray("+7 900 000 0001");
        QTest::newRow("twelve digits keep two with the plus")
            << QByteArray("+380000000001 hi") << QByteArray("+38 000 000 0001");
        QTest::newRow("ten digits are too few") << QByteArray("+7900000000 hi") << QByteArray();
        QTest::newRow("no plus") << QByteArray("89000000001 hi") << QByteArray();
        QTest::newRow("alphanumeric sender") << QByteArray("Beeline [05.03.2009 14:07] hi") << QByteArray();
        QTest::newRow("sender and one blank only") << QByteArray("+79000000001 ") << QByteArray();
        // The "~\n" joins the text's lines. A number on a later line must not stand in for a
        // sender that is not a number.
        QTest::newRow("a number in the text does not answer for the sender")
            << QByteArray("Beeline [05.03.2009 14:07] call~\n+79161234567 now") << QByteArray();
        QTest::newRow("sender's number wins over one in the text")
            << QByteArray("+79000000001 [05.03.2009 14:07] a~\n+79161234567 b")
            << QByteArray("+7 900 000 0001");
    }
    void replyNumber()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, expected);
        // The :: prefix calls the free function; unqualified, the name would find this slot.
        QCOMPARE(::replyNumber(line), expected);
    }

    // Only the identical row may match; each other row changes one of sender, text, minute or
    // offset.
    void sameMessage_data()
    {
        QTest::addColumn<InboxMessage>("other");
        QTest::addColumn<bool>("same");

        QTest::newRow("identical") << message("+79000000001", "Привет") << true;
        QTest::newRow("other sender") << message("+79000000002", "Привет") << false;
        QTest::newRow("other text") << message("+79000000001", "Привет!") << false;
        QTest::newRow("other minute")
            << message("+79000000001", "Привет", "2009-03-05T14:08:00+03:00") << false;
        // 11:07Z is the same instant as 14:07+03:00, and the row still expects no match.
        QTest::newRow("same instant, other zone")
            << message("+79000000001", "Привет", "2009-03-05T11:07:00Z") << false;
    }
    void sameMessage()
    {
        QFETCH(InboxMessage, other);
        QFETCH(bool, same);
        QCOMPARE(::sameMessage(message("+79000000001", "Привет"), other), same);
    }

    // What is deleted is places: the places and what each holds must be what the line was built from.
    void sameStoredMessage_data()
    {
        // Rows pair the message as shown with the one read back now. They must match only when
        // every place holds the same part.
        QTest::addColumn<InboxMessage>("shown");
        QTest::addColumn<InboxMessage>("now");
        QTest::addColumn<bool>("same");

        QTest::newRow("same parts in the same places") << stored("4:ab|5:cd") << stored("4:ab|5:cd") << true;
        QTest::newRow("a part in another place") << stored("4:ab|5:cd") << stored("4:ab|6:cd") << false;
        QTest::newRow("a part gone") << stored("4:ab|5:cd") << stored("4:ab") << false;
        QTest::newRow("same whole text, cut otherwise")
            << stored("4:ab|5:cd") << stored("4:a|5:bcd") << false;
        QTest::newRow("undecodable, same place and PDU") << unreadable(3) << unreadable(3) << true;
        QTest::newRow("undecodable, another PDU in the place")
            << unreadable(3) << unreadable(3, "0011") << false;
        // Slot 3 in both, yet the stored one is readable, with empty text and the PDU hex of "3:",
        // so it must not count as the same.
        QTest::newRow("undecodable and an empty message") << unreadable(3) << stored("3:") << false;
    }
    void sameStoredMessage()
    {
        QFETCH(InboxMessage, shown);
        QFETCH(InboxMessage, now);
        // QTEST fetches the "same" column itself and compares with it.
        QTEST(::sameMessage(shown, now), "same");
    }

    // The inbox holds slot 1, slot 2 (unreadable) and slots 3 and 4 for one message. The expected
    // result is the first slot of the match, or 0 when none matches. A message covering only part
    // of slots 3–4, or with another PDU in slot 2, finds nothing.
    void findInInbox()
    {
        FakeInbox inbox;
        inbox.messages = {stored("1:a"), unreadable(2), stored("3:b|4:c")};
        QCOMPARE(::findInInbox(inbox, stored("3:b|4:c")), 3);
        QCOMPARE(::findInInbox(inbox, unreadable(2)), 2);
        QCOMPARE(::findInInbox(inbox, stored("3:b")), 0);
        QCOMPARE(::findInInbox(inbox, unreadable(2, "0011")), 0);
    }

    // Refusals the phone answered (+CMS, +CME, plain ERROR) must not count as the engine failing.
    // No answer, a hung-up line, no connection and busy must count.
    void deleteFailure_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("engineFailed");

        using engine_error::EngineError;
        QTest::newRow("+CMS ERROR 321 invalid index") << engine_error::fromCms(321) << false;
        QTest::newRow("+CME ERROR 3 not allowed") << engine_error::fromCme(3) << false;
        QTest::newRow("plain ERROR") << engine_error::code(EngineError::PhoneError) << false;
        QTest::newRow("no answer") << engine_error::code(EngineError::NoAnswer) << true;
        QTest::newRow("line hung up") << engine_error::code(EngineError::LineHungUp) << true;
        QTest::newRow("not connected") << engine_error::code(EngineError::NotConnected) << true;
        QTest::newRow("busy") << engine_error::code(EngineError::Busy) << true;
    }
    void deleteFailure()
    {
        QFETCH(int, code);
        QFETCH(bool, engineFailed);
        // Only whether the code maps to EngineFailed is checked, not which other DeleteFailure it
        // becomes.
        QCOMPARE(classifyDeleteFailure(code) == DeleteFailure::EngineFailed, engineFailed);
    }
};

// Runs the slots with no application object.
QTEST_APPLESS_MAIN(TestInboxLines)
#include "test_inbox_lines.moc"
