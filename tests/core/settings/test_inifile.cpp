/*
 * Qt Test cases for the INI layer. IniDocument::fromBytes parses bytes in memory and answers
 * value, readString and readInteger, while IniFile binds a path and loads, reads or saves the file
 * there. The read tables feed raw file bytes and check section and key lookup, line ends,
 * encodings and value length. The write tables start from an optional existing file, apply
 * section/key/value triples and compare the exact bytes left on disk. The remaining cases check
 * several things: a save replaces the file as one unit, a failed write keeps the old file,
 * something unreadable at the path is not replaced, reading never creates a file, and a saved file
 * is readable by its owner only.
 */
#include "core/settings/inifile.h"
#include "core/text/cp1251.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Prefix put in front of the rows that test a file opening with a byte-order mark, both when
// reading and when checking that a save keeps it.
const QByteArray kBom = "\xEF\xBB\xBF";

} // namespace

// QTest runs each private slot as one test function, and a slot with a _data twin runs once for
// each row that the twin adds.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void integer_data();
    void integer();
    void write_data();
    void write();
    void allKeysInOneReplacement();
    void lineBreakInValueCannotAddLines();
    void failedWriteLeavesOldFile();
    void unreadableFileIsNotOverwritten();
    void missingFileReadsDefaults();
    void writtenForItsOwnerOnly_data();
    void writtenForItsOwnerOnly();
};

void TestIniFile::read_data()
{
    // The row's raw file bytes. Section and key are looked up in them, present says whether the
    // key must be found, and value is the expected text when it is.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("value");

    // Expected value of the rows where the key is absent. read() never compares it, because absent
    // rows are checked against the default instead.
    const QByteArray missing;
    QTest::newRow("exact names") << QByteArray("[Options]\r\nSign=abc\r\n") << QByteArray("Options")
                                 << QByteArray("Sign") << true << QByteArray("abc");
    // Section and key names match regardless of case, so OPTIONS and sIGN are found by Options and
    // Sign.
    QTest::newRow("names in other case") << QByteArray("[OPTIONS]\r\nsIGN=abc\r\n") << QByteArray("Options")
                                         << QByteArray("Sign") << true << QByteArray("abc");
    QTest::newRow("Cyrillic names in other case")
        << cp("[Раздел]\r\nКлюч=1\r\n") << cp("РАЗДЕЛ") << cp("ключ") << true << QByteArray("1");
    QTest::newRow("missing section") << QByteArray("[Options]\r\nSign=abc\r\n") << QByteArray("Modem")
                                     << QByteArray("Sign") << false << missing;
    QTest::newRow("missing key") << QByteArray("[Options]\r\nSign=abc\r\n") << QByteArray("Options")
                                 << QByteArray("Glue") << false << missing;
    QTest::newRow("same key in another section") << QByteArray("[A]\nk=1\n[B]\nk=2\n") << QByteArray("B")
                                                 << QByteArray("k") << true << QByteArray("2");
    // A key above the first section header belongs to no section, so it is not found under A even
    // though A follows.
    QTest::newRow("key before any section")
        << QByteArray("k=1\n[A]\nj=2\n") << QByteArray("A") << QByteArray("k") << false << missing;
    QTest::newRow("commented-out key")
        << QByteArray("[A]\n;k=1\n") << QByteArray("A") << QByteArray("k") << false << missing;
    // When a section repeats a key in another case, the first line wins: k and K are the same key,
    // and k=1 is returned.
    QTest::newRow("first of two equal keys")
        << QByteArray("[A]\nk=1\nK=2\n") << QByteArray("A") << QByteArray("k") << true << QByteArray("1");
    // Blanks and tabs around the bracketed name, the key and the value are dropped, so " Options "
    // and "  900 \t" read as Options and 900.
    QTest::newRow("blanks around name and value")
        << QByteArray("  [ Options ]  \n\tInterval =  900 \t\n") << QByteArray("Options")
        << QByteArray("Interval") << true << QByteArray("900");
    QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << QByteArray("A") << QByteArray("k") << true
                                 << QByteArray();
    // Only the first = splits the key from the value, and the rest stays in the value.
    QTest::newRow("equals sign inside the value")
        << QByteArray("[A]\nk=a=b\n") << QByteArray("A") << QByteArray("k") << true << QByteArray("a=b");
    QTest::newRow("LF line ends") << QByteArray("[A]\nk=1\nj=2\n") << QByteArray("A") << QByteArray("j")
                                  << true << QByteArray("2");
    // A lone CR counts as a line end too, and the last line of "mixed line ends" needs no line end
    // at all.
    QTest::newRow("CR line ends") << QByteArray("[A]\rk=1\rj=2\r") << QByteArray("A") << QByteArray("j")
                                  << true << QByteArray("2");
    QTest::newRow("mixed line ends") << QByteArray("[A]\r\nk=1\rj=2\nm=3") << QByteArray("A")
                                     << QByteArray("m") << true << QByteArray("3");
    // These three rows expect the same value bytes, so the read result does not depend on the
    // file's encoding or on a BOM.
    QTest::newRow("Windows-1251 file") << cp("[Options]\r\nSign=Привет\r\n") << QByteArray("Options")
                                       << QByteArray("Sign") << true << cp("Привет");
    QTest::newRow("UTF-8 file with BOM")
        << kBom + QByteArray("[Options]\nSign=Привет\n") << QByteArray("Options") << QByteArray("Sign")
        << true << cp("Привет");
    QTest::newRow("UTF-8 file without BOM") << QByteArray("[Options]\nSign=Привет\n") << QByteArray("Options")
                                            << QByteArray("Sign") << true << cp("Привет");
    // Values are capped at 2047: a 2047-byte value comes back whole, and a 2048-byte one loses its
    // last byte.
    QTest::newRow("value of 2047 kept")
        << "[A]\nk=" + QByteArray(2047, 'a') + "\n"
        << QByteArray("A") << QByteArray("k") << true << QByteArray(2047, 'a');
    QTest::newRow("value of 2048 cut to 2047")
        << "[A]\nk=" + QByteArray(2048, 'a') + "\n"
        << QByteArray("A") << QByteArray("k") << true << QByteArray(2047, 'a');
    // 3000 copies of one single-byte character, with no line end after them, come back as exactly
    // 2047 of them.
    QTest::newRow("long Cyrillic value cut by characters")
        << cp("[A]\nk=") + QByteArray(3000, '\xC0') << QByteArray("A") << QByteArray("k") << true
        << QByteArray(2047, '\xC0');
}

void TestIniFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, present);
    QFETCH(QByteArray, value);

    // The bytes are parsed once, and every lookup below works on the same parsed document.
    const IniDocument doc = IniDocument::fromBytes(file);
    const auto got = doc.value(section, key);
    QCOMPARE(got.has_value(), present);
    // got is dereferenced only when the key is expected, since it is empty otherwise.
    if (present) QCOMPARE(*got, value);
    // readString must agree with value(): the stored text when the key is present, otherwise the
    // caller's default.
    QCOMPARE(doc.readString(section, key, "default"), present ? value : QByteArray("default"));
}

void TestIniFile::integer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("expected"); // the default is 77

    QTest::newRow("decimal") << QByteArray("120") << 120;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("minus one") << QByteArray("-1") << -1;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    // The lowest 32-bit value is accepted, but 2147483648, one above the highest, falls back to
    // the default rather than wrapping.
    QTest::newRow("smallest") << QByteArray("-2147483648") << std::numeric_limits<qint32>::min();
    QTest::newRow("decimal beyond 32 bits") << QByteArray("2147483648") << 77;
    QTest::newRow("hex") << QByteArray("0x1f") << 31;
    QTest::newRow("hex, capital X") << QByteArray("0X1F") << 31;
    // Hex takes up to 32 bits and reads them as signed, so 0xFFFFFFFF gives -1. A ninth
    // significant hex digit, as in 0x100000000, gives the default.
    QTest::newRow("hex of 32 bits set") << QByteArray("0xFFFFFFFF") << -1;
    QTest::newRow("hex beyond 32 bits") << QByteArray("0x100000000") << 77;
    QTest::newRow("hex prefix alone") << QByteArray("0x") << 77;
    // Each of these rows gives the default: a sign before hex, a $ prefix, a bad hex digit,
    // trailing letters, an inner blank, a lone sign, or nothing at all.
    QTest::newRow("hex with a sign") << QByteArray("-0x10") << 77;
    QTest::newRow("hex with a bad digit") << QByteArray("0x1g") << 77;
    QTest::newRow("dollar hex") << QByteArray("$10") << 77;
    QTest::newRow("word") << QByteArray("abc") << 77;
    QTest::newRow("number then text") << QByteArray("12abc") << 77;
    QTest::newRow("blank inside") << QByteArray("1 2") << 77;
    QTest::newRow("sign alone") << QByteArray("-") << 77;
    QTest::newRow("empty") << QByteArray("") << 77;
}

void TestIniFile::integer()
{
    QFETCH(QByteArray, text);
    QFETCH(qint32, expected);

    // The value is wrapped in a one-key section and read back as "s" and "K", so every row also
    // checks that integer lookup ignores case.
    const IniDocument doc = IniDocument::fromBytes("[S]\r\nk=" + text + "\r\n");
    QCOMPARE(doc.readInteger("s", "K", 77), expected);
    // A missing key returns the default unchanged.
    QCOMPARE(doc.readInteger("S", "missing", 77), 77);
}

void TestIniFile::write_data()
{
    // fileExists decides whether before is put on disk first. after is the exact file that the
    // saves must leave.
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArrayList>("writes"); // section, key, value, ...
    QTest::addColumn<QByteArray>("after");

    // Traced: Limit/Phone1=50 creates [Limit], and Sended and Options follow in first-written
    // order. Then limit/PHONE1=49 lands in [Limit] and replaces only the value, so the line keeps
    // the spelling Phone1 and holds 49. A new file gets CRLF line ends.
    QTest::newRow("new file: sections in the order first written")
        << false << QByteArray()
        << QByteArrayList{"Limit", "Phone1", "50",     "Sended", "Phone1",  "0",    "Options", "Sign",
                          "x",     "limit",  "PHONE1", "49",     "Options", "Glue", "1"}
        << QByteArray("[Limit]\r\nPhone1=49\r\n[Sended]\r\nPhone1=0\r\n[Options]\r\nSign=x\r\nGlue=1\r\n");
    // Replacing a value rewrites its whole line as name=value without the blanks around it,
    // keeping the file's spelling of the section and the key.
    QTest::newRow("existing key replaced, its spelling kept")
        << true << QByteArray("[OPTIONS]\r\n  INTERVAL = 5\r\n")
        << QByteArrayList{"Options", "Interval", "120"} << QByteArray("[OPTIONS]\r\nINTERVAL=120\r\n");
    // Comments, blank lines and unknown keys are copied byte for byte; only the replaced line
    // changes.
    QTest::newRow("other lines kept as they were")
        << true
        << QByteArray(
               "; my settings\r\n\r\n[Options]\r\nUnknown = 1\r\n  ; note\r\nSign=a\r\n\r\n[Mine]\r\nx=1\r\n")
        << QByteArrayList{"Options", "Sign", "b"}
        << QByteArray("; my settings\r\n\r\n[Options]\r\nUnknown = 1\r\n  ; "
                      "note\r\nSign=b\r\n\r\n[Mine]\r\nx=1\r\n");
    // A new key goes right after the section's last non-blank line, so the blank line that
    // separates it from [Other] stays below it.
    QTest::newRow("new key after the section's last line, before its blank lines")
        << true << QByteArray("[Options]\r\nA=1\r\n\r\n[Other]\r\nx=1\r\n")
        << QByteArrayList{"Options", "B", "2"}
        << QByteArray("[Options]\r\nA=1\r\nB=2\r\n\r\n[Other]\r\nx=1\r\n");
    QTest::newRow("new key in a section with no keys")
        << true << QByteArray("[Options]\r\n[Other]\r\n") << QByteArrayList{"Options", "B", "2"}
        << QByteArray("[Options]\r\nB=2\r\n[Other]\r\n");
    QTest::newRow("new section after everything")
        << true << QByteArray("; only a comment\r\n") << QByteArrayList{"Modem", "IMEI", "1"}
        << QByteArray("; only a comment\r\n[Modem]\r\nIMEI=1\r\n");
    QTest::newRow("LF line ends kept")
        << true << QByteArray("[A]\nk=1\n") << QByteArrayList{"A", "j", "2"} << QByteArray("[A]\nk=1\nj=2\n");
    // Changed and added lines use the file's own line end.
    QTest::newRow("CR line ends kept")
        << true << QByteArray("[A]\rk=1\r") << QByteArrayList{"A", "k", "2"} << QByteArray("[A]\rk=2\r");
    // When the last line has no line end, one is added before the new key is appended.
    QTest::newRow("last line gets its line end")
        << true << QByteArray("[A]\nk=1") << QByteArrayList{"A", "j", "2"} << QByteArray("[A]\nk=1\nj=2\n");
    QTest::newRow("Windows-1251 file stays Windows-1251")
        << true << cp("; Настройки\r\n[Options]\r\nSign=a\r\n")
        << QByteArrayList{"Options", "Sign", cp("Привет")}
        << cp("; Настройки\r\n[Options]\r\nSign=Привет\r\n");
    QTest::newRow("UTF-8 file stays UTF-8") << true << QByteArray("; Настройки ✓\n[Options]\nSign=a\n")
                                            << QByteArrayList{"Options", "Sign", cp("Привет")}
                                            << QByteArray("; Настройки ✓\n[Options]\nSign=Привет\n");
    QTest::newRow("UTF-8 file keeps its BOM")
        << true << kBom + QByteArray("[Options]\nSign=a\n") << QByteArrayList{"Options", "Sign", cp("Ёж")}
        << kBom + QByteArray("[Options]\nSign=Ёж\n");
    // Traced: a/New=1 adds New under [A], and A/k=2 replaces k=1. A/NEW=3 and a/K=4 then replace
    // only the values, so the lines keep the spellings New and k and end as k=4 and New=3.
    QTest::newRow("key written twice keeps its first spelling and last value")
        << true << QByteArray("[A]\r\nk=1\r\n")
        << QByteArrayList{"a", "New", "1", "A", "k", "2", "A", "NEW", "3", "a", "K", "4"}
        << QByteArray("[A]\r\nk=4\r\nNew=3\r\n");
    // C/x=1 goes after c=1, which first gets a line end. A's x and y go before its blank line in
    // write order, and B's x follows its comment line. D is new and goes last, while C/c=6
    // replaces its line in place.
    QTest::newRow("new keys in several sections, each after its own last line")
        << true << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\n; b\r\n[C]\r\nc=1")
        << QByteArrayList{"C", "x", "1", "A", "x", "2", "B", "x", "3",
                          "A", "y", "4", "D", "x", "5", "C", "c", "6"}
        << QByteArray("[A]\r\na=1\r\nx=2\r\ny=4\r\n\r\n[B]\r\n; b\r\nx=3\r\n[C]\r\nc=6\r\nx=1\r\n"
                      "[D]\r\nx=5\r\n");
    // Only the first [A] is used, both for replacing and for adding. The later [a] keeps its k=2
    // and j=3.
    QTest::newRow("a section named twice: the first holds the keys")
        << true << QByteArray("[A]\nk=1\n[B]\n[a]\nk=2\nj=3\n")
        << QByteArrayList{"A", "k", "9", "A", "j", "8"} << QByteArray("[A]\nk=9\nj=8\n[B]\n[a]\nk=2\nj=3\n");
    // Second and Third are appended in the order first named, and the later SECOND key joins the
    // section already made. old/d lands in the existing [Old].
    QTest::newRow("new sections in the order first named, keys added to them later")
        << true << QByteArray("[Old]\r\n")
        << QByteArrayList{"Second", "a", "1", "Third", "b", "2", "SECOND", "c", "3", "old", "d", "4"}
        << QByteArray("[Old]\r\nd=4\r\n[Second]\r\na=1\r\nc=3\r\n[Third]\r\nb=2\r\n");
    // CR and LF bytes are removed from a value rather than starting new lines.
    QTest::newRow("line breaks in a value dropped")
        << false << QByteArray() << QByteArrayList{"Options", "Sign", "a\r\nb\rc\nd"}
        << QByteArray("[Options]\r\nSign=abcd\r\n");
}

void TestIniFile::write()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArray, after);

    // Each row gets its own empty directory, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("_config_.ini");
    // With no file at the path, the first save has to create it.
    if (fileExists) writeBytes(path, before);

    // Key by key, and all keys in one save: the same file either way.
    IniFile ini(path);
    QList<IniEntry> entries;
    // Writes are taken three at a time; a short group at the end would be skipped by the i + 2 <
    // size test.
    for (qsizetype i = 0; i + 2 < writes.size(); i += 3) {
        // Each writeString is a full save of one key, working on whatever the previous save left.
        QCOMPARE(ini.writeString(writes[i], writes[i + 1], writes[i + 2]), IniWriteStatus::Ok);
        entries.append({writes[i], writes[i + 1], writes[i + 2]});
    }
    QCOMPARE(readBytes(path), after);
    // Only the settings file: nothing of the save is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"_config_.ini"});

    // The key-by-key pass has already changed the file, so it is deleted and, for existing-file
    // rows, rewritten with before.
    QFile::remove(path);
    if (fileExists) writeBytes(path, before);
    QCOMPARE(ini.writeValues(entries), IniWriteStatus::Ok);
    QCOMPARE(readBytes(path), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"_config_.ini"});
}

void TestIniFile::allKeysInOneReplacement()
{
    // Every key of a save reaches the file through one new file put in its place: a reader holding the old
    // file sees it whole, and the new one has every key.
    QTemporaryDir dir;
    const QString path = dir.filePath("_config_.ini");
    // 20000 note lines of about 55 bytes each make a file of over a megabyte.
    QByteArray big = "[Options]\r\nSign=a\r\n[Notes]\r\n";
    for (int i = 0; i < 20000; ++i)
        big += "note" + QByteArray::number(i) + "=" + QByteArray(40, 'x') + "\r\n";
    writeBytes(path, big);
    // Opened before the save and read after it. Getting big back whole shows that the save did not
    // write into this file's bytes.
    QFile held(path);
    QVERIFY(held.open(QIODevice::ReadOnly));

    QList<IniEntry> entries;
    for (int i = 0; i < 50; ++i)
        entries.append({"Options", "Key" + QByteArray::number(i), QByteArray::number(i)});
    // All 50 keys go in one writeValues call, so one replacement must carry every one of them.
    QCOMPARE(IniFile(path).writeValues(entries), IniWriteStatus::Ok);

    QCOMPARE(held.readAll(), big);
    const IniDocument doc = IniFile(path).load();
    for (int i = 0; i < 50; ++i)
        QCOMPARE(doc.readInteger("Options", "Key" + QByteArray::number(i), -1), i);
    // The last note and the untouched Sign show that the rest of the big file survived the save.
    QCOMPARE(doc.readString("Notes", "note19999", {}), QByteArray(40, 'x'));
    QCOMPARE(doc.readString("Options", "Sign", {}), QByteArray("a"));
}

void TestIniFile::lineBreakInValueCannotAddLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("_config_.ini");
    IniFile ini(path);
    // The value tries to bring in a new [SMSMode] section and two keys through its line breaks.
    QCOMPARE(ini.writeString("Options", "Sign", "x\r\n[SMSMode]\r\nBaudRate=1\nTimeout=2"),
             IniWriteStatus::Ok);
    // A real key is then written to SMSMode, which creates that section on its own.
    QCOMPARE(ini.writeString("SMSMode", "COMPort", "5"), IniWriteStatus::Ok);

    const IniDocument doc = ini.load();
    // With its line breaks dropped, the whole text stays one Sign value, and SMSMode holds only
    // COMPort.
    QCOMPARE(doc.readString("Options", "Sign", {}), QByteArray("x[SMSMode]BaudRate=1Timeout=2"));
    QVERIFY(!doc.value("SMSMode", "BaudRate"));
    QVERIFY(!doc.value("SMSMode", "Timeout"));
    QCOMPARE(doc.readInteger("SMSMode", "COMPort", 0), 5);
}

void TestIniFile::failedWriteLeavesOldFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("_config_.ini");
    const QByteArray old = "[Options]\r\nSign=old\r\nGlue=1\r\n";
    writeBytes(path, old);

    // A file size limit makes the disk "full" after 64 bytes, for root as well.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignoring it makes
    // the write fail with an error that the save can report instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. old is 29 bytes, under 64, while a file holding a 200-byte
    // Sign cannot fit.
    small.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const IniWriteStatus status = IniFile(path).writeString("Options", "Sign", QByteArray(200, 'x'));
    // The limit and handler are restored before any QCOMPARE, because a failing compare returns
    // from the function and would leave the limit in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(status, IniWriteStatus::WriteFailed);
    // The failed save reports WriteFailed, and the file still holds exactly old.
    QCOMPARE(readBytes(path), old);

    // Many keys at once fail as one: none of them is saved, not the first few.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The handler was restored after the first attempt, so it has to be ignored again for the
    // second.
    std::signal(SIGXFSZ, SIG_IGN);
    // Sign=new and Glue=0 alone would fit. Only the 200-byte Note pushes the file past 64 bytes,
    // so none of the three may reach it.
    const IniWriteStatus batch = IniFile(path).writeValues(
        {{"Options", "Sign", "new"}, {"Options", "Glue", "0"}, {"Options", "Note", QByteArray(200, 'y')}});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(batch, IniWriteStatus::WriteFailed);
    QCOMPARE(readBytes(path), old);
    // Nothing from the failed save is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"_config_.ini"});
    // And the next save, with room on the disk, goes through.
    QCOMPARE(IniFile(path).writeString("Options", "Sign", "new"), IniWriteStatus::Ok);
    // Reading through IniFile confirms that the save after the failures took effect.
    QCOMPARE(IniFile(path).readString("Options", "Sign", {}), QByteArray("new"));
#else
    QSKIP("needs a file size limit");
#endif
}

void TestIniFile::unreadableFileIsNotOverwritten()
{
    // Something at the path that cannot be read as a file: writing must not replace it with one key.
    QTemporaryDir dir;
    const QString path = dir.filePath("_config_.ini");
    // A directory at the file's path is something that cannot be read as a file.
    QVERIFY(QDir().mkdir(path));
    QCOMPARE(IniFile(path).writeString("Options", "Sign", "x"), IniWriteStatus::Unreadable);
    // The directory is still there, so nothing was put in its place.
    QVERIFY(QFileInfo(path).isDir());
}

void TestIniFile::missingFileReadsDefaults()
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath("none.ini"));
    // Reading a missing file gives each caller default.
    QCOMPARE(ini.readString("Options", "Sign", "def"), QByteArray("def"));
    QCOMPARE(ini.readInteger("Options", "Interval", 120), 120);
    // Reading never creates the file.
    QVERIFY(!QFile::exists(dir.filePath("none.ini")));
}

// QTEST_GUILESS_MAIN runs all slots without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"

void TestIniFile::writtenForItsOwnerOnly_data()
{
    // One row saves into an empty directory; the other saves over a file first made readable by
    // group and others.
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("file readable by all") << true;
}

// The settings file holds the gateway endpoint's secret: other local users must not read it, whether it is
// made new or replaces a file others could read.
void TestIniFile::writtenForItsOwnerOnly()
{
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath("_config_.ini");
    if (existing) {
        writeBytes(path, "[Options]\r\nSign=a\r\n");
        // Read for owner, group and others, and write for the owner only.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    QCOMPARE(IniFile(path).writeString("Gateway", "EndpointSecret", "s3cret"), IniWriteStatus::Ok);
    // QFileInfo also reports ReadUser and WriteUser for the current user's access, so those are
    // masked off. What is left must be exactly owner read and write, with no group, other or
    // execute bits.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The value still reads back from the owner-only file.
    QCOMPARE(IniFile(path).readString("Gateway", "EndpointSecret", {}), QByteArray("s3cret"));
}
