// The phone book in the composer: the names box, the phone field it fills, and the sort box.
#include "gui/directory/phone_book_panel.h"

#include "core/directory/phone_book.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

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

} // namespace

// One column of the phone book for a view: the whole entries (lbPhoneStorage) or the names (the names box),
// made text only for the rows a view asks for, so that loading a book converts and stores nothing twice.
class PhoneBookPanel::BookColumn : public QAbstractListModel
{
public:
    enum class Part { Entry, Name };
    BookColumn(const PhoneBook &book, Part part, QObject *parent)
        : QAbstractListModel(parent), m_book(book), m_part(part)
    {}
    // Around a change of the book: the views forget every row.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_book.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_book.size()) return {};
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return cp1251::toUnicode(m_part == Part::Entry ? m_book.entry(index.row())
                                                       : m_book.name(index.row()));
    }

private:
    const PhoneBook &m_book;
    Part m_part;
};

// The names box's names ordered without regard to case, for its completer: left unsorted, the completer
// tries every name at the first key typed; sorted, it finds the names that begin so by halving. Each row
// maps back to the names box's own row, so a name chosen from the completion list is that entry even when
// another has the same name. Ordered when the user first types a name after a load (prepare()), not at the
// load itself; until then it holds no rows.
class PhoneBookPanel::NamesByCase : public QAbstractProxyModel
{
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    void prepare()
    {
        if (m_ready) return;
        beginResetModel();
        m_ready = true;
        sort();
        endResetModel();
    }

    void setSourceModel(QAbstractItemModel *source) override
    {
        beginResetModel();
        if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
        QAbstractProxyModel::setSourceModel(source);
        connect(source, &QAbstractItemModel::modelReset, this, &NamesByCase::sourceChanged);
        connect(source, &QAbstractItemModel::layoutChanged, this, &NamesByCase::sourceChanged);
        connect(source, &QAbstractItemModel::rowsInserted, this, &NamesByCase::sourceChanged);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &NamesByCase::sourceChanged);
        connect(source, &QAbstractItemModel::dataChanged, this, &NamesByCase::sourceChanged);
        m_ready = false;
        endResetModel();
    }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid()) return 0;
        return int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QModelIndex mapToSource(const QModelIndex &proxy) const override
    {
        if (!proxy.isValid() || !sourceModel() || proxy.row() >= m_rows.size()) return {};
        return sourceModel()->index(m_rows.at(proxy.row()), 0);
    }
    QModelIndex mapFromSource(const QModelIndex &source) const override
    {
        if (!source.isValid() || source.row() >= m_positions.size()) return {};
        return createIndex(m_positions.at(source.row()), 0);
    }

private:
    void sourceChanged()
    {
        beginResetModel();
        m_ready = false;
        m_rows.clear();
        m_positions.clear();
        endResetModel();
    }
    // The order QCompleter's halving expects of a model sorted without regard to case.
    void sort()
    {
        const int n = sourceModel() ? sourceModel()->rowCount() : 0;
        QList<QString> folded(n);
        for (int i = 0; i < n; ++i)
            folded[i] = sourceModel()->index(i, 0).data().toString().toCaseFolded();
        m_rows.resize(n);
        std::iota(m_rows.begin(), m_rows.end(), 0);
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) { return folded[a] < folded[b]; });
        m_positions.resize(n);
        for (int i = 0; i < n; ++i)
            m_positions[m_rows[i]] = i;
    }

    bool m_ready = false;
    QList<int> m_rows;      // names box row of each completion row
    QList<int> m_positions; // completion row of each names box row
};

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

    m_entries = new BookColumn(m_book, BookColumn::Part::Entry, this);
    lbPhoneStorage = named(new QListView(page), "lbPhoneStorage");
    lbPhoneStorage->setModel(m_entries);
    lbPhoneStorage->setUniformItemSizes(true);
    lbPhoneStorage->hide();

    // A book of many thousand names: a plain list model, rows of one height (nothing lays out every row to
    // open a list), and a width that does not depend on the longest name (which would be measured name by
    // name at the first show).
    m_names = new BookColumn(m_book, BookColumn::Part::Name, this);
    cmbNames->setModel(m_names);
    cmbNames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbNames->setMinimumContentsLength(12);
    if (auto *view = qobject_cast<QListView *>(cmbNames->view())) view->setUniformItemSizes(true);
    // Typing a name opens the list of the names that begin so.
    QCompleter *completer = cmbNames->completer();
    m_namesByCase = new NamesByCase(completer);
    m_namesByCase->setSourceModel(m_names);
    completer->setModel(m_namesByCase);
    // Before the completer looks at what was typed.
    connect(cmbNames->lineEdit(), &QLineEdit::textEdited, m_namesByCase, &NamesByCase::prepare);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    if (auto *popup = qobject_cast<QListView *>(completer->popup())) popup->setUniformItemSizes(true);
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

QByteArray PhoneBookPanel::nameOf(const QByteArray &number) const
{
    const int entry = m_book.findNormalized(number);
    return entry >= 0 ? m_book.name(entry) : QByteArray();
}

void PhoneBookPanel::showCorrespondent(const QByteArray &number)
{
    const int entry = findInPhoneBook(number);
    QByteArray phone = number;
    if (entry >= 0) {
        cmbNames->setCurrentIndex(entry);
        phone = m_book.number(entry);
    } else {
        cmbNames->setCurrentIndex(-1);
        cmbNames->setEditText(QString::fromUtf8(msg::kUnknownCorrespondent));
    }
    // The name just shown must survive the change of the phone field.
    KeepChosenName = true;
    showPhoneNumber(phone);
}

void PhoneBookPanel::LoadPhoneBook()
{
    PhoneBook book;
    const PhoneBookFile file = readPhoneBook(phoneBookPath(m_shell.appFolder()));
    if (file.status == TextFileStatus::Ok) {
        book = PhoneBook(file.entries, cbSortByName->isChecked());
    }
    m_entries->beginChange();
    m_names->beginChange();
    m_book = std::move(book);
    m_names->endChange();
    m_entries->endChange();
    if (file.status != TextFileStatus::Ok) {
        // A missing book is no news; one refused is, or the user would look for the names in vain. A warning
        // rather than the status box, which the rest of the start-up writes over.
        const QByteArray reason = views::refusalReason(file.status, kPhoneBookLimits);
        if (!reason.isEmpty()) m_shell.warn(cp1251::fromUtf8(msg::kPhoneBookNotLoaded) + reason + '.');
        return;
    }
    if (cmbNames->count() == 0) return;
    cmbNames->setCurrentIndex(0);
    ShowSelectedPhone();
}

void PhoneBookPanel::ShowSelectedPhone()
{
    const int index = cmbNames->currentIndex();
    if (index < 0 || index >= m_book.size()) return;
    showPhoneNumber(m_book.number(index));
}

bool PhoneBookPanel::showPhoneNumber(const QByteArray &number)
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

int PhoneBookPanel::findInPhoneBook(const QByteArray &number) const
{
    return m_book.find(number);
}
