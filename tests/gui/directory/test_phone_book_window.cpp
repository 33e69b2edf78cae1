// The phone book in the composer: names box, phone field and sort box, with _phones_.txt beside the program.
#include "gui/directory/phone_book_panel.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_window.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

// Each slot builds a fresh window through start, whose second argument is the content of
// _phones_.txt, and the cleanup slot closes it with finish, so no test sees another's book or
// choice.
class TestPhoneBookWindow : public QObject, testui::FakeWindow
{
    Q_OBJECT

    QComboBox *namesBox() const { return user().widget<QComboBox>("cmbNames"); }

    // Rewrites the book while the window stays open, so a later click can show whether the file is
    // read again.
    void writeBook(const QByteArray &bytes) { writeFile(QStringLiteral("_phones_.txt"), bytes); }
    // Collects the items in box order, so comparisons check order and duplicates as well as
    // content.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < namesBox()->count(); ++i)
            out << namesBox()->itemText(i);
        return out;
    }
    // The user opens the names list, moves to a row and presses Enter.
    void chooseFromList(int row)
    {
        // The popup is opened and the row is accepted with Enter in its view, so the choice goes
        // through the same path as a user's, not through setCurrentIndex on the box.
        namesBox()->showPopup();
        QAbstractItemView *view = namesBox()->view();
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }
    void typePhone(const QString &text)
    {
        auto *phone = user().widget<QLineEdit>("edtPhone");
        // Cleared first so the typed text replaces the number the field already holds instead of
        // being appended to it.
        phone->clear();
        testui::typeText(phone, text);
    }
    // No choice is left pending: a number typed now belongs to nobody and the names box goes back to its
    // first entry.
    void verifyNoChoiceKept()
    {
        typePhone(QStringLiteral("+79161234567"));
        QCOMPARE(namesBox()->currentIndex(), 0);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+79161234567"));
    }

private slots:
    void cleanup() { finish(); }

    void loadedAtStartInFileOrder()
    {
        // A line in the book is number then name; the storage list holds them the other way round,
        // name;number.
        start({}, "+7 900 111 22 33;Ivan\r\n+7 900 444 55 66;Anna\r\n");
        QCOMPARE(names(), (QStringList{"Ivan", "Anna"}));
        QCOMPARE(user().list("lbPhoneStorage"),
                 (QStringList{"Ivan;+7 900 111 22 33", "Anna;+7 900 444 55 66"}));
        // The first entry is shown at start and its number fills the phone field, with sorting
        // off.
        QCOMPARE(namesBox()->currentIndex(), 0);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 900 111 22 33"));
        QVERIFY(!user().isChecked("cbSortByName"));
        QVERIFY(m_f->failedStartupSteps().isEmpty());
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("firstPhone");

        // A line is split at its first semicolon only, so "123;Ivan;Jr" gives number "123" and
        // name "Ivan;Jr"; a line that cannot be split that way is used whole as both name and
        // number, as the next two rows show.
        QTest::newRow("the name keeps its semicolons")
            << QByteArray("123;Ivan;Jr\r\n") << QStringList{"Ivan;Jr"} << QStringLiteral("123");
        QTest::newRow("a line without semicolon is name and number")
            << QByteArray("Ivan\r\n2;Anna\r\n") << QStringList{"Ivan", "Anna"} << QStringLiteral("Ivan");
        QTest::newRow("nothing after the semicolon")
            << QByteArray("123;\r\n") << QStringList{"123;"} << QStringLiteral("123;");
        // The empty line still takes a place in the box, so the entries after it keep their
        // positions.
        QTest::newRow("an empty line is an empty name")
            << QByteArray("1;A\r\n\r\n2;B\r\n") << QStringList{"A", "", "B"} << QStringLiteral("1");
        // Both encodings must give the same name; the UTF-8 row also ends its line with a bare LF
        // rather than CRLF.
        QTest::newRow("Windows-1251") << QByteArray("+7 900 111 22 33;\xC8\xE2\xE0\xED\r\n")
                                      << QStringList{"Иван"} << QStringLiteral("+7 900 111 22 33");
        QTest::newRow("UTF-8") << QByteArray("+7 900 111 22 33;Иван\n") << QStringList{"Иван"}
                               << QStringLiteral("+7 900 111 22 33");
    }
    void lines()
    {
        QFETCH(QByteArray, book);
        QFETCH(QStringList, names);
        QFETCH(QString, firstPhone);
        start({}, book);
        QCOMPARE(this->names(), names);
        QCOMPARE(user().text("edtPhone"), firstPhone);
    }

    void emptyLineKeepsLaterEntries()
    {
        start({}, "1;A\r\n\r\n2;B\r\n");
        // Row 2 is B because the empty line holds row 1; its number is 2, so the box and the
        // stored numbers stay aligned past the empty entry.
        chooseFromList(2);
        QCOMPARE(namesBox()->currentText(), QStringLiteral("B"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("2"));
    }

    void sortingOrdersByNameAndRereadsTheFile()
    {
        start({}, "+7 900 111 22 33;Ivan\r\n+7 900 444 55 66;Anna\r\n+7 900 777 88 99;anna\r\n");
        user().setChecked("cbSortByName", true);
        // "Anna" and "anna" keep their file order while both come before "Ivan", and the field
        // takes the number of the new first entry.
        QCOMPARE(names(), (QStringList{"Anna", "anna", "Ivan"}));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 900 444 55 66"));
        chooseFromList(2);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 900 111 22 33"));

        // The file is read afresh on every click.
        writeBook("1;Борис\r\n2;Ёлкин\r\n3;Ежов\r\n4;Жанна\r\n");
        // Turning sorting off shows the new file's order, not the old list's.
        user().setChecked("cbSortByName", false);
        QCOMPARE(names(), (QStringList{"Борис", "Ёлкин", "Ежов", "Жанна"}));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("1"));
        user().setChecked("cbSortByName", true);
        // Sorted, "Ежов" comes before "Ёлкин"; the field again takes the first entry's number.
        QCOMPARE(names(), (QStringList{"Борис", "Ежов", "Ёлкин", "Жанна"}));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("1"));
    }

    void missingFileLeavesThePhoneAlone()
    {
        // With no book the names box stays empty and no startup step is counted as failed.
        start();
        QCOMPARE(namesBox()->count(), 0);
        QCOMPARE(user().list("lbPhoneStorage").size(), 0);
        QVERIFY(m_f->failedStartupSteps().isEmpty());
        typePhone(QStringLiteral("+79161234567"));
        // The sort box reads the file again: still none.
        user().setChecked("cbSortByName", true);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+79161234567"));
        // An empty box has no current item, and the typed number is not replaced.
        QCOMPARE(namesBox()->currentIndex(), -1);
    }

    void chosenNameStaysAndTypingReturnsToTheFirst()
    {
        start({}, "+7 900 111 22 33;Ivan\r\n+7 900 444 55 66;Anna\r\n+7 900 777 88 99;Boris\r\n");
        // The window is shown and made active because the focus checks below need a real active
        // window.
        m_f->show();
        QVERIFY(QTest::qWaitForWindowActive(m_f));
        chooseFromList(1);
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Anna"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 900 444 55 66"));
        // After a choice from the list, focus moves on to the message box.
        QTRY_VERIFY_WITH_TIMEOUT(user().widget("memMessages")->hasFocus(), 5000);

        // A number typed by hand belongs to nobody in particular: the names box goes back to its first entry.
        typePhone(QStringLiteral("+79161234567"));
        QCOMPARE(namesBox()->currentIndex(), 0);
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Ivan"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+79161234567"));

        // The first entry is the neutral choice: it leaves no choice pending.
        chooseFromList(0);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 900 111 22 33"));
        // Choosing the first entry leaves focus in the names box, unlike the choice of Anna above.
        QTRY_VERIFY_WITH_TIMEOUT(namesBox()->hasFocus(), 5000);
        // A choice of another entry, here Boris, still gives way to a typed number: the box
        // returns to Ivan.
        chooseFromList(2);
        typePhone(QStringLiteral("+79161234567"));
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Ivan"));
    }

    void choosingTheShownEntryAgainLeavesNoFlag()
    {
        start({}, "1;Ivan\r\n2;Anna\r\n");
        // The second choice is the entry already shown; typing afterwards must still return the
        // box to the first entry.
        chooseFromList(1);
        chooseFromList(1);
        typePhone(QStringLiteral("+79161234567"));
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Ivan"));
    }

    void listClosedWithoutAChoiceLeavesNoFlag()
    {
        start({}, "1;Ivan\r\n2;Anna\r\n3;Boris\r\n");
        // After Anna is chosen, the list is opened and closed with no choice; the typed number
        // must still return the box to Ivan.
        chooseFromList(1);
        namesBox()->showPopup();
        namesBox()->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!namesBox()->view()->isVisible(), 5000);
        typePhone(QStringLiteral("+79161234567"));
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Ivan"));
    }

    // A name typed in the names box offers the names that begin so; the one chosen is that entry, even
    // among several of the same name.
    void completionChoosesThatEntry()
    {
        start({}, "1;Anna\r\n2;Boris\r\n3;anna\r\n4;Anna\r\n5;Andrei\r\n");
        m_f->show();
        QVERIFY(QTest::qWaitForWindowActive(m_f));
        QLineEdit *edit = namesBox()->lineEdit();
        edit->setFocus();
        edit->clear();
        testui::typeText(edit, QStringLiteral("ann"));
        QAbstractItemView *popup = namesBox()->completer()->popup();
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
        QStringList offered;
        for (int i = 0; i < popup->model()->rowCount(); ++i)
            offered << popup->model()->index(i, 0).data().toString();
        // Matching ignores case, keeps file order and keeps duplicates; "Andrei" and "Boris" are
        // left out.
        QCOMPARE(offered, (QStringList{"Anna", "anna", "Anna"}));
        // The popup starts with no current row, so three Down presses land on the third offer, the
        // second "Anna", which is entry 3 with number 4.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);
        QCOMPARE(namesBox()->currentIndex(), 3);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("4"));
    }

    // A reply names the sender from the book: the first entry with the number in the order shown.
    void senderNamedInTheOrderShown()
    {
        start({}, "+7 900 123 45 67;Zoe\r\n+79001234567;Boris\r\n");
        auto *panel = m_f->findChild<PhoneBookPanel *>();
        // The written form is compared as digits, so this matches both entries; the first in the
        // order shown wins, and the field shows the number as the book writes it.
        panel->showCorrespondent("+7 (900) 123-45-67");
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Zoe"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+7 900 123 45 67"));
        user().setChecked("cbSortByName", true);
        // With sorting on, Boris now comes first among the entries with this number.
        panel->showCorrespondent("+79001234567");
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Boris"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+79001234567"));
        // A number not in the book shows the placeholder name and keeps the number as given.
        panel->showCorrespondent("+79990000000");
        QCOMPARE(namesBox()->currentText(), QStringLiteral("== НЕИЗВЕСТНЫЙ АБОНЕНТ =="));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+79990000000"));
    }

    void keyboardChoiceKeepsTheName()
    {
        start({}, "1;Ivan\r\n2;Anna\r\n");
        // Down on the closed box changes the entry and fills the phone field without opening the
        // list.
        QTest::keyClick(namesBox(), Qt::Key_Down);
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Anna"));
        QCOMPARE(user().text("edtPhone"), QStringLiteral("2"));
        // A change made with the keyboard leaves no choice pending: typing returns the box to
        // entry 0.
        verifyNoChoiceKept();
    }

    // The field takes 20 characters and would cut the rest: a number is never shown, or sent, cut.
    void numberLongerThanTheField_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("told");

        // "+7 (900) 123 - 45 - 67" is 22 characters; without spaces, brackets and dashes it is
        // "+79001234567", 12 characters, so it fits. "+1234…890" is a plus and 20 digits, 21
        // characters even when cleaned, so it is refused.
        QTest::newRow("20 characters: as written")
            << QByteArray("+7 (900) 123-45-6789") << "+7 (900) 123-45-6789" << false;
        QTest::newRow("22 characters: cleaned")
            << QByteArray("+7 (900) 123 - 45 - 67") << "+79001234567" << false;
        QTest::newRow("cleaned still 21 characters: refused")
            << QByteArray("+12345678901234567890") << QString() << true;
    }
    void numberLongerThanTheField()
    {
        QFETCH(QByteArray, number);
        QFETCH(QString, field);
        QFETCH(bool, told);
        // The first entry fits the field, so only the choice of Ivan meets the long number.
        start({}, "+7 916 000-00-09;Anna\r\n" + number + ";Ivan\r\n");
        // Kept so the rows that fit can check that no message was added to the status.
        const QString before = user().status();
        chooseFromList(1);
        QCOMPARE(namesBox()->currentText(), QStringLiteral("Ivan"));
        QCOMPARE(user().text("edtPhone"), field);
        const QString status =
            told ? QStringLiteral("Номер не помещается в поле номера (больше 20 знаков):\n") +
                       QString::fromLatin1(number)
                 : before;
        QCOMPARE(user().status(), status);
        verifyNoChoiceKept();

        // The same number as the first entry, filled in at start.
        stop();
        start({}, number + ";Ivan\r\n");
        QCOMPARE(user().text("edtPhone"), field);
    }
};

QTEST_MAIN(TestPhoneBookWindow)
#include "test_phone_book_window.moc"
