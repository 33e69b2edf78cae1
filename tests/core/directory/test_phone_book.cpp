// The phone book file: lines to entries, names and numbers, the Russian order and the number lookup.
#include "core/directory/phone_book.h"
#include "core/text/cp1251.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The code works on Windows-1251 bytes, so each Cyrillic literal, written here in UTF-8, is
// converted before it goes into a row or an expectation.
QByteArray W(const char *utf8)
{
    return cp1251::fromUnicode(QString::fromUtf8(utf8));
}

// The same conversion for a whole list, used where a book's or a file's expected entries are
// Cyrillic.
QList<QByteArray> ws(std::initializer_list<const char *> utf8)
{
    QList<QByteArray> out;
    for (const char *s : utf8)
        out << W(s);
    return out;
}

} // namespace

class TestPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a line as the file holds it (number first), then the entry, name and number
    // expected from it. A line is cut at its first semicolon, but an entry is split at its last
    // one: "123;Ivan;Jr" becomes "Ivan;Jr;123", whose name is "Ivan;Jr" and whose number is "123".
    void entry_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("number");

        QTest::newRow("number;name") << QByteArray("+7 900 123 45 67;Ivan Petrov")
                                     << QByteArray("Ivan Petrov;+7 900 123 45 67")
                                     << QByteArray("Ivan Petrov") << QByteArray("+7 900 123 45 67");
        QTest::newRow("the name keeps its semicolons")
            << QByteArray("123;Ivan;Jr") << QByteArray("Ivan;Jr;123") << QByteArray("Ivan;Jr")
            << QByteArray("123");
        // A line with no semicolon, or with an empty side, is kept unchanged, and the whole of it
        // serves as both its name and its number.
        QTest::newRow("no semicolon")
            << QByteArray("Ivan") << QByteArray("Ivan") << QByteArray("Ivan") << QByteArray("Ivan");
        QTest::newRow("nothing after the semicolon")
            << QByteArray("123;") << QByteArray("123;") << QByteArray("123;") << QByteArray("123;");
        QTest::newRow("nothing before the semicolon")
            << QByteArray(";Ivan") << QByteArray(";Ivan") << QByteArray(";Ivan") << QByteArray(";Ivan");
        QTest::newRow("empty line") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        // Blanks around the semicolon are not trimmed: " 12 ; Anna " gives the name " Anna " and
        // the number " 12 ".
        QTest::newRow("blanks belong to the fields") << QByteArray(" 12 ; Anna ") << QByteArray(" Anna ; 12 ")
                                                     << QByteArray(" Anna ") << QByteArray(" 12 ");
        QTest::newRow("Cyrillic name")
            << W("8 (900) 000-00-01;Иван Петров") << W("Иван Петров;8 (900) 000-00-01") << W("Иван Петров")
            << W("8 (900) 000-00-01");
    }
    void entry()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, number);
        // The entry made from the line is fed straight to entryName and entryNumber, so the
        // reordering and the split must agree on which semicolon each uses.
        QCOMPARE(phoneBookEntry(line), entry);
        QCOMPARE(entryName(entry), name);
        QCOMPARE(entryNumber(entry), number);
        // The book the window holds cuts its entries the same way.
        const PhoneBook book(QList<QByteArray>{entry});
        QCOMPARE(book.entry(0), entry);
        QCOMPARE(book.name(0), name);
        QCOMPARE(book.number(0), number);
    }

    // The rows pin the order. Case is ignored in both alphabets, ё sits between е and ж and folds
    // with Ё, and Latin comes before Cyrillic. Digits and blanks come before letters, and a prefix
    // or the empty text comes before anything longer.
    void order_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("expected"); // -1: a first, 0: equal, 1: b first

        QTest::newRow("Latin letters") << QByteArray("Anna") << QByteArray("Boris") << -1;
        QTest::newRow("case does not count") << QByteArray("anna") << QByteArray("Anna") << 0;
        QTest::newRow("small before capital of a later letter")
            << QByteArray("anna") << QByteArray("Boris") << -1;
        QTest::newRow("Cyrillic letters") << W("Анна") << W("Борис") << -1;
        QTest::newRow("Cyrillic case does not count") << W("АННА") << W("анна") << 0;
        QTest::newRow("Я after А in any case") << W("яна") << W("Анна") << 1;
        QTest::newRow("е before ё") << W("Ежов") << W("Ёлкин") << -1;
        QTest::newRow("ё before ж") << W("ёж") << W("Жуков") << -1;
        QTest::newRow("Ё folds onto ё") << W("ЁЖ") << W("ёж") << 0;
        QTest::newRow("Latin before Cyrillic") << QByteArray("Zoe") << W("Анна") << -1;
        QTest::newRow("digits before letters") << QByteArray("9 Ivan") << QByteArray("Anna") << -1;
        QTest::newRow("a prefix comes first") << QByteArray("Ann") << QByteArray("Anna") << -1;
        QTest::newRow("blank before letters") << QByteArray("Ann Lee") << QByteArray("Anna") << -1;
        QTest::newRow("empty first") << QByteArray() << QByteArray("A") << -1;
    }
    // Both directions are checked, so an equal pair (expected 0) must be less in neither. The sort
    // key compared with < must give exactly the answers of phoneBookLess.
    void order()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, expected);
        QCOMPARE(phoneBookLess(a, b), expected < 0);
        QCOMPARE(phoneBookLess(b, a), expected > 0);
        QCOMPARE(phoneBookSortKey(a) < phoneBookSortKey(b), expected < 0);
        QCOMPARE(phoneBookSortKey(b) < phoneBookSortKey(a), expected > 0);
    }

    // The sort key orders every pair of characters, and texts that differ late or only in length, exactly as
    // the comparison does.
    void sortKeyOrdersAsTheComparison()
    {
        // All 256 single bytes, then "Ann" plus every third byte (86 values, 0 to 255) followed by
        // each of four tails, plus three short texts. That is 256 + 344 + 3 = 603 texts, giving
        // 363,609 ordered pairs.
        QList<QByteArray> texts;
        for (int c = 0; c < 256; ++c)
            texts << QByteArray(1, char(c));
        for (const QByteArray &tail : {QByteArray("a"), QByteArray("A"), QByteArray("\xE5"), QByteArray(" ")})
            for (int c = 0; c < 256; c += 3)
                texts << "Ann" + QByteArray(1, char(c)) + tail;
        texts << QByteArray() << "Ann"
              << "ann";
        // A mismatch prints both texts in hex, since most of them are control or high bytes.
        for (const QByteArray &a : std::as_const(texts))
            for (const QByteArray &b : std::as_const(texts))
                if (phoneBookLess(a, b) != (phoneBookSortKey(a) < phoneBookSortKey(b)))
                    QFAIL(
                        qPrintable(QStringLiteral("%1 against %2")
                                       .arg(QString::fromLatin1(a.toHex()), QString::fromLatin1(b.toHex()))));
    }

    // The expected lists show a stable sort on the whole entry text. "anna;1" and "Anna;1" stay in
    // file order, while for "anna;2" and "Anna;1" the names tie and the numbers 1 and 2 decide.
    void sort_data()
    {
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::addColumn<QList<QByteArray>>("sorted");

        QTest::newRow("by name") << QList<QByteArray>{"Ivan;+7 900 111 22 33", "Anna;+7 900 444 55 66"}
                                 << QList<QByteArray>{"Anna;+7 900 444 55 66", "Ivan;+7 900 111 22 33"};
        QTest::newRow("entries equal but for case keep file order")
            << QList<QByteArray>{"anna;1", "Boris;3", "Anna;1"}
            << QList<QByteArray>{"anna;1", "Anna;1", "Boris;3"};
        QTest::newRow("whole texts compare, number included")
            << QList<QByteArray>{"anna;2", "Anna;1"} << QList<QByteArray>{"Anna;1", "anna;2"};
        QTest::newRow("Russian alphabet") << ws({"Жуков;1", "Ёлкин;2", "Ежов;3", "Абрамов;4"})
                                          << ws({"Абрамов;4", "Ежов;3", "Ёлкин;2", "Жуков;1"});
    }
    void sort()
    {
        QFETCH(QList<QByteArray>, entries);
        QFETCH(QList<QByteArray>, sorted);
        // The held book's sortByName and the free sortPhoneBook get the same input and must both
        // give the one expected list.
        PhoneBook book(entries);
        book.sortByName();
        sortPhoneBook(entries);
        QCOMPARE(entries, sorted);
        QList<QByteArray> held;
        for (qsizetype i = 0; i < book.size(); ++i)
            held << book.entry(i);
        QCOMPARE(held, sorted);
    }

    // Numbers match on their digits alone, so blanks, brackets and hyphens do not count. A leading
    // 8 and +7 are different digits, though: "89001234567" finds only "8 900 123 45 67" at index
    // 2.
    void find_data()
    {
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<int>("index");

        const QList<QByteArray> book{"Anna;+7 900 444 55 66", "Ivan;+7 900 123-45-67",
                                     "Ivan 2;8 900 123 45 67"};
        QTest::newRow("same digits, other spelling") << book << QByteArray("+7 (900) 123 45 67") << 1;
        QTest::newRow("8 and +7 differ") << book << QByteArray("89001234567") << 2;
        QTest::newRow("not there") << book << QByteArray("+79990000000") << -1;
        QTest::newRow("first equal wins")
            << QList<QByteArray>{"A;+79001234567", "B;+7 900 123 45 67"} << QByteArray("+79001234567") << 0;
        // "+79001234567" has no semicolon, so the whole entry is its number, and its digits match
        // at index 1.
        QTest::newRow("entry without parts is its own number")
            << QList<QByteArray>{"Anna;1", "+79001234567"} << QByteArray("+7 900 1234567") << 1;
        // Both return -1 even though the book holds an empty entry and "Ivan", whose numbers have
        // no digits either, so a lookup with nothing to match never succeeds.
        QTest::newRow("an empty number is in no phone book")
            << QList<QByteArray>{"Ivan", "", "Anna;1"} << QByteArray() << -1;
        QTest::newRow("a number of no digits is in no phone book")
            << QList<QByteArray>{"Ivan", "Anna;1"} << QByteArray("Beeline") << -1;
    }
    void find()
    {
        QFETCH(QList<QByteArray>, entries);
        QFETCH(QByteArray, number);
        QFETCH(int, index);
        QCOMPARE(findPhone(entries, number), index);
        QCOMPARE(PhoneBook(entries).find(number), index);
    }

    // After sorting, the index answers with the first entry in the new order, as a search from the top of
    // the names shown would.
    void findAfterSorting()
    {
        // Zoe and Anna share the digits 79001234567. Before sorting, Zoe at index 0 is found;
        // after sorting, Anna is at 0 and Zoe moves to 2, so find must search the book in its
        // current order.
        PhoneBook book(
            QList<QByteArray>{"Zoe;+7 900 123 45 67", "Boris;+7 900 000 00 01", "Anna;+79001234567"});
        QCOMPARE(book.find("+79001234567"), 0);
        book.sortByName();
        QCOMPARE(book.find("+79001234567"), 0);
        QCOMPARE(book.name(0), QByteArray("Anna"));
        QCOMPARE(book.find("+7 900 000-00-01"), 1);
        QCOMPARE(book.number(2), QByteArray("+7 900 123 45 67"));
    }

    // Entries come out in Windows-1251 whatever the file's coding. The UTF-8 rows expect the same
    // bytes as the Windows-1251 row, and the byte-order mark never reaches an entry.
    void readFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("entries");

        // In "1;A\r\n2;B\n3;C\r4;D\r\n" the final CR LF only ends D's line and makes no fifth,
        // empty entry, while the "\r\n\r\n" of the next row does make one.
        QTest::newRow("CR LF, LF and CR end lines; a final break adds none")
            << QByteArray("1;A\r\n2;B\n3;C\r4;D\r\n") << QList<QByteArray>{"A;1", "B;2", "C;3", "D;4"};
        QTest::newRow("an empty line is an entry")
            << QByteArray("1;A\r\n\r\n2;B\r\n") << QList<QByteArray>{"A;1", "", "B;2"};
        QTest::newRow("Windows-1251") << W("+7 900 111 22 33;Иван\r\n") << ws({"Иван;+7 900 111 22 33"});
        QTest::newRow("UTF-8") << QByteArray("+7 900 111 22 33;Иван\n") << ws({"Иван;+7 900 111 22 33"});
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                                  "1;Ёлка\n")
                                                    << ws({"Ёлка;1"});
        // An empty file reads as Ok with no entries, unlike a missing file, which is Unreadable.
        QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
    }
    void readFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, entries);
        QTemporaryDir dir;
        // phoneBookPath is given the directory with a trailing slash and must yield "_phones_.txt"
        // inside it.
        const QString path = phoneBookPath(dir.path() + QLatin1Char('/'));
        QCOMPARE(path, dir.filePath(QStringLiteral("_phones_.txt")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const PhoneBookFile book = readPhoneBook(path);
        QCOMPARE(int(book.status), int(TextFileStatus::Ok));
        QCOMPARE(book.entries, entries);
    }

    void missingFileIsAnEmptyBook()
    {
        QTemporaryDir dir;
        const PhoneBookFile book = readPhoneBook(dir.filePath(QStringLiteral("_phones_.txt")));
        QCOMPARE(int(book.status), int(TextFileStatus::Unreadable));
        QVERIFY(book.entries.isEmpty());
    }

    void bookBeyondLimitsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // The line is 26 bytes. Copies are added while the total stays within maxBytes, so full is
        // at most maxBytes and full + line is over it.
        const QByteArray line = "+79161234567;Ivan Petrov\r\n";
        QByteArray full;
        while (full.size() + line.size() <= kPhoneBookLimits.maxBytes)
            full += line;
        QTest::newRow("at the size limit") << full << int(TextFileStatus::Ok);
        QTest::newRow("one line more") << full + line << int(TextFileStatus::TooLarge);
        // "+79161234567;" is 13 characters, so the line is exactly maxLineCharacters long, and one
        // more 'a' makes it too long.
        const QByteArray longName =
            "+79161234567;" + QByteArray(kPhoneBookLimits.maxLineCharacters - 13, 'a');
        QTest::newRow("longest line") << longName + "\n" << int(TextFileStatus::Ok);
        // The overlong line sits between two good lines, so the check below also shows that the
        // good line before it is not kept.
        QTest::newRow("line one character longer")
            << line + longName + "a\n" + line << int(TextFileStatus::LineTooLong);
    }
    void bookBeyondLimitsRefusedWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("_phones_.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const PhoneBookFile book = readPhoneBook(path);
        // In every Ok row each line ends with a break, so the count of '\n' equals the number of
        // entries expected.
        QCOMPARE(int(book.status), status);
        // Whole or nothing: never the lines up to the limit.
        QCOMPARE(book.entries.size(), status == int(TextFileStatus::Ok) ? qsizetype(bytes.count('\n')) : 0);
    }
};

QTEST_APPLESS_MAIN(TestPhoneBook)
#include "test_phone_book.moc"
