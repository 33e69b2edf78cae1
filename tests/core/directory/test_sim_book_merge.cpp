// The phone's contacts added to the phone book file: the user's lines stay as they are, a number already
// there keeps its name, and what is appended reads back as the program reads the book.
#include "core/directory/phone_book.h"
#include "core/directory/sim_book_merge.h"
#include "core/text/cp1251.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Registered so the contact list can be a test data column.
Q_DECLARE_METATYPE(QList<PhoneContact>)

namespace {

// The storage defaults to "SM"; rows pass "ME" for a contact that the row names place in the phone
// rather than on the SIM.
PhoneContact contact(const char *number, const char *name, const char *storage = "SM")
{
    return {QString::fromLatin1(storage), 1, QString::fromLatin1(number), QString::fromUtf8(name)};
}

} // namespace

// One temporary directory serves every test. cleanup deletes the book after each one, so a row
// starts with no file unless it writes one.
class TestSimBookMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("_phones_.txt")); }
    void write(const QByteArray &bytes)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A missing file reads as empty bytes, which matches no expected book.
    QByteArray read() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

private slots:
    void cleanup() { QFile::remove(path()); }

    // added counts appended lines, present counts contacts whose number the book or an earlier
    // contact already had, and replaced counts names written with '?'.
    void merge_data()
    {
        QTest::addColumn<QByteArray>("before"); // "-" for no file at all
        QTest::addColumn<QList<PhoneContact>>("contacts");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("replaced");

        const QByteArray ivanCp1251 = cp1251::fromUtf8("Иван");
        QTest::newRow("no file: a new one in Windows-1251")
            << QByteArray("-") << QList<PhoneContact>{contact("+79161234567", "Иван")}
            << "+79161234567;" + ivanCp1251 + "\r\n"
            << 1 << 0 << 0;
        // "89161234567" and "+79161234567" count as one number, so Ivan is not added and Boss
        // keeps his line, while Anna is appended in the form she was given.
        QTest::newRow("a number already there keeps its name, in any national form")
            << QByteArray("89161234567;Boss\r\n")
            << QList<PhoneContact>{contact("+79161234567", "Иван"), contact("+79031112233", "Anna", "ME")}
            << QByteArray("89161234567;Boss\r\n+79031112233;Anna\r\n") << 1 << 1 << 0;
        QTest::newRow("the same number on the SIM and in the phone goes in once")
            << QByteArray()
            << QList<PhoneContact>{contact("+79031112233", "Anna"), contact("89031112233", "Anya", "ME")}
            << QByteArray("+79031112233;Anna\r\n") << 1 << 1 << 0;
        QTest::newRow("a last line without its break is finished first")
            << QByteArray("111;One") << QList<PhoneContact>{contact("222", "Two")}
            << QByteArray("111;One\r\n222;Two\r\n") << 1 << 0 << 0;
        // The existing line keeps its LF, but the appended line ends in CR LF.
        QTest::newRow("a UTF-8 book gets UTF-8")
            << QByteArray("111;Пётр\n") << QList<PhoneContact>{contact("222", "日本")}
            << QByteArray("111;Пётр\n222;日本\r\n") << 1 << 0 << 0;
        QTest::newRow("a name Windows-1251 lacks is written with '?', and counted")
            << QByteArray() << QList<PhoneContact>{contact("222", "日本")} << QByteArray("222;??\r\n") << 1
            << 0 << 1;
        // CR and LF each become a blank, so "a\r\nb" is written "a  b", and a name of blanks only
        // is replaced by the number.
        QTest::newRow("a name of two lines stays on one; no name: the number")
            << QByteArray() << QList<PhoneContact>{contact("222", "a\r\nb"), contact("333", " ")}
            << QByteArray("222;a  b\r\n333;333\r\n") << 2 << 0 << 0;
        QTest::newRow("nothing read: the file is not touched")
            << QByteArray("111;One") << QList<PhoneContact>{} << QByteArray("111;One") << 0 << 0 << 0;
    }
    void merge()
    {
        QFETCH(QByteArray, before);
        QFETCH(QList<PhoneContact>, contacts);
        if (before != "-") write(before);
        const SimBookMerge result = mergeContactsIntoPhoneBook(path(), contacts);
        QVERIFY(result.ok);
        QTEST(result.added, "added");
        QTEST(result.present, "present");
        QTEST(result.replaced, "replaced");
        QTEST(read(), "after");
    }

    // The semicolon inside the name survives the round trip: the written line is number;name, and
    // the entry read back is split at its last semicolon, leaving "Анна; Петровна" whole.
    void appendedLinesReadBackAsEntries()
    {
        write("89161234567;Boss\r\n");
        QVERIFY(mergeContactsIntoPhoneBook(path(), {contact("+79031112233", "Анна; Петровна")}).ok);
        const PhoneBookFile book = readPhoneBook(path());
        QCOMPARE(book.entries.size(), 2);
        QCOMPARE(entryName(book.entries.at(1)), cp1251::fromUtf8("Анна; Петровна"));
        QCOMPARE(entryNumber(book.entries.at(1)), QByteArray("+79031112233"));
    }
};

QTEST_GUILESS_MAIN(TestSimBookMerge)
#include "test_sim_book_merge.moc"
