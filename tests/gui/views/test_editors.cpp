// The pop-up commands of the mailing lists, the message memos and the log, offscreen, with the shared file
// dialogs answered by the test.
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/text.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Each test starts the window with a fake engine. Both file dialogs draw their answers from
// m_dialogAnswers, and init types short Latin templates, so message totals stay small.
class TestEditors : public QObject, testui::FakeWindow
{
    Q_OBJECT

    QStringList m_dialogAnswers; // what the next dialogs return, in order; empty: cancelled

    // Chooses the menu command of the given object name from the pop-up menu of the list or memo it belongs
    // to, by its caption, as the user does.
    void trigger(const char *action)
    {
        const QByteArray name(action);
        QAction *a = m_f->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action);
        // Names that match no prefix fall through to the log, LB_Log, whose commands start with
        // N6_.
        const char *owner = name.startsWith("N2_1_")   ? "LB"
                            : name.startsWith("N3_1_") ? "LB2"
                            : name.startsWith("N1_2_") ? "memMessages"
                            : name.startsWith("N3_2_") ? "mem1_IsName"
                            : name.startsWith("N3_3_") ? "mem2_NoName"
                                                       : "LB_Log";
        user().pressMenuCommand(owner, a->text().remove(QLatin1Char('&')));
    }
    QByteArray readFile(const QString &name) const
    {
        QFile f(filePath(name));
        // A file that is missing reads as "<missing>". This keeps it distinct from an empty file,
        // which saveEmptyWritesEmptyFile expects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Fills the list of LB or LB2 with the lines, loaded from a file through its menu.
    void fill(const QString &listName, const QStringList &lines)
    {
        // The lines are written as Windows-1251 with CR LF, the path is queued as the next dialog
        // answer, and they are loaded through the list's own Load command, then checked. fill.txt
        // stays in the folder afterwards.
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += cp1251::fromUnicode(line) + "\r\n";
        writeFile(QStringLiteral("fill.txt"), bytes);
        m_dialogAnswers << filePath(QStringLiteral("fill.txt"));
        trigger(item(listName, "Load"));
        QCOMPARE(items(listName), lines);
    }
    QStringList items(const QString &listName) const { return user().list(listName.toLatin1().constData()); }
    QListWidget *list(const QString &name) const
    {
        return user().widget<QListWidget>(name.toLatin1().constData());
    }
    QString countField(const QString &name) const
    {
        // For LB2, both count fields fall to the "mode3" fields. The count matches the number of
        // lines, empty lines included.
        return user().text(name == QLatin1String("LB") ? "edtKolMes_Mode2" : "edtKolMes_Mode3");
    }
    QString totalField(const QString &name) const
    {
        // The total counts messages: in transliterateList_data, a 71-letter Cyrillic line counts 2
        // and "Щука" counts 1, which gives 3. Empty lines add nothing.
        return user().text(name == QLatin1String("LB") ? "edtKol_mes_mode2" : "edtKol_mes_mode3");
    }
    // The menu item of the list's pop-up menu for a command: Load, Save, Sort, Delete, Clear, Rus2Tr.
    QByteArray item(const QString &listName, const char *command) const
    {
        // LB's sort command alone has a different name. item("LB", "Sort") gives "N2_1_Sorted",
        // while item("LB2", "Sort") gives "N3_1_Sort".
        const QByteArray prefix = listName == QLatin1String("LB") ? "N2_1_" : "N3_1_";
        QByteArray c(command);
        if (c == "Sort" && prefix == "N2_1_") c = "Sorted";
        return prefix + c;
    }
    // The send button is found resting, as after a send, so that a command that frees it shows.
    void restTheSendButton() { user().widget<QPushButton>("btnSend")->setEnabled(false); }
    // What the personalised mailing sends to each entry of the list, with the templates as they stand.
    QStringList personalMailing(const QStringList &entries)
    {
        fill(QStringLiteral("LB2"), entries);
        // Earlier sends are cleared, so the texts returned belong to this send alone, one per
        // entry in order.
        m_engine->sent.clear();
        user().pressSend();
        QStringList texts;
        for (const FakeEngine::Sent &s : m_engine->sent)
            texts << s.text;
        return texts;
    }

private slots:
    void init()
    {
        start();
        // Answers left over from an earlier test are dropped. One lambda serves both dialogs, so
        // opens and saves draw from the same queue in the order triggered.
        m_dialogAnswers.clear();
        auto answer = [this] { return m_dialogAnswers.isEmpty() ? QString() : m_dialogAnswers.takeFirst(); };
        m_f->OpenDialog1 = answer;
        m_f->SaveDialog1 = answer;
        // A personal template whose text is all Latin and short, so totals are easy to follow.
        user().choosePage("TS3");
        user().type("mem1_IsName", QStringLiteral("Hi #"));
        user().type("mem2_NoName", QStringLiteral("Hello"));
    }
    void cleanup() { finish(); }

    void loadList_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("total");
        const QStringList lb{"79000000001;Привет", "", "79000000002|  Hi"};
        const QStringList lb2{"79000000001;Иван", "", "79000000002"};
        // The empty line stays in the list but adds nothing to the total: three lines give a total
        // of 2.
        QTest::newRow("LB Windows-1251 CR LF")
            << "LB" << cp("79000000001;Привет\r\n\r\n79000000002|  Hi\r\n") << lb << "2";
        QTest::newRow("LB UTF-8 LF") << "LB" << QByteArray("79000000001;Привет\n\n79000000002|  Hi") << lb
                                     << "2";
        QTest::newRow("LB UTF-8 with BOM, CR") << "LB"
                                               << QByteArray("\xEF\xBB\xBF"
                                                             "79000000001;Привет\r\r79000000002|  Hi\r")
                                               << lb << "2";
        QTest::newRow("LB2 Windows-1251")
            << "LB2" << cp("79000000001;Иван\r\n\r\n79000000002\r\n") << lb2 << "2";
        QTest::newRow("LB2 UTF-8") << "LB2" << QByteArray("79000000001;Иван\n\n79000000002\n") << lb2 << "2";
        // A character the code page lacks keeps its line, as '?'.
        QTest::newRow("LB2 UTF-8 beyond the code page")
            << "LB2" << QByteArray("79000000001;李\n79000000002;Ян\n")
            << QStringList{"79000000001;?", "79000000002;Ян"} << "2";
    }
    void loadList()
    {
        QFETCH(QString, listName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QString, total);
        writeFile(QStringLiteral("in.txt"), bytes);
        // The button is disabled first, so the isEnabled check below shows that the load enables
        // it again.
        restTheSendButton();
        m_dialogAnswers << filePath(QStringLiteral("in.txt"));
        trigger(item(listName, "Load"));
        QCOMPARE(items(listName), lines);
        QCOMPARE(countField(listName), QString::number(lines.size()));
        QCOMPARE(totalField(listName), total);
        QVERIFY(user().isEnabled("btnSend"));
    }

    void loadTellsOfReplacedCharacters()
    {
        writeFile(QStringLiteral("in.txt"), QByteArray("79000000001;李 😀\n"));
        m_dialogAnswers << filePath(QStringLiteral("in.txt"));
        trigger("N2_1_Load");
        // The emoji is two UTF-16 units yet becomes a single '?'. The status counts 2 replaced
        // characters.
        QCOMPARE(items("LB"), QStringList{"79000000001;? ?"});
        QVERIFY2(user().status().contains(QStringLiteral("(2)")), qPrintable(user().status()));
    }

    void loadCancelledShowsFiguresAnew_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::newRow("LB") << "LB";
        QTest::newRow("LB2") << "LB2";
    }
    void loadCancelledShowsFiguresAnew()
    {
        QFETCH(QString, listName);
        fill(listName, {"79000000001;a", "79000000002;b"});
        restTheSendButton();
        // No answer is queued, so the dialog is cancelled. The list stays, its figures are shown
        // again and send is enabled.
        trigger(item(listName, "Load"));
        QCOMPARE(items(listName).size(), 2);
        QCOMPARE(countField(listName), QStringLiteral("2"));
        QCOMPARE(totalField(listName), QStringLiteral("2"));
        QVERIFY(user().isEnabled("btnSend"));
    }

    void loadUnreadableFileChangesNothing()
    {
        fill("LB", {"79000000001;a"});
        restTheSendButton();
        m_dialogAnswers << filePath(QStringLiteral("no such file.txt"));
        trigger("N2_1_Load");
        QCOMPARE(items("LB"), QStringList{"79000000001;a"});
        QCOMPARE(user().text("edtKolMes_Mode2"), QStringLiteral("1"));
        // Unlike a cancelled load, a path that cannot be read leaves send disabled. The list and
        // its count are unchanged.
        QVERIFY(!user().isEnabled("btnSend"));
    }

    void clearLeavesSendButton()
    {
        fill("LB", {"79000000001;a"});
        restTheSendButton();
        trigger("N2_1_Clear");
        QCOMPARE(items("LB").size(), 0);
        QCOMPARE(user().text("edtKolMes_Mode2"), QStringLiteral("0"));
        QCOMPARE(user().text("edtKol_mes_mode2"), QStringLiteral("0"));
        QVERIFY(!user().isEnabled("btnSend"));
    }

    void savedFiles_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("bytes");
        // cp gives the Windows-1251 bytes. A list save ends every line, the last too, with CR LF
        // and keeps empty lines; the composer's text has no final break.
        QTest::newRow("LB, every line with CR LF")
            << QByteArray("N2_1_Save") << cp("79000000001;ж\r\n\r\nb\r\n");
        QTest::newRow("LB2") << QByteArray("N3_1_Save") << QByteArray("1;x\r\n");
        QTest::newRow("composer, no final break") << QByteArray("N1_2_Save") << QByteArray("a\r\nb");
        QTest::newRow("personal template") << QByteArray("N3_2_Save") << cp("Привет, #\r\nпока");
        QTest::newRow("general template") << QByteArray("N3_3_Save") << QByteArray("Hello");
    }
    void savedFiles()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, bytes);
        fill("LB", {"79000000001;ж", "", "b"});
        fill("LB2", {"1;x"});
        user().typeMessage(QStringLiteral("a\nb"));
        user().type("mem1_IsName", QStringLiteral("Привет, #\nпока"));
        // The answer has no suffix; each save writes "out.txt", as saveName checks.
        m_dialogAnswers << filePath(QStringLiteral("out"));
        trigger(action);
        QCOMPARE(readFile(QStringLiteral("out.txt")), bytes);
    }

    // The log of a mailing, with the empty line that closes each message's block, is saved line by line.
    void savedLogKeepsItsEmptyLines()
    {
        fill("LB", {"79000000001;x"});
        user().choosePage("TS2");
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 1);
        const QStringList log = user().log();
        // One send must leave at least one empty line in the log. The expected file is every log
        // line in Windows-1251 with CR LF.
        QVERIFY(log.contains(QString()));
        QByteArray bytes;
        for (const QString &line : log)
            bytes += cp1251::fromUnicode(line) + "\r\n";
        m_dialogAnswers << filePath(QStringLiteral("out"));
        trigger("N6_Save");
        QCOMPARE(readFile(QStringLiteral("out.txt")), bytes);
    }

    void saveName_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        for (const char *action : {"N2_1_Save", "N1_2_Save", "N6_Save"}) {
            // A name without a suffix gets ".txt" and a ".txt" name is kept. Any other suffix is
            // kept with ".txt" added, so "log.csv" becomes "log.csv.txt".
            QTest::addRow("%s typed without suffix", action) << QByteArray(action) << "list"
                                                             << "list.txt";
            QTest::addRow("%s chosen with suffix", action) << QByteArray(action) << "letter.txt"
                                                           << "letter.txt";
            QTest::addRow("%s other suffix", action) << QByteArray(action) << "log.csv"
                                                     << "log.csv.txt";
        }
    }
    void saveName()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        m_dialogAnswers << filePath(chosen);
        trigger(action);
        QVERIFY2(QFile::exists(filePath(saved)), qPrintable(saved));
        QVERIFY(!QFile::exists(filePath(saved + ".txt")));
        if (chosen != saved) QVERIFY(!QFile::exists(filePath(chosen)));
    }

    void saveEmptyWritesEmptyFile()
    {
        writeFile(QStringLiteral("out.txt"), "old");
        // Two answers are queued, one for each trigger in order. Saving the empty LB overwrites
        // "old" with an empty file.
        m_dialogAnswers << filePath(QStringLiteral("out.txt")) << filePath(QStringLiteral("log.txt"));
        trigger("N2_1_Save");
        trigger("N6_Save");
        QCOMPARE(readFile(QStringLiteral("out.txt")), QByteArray());
        QCOMPARE(readFile(QStringLiteral("log.txt")), QByteArray());
    }

    void saveCancelledWritesNothing()
    {
        fill("LB", {"a"});
        // fill.txt is removed and no answer is queued, so the save is cancelled. Any .txt file
        // left in the folder could only come from a save.
        QFile::remove(filePath(QStringLiteral("fill.txt")));
        trigger("N2_1_Save");
        QCOMPARE(QDir(m_dir->path()).entryList({"*.txt"}), QStringList());
    }

    void sort_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("LB by number")
            << "LB" << QStringList{"+7 902;b", "+7 901;a"} << QStringList{"+7 901;a", "+7 902;b"};
        // Entries that differ only in case keep their input order: "A" stays before "a".
        QTest::newRow("LB2 without regard to case")
            << "LB2" << QStringList{"b", "A", "c", "a"} << QStringList{"A", "a", "b", "c"};
        QTest::newRow("LB2 Cyrillic")
            << "LB2" << QStringList{"в", "Б", "а", "ё"} << QStringList{"а", "Б", "в", "ё"};
    }
    void sort()
    {
        QFETCH(QString, listName);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sorted);
        fill(listName, lines);
        trigger(item(listName, "Sort"));
        QCOMPARE(items(listName), sorted);
        // Sorted once: a later load keeps the file's order.
        writeFile(QStringLiteral("in.txt"), "b\na\n");
        m_dialogAnswers << filePath(QStringLiteral("in.txt"));
        trigger(item(listName, "Load"));
        QCOMPARE(items(listName), (QStringList{"b", "a"}));
    }

    void deleteLine_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::newRow("LB") << "LB";
        QTest::newRow("LB2") << "LB2";
    }
    void deleteLine()
    {
        QFETCH(QString, listName);
        const QByteArray name = listName.toLatin1();
        fill(listName, {"79000000001;a", "79000000002;b", "79000000003;c"});
        QVERIFY(list(listName)->selectedItems().isEmpty());
        // With nothing selected, Delete leaves all three lines.
        trigger(item(listName, "Delete"));
        QCOMPARE(items(listName).size(), 3);

        user().choosePage(listName == QLatin1String("LB") ? "TS2" : "TS3");
        user().clickLine(name.constData(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        trigger(item(listName, "Delete"));
        QCOMPARE(items(listName), (QStringList{"79000000001;a", "79000000003;c"}));
        QCOMPARE(countField(listName), QStringLiteral("2"));
        QCOMPARE(totalField(listName), QStringLiteral("2"));

        // A double click does the same.
        QListWidget *lb = list(listName);
        const QRect r = lb->visualItemRect(lb->item(0));
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(items(listName), QStringList{"79000000003;c"});
        QCOMPARE(countField(listName), QStringLiteral("1"));
        QCOMPARE(totalField(listName), QStringLiteral("1"));
    }

    void compressList()
    {
        // Compress removes the spaces around ';', ',' and '!' and keeps the empty line. The total
        // rises from 1 to 2, while the line count stays 3.
        fill("LB", {"79000000001 ; Привет , мир !", "", "79000000002;a , b"});
        QCOMPARE(user().text("edtKol_mes_mode2"), QStringLiteral("1"));
        trigger("N2_1_Compress");
        QCOMPARE(items("LB"), (QStringList{"79000000001;Привет,мир!", "", "79000000002;a,b"}));
        QCOMPARE(user().text("edtKol_mes_mode2"), QStringLiteral("2"));
        QCOMPARE(user().text("edtKolMes_Mode2"), QStringLiteral("3"));
    }

    void transliterateList_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("latin");
        QTest::addColumn<QString>("totalBefore");
        QTest::addColumn<QString>("totalAfter");
        // 71 Cyrillic letters take two SMS; as 71 Latin ones they take one.
        const QString cyr(71, QChar(0x0434)); // д
        // "Щука" becomes "Schuka", so LB's total drops from 3 to 2.
        QTest::newRow("LB") << "LB" << QStringList{"79000000001;" + cyr, "", "79000000002;Щука"}
                            << QStringList{"79000000001;" + QString(71, QLatin1Char('d')), "",
                                           "79000000002;Schuka"}
                            << "3"
                            << "2";
        QTest::newRow("LB2") << "LB2" << QStringList{"79000000001;" + cyr}
                             << QStringList{"79000000001;" + QString(71, QLatin1Char('d'))} << "2"
                             << "1";
    }
    void transliterateList()
    {
        QFETCH(QString, listName);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, latin);
        QFETCH(QString, totalBefore);
        QFETCH(QString, totalAfter);
        fill(listName, lines);
        QCOMPARE(totalField(listName), totalBefore);
        trigger(item(listName, "Rus2Tr"));
        QCOMPARE(items(listName), latin);
        QCOMPARE(totalField(listName), totalAfter);
    }

    void composerLoad()
    {
        writeFile(QStringLiteral("m.txt"), QByteArray("первая\nвторая"));
        m_dialogAnswers << filePath(QStringLiteral("m.txt"));
        trigger("N1_2_Load");
        QCOMPARE(user().text("memMessages"), QStringLiteral("первая\nвторая"));
        // The label shows 2 for the two loaded lines, and 3 after three lines are typed.
        QCOMPARE(user().widget<QLabel>("lblAllSMS")->text(), QStringLiteral("2"));

        // Cancelled: the text stays and is counted anew.
        user().typeMessage(QStringLiteral("a\nb\nc"));
        trigger("N1_2_Load");
        QCOMPARE(user().text("memMessages"), QStringLiteral("a\nb\nc"));
        QCOMPARE(user().widget<QLabel>("lblAllSMS")->text(), QStringLiteral("3"));
    }

    void composerSaveThenLoad()
    {
        user().typeMessage(QStringLiteral("a\nb"));
        // The first answer is for the save, and "c" is saved as "c.txt". The second answer is for
        // the load, and the file's CR LF comes back as LF.
        m_dialogAnswers << filePath(QStringLiteral("c")) << filePath(QStringLiteral("c.txt"));
        trigger("N1_2_Save");
        QCOMPARE(readFile(QStringLiteral("c.txt")), QByteArray("a\r\nb"));
        user().typeMessage(QString());
        trigger("N1_2_Load");
        QCOMPARE(user().text("memMessages"), QStringLiteral("a\nb"));
    }

    // Each command of the personal template memo rebuilds the template the mailing sends at once: the
    // mailing's page is in front all along, so no page change rebuilds it instead.
    void templateCommands_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("file"); // what the open dialog's file holds
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes"); // change events the command raises
        // Clearing an empty memo and compressing text with nothing to remove raise no change
        // event. Every other command raises exactly one.
        QTest::newRow("clear") << QByteArray("N3_2_Clear") << "Hi #" << QByteArray() << "" << 1;
        QTest::newRow("clear an empty memo") << QByteArray("N3_2_Clear") << "" << QByteArray() << "" << 0;
        QTest::newRow("load UTF-8") << QByteArray("N3_2_Load") << "Hi #" << QByteArray("Привет, #!\nПока")
                                    << "Привет, #!\nПока" << 1;
        QTest::newRow("load Windows-1251")
            << QByteArray("N3_2_Load") << "Hi #" << cp("Привет, #!\r\nПока") << "Привет, #!\nПока" << 1;
        QTest::newRow("compress") << QByteArray("N3_2_Compress") << "Hi , # !" << QByteArray() << "Hi,#!"
                                  << 1;
        QTest::newRow("compress, nothing to do")
            << QByteArray("N3_2_Compress") << "Hi #" << QByteArray() << "Hi #" << 0;
        QTest::newRow("transliterate")
            << QByteArray("N3_2_Rus2Tr") << "Щука #" << QByteArray() << "Schuka #" << 1;
    }
    void templateCommands()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, before);
        QFETCH(QByteArray, file);
        QFETCH(QString, after);
        QFETCH(int, changes);
        user().choosePage("TS3");
        fill("LB2", {"79000000001;Bob"});
        user().type("mem1_IsName", before);
        if (!file.isEmpty()) {
            writeFile(QStringLiteral("t.txt"), file);
            m_dialogAnswers << filePath(QStringLiteral("t.txt"));
        }
        // The spy is made after the template is typed, so it counts only the command's own change
        // events.
        QSignalSpy spy(user().widget<QPlainTextEdit>("mem1_IsName"), &QPlainTextEdit::textChanged);
        trigger(action);
        QCOMPARE(user().text("mem1_IsName"), after);
        QCOMPARE(spy.count(), changes);
        if (after.isEmpty()) {
            QCOMPARE(user().text("edtKol_mes_mode3"), QStringLiteral("0"));
        } else {
            // The mailing sends the template with '#' replaced by the entry's name and LF replaced
            // by CR. For example, "Привет, #!\nПока" becomes "Привет, Bob!\rПока".
            QString expected = after;
            expected.replace(QLatin1Char('#'), QLatin1String("Bob"))
                .replace(QLatin1Char('\n'), QLatin1Char('\r'));
            QCOMPARE(personalMailing({"79000000001;Bob"}), QStringList{expected});
        }
    }

    void generalTemplateCommands()
    {
        user().choosePage("TS3");
        user().type("mem2_NoName", QStringLiteral("Добрый , день"));
        trigger("N3_3_Compress");
        // An entry with no name gets the general template, so each command's result shows up in
        // what is sent.
        QCOMPARE(personalMailing({"79000000002"}), QStringList{"Добрый,день"});
        trigger("N3_3_Rus2Tr");
        QCOMPARE(personalMailing({"79000000002"}), QStringList{"Dobryj,den'"});
        trigger("N3_3_Clear");
        QCOMPARE(user().text("edtKol_mes_mode3"), QStringLiteral("0"));
    }

    void clearingTheTemplateRecountsAtOnce()
    {
        fill("LB2", {"79000000001;Bob", "79000000002;Ann"});
        // Two named entries give a total of 2. Clearing the personal template drops it to 0
        // without a page change.
        QCOMPARE(user().text("edtKol_mes_mode3"), QStringLiteral("2"));
        trigger("N3_2_Clear");
        QCOMPARE(user().text("edtKol_mes_mode3"), QStringLiteral("0"));
    }

    void clearLog()
    {
        fill("LB", {"79000000001;x"});
        user().choosePage("TS2");
        user().pressSend();
        // The log must hold more than one line after the send, so that an empty log after N6_Clear
        // shows the command cleared it.
        QVERIFY(user().log().size() > 1);
        trigger("N6_Clear");
        QCOMPARE(user().log().size(), 0);
    }
};

QTEST_MAIN(TestEditors)
#include "test_editors.moc"
