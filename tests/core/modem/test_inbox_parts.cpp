/*
 * Tests linkParts, which groups the parts a phone stored into whole inbox messages. Each row of
 * link_data gives the parts in a compact text form and the expected items in another. part()
 * builds a StoredPart from each description, link() runs linkParts on the list with storage "SM",
 * and show() renders each result for comparison. link() also checks that every item's part list
 * rebuilds its text and matches its indexes.
 */
#include "core/modem/inbox_parts.h"

#include <QTest>

namespace {

// A part: "<index> <sender> <reference>/<sequence>/<total> <text>", a single message as total 1; "? <index>"
// one that could not be decoded.
StoredPart part(const QString &description)
{
    // Fields are split on single spaces, so a part's text is the fourth field and the rows use
    // texts with no spaces.
    const QStringList fields = description.split(u' ');
    if (fields.at(0) == u"?") {
        StoredPart broken;
        broken.index = fields.at(1).toInt();
        broken.readable = false;
        // An unreadable part gets only an index, readable set to false and a PDU; it has no
        // sender, text or time.
        broken.pdu = "00";
        return broken;
    }
    const QStringList concat = fields.at(2).split(u'/');
    StoredPart result;
    result.index = fields.at(0).toInt();
    result.message.address.value = fields.at(1);
    // The braces take reference, total, sequence, in that order. So "5/2/3" is passed as {5, 3,
    // 2}, and a single message "0/1/1" becomes {0, 1, 1}.
    result.message.concat = {concat.at(0).toInt(), concat.at(2).toInt(), concat.at(1).toInt()};
    result.message.text = fields.at(3);
    // The minute of the timestamp equals the index, so show() reveals whose time a linked message
    // took. In "parts out of order" the expected minute is 8: the time of sequence 1 at index 8,
    // not that of index 7 or of the first part listed.
    result.message.timestamp = QDateTime(QDate(2024, 1, 1), QTime(0, 0).addSecs(60 * result.index), Qt::UTC);
    return result;
}

// An item: "<sender> <text> <indexes joined by ','> <minute of the time stamp>"; "? <index>" for one that
// could not be decoded.
QString show(const LinkedMessage &item)
{
    // Shows only the first index, in the same "? <index>" form that part() reads. value(0) gives 0
    // when the item has no indexes.
    if (!item.message.readable) return QStringLiteral("? %1").arg(item.indexes.value(0));
    QStringList indexes;
    for (int index : item.indexes)
        indexes.append(QString::number(index));
    // The three strings go in one arg() call and the minute in a second one, because the
    // multi-argument overload used here takes only strings.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(item.message.sender, item.message.text, indexes.join(u','))
        .arg(item.message.timestamp.time().minute());
}

} // namespace

class TestInboxParts : public QObject
{
    Q_OBJECT
private slots:
    void link_data();
    void link();
};

void TestInboxParts::link_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("items");

    // The expected order is the listed order (4 before 2), not the order of the indexes.
    QTest::newRow("single messages keep their order")
        << QStringList{"4 +7901 0/1/1 b", "2 +7902 0/1/1 a"} << QStringList{"+7901 b 4 4", "+7902 a 2 2"};
    QTest::newRow("parts in order") << QStringList{"1 +7901 5/1/3 aa", "2 +7901 5/2/3 bb", "3 +7901 5/3/3 cc"}
                                    << QStringList{"+7901 aabbcc 1,2,3 1"};
    // The indexes follow the sequence (8,9,7), not the listing, and the time is that of index 8.
    QTest::newRow("parts out of order")
        << QStringList{"7 +7901 5/3/3 cc", "8 +7901 5/1/3 aa", "9 +7901 5/2/3 bb"}
        << QStringList{"+7901 aabbcc 8,9,7 8"};
    QTest::newRow("same reference from two senders")
        << QStringList{"1 +7901 5/1/2 a", "2 +7902 5/1/2 x", "3 +7902 5/2/2 y", "4 +7901 5/2/2 b"}
        << QStringList{"+7901 ab 1,4 1", "+7902 xy 2,3 2"};
    // Same sender and reference but a different total: "5/1/3" can't join the two-part message, so
    // it stands alone at index 2.
    QTest::newRow("same reference, other part count")
        << QStringList{"1 +7901 5/1/2 a", "2 +7901 5/1/3 x", "3 +7901 5/2/2 b"}
        << QStringList{"+7901 ab 1,3 1", "+7901 x 2 2"};
    // The second "5/1/2" can't fill a sequence already taken, so it opens a second message. Each
    // "5/2/2" then goes to the earliest message still lacking it: b to the first, y to the second.
    QTest::newRow("a repeated sequence starts another message")
        << QStringList{"1 +7901 5/1/2 a", "2 +7901 5/1/2 x", "3 +7901 5/2/2 b", "4 +7901 5/2/2 y"}
        << QStringList{"+7901 ab 1,3 1", "+7901 xy 2,4 2"};
    QTest::newRow("a missing part leaves the rest joined")
        << QStringList{"1 +7901 5/1/3 a", "2 +7901 5/3/3 c"} << QStringList{"+7901 ac 1,2 1"};
    // The joined message sits where its first listed part was (index 1). Its text and indexes
    // still run in sequence order, 3 then 1, and it takes the time of index 3.
    QTest::newRow("single amid parts")
        << QStringList{"1 +7901 5/2/2 b", "2 Beeline 0/1/1 s", "3 +7901 5/1/2 a"}
        << QStringList{"+7901 ab 3,1 3", "Beeline s 2 2"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    QTest::newRow("an undecodable part is a message of its own, where it was listed")
        << QStringList{"1 +7901 5/1/2 a", "? 2", "3 +7901 5/2/2 b"} << QStringList{"+7901 ab 1,3 1", "? 2"};
    QTest::newRow("undecodable parts never join") << QStringList{"? 1", "? 2"} << QStringList{"? 1", "? 2"};
}

void TestInboxParts::link()
{
    QFETCH(QStringList, parts);

    QList<StoredPart> stored;
    for (const QString &description : parts)
        stored.append(part(description));
    QStringList items;
    // linkParts is given "SM" as the storage name, and every item must carry it back (checked
    // below).
    for (const LinkedMessage &item : linkParts(stored, QStringLiteral("SM"))) {
        items.append(show(item));
        // The parts a delete removes are the parts the text was made of.
        QString text;
        QList<int> places;
        // Concatenating the parts in order must rebuild the item's text, and their slots must
        // equal the item's indexes.
        for (const InboxPart &p : item.message.parts) {
            text += p.text;
            places.append(p.slot);
        }
        QCOMPARE(text, item.message.text);
        QCOMPARE(places, item.indexes);
        QCOMPARE(item.message.storage, QStringLiteral("SM"));
    }
    // QTEST compares the rendered items with the row's "items" column.
    QTEST(items, "items");
}

QTEST_GUILESS_MAIN(TestInboxParts)
#include "test_inbox_parts.moc"
