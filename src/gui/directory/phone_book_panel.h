#pragma once

#include "core/directory/phone_book.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QMenu;
class QVBoxLayout;
class QWidget;
class Shell;

// The panel above the composer: the phone field, the names box of the phone book (_phones_.txt) that fills
// it, and the sort box. The entries are kept in the order shown, names in the names box at the same index.
class PhoneBookPanel : public QObject
{
    Q_OBJECT

public:
    // Builds the panel into the page's column.
    PhoneBookPanel(Shell &shell, QWidget *page, QVBoxLayout *column);

    // The phone field's text, and the name the names box shows (Windows-1251).
    QString phoneText() const;
    QByteArray currentName() const;

    void LoadPhoneBook();
    // Puts the number of the entry chosen in the names box into the phone field; nothing when none is chosen.
    void ShowSelectedPhone();
    // Puts a number the program chose (from the phone book, from a message's sender) into the phone field,
    // never cut: as written when it fits the field; else cleaned to '+' and digits when that fits; else the
    // field is emptied and the status says that the number does not fit, so that no shortened number can be
    // sent. False when the number did not fit.
    bool showPhoneNumber(const QByteArray &number);
    // Fills the panel to answer a sender: the phone book's name and number when the book knows the number,
    // else "Неизвестный корреспондент" and the number as given.
    void showCorrespondent(const QByteArray &number);
    // The number lookup: the index of the first entry whose number is the same once both are stripped to
    // digits and '+'; -1 when there is none.
    int findInPhoneBook(const QByteArray &number) const;
    // The name the phone book gives the number in whatever form either writes it (normalizedNumber): what
    // the history and the desktop notice show. Empty when the book does not hold it. The reply's names box
    // keeps findInPhoneBook's stricter comparison.
    QByteArray nameOf(const QByteArray &number) const;

    void cmbNamesChange();
    void cmbNamesCloseUp();
    void cbSortByNameClick();
    void edtPhoneChange();

signals:
    // "Определить оператора" in the panel's pop-up menu.
    void lookupRequested();
    // A name was chosen from the list: the user goes on with the message.
    void nameChosen();

private:
    Shell &m_shell;
    QWidget *Panel6 = nullptr;
    QLineEdit *edtPhone = nullptr;
    QComboBox *cmbNames = nullptr;
    QCheckBox *cbSortByName = nullptr;
    QListView *lbPhoneStorage = nullptr; // the entries, hidden
    QMenu *pmTS_1_3 = nullptr;
    PhoneBook m_book; // the entries in the order the names box shows them
    class BookColumn;
    BookColumn *m_entries = nullptr; // lbPhoneStorage's model
    BookColumn *m_names = nullptr;   // the names box's model
    class NamesByCase;
    NamesByCase *m_namesByCase = nullptr; // the completer's model
    // Set when the next change of the phone field must keep the name the names box shows; that change
    // clears it.
    bool KeepChosenName = false;
};
