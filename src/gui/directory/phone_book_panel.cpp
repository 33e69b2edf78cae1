// The phone book in the composer: the names box, the phone field it fills, and the sort box.
#include "gui/directory/phone_book_panel.h"

#include "core/directory/phone_book.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/shell/messages.h"
#include "gui/shell/shell.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using views::named;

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

PhoneBookPanel::PhoneBookPanel(Shell &shell, QWidget *page, QVBoxLayout *col) : QObject(page), m_shell(shell)
{
    Panel6 = named(new QWidget(page), "Panel6");
    auto *phoneRow = new QGridLayout(Panel6);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    auto *phoneLabel = new QLabel(QStringLiteral("Номер телефона:"), Panel6);
    QFont bold = phoneLabel->font();
    bold.setBold(true);
    phoneLabel->setFont(bold);
    edtPhone = named(new QLineEdit(Panel6), "edtPhone");
    edtPhone->setMaxLength(20);
    edtPhone->setAlignment(Qt::AlignRight);
    edtPhone->setFont(bold);
    edtPhone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+0-9 \\-]*")), edtPhone));
    cmbNames = named(new QComboBox(Panel6), "cmbNames");
    cmbNames->setEditable(true);
    cmbNames->setInsertPolicy(QComboBox::NoInsert);
    cmbNames->setMinimumWidth(180);
    cbSortByName = named(new QCheckBox(QStringLiteral("Сортировка"), Panel6), "cbSortByName");
    phoneRow->addWidget(phoneLabel, 0, 0);
    phoneRow->addWidget(new QLabel(QStringLiteral("Имя абонента:"), Panel6), 0, 1);
    phoneRow->addWidget(edtPhone, 1, 0);
    phoneRow->addWidget(cmbNames, 1, 1);
    phoneRow->addWidget(cbSortByName, 1, 2);
    phoneRow->setColumnStretch(1, 1);
    col->addWidget(Panel6);
    pmTS_1_3 = views::makeMenu(Panel6, "pmTS_1_3", {{"N8", "Определить оператора"}});
    views::attachMenu(Panel6, pmTS_1_3);
    connect(pmTS_1_3->findChild<QAction *>(QStringLiteral("N8")), &QAction::triggered, this,
            &PhoneBookPanel::lookupRequested);

    lbPhoneStorage = named(new QListWidget(page), "lbPhoneStorage");
    lbPhoneStorage->hide();

    // Typing a name opens the list of the names that begin so.
    cmbNames->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cmbNames->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    connect(cmbNames, &QComboBox::activated, this, &PhoneBookPanel::cmbNamesChange);
    new CloseUpWatcher(cmbNames->view()->window(), [this] { cmbNamesCloseUp(); });
    connect(cbSortByName, &QCheckBox::toggled, this, &PhoneBookPanel::cbSortByNameClick);
    connect(edtPhone, &QLineEdit::textChanged, this, &PhoneBookPanel::edtPhoneChange);
}

QString PhoneBookPanel::phoneText() const
{
    return edtPhone->text();
}

QByteArray PhoneBookPanel::currentName() const
{
    return cp1251::fromUnicode(cmbNames->currentText());
}

void PhoneBookPanel::ShowCorrespondent(const QByteArray &number)
{
    const int entry = FindInPhoneBook(number);
    QByteArray phone = number;
    if (entry >= 0) {
        cmbNames->setCurrentIndex(entry);
        phone = EntryNumber(cp1251::fromUnicode(lbPhoneStorage->item(entry)->text()));
    } else {
        cmbNames->setCurrentIndex(-1);
        cmbNames->setEditText(QString::fromUtf8(msg::kUnknownCorrespondent));
    }
    // The name just shown must survive the change of the phone field.
    KeepChosenName = true;
    ShowPhoneNumber(phone);
}

void PhoneBookPanel::LoadPhoneBook()
{
    lbPhoneStorage->clear();
    lbPhoneStorage->setSortingEnabled(false);
    cmbNames->clear();
    PhoneBookFile book = ReadPhoneBook(PhoneBookPath(m_shell.appFolder()));
    if (book.status != TextFileStatus::Ok) {
        // A missing book is no news; one refused is, or the user would look for the names in vain. A warning
        // rather than the status box, which the rest of the start-up writes over.
        const QByteArray reason = views::refusalReason(book.status, kPhoneBookLimits);
        if (!reason.isEmpty()) m_shell.warn(cp1251::fromUtf8(msg::kPhoneBookNotLoaded) + reason + '.');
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

void PhoneBookPanel::ShowSelectedPhone()
{
    const int index = cmbNames->currentIndex();
    if (index < 0 || index >= lbPhoneStorage->count()) return;
    ShowPhoneNumber(EntryNumber(cp1251::fromUnicode(lbPhoneStorage->item(index)->text())));
}

bool PhoneBookPanel::ShowPhoneNumber(const QByteArray &number)
{
    // The field cuts what does not fit, and a cut number is another person's. A number with blanks, brackets
    // or dashes that does not fit goes in as '+' and digits, which is what a send takes from it anyway.
    const int room = edtPhone->maxLength();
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
    if (edtPhone->text() == shown)
        KeepChosenName = false;
    else
        edtPhone->setText(shown);
    if (!fits)
        m_shell.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kNumberDoesNotFit).arg(room)) + '\r' +
                         number);
    return fits;
}

void PhoneBookPanel::cmbNamesChange()
{
    // A name chosen by keyboard or by completion is a choice as much as one chosen from the list: it stays.
    if (cmbNames->currentIndex() > 0) KeepChosenName = true;
    ShowSelectedPhone();
}

void PhoneBookPanel::cmbNamesCloseUp()
{
    // The list is closing: the entry it ends on is the one about to be chosen.
    const int index = cmbNames->view()->currentIndex().row();
    if (index != 0) {
        emit nameChosen();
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

void PhoneBookPanel::cbSortByNameClick()
{
    LoadPhoneBook();
    cmbNames->setFocus();
}

void PhoneBookPanel::edtPhoneChange()
{
    if (KeepChosenName) {
        KeepChosenName = false;
        return;
    }
    if (cmbNames->count() == 0) return;
    cmbNames->setCurrentIndex(0);
    if (cmbNames->currentText() != cmbNames->itemText(0)) cmbNames->setEditText(cmbNames->itemText(0));
}

int PhoneBookPanel::FindInPhoneBook(const QByteArray &number) const
{
    return FindPhone(entriesOf(lbPhoneStorage), number);
}
