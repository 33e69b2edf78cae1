// The editors' text files (decoding, lines, the save name) and the magnet's geometry.
#include "core/geometry/snap.h"
#include "core/text/cyr.h"
#include "core/text/text_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Tests the text-file helpers and snapFrame, each as a data table and a slot that checks it.
class TestTextFiles : public QObject
{
    Q_OBJECT

private slots:
    void splitLines_data();
    void splitLines();
    void decode_data();
    void decode();
    void normalize_data();
    void normalize();
    void joinListLines();
    void txtSuffix_data();
    void txtSuffix();
    void readAndWrite();
    void limits_data();
    void limits();
    void snap_data();
    void snap();
};

// Breaks are CR LF, LF or CR alone, and empty lines between breaks are kept. A final break adds no
// empty line, so "\r\n" gives one empty line and nothing gives no lines.
void TestTextFiles::splitLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("LF") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\n\nb") << QList<QByteArray>{"a", "", "", "b"};
    // LF followed by CR is two breaks, not one pair, so an empty line sits between a and b.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("only a break") << QByteArray("\r\n") << QList<QByteArray>{""};
    QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("no final break") << QByteArray("last") << QList<QByteArray>{"last"};
    // The length is given because the char-pointer constructor would stop at the NUL.
    QTest::newRow("NUL stays in its line")
        << QByteArray("a\0b\nc", 5) << QList<QByteArray>{QByteArray("a\0b", 3), "c"};
}

void TestTextFiles::splitLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(::splitLines(text), lines);
}

// Code-page and UTF-8 input both come out as code-page text. Each character the code page cannot
// hold becomes a question mark and is counted; a literal question mark is not counted.
void TestTextFiles::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("replaced");
    QTest::newRow("Windows-1251") << W("Привет?") << W("Привет?") << 0;
    QTest::newRow("UTF-8") << QString::fromUtf8("Привет?").toUtf8() << W("Привет?") << 0;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFhi") << QByteArray("hi") << 0;
    // The two Chinese characters become two marks and the emoji one, so 3 are counted; the last
    // mark was already in the input.
    QTest::newRow("UTF-8 beyond the code page")
        << QString::fromUtf8("Я 中文 😀?").toUtf8() << W("Я ?? ??") << 3;
    QTest::newRow("ASCII") << QByteArray("plain?") << QByteArray("plain?") << 0;
}

void TestTextFiles::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(int, replaced);
    const DecodedText d = decodeFileText(bytes);
    QCOMPARE(d.text, text);
    QCOMPARE(d.replacedCharacters, replaced);
}

// Every lone CR or LF becomes CR LF while CR LF stays as it is, so LF CR turns into two CR LF
// pairs.
void TestTextFiles::normalize_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
}

void TestTextFiles::normalize()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(normalizeLineBreaks(text), expected);
}

void TestTextFiles::joinListLines()
{
    // Each line, the last included, ends with CR LF; an empty list gives no bytes.
    QCOMPARE(::joinListLines({"a", "", "b"}), QByteArray("a\r\n\r\nb\r\n"));
    QCOMPARE(::joinListLines({}), QByteArray());
}

// .txt is added unless the name already ends with it, in any case. A .txt inside the name or txt
// without a dot does not count.
void TestTextFiles::txtSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved");
    QTest::newRow("typed without suffix") << "/tmp/list"
                                          << "/tmp/list.txt";
    QTest::newRow("chosen with suffix") << "/tmp/letter.txt"
                                        << "/tmp/letter.txt";
    QTest::newRow("suffix in capitals") << "/tmp/LOG.TXT"
                                        << "/tmp/LOG.TXT";
    QTest::newRow("other suffix") << "/tmp/list.csv"
                                  << "/tmp/list.csv.txt";
    QTest::newRow("txt inside the name") << "/tmp/a.txt.bak"
                                         << "/tmp/a.txt.bak.txt";
    QTest::newRow("txt without the dot") << "/tmp/mytxt"
                                         << "/tmp/mytxt.txt";
}

void TestTextFiles::txtSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QCOMPARE(withTxtSuffix(name), saved);
}

// A missing file and a directory are both Unreadable, and writing into a missing subdirectory
// fails. Bytes are written as given; an empty file loads as Ok with no lines.
void TestTextFiles::readAndWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QCOMPARE(int(readListFile(path).status), int(TextFileStatus::Unreadable));
    QCOMPARE(int(readMemoFile(path).status), int(TextFileStatus::Unreadable));
    QCOMPARE(int(readListFile(dir.path()).status), int(TextFileStatus::Unreadable));
    QVERIFY(!writeTextFile(dir.filePath(QStringLiteral("missing/f.txt")), "x"));

    QVERIFY(writeTextFile(path, "a\r\nb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a\r\nb"));
    f.close();
    QCOMPARE(readListFile(path).lines, (QList<QByteArray>{"a", "b"}));
    QCOMPARE(readMemoFile(path).text, QByteArray("a\r\nb"));

    QVERIFY(writeTextFile(path, QByteArray()));
    QCOMPARE(QFile(path).size(), 0);
    QCOMPARE(int(readListFile(path).status), int(TextFileStatus::Ok));
    QVERIFY(readListFile(path).lines.isEmpty());
}

// TextFileLimits{14, 5} allows 14 bytes in the file and 5 characters in a line. A too-large or
// too-long file loads no lines.
void TestTextFiles::limits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("lines"); // when loaded
    // Small limits stand for the real ones: the rule is the same.
    QTest::newRow("within both") << QByteArray("12345\r\n1234") << int(TextFileStatus::Ok) << 2;
    QTest::newRow("exactly the size") << QByteArray("12345\r\n12345\r\n") << int(TextFileStatus::Ok) << 2;
    // The 15th byte is over the size, which is reported before the line length.
    QTest::newRow("one byte over the size")
        << QByteArray("12345\r\n12345\r\n1") << int(TextFileStatus::TooLarge) << 0;
    QTest::newRow("line one over") << QByteArray("123456") << int(TextFileStatus::LineTooLong) << 0;
    QTest::newRow("long line after short ones")
        << QByteArray("1\n2\r3\r\n123456") << int(TextFileStatus::LineTooLong) << 0;
    QTest::newRow("long line before the break")
        << QByteArray("123456\r\n") << int(TextFileStatus::LineTooLong) << 0;
    // Counted in characters, not in the bytes of UTF-8.
    QTest::newRow("UTF-8 line of five letters")
        << QString::fromUtf8("Привет").left(5).toUtf8() << int(TextFileStatus::Ok) << 1;
}

// The list and memo readers must report the same status, and a memo that fails to load has no
// text.
void TestTextFiles::limits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QVERIFY(writeTextFile(path, bytes));
    const TextFileLimits limits{14, 5};
    const LoadedLines list = readListFile(path, limits);
    QCOMPARE(int(list.status), status);
    QCOMPARE(list.lines.size(), qsizetype(lines));
    const LoadedMemo memo = readMemoFile(path, limits);
    QCOMPARE(int(memo.status), status);
    if (status != int(TextFileStatus::Ok)) QVERIFY(memo.text.isEmpty());
}

// The frame is 200 × 100 and the result is its new top-left. At (795, 10) the right edge 995 snaps
// to 1000, giving x 800, and the top snaps to 0.
void TestTextFiles::snap_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("screenEdges");
    QTest::addColumn<QList<QRect>>("others");
    QTest::addColumn<QPoint>("expected");
    const QRect w(0, 0, 200, 100);
    // The available area is (0, 0) to (1000, 700).
    QTest::newRow("far from everything")
        << w.translated(300, 300) << true << QList<QRect>{} << QPoint(300, 300);
    QTest::newRow("near the left edge") << w.translated(8, 300) << true << QList<QRect>{} << QPoint(0, 300);
    QTest::newRow("past the left edge") << w.translated(-5, 300) << true << QList<QRect>{} << QPoint(0, 300);
    QTest::newRow("near the top-right corner")
        << w.translated(795, 10) << true << QList<QRect>{} << QPoint(800, 0);
    QTest::newRow("near the bottom edge")
        << w.translated(300, 590) << true << QList<QRect>{} << QPoint(300, 600);
    QTest::newRow("just out of reach")
        << w.translated(kSnapDistance + 1, 300) << true << QList<QRect>{} << QPoint(kSnapDistance + 1, 300);
    QTest::newRow("edges switched off") << w.translated(8, 5) << false << QList<QRect>{} << QPoint(8, 5);
    QTest::newRow("against another window's right edge")
        << w.translated(505, 300) << false << QList<QRect>{QRect(300, 250, 200, 200)} << QPoint(500, 300);
    // The other window's bottom is 450, five away from the frame's top at 455.
    QTest::newRow("below another window")
        << w.translated(300, 455) << false << QList<QRect>{QRect(300, 250, 200, 200)} << QPoint(300, 450);
    // The other window spans y 100 to 200 and the frame 600 to 700, so its right edge at 500 does
    // not pull the frame.
    QTest::newRow("another window far away in the other axis")
        << w.translated(505, 600) << false << QList<QRect>{QRect(300, 100, 200, 100)} << QPoint(505, 600);
    // The window's right edge at 10 is 4 away and the screen edge 6, yet the screen edge wins.
    QTest::newRow("screen edge before a window")
        << w.translated(6, 300) << true << QList<QRect>{QRect(-190, 300, 200, 100)} << QPoint(0, 300);
}

void TestTextFiles::snap()
{
    QFETCH(QRect, frame);
    QFETCH(bool, screenEdges);
    QFETCH(QList<QRect>, others);
    QFETCH(QPoint, expected);
    // One flag switches all four screen edges together; the available area is 1000 × 700.
    const SnapEdges edges{screenEdges, screenEdges, screenEdges, screenEdges};
    QCOMPARE(snapFrame(frame, QRect(0, 0, 1000, 700), edges, others), expected);
}

// Runs the tests with no application object.
QTEST_APPLESS_MAIN(TestTextFiles)
#include "test_text_files.moc"
