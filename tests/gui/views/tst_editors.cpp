// The pop-up commands of the mailing lists, the message memos and the log, offscreen, with the shared file
// dialogs answered by the test.
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "support/ui.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Collects each row's text from top to bottom, so a whole list can be compared in one QCOMPARE; an
// empty list gives an empty QStringList.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Turns readable Unicode test data into the Windows-1251 bytes that the window keeps in its lists
// and templates, so expected values can be written as plain text and compared byte for byte.
QByteArray cp(const QString &text)
{
    return cp1251::fromUnicode(text);
}

} // namespace

// Each test function and each data row gets a new window over a new temporary directory in init,
// and both are dropped in cleanup, so files, list contents and queued dialog answers never carry
// over from one row to the next.
class TestEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Built in init from the temporary directory's path, and reset in cleanup before m_dir, the
    // reverse of the order they were created in.
    std::unique_ptr<Tf> m_f;
    QStringList m_dialogAnswers; // what the next dialogs return, in order; empty: cancelled

    // Finds the action among the window's children by its object name and fires it as a menu click
    // would. A missing name fails through QVERIFY2 with that name as the message, but the return
    // only leaves this helper, so the calling test still goes on.
    void trigger(const char *action)
    {
        QAction *a = m_f->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Writes the bytes unchanged, with no text-mode translation, so each row's CR LF, bare CR, LF
    // or BOM reaches the program exactly as given. The QFile closes when it goes out of scope, so
    // the data is on disk before the action that reads it.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unreadable file gives the marker "<missing>" instead of empty bytes, so a test
    // that expects an empty file can tell "written empty" apart from "never written".
    QByteArray readFile(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Fills a list the way a load would, as code-page bytes through setListLines, then runs the
    // figures routine for that list. The first list gets ShowListFigures and any other list gets
    // ShowPersonalFigures, so the count and total fields are current before the test reads them.
    void fill(QListWidget *list, const QStringList &lines)
    {
        QList<QByteArray> entries;
        for (const QString &line : lines)
            entries << cp(line);
        m_f->setListLines(list, entries);
        if (list == m_f->LB)
            m_f->ShowListFigures();
        else
            m_f->ShowPersonalFigures();
    }
    // Any name other than "LB" gives LB2, so a misspelt row name silently picks the second list.
    QListWidget *list(const QString &name) const { return name == QLatin1String("LB") ? m_f->LB : m_f->LB2; }
    // The field that must equal the number of lines, blank lines included, as loadList checks
    // against lines.size().
    QLineEdit *countField(const QString &name) const
    {
        return name == QLatin1String("LB") ? m_f->edtKolMes_Mode2 : m_f->edtKolMes_Mode3;
    }
    // The field whose figure depends on the text and not only on the line count, as the
    // transliteration rows show by moving it from 3 to 2.
    QLineEdit *totalField(const QString &name) const
    {
        return name == QLatin1String("LB") ? m_f->edtKol_mes_mode2 : m_f->edtKol_mes_mode3;
    }
    // The menu item of the list's pop-up menu for a command: Load, Save, Sort, Delete, Clear, Rus2Tr.
    QByteArray item(const QString &listName, const char *command) const
    {
        // The two lists name their actions with different prefixes, and only the first list's sort
        // action is spelt "Sorted". For example, ("LB", "Sort") gives "N2_1_Sorted" and ("LB2",
        // "Sort") gives "N3_1_Sort".
        const QByteArray prefix = listName == QLatin1String("LB") ? "N2_1_" : "N3_1_";
        QByteArray c(command);
        if (c == "Sort" && prefix == "N2_1_") c = "Sorted";
        return prefix + c;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_f = std::make_unique<Tf>(m_dir->path());
        m_dialogAnswers.clear();
        // Both dialogs draw from one queue in order. When a test queues two paths, as
        // composerSaveThenLoad does, the save takes the first and the later load takes the second.
        auto answer = [this] { return m_dialogAnswers.isEmpty() ? QString() : m_dialogAnswers.takeFirst(); };
        m_f->OpenDialog1 = answer;
        m_f->SaveDialog1 = answer;
        // A personal template whose text is all Latin and short, so totals are easy to follow.
        m_f->mem1_IsName->setPlainText(QStringLiteral("Hi #"));
        m_f->mem2_NoName->setPlainText(QStringLiteral("Hello"));
    }
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
    }

    // The first three rows give the same three lines as Windows-1251 with CR LF, as UTF-8 with LF
    // and no final break, and as UTF-8 with a BOM and bare CR. All of them must give identical
    // items with the blank line kept. The total is "2" for three lines because the blank line adds
    // nothing.
    void loadList_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("total");
        const QStringList lb{"79000000001;Привет", "", "79000000002|  Hi"};
        const QStringList lb2{"79000000001;Иван", "", "79000000002"};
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
    // The send button is disabled first, so its being enabled afterwards proves that a successful
    // load enables it.
    void loadList()
    {
        QFETCH(QString, listName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QString, total);
        writeFile(QStringLiteral("in.txt"), bytes);
        m_f->btnSend->setEnabled(false);
        m_dialogAnswers << path(QStringLiteral("in.txt"));
        trigger(item(listName, "Load"));
        QCOMPARE(items(list(listName)), lines);
        QCOMPARE(countField(listName)->text(), QString::number(lines.size()));
        QCOMPARE(totalField(listName)->text(), total);
        QVERIFY(m_f->btnSend->isEnabled());
    }

    // Each character outside the code page becomes one '?'. The emoji needs two UTF-16 units but
    // still yields a single '?'. The trace must report the count "(2)".
    void loadTellsOfReplacedCharacters()
    {
        writeFile(QStringLiteral("in.txt"), QByteArray("79000000001;李 😀\n"));
        m_dialogAnswers << path(QStringLiteral("in.txt"));
        trigger("N2_1_Load");
        QCOMPARE(items(m_f->LB), QStringList{"79000000001;? ?"});
        QVERIFY2(displayText(m_f->trace()).contains(QStringLiteral("(2)")), m_f->trace().constData());
    }

    void loadCancelledShowsFiguresAnew_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::newRow("LB") << "LB";
        QTest::newRow("LB2") << "LB2";
    }
    // The items go straight into the widget, bypassing fill, so the count fields are stale.
    // Nothing is queued, so the load is cancelled, yet it must keep both items, recompute both
    // figures and enable sending.
    void loadCancelledShowsFiguresAnew()
    {
        QFETCH(QString, listName);
        list(listName)->addItems({"79000000001;a", "79000000002;b"}); // figures not yet shown
        m_f->btnSend->setEnabled(false);
        trigger(item(listName, "Load"));
        QCOMPARE(list(listName)->count(), 2);
        QCOMPARE(countField(listName)->text(), QStringLiteral("2"));
        QCOMPARE(totalField(listName)->text(), QStringLiteral("2"));
        QVERIFY(m_f->btnSend->isEnabled());
    }

    // A path that does not exist must leave the list, the count and the disabled send button as
    // they were. This differs from a cancel, which recounts and enables sending.
    void loadUnreadableFileChangesNothing()
    {
        fill(m_f->LB, {"79000000001;a"});
        m_f->btnSend->setEnabled(false);
        m_dialogAnswers << path(QStringLiteral("no such file.txt"));
        trigger("N2_1_Load");
        QCOMPARE(items(m_f->LB), QStringList{"79000000001;a"});
        QCOMPARE(m_f->edtKolMes_Mode2->text(), QStringLiteral("1"));
        QVERIFY(!m_f->btnSend->isEnabled());
    }

    // Clearing sets both figures to 0 but leaves the send button in whatever state it had.
    void clearLeavesSendButton()
    {
        fill(m_f->LB, {"79000000001;a"});
        m_f->btnSend->setEnabled(false);
        trigger("N2_1_Clear");
        QCOMPARE(m_f->LB->count(), 0);
        QCOMPARE(m_f->edtKolMes_Mode2->text(), QStringLiteral("0"));
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("0"));
        QVERIFY(!m_f->btnSend->isEnabled());
    }

    // Lists end every line with CR LF, blank lines included. The composer and templates join lines
    // with CR LF but add no break after the last line. Non-Latin text is written in Windows-1251,
    // as the ж and Привет rows show.
    void savedFiles_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("LB, every line with CR LF")
            << QByteArray("N2_1_Save") << cp("79000000001;ж\r\n\r\nb\r\n");
        QTest::newRow("LB2") << QByteArray("N3_1_Save") << QByteArray("1;x\r\n");
        QTest::newRow("composer, no final break") << QByteArray("N1_2_Save") << QByteArray("a\r\nb");
        QTest::newRow("personal template") << QByteArray("N3_2_Save") << cp("Привет, #\r\nпока");
        QTest::newRow("general template") << QByteArray("N3_3_Save") << QByteArray("Hello");
        QTest::newRow("log keeps its empty lines") << QByteArray("N6_Save") << QByteArray("x\r\n\r\ny\r\n");
    }
    void savedFiles()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, bytes);
        fill(m_f->LB, {"79000000001;ж", "", "b"});
        fill(m_f->LB2, {"1;x"});
        m_f->memMessages->setPlainText(QStringLiteral("a\nb"));
        m_f->mem1_IsName->setPlainText(QStringLiteral("Привет, #\nпока"));
        for (const char *line : {"x", "", "y"})
            m_f->AddLogLine(line);
        // The answer has no suffix, yet the bytes are read from out.txt, which relies on the save
        // appending ".txt".
        m_dialogAnswers << path(QStringLiteral("out"));
        trigger(action);
        QCOMPARE(readFile(QStringLiteral("out.txt")), bytes);
    }

    // Applies one naming rule to three save commands. A name ending in .txt is kept; any other
    // name gets .txt appended, so "log.csv" is saved as "log.csv.txt".
    void saveName_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        for (const char *action : {"N2_1_Save", "N1_2_Save", "N6_Save"}) {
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
        m_dialogAnswers << path(chosen);
        trigger(action);
        QVERIFY2(QFile::exists(path(saved)), qPrintable(saved));
        // Checks that no doubled suffix is added and, when a suffix was appended, that nothing was
        // written under the bare chosen name.
        QVERIFY(!QFile::exists(path(saved + ".txt")));
        if (chosen != saved) QVERIFY(!QFile::exists(path(chosen)));
    }

    // An existing file must be cut to zero bytes when an empty list is saved over it. The two
    // queued answers are used in order by the two commands.
    void saveEmptyWritesEmptyFile()
    {
        writeFile(QStringLiteral("out.txt"), "old");
        m_dialogAnswers << path(QStringLiteral("out.txt")) << path(QStringLiteral("log.txt"));
        trigger("N2_1_Save");
        trigger("N6_Save");
        QCOMPARE(readFile(QStringLiteral("out.txt")), QByteArray());
        QCOMPARE(readFile(QStringLiteral("log.txt")), QByteArray());
    }

    // No answer is queued, so the dialog counts as cancelled and no .txt file may appear in the
    // directory.
    void saveCancelledWritesNothing()
    {
        fill(m_f->LB, {"a"});
        trigger("N2_1_Save");
        QCOMPARE(QDir(m_dir->path()).entryList({"*.txt"}), QStringList());
    }

    // The first list sorts by number, putting "+7 901;a" before "+7 902;b". The second list
    // ignores case for Latin and Cyrillic alike, so "Б" lands between "а" and "в".
    void sort_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("LB by number")
            << "LB" << QStringList{"+7 902;b", "+7 901;a"} << QStringList{"+7 901;a", "+7 902;b"};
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
        fill(list(listName), lines);
        trigger(item(listName, "Sort"));
        QCOMPARE(items(list(listName)), sorted);
        // Sorted once: a later load keeps the file's order.
        writeFile(QStringLiteral("in.txt"), "b\na\n");
        m_dialogAnswers << path(QStringLiteral("in.txt"));
        // Loading "b\na" after a sort must give ["b", "a"], which shows that sorting does not stay
        // switched on.
        trigger(item(listName, "Load"));
        QCOMPARE(items(list(listName)), (QStringList{"b", "a"}));
    }

    void deleteLine_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::newRow("LB") << "LB";
        QTest::newRow("LB2") << "LB2";
    }
    // With no selection, Delete removes nothing. With row 1 current, Delete removes the middle
    // line and both figures drop to 2.
    void deleteLine()
    {
        QFETCH(QString, listName);
        QListWidget *lb = list(listName);
        fill(lb, {"79000000001;a", "79000000002;b", "79000000003;c"});
        lb->clearSelection();
        trigger(item(listName, "Delete"));
        QCOMPARE(lb->count(), 3);

        lb->setCurrentRow(1);
        trigger(item(listName, "Delete"));
        QCOMPARE(items(lb), (QStringList{"79000000001;a", "79000000003;c"}));
        QCOMPARE(countField(listName)->text(), QStringLiteral("2"));
        QCOMPARE(totalField(listName)->text(), QStringLiteral("2"));

        // A double click does the same.
        m_f->show();
        // The list must be on the shown page before its items have a real rectangle to click, so
        // the page is picked for each list.
        m_f->PC->setCurrentWidget(listName == QLatin1String("LB") ? m_f->TS2 : m_f->TS3);
        QVERIFY(QTest::qWaitForWindowExposed(m_f.get()));
        const QRect r = lb->visualItemRect(lb->item(0));
        // The single click makes row 0 current first, and the double click then deletes it,
        // leaving only "79000000003;c" and figures of 1.
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(items(lb), QStringList{"79000000003;c"});
        QCOMPARE(countField(listName)->text(), QStringLiteral("1"));
        QCOMPARE(totalField(listName)->text(), QStringLiteral("1"));
    }

    // Compress removes the spaces around ';', ',' and '!' and keeps the blank line. The total
    // moves from 1 to 2, while the line count is 3 with the blank line included.
    void compressList()
    {
        fill(m_f->LB, {"79000000001 ; Привет , мир !", "", "79000000002;a , b"});
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("1"));
        trigger("N2_1_Compress");
        QCOMPARE(items(m_f->LB), (QStringList{"79000000001;Привет,мир!", "", "79000000002;a,b"}));
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("2"));
        QCOMPARE(m_f->edtKolMes_Mode2->text(), QStringLiteral("3"));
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
        // Before transliteration the total is 3: two messages for the 71 Cyrillic letters, one for
        // "Щука", and none for the blank line. After it the total is 1 + 1 = 2.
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
        fill(list(listName), lines);
        QCOMPARE(totalField(listName)->text(), totalBefore);
        trigger(item(listName, "Rus2Tr"));
        QCOMPARE(items(list(listName)), latin);
        QCOMPARE(totalField(listName)->text(), totalAfter);
    }

    // The label reads 2 after loading the two-line file, and 3 after the three-line text survives
    // a cancelled load, so a cancel still recounts.
    void composerLoad()
    {
        writeFile(QStringLiteral("m.txt"), QByteArray("первая\nвторая"));
        m_dialogAnswers << path(QStringLiteral("m.txt"));
        trigger("N1_2_Load");
        QCOMPARE(m_f->memMessages->toPlainText(), QStringLiteral("первая\nвторая"));
        QCOMPARE(m_f->lblAllSMS->text(), QStringLiteral("2"));

        // Cancelled: the text stays and is counted anew.
        m_f->memMessages->setPlainText(QStringLiteral("a\nb\nc"));
        trigger("N1_2_Load");
        QCOMPARE(m_f->memMessages->toPlainText(), QStringLiteral("a\nb\nc"));
        QCOMPARE(m_f->lblAllSMS->text(), QStringLiteral("3"));
    }

    void composerSaveThenLoad()
    {
        m_f->memMessages->setPlainText(QStringLiteral("a\nb"));
        // Saving under "c" writes c.txt. The second queued path then loads the same file back, and
        // the CR LF on disk becomes \n in the memo.
        m_dialogAnswers << path(QStringLiteral("c")) << path(QStringLiteral("c.txt"));
        trigger("N1_2_Save");
        QCOMPARE(readFile(QStringLiteral("c.txt")), QByteArray("a\r\nb"));
        m_f->memMessages->clear();
        trigger("N1_2_Load");
        QCOMPARE(m_f->memMessages->toPlainText(), QStringLiteral("a\nb"));
    }

    void templateCommands_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("file"); // what the open dialog's file holds
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes"); // change events the command raises
        // Clearing an empty memo and compressing text with nothing to compress raise no
        // textChanged at all, so these commands leave the memo alone when the result would be the
        // same.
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
    // After each command, PersonalTemplate must equal the memo's text in Windows-1251 with every
    // newline replaced by '~'. For example, "Привет, #!\nПока" must give cp("Привет, #!~Пока").
    void templateCommands()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, before);
        QFETCH(QByteArray, file);
        QFETCH(QString, after);
        QFETCH(int, changes);
        m_f->mem1_IsName->setPlainText(before);
        // Only load rows carry file bytes. The other rows queue no answer, so a command that
        // opened a dialog would see it cancelled.
        if (!file.isEmpty()) {
            writeFile(QStringLiteral("t.txt"), file);
            m_dialogAnswers << path(QStringLiteral("t.txt"));
        }
        QSignalSpy spy(m_f->mem1_IsName, &QPlainTextEdit::textChanged);
        trigger(action);
        QCOMPARE(m_f->mem1_IsName->toPlainText(), after);
        QCOMPARE(spy.count(), changes);
        QString joined = after;
        QCOMPARE(m_f->PersonalTemplate, cp(joined.replace(QLatin1Char('\n'), QLatin1Char('~'))));
    }

    // Each command works on the previous result. The template goes from "Добрый , день" to
    // "Добрый,день", then to "Dobryj,den'", then to empty bytes.
    void generalTemplateCommands()
    {
        m_f->mem2_NoName->setPlainText(QStringLiteral("Добрый , день"));
        trigger("N3_3_Compress");
        QCOMPARE(m_f->GeneralTemplate, cp(QStringLiteral("Добрый,день")));
        trigger("N3_3_Rus2Tr");
        QCOMPARE(m_f->GeneralTemplate, QByteArray("Dobryj,den'"));
        trigger("N3_3_Clear");
        QCOMPARE(m_f->GeneralTemplate, QByteArray());
    }

    // Clearing the personal template must bring the total from 2 to 0 straight after the command,
    // with no page change or other event needed.
    void clearingTheTemplateRecountsAtOnce()
    {
        fill(m_f->LB2, {"79000000001;Bob", "79000000002;Ann"});
        QCOMPARE(m_f->edtKol_mes_mode3->text(), QStringLiteral("2"));
        trigger("N3_2_Clear");
        QCOMPARE(m_f->PersonalTemplate, QByteArray());
        QCOMPARE(m_f->edtKol_mes_mode3->text(), QStringLiteral("0"));
    }

    // Clearing the log removes every row, the empty line included.
    void clearLog()
    {
        m_f->AddLogLine("x");
        m_f->AddLogLine("");
        trigger("N6_Clear");
        QCOMPARE(m_f->LB_Log->count(), 0);
    }
};

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
