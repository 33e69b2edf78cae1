// The phone book in the composer: the names box, the phone field it fills, and the sort box.
#include "core/directory/phone_book.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/directory/phone_field.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"
#include "gui/views/editor_support.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Calls back when the names box's drop-down list closes, however it was closed.
class CloseUpWatcher : public QObject
{
public:
    CloseUpWatcher(QObject *popup, std::function<void()> onCloseUp)
        : QObject(popup), m_onCloseUp(std::move(onCloseUp))
    {
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) m_onCloseUp();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onCloseUp;
};

QList<QByteArray> entriesOf(const QListWidget *list)
{
    QList<QByteArray> entries;
    entries.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        entries.append(cp1251::fromUnicode(list->item(i)->text()));
    return entries;
}

} // namespace

void Tf::connectPhoneBook()
{
    // Typing a name opens the list of the names that begin so.
    cmbNames->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cmbNames->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    connect(cmbNames, &QComboBox::activated, this, &Tf::cmbNamesChange);
    new CloseUpWatcher(cmbNames->view()->window(), [this] { cmbNamesCloseUp(); });
    connect(cbSortByName, &QCheckBox::toggled, this, &Tf::cbSortByNameClick);
    connect(edtPhone, &QLineEdit::textChanged, this, &Tf::edtPhoneChange);
}

void Tf::LoadPhoneBook()
{
    lbPhoneStorage->clear();
    lbPhoneStorage->setSortingEnabled(false);
    cmbNames->clear();
    PhoneBookFile book = ReadPhoneBook(PhoneBookPath(AppFolder));
    if (book.status != TextFileStatus::Ok) {
        // A missing book is no news; one refused is, or the user would look for the names in vain. A warning
        // rather than the status box, which the rest of the start-up writes over.
        const QByteArray reason = views::refusalReason(book.status, kPhoneBookLimits);
        if (!reason.isEmpty()) warn(cp1251::fromUtf8(msg::kPhoneBookNotLoaded) + reason + '.');
        return;
    }
    QList<QByteArray> &entries = book.entries;
    if (cbSortByName->isChecked()) SortPhoneBook(entries);
    QStringList shown;
    QStringList names;
    shown.reserve(entries.size());
    names.reserve(entries.size());
    for (const QByteArray &entry : std::as_const(entries)) {
        shown.append(cp1251::toUnicode(entry));
        names.append(cp1251::toUnicode(EntryName(entry)));
    }
    // All at once: one insertion each instead of one per entry.
    lbPhoneStorage->addItems(shown);
    cmbNames->addItems(names);
    if (cmbNames->count() == 0) return;
    cmbNames->setCurrentIndex(0);
    ShowSelectedPhone();
}

void Tf::ShowSelectedPhone()
{
    const int index = cmbNames->currentIndex();
    if (index < 0 || index >= lbPhoneStorage->count()) return;
    ShowPhoneNumber(*this, EntryNumber(cp1251::fromUnicode(lbPhoneStorage->item(index)->text())));
}

bool ShowPhoneNumber(Tf &f, const QByteArray &number)
{
    // The field cuts what does not fit, and a cut number is another person's. A number with blanks, brackets
    // or dashes that does not fit goes in as '+' and digits, which is what a send takes from it anyway.
    const int room = f.edtPhone->maxLength();
    QByteArray text = number;
    bool fits = true;
    if (number.size() > room) {
        text = StripToPhone(number);
        if (text.size() > room) {
            text.clear();
            fits = false;
        }
    }
    const QString shown = cp1251::toUnicode(text);
    // Writing the number the field already shows changes nothing, so nothing would consume the flag.
    if (f.edtPhone->text() == shown)
        f.KeepChosenName = false;
    else
        f.edtPhone->setText(shown);
    if (!fits)
        f.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kNumberDoesNotFit).arg(room)) + '\r' + number);
    return fits;
}

void Tf::cmbNamesChange()
{
    // A name chosen by keyboard or by completion is a choice as much as one chosen from the list: it stays.
    if (cmbNames->currentIndex() > 0) KeepChosenName = true;
    ShowSelectedPhone();
}

void Tf::cmbNamesCloseUp()
{
    // The list is closing: the entry it ends on is the one about to be chosen.
    const int index = cmbNames->view()->currentIndex().row();
    if (index != 0) {
        memMessages->setFocus();
        KeepChosenName = true;
        // A list closed without a choice changes no number, so the flag would wrongly keep the name shown at
        // the next number typed by hand.
        const int before = cmbNames->currentIndex();
        const QString number = edtPhone->text();
        QTimer::singleShot(0, this, [this, before, number] {
            if (cmbNames->currentIndex() == before && edtPhone->text() == number) KeepChosenName = false;
        });
    } else {
        cmbNames->setFocus();
    }
}

void Tf::cbSortByNameClick()
{
    LoadPhoneBook();
    cmbNames->setFocus();
}

void Tf::edtPhoneChange()
{
    if (KeepChosenName) {
        KeepChosenName = false;
        return;
    }
    if (cmbNames->count() == 0) return;
    cmbNames->setCurrentIndex(0);
    if (cmbNames->currentText() != cmbNames->itemText(0)) cmbNames->setEditText(cmbNames->itemText(0));
}

int Tf::FindInPhoneBook(const QByteArray &number) const
{
    return FindPhone(entriesOf(lbPhoneStorage), number);
}
