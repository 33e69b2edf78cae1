// Files far larger than the program's own: memo and list files, the phone book and the settings file, made in
// the test, through the main window. Each is either taken whole or refused with a message that names the
// limit; none is taken in part.
#include "core/directory/phone_book.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_window.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A file of the given size made of numbered lines of the given length (CR LF ending each).
QByteArray linesOf(qint64 size, int lineLength)
{
    // Whole lines of lineLength 'a' plus CR LF are added while they still fit, and the rest is
    // filled with 'b' and no line end. With size 12 and lineLength 3, two 5-byte lines give 10
    // bytes, then "bb". If size is below one line, the result is all 'b'.
    QByteArray out;
    out.reserve(size);
    const QByteArray line = QByteArray(lineLength, 'a') + "\r\n";
    while (out.size() + line.size() <= size)
        out += line;
    out += QByteArray(size - out.size(), 'b');
    return out;
}

// The list or memo whose pop-up menu holds the command of the given object name.
const char *ownerOf(const QByteArray &action)
{
    // The object-name prefix picks the list or memo. Any other name, N3_3 included, falls through
    // to mem2_NoName.
    return action.startsWith("N2_1")   ? "LB"
           : action.startsWith("N3_1") ? "LB2"
           : action.startsWith("N1_2") ? "memMessages"
           : action.startsWith("N3_2") ? "mem1_IsName"
                                       : "mem2_NoName";
}

// The page a list or memo is on: its menu is reached there.
const char *pageOf(const char *owner)
{
    const QByteArray o(owner);
    // LB is on TS2 and memMessages is on TS1. Every other owner here (LB2, mem1_IsName,
    // mem2_NoName) is on TS3.
    return o == "LB" ? "TS2" : o == "memMessages" ? "TS1" : "TS3";
}

} // namespace

// init makes a fresh folder and builds the window in it. Tests that need a file read at startup
// write it and call makeWindow() again. m_answer is read by the open dialog at the moment of each
// load.
class TestBigFiles : public QObject, testui::SimWindow
{
    Q_OBJECT

    QString m_answer; // what the open dialog returns

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A file of so many NUL bytes, all one line, without holding them in memory.
    void makeHugeFile(const QString &name, qint64 size)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize() fills the new length with zero bytes without the test holding them. The file
        // closes when f goes out of scope, before the window reads it.
        QVERIFY(f.resize(size));
    }
    void makeWindow()
    {
        assemble();
        // Each open dialog returns whatever m_answer holds at that moment, so a test sets the path
        // just before triggering a load.
        m_f->OpenDialog1 = [this] { return m_answer; };
    }
    // Chooses the command from the pop-up menu of its list or memo, by its caption.
    void trigger(const QByteArray &action)
    {
        // The page is chosen first because the menu is reached there. The QAction is looked up
        // only for its caption, with the '&' mnemonic markers removed, and the command is then
        // chosen from the pop-up menu by that caption.
        user().choosePage(pageOf(ownerOf(action)));
        QAction *a = m_f->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action.constData());
        user().pressMenuCommand(ownerOf(action), a->text().remove(QLatin1Char('&')));
    }
    QString memoText(const QByteArray &action) const { return user().text(ownerOf(action)); }
    QStringList listLines(const QByteArray &action) const { return user().list(ownerOf(action)); }

private slots:
    void init()
    {
        makeFolder();
        QVERIFY(m_dir->isValid());
        makeWindow();
    }
    void cleanup() { finish(); }

    void memoFiles_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("hugeSize"); // instead of the bytes: a file of that many NULs
        QTest::addColumn<QString>("warning"); // empty: loaded
        // Every load command gets three refused rows. The accepted rows sit exactly on the limits:
        // a line of maxLineCharacters and a file of maxBytes.
        const qint64 max = kMemoFileLimits.maxBytes;
        const int longest = int(kMemoFileLimits.maxLineCharacters);
        const QString tooLarge = QStringLiteral("Файл не загружен: файл больше 1 МБ.");
        const QString lineTooLong =
            QStringLiteral("Файл не загружен: в файле есть строка длиннее 65536 символов.");
        for (const char *action : {"N1_2_Load", "N3_2_Load", "N3_3_Load"}) {
            // 50 << 20 is 52,428,800 NUL bytes on one line, over both limits. The row expects the
            // size message, not the line-length one.
            QTest::addRow("%s: 50 MB on one line", action)
                << QByteArray(action) << QByteArray() << qint64(50 << 20) << tooLarge;
            // Lines of 1,002 bytes keep every line short, so only the extra byte over maxBytes can
            // cause the refusal.
            QTest::addRow("%s: a byte over the size", action)
                << QByteArray(action) << linesOf(max + 1, 1000) << qint64(0) << tooLarge;
            QTest::addRow("%s: one line too long", action)
                << QByteArray(action) << QByteArray("Hi\r\n") + QByteArray(longest + 1, 'x') << qint64(0)
                << lineTooLong;
        }
        QTest::newRow("N1_2_Load: the longest line")
            << QByteArray("N1_2_Load") << QByteArray(longest, 'x') << qint64(0) << QString();
        QTest::newRow("N3_2_Load: at the size")
            << QByteArray("N3_2_Load") << linesOf(max, 1000) << qint64(0) << QString();
    }
    void memoFiles()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, hugeSize);
        QFETCH(QString, warning);
        // All three memos get known text first, so a refused load can be shown to leave its memo
        // exactly as it was.
        user().typeMessage(QStringLiteral("старый текст"));
        user().choosePage("TS3");
        user().type("mem1_IsName", QStringLiteral("Hi #"));
        user().type("mem2_NoName", QStringLiteral("Hello"));
        const QString before = memoText(action);
        if (hugeSize > 0)
            makeHugeFile(QStringLiteral("big.txt"), hugeSize);
        else
            writeFile(QStringLiteral("big.txt"), bytes);
        m_answer = path(QStringLiteral("big.txt"));

        // The watcher lives across the trigger and collects the text of each modal box shown. An
        // accepted load shows none; a refused one shows exactly the one warning.
        testui::ModalWatcher watcher;
        trigger(action);

        if (warning.isEmpty()) {
            QVERIFY(watcher.texts().isEmpty());
            // The accepted bytes are plain ASCII, so Latin-1 reads them exactly. The memo shows
            // lines split by LF, so CR LF is turned into LF for the comparison.
            QString expected = QString::fromLatin1(bytes);
            expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            QCOMPARE(memoText(action), expected);
        } else {
            QCOMPARE(watcher.texts(), QStringList{warning});
            QCOMPARE(memoText(action), before);
        }
    }

    void listFiles_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("hugeSize"); // instead of the bytes: a file of that many NULs
        QTest::addColumn<QString>("warning");
        const QString tooLarge = QStringLiteral("Файл не загружен: файл больше 16 МБ.");
        const QString lineTooLong =
            QStringLiteral("Файл не загружен: в файле есть строка длиннее 65536 символов.");
        const QByteArray entry = "79000000001;Hi\r\n";
        for (const char *action : {"N2_1_Load", "N3_1_Load"}) {
            QTest::addRow("%s: 50 MB on one line", action)
                << QByteArray(action) << QByteArray() << qint64(50 << 20) << tooLarge;
            QTest::addRow("%s: a byte over the size", action)
                << QByteArray(action) << QByteArray() << kListFileLimits.maxBytes + 1 << tooLarge;
            QTest::addRow("%s: one line too long", action)
                << QByteArray(action) << entry + "79000000002;" + QByteArray(70000, 'x') + "\r\n" + entry
                << qint64(0) << lineTooLong;
            QTest::addRow("%s: a line of the longest length", action)
                << QByteArray(action) << entry + "79000000002;" + QByteArray(65536 - 12, 'x') + "\r\n"
                << qint64(0) << QString();
        }
    }
    void listFiles()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, hugeSize);
        QFETCH(QString, warning);
        writeFile(QStringLiteral("old.txt"),
                  cp1251::fromUnicode(QStringLiteral("79000000009;старая строка\r\n")));
        m_answer = path(QStringLiteral("old.txt"));
        // The list is first loaded from old.txt with one Windows-1251 line. This gives a refused
        // load a known content to leave in place.
        trigger(ownerOf(action) == QByteArray("LB") ? "N2_1_Load" : "N3_1_Load");
        const QStringList before = listLines(action);
        QCOMPARE(before, QStringList{QStringLiteral("79000000009;старая строка")});
        if (hugeSize > 0)
            makeHugeFile(QStringLiteral("big.txt"), hugeSize);
        else
            writeFile(QStringLiteral("big.txt"), bytes);
        m_answer = path(QStringLiteral("big.txt"));

        testui::ModalWatcher watcher;
        trigger(action);

        if (warning.isEmpty()) {
            QVERIFY(watcher.texts().isEmpty());
            QCOMPARE(listLines(action),
                     (QStringList{QStringLiteral("79000000001;Hi"),
                                  QStringLiteral("79000000002;") + QString(65536 - 12, u'x')}));
        } else {
            QCOMPARE(watcher.texts(), QStringList{warning});
            QCOMPARE(listLines(action), before);
        }
    }

    void phoneBookAtStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("warning"); // empty: loaded
        // Each line is 21 to 26 bytes, so the million lines come to 25,888,890 bytes, over the 8
        // MB limit the message names.
        QByteArray million;
        million.reserve(30 << 20);
        for (int i = 0; i < 1000000; ++i)
            million += "+7916" + QByteArray::number(1000000 + i) + ";Name " + QByteArray::number(i) + "\r\n";
        QByteArray atLimit;
        int n = 0;
        // The break comes before ++n, so n ends as the number of lines added. The next line would
        // push the file past maxBytes.
        for (;; ++n) {
            const QByteArray line =
                "+7916" + QByteArray::number(1000000 + n) + ";Name " + QByteArray::number(n) + "\r\n";
            if (atLimit.size() + line.size() > kPhoneBookLimits.maxBytes) break;
            atLimit += line;
        }
        QTest::newRow("a million lines")
            << million << 0
            << QStringLiteral("Телефонная книга _phones_.txt не загружена: файл больше 8 МБ.");
        QTest::newRow("a name too long")
            << QByteArray("+79161234567;") + QByteArray(5000, 'x') + "\r\n+79031234567;Ivan\r\n"
            << 0
            << QStringLiteral(
                   "Телефонная книга _phones_.txt не загружена: в файле есть строка длиннее 4096 символов.");
        QTest::newRow("at the size limit") << atLimit << n << QString();
        // The book a user keeps: 100,000 people, 3 MB.
        QByteArray hundredThousand;
        // Each line is 36 to 40 bytes, 3,988,890 bytes in all. That is checked to be at least 3
        // MB.
        for (int i = 0; i < 100000; ++i)
            hundredThousand += "+7916" + QByteArray::number(1000000 + i) + ";Name Surname-Longer " +
                               QByteArray::number(i) + "\r\n";
        QVERIFY(hundredThousand.size() >= 3000000);
        QTest::newRow("100,000 people, 3 MB") << hundredThousand << 100000 << QString();
    }
    void phoneBookAtStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QFETCH(QString, warning);
        // The book is written before makeWindow() and the watcher is made first. This way the book
        // is read at startup and any warning shown then is caught.
        writeFile(QStringLiteral("_phones_.txt"), bytes);
        testui::ModalWatcher watcher;
        makeWindow();

        auto *names = user().widget<QComboBox>("cmbNames");
        QCOMPARE(user().list("lbPhoneStorage").size(), entries);
        QCOMPARE(names->count(), entries);
        QCOMPARE(watcher.texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        // Every entry, the last one too, with its name beside its number.
        if (entries > 0)
            QVERIFY(names->itemText(entries - 1).endsWith(QStringLiteral(" %1").arg(entries - 1)));
    }

    void settingsSavedIntoBigFile()
    {
        // A settings file grown to 10 MB by a section of notes the program does not know: a save writes
        // every key of its own and keeps every other line.
        QByteArray notes = "[Notes]\r\n";
        int count = 0;
        // Each note line is "note", its number, "=", 80 'n' and CR LF. Lines are added until the
        // section reaches 10 MiB; count ends as the number of lines.
        while (notes.size() < (10 << 20))
            notes += "note" + QByteArray::number(count++) + "=" + QByteArray(80, 'n') + "\r\n";
        const QByteArray head = "; kept\r\n[Options]\r\nSign=old\r\nUnknown=1\r\n";
        writeFile(QStringLiteral("_config_.ini"),
                  head + notes + "[SMSMode]\r\nModemInitString=ATZ\r\n[Sended]\r\nPhone1=17\r\n");
        makeWindow();
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("17"));
        user().type("edtSign", QStringLiteral("Подпись"));

        user().press("btnSaveIni"); // on the settings page, which is not in front

        QFile file(path(QStringLiteral("_config_.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Sign is replaced in place with the Windows-1251 text, the unknown key stays right after
        // it, and the program's missing keys follow. On failure, the first 120 bytes are shown
        // percent-encoded, so CR LF and Cyrillic bytes stay readable.
        QVERIFY2(
            saved.startsWith("; kept\r\n[Options]\r\nSign=" + cp1251::fromUnicode(QStringLiteral("Подпись")) +
                             "\r\nUnknown=1\r\nAutoReceive="),
            saved.left(120).toPercentEncoding(" ;=[]").constData());
        QVERIFY(saved.contains(notes));
        QVERIFY(saved.contains("[SMSMode]\r\nModemInitString=ATZ\r\nCOMPort="));
        const IniDocument doc = IniDocument::fromBytes(saved);
        QCOMPARE(doc.readInteger("Sended", "Phone1", -1), 17);
        // The file had no [Limit] section, so this 50 comes from the save itself, while Phone1
        // under [Sended] keeps the 17 read at startup.
        QCOMPARE(doc.readInteger("Limit", "Phone1", -1), 50);
        for (const char *key :
             {"AutoReceive", "Interval", "InfoAboutReceivedSMS", "ShowSMS", "SMSClient", "SendSMSMode1",
              "SendSMSMode2", "Statistics", "Glue", "AlarmLimit", "AlarmFinish", "History"})
            QVERIFY2(doc.value("Options", key), key);
        for (const char *key : {"IMEI", "IMSI", "Manufacturer", "Model", "Network"})
            QVERIFY2(doc.value("Modem", key), key);
        for (const char *key :
             {"COMPort", "BaudRate", "Timeout", "Parity", "DataBits", "StopBits", "SendDelay", "SendRetry"})
            QVERIFY2(doc.value("SMSMode", key), key);
        QCOMPARE(doc.readString("Notes", "note" + QByteArray::number(count - 1), {}), QByteArray(80, 'n'));
    }
};

QTEST_MAIN(TestBigFiles)
#include "test_big_files.moc"
