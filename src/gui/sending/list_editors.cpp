// The pop-up commands of the two mailing lists.
#include "gui/sending/list_editors.h"
#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "core/text/translit.h"

#include "gui/common/shell.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QMenu>

#include <QCollator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <numeric>

using views::guarded;

namespace {

// Alphabetical order of whole lines, without regard to case, in the user's language.
void sortList(QListWidget *list)
{
    // The lines are decoded from Windows-1251 only for comparison. The sorted list is rebuilt from
    // the original bytes, so no line is changed by a round trip through Unicode.
    const QList<QByteArray> lines = views::listLines(list);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList shown;
    shown.reserve(lines.size());
    for (const QByteArray &line : lines)
        shown.append(cp1251::toUnicode(line));
    // Sorting indexes rather than lines keeps each decoded string paired with its byte line.
    // stable_sort keeps lines that compare equal, such as "Abc" and "abc", in their old order.
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    // compare() rather than sort keys: in the C locale the keys would order by code point, case and all.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return collator.compare(shown[a], shown[b]) < 0; });
    QList<QByteArray> sorted;
    sorted.reserve(lines.size());
    for (const qsizetype i : order)
        sorted.append(lines[i]);
    views::setListLines(list, sorted);
}

// Removes the selected entry; false when nothing was selected.
bool deleteSelected(QListWidget *list)
{
    if (list->count() == 0) return false;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) return false;
    // Only the first selected line is removed. takeItem gives the item up from the list, so it is
    // deleted here.
    delete list->takeItem(list->row(selected.front()));
    return true;
}

// Runs a text routine over the whole list as one text, each line followed by CR LF, and puts the lines back.
template <class Routine> void transformList(QListWidget *list, Routine routine)
{
    const QList<QByteArray> lines = views::listLines(list);
    QList<QByteArray> result = routine(joinListLines(lines)).split('\n');
    // Every line ended with CR LF: the last piece is what followed the final LF.
    if (!result.isEmpty() && result.constLast().isEmpty()) result.removeLast();
    // The CR left before each LF is chopped. For example, "a\r\nb\r\n" splits into "a\r", "b\r"
    // and an empty last piece, and the list gets back "a" and "b".
    for (QByteArray &line : result)
        if (line.endsWith('\r')) line.chop(1);
    views::setListLines(list, result);
}

} // namespace

// Builds both pop-up menus and ties each action, found by its name, to its handler. LB2's menu has
// no compress command. A double click on either list runs that list's delete handler.
ListEditors::ListEditors(Shell &shell, QListWidget *list, QListWidget *personalList, QObject *parent)
    : QObject(parent), m_shell(shell), LB(list), LB2(personalList)
{
    QMenu *pmTS2_1 = views::makeMenu(LB, "pmTS2_1",
                                     {{"N2_1_Clear", "Очистить"},
                                      {"N2_1_Load", "Загрузить"},
                                      {"N2_1_Save", "Сохранить"},
                                      {"N2_1_Sep1", "-"},
                                      {"N2_1_Sorted", "Сортировка списка"},
                                      {"N2_1_Delete", "Удалить строку"},
                                      {"N2_1_Sep2", "-"},
                                      {"N2_1_Compress", "Сжать"},
                                      {"N2_1_Rus2Tr", "Русский -> Translit"}});
    views::attachMenu(LB, pmTS2_1);
    QMenu *pmTS3_1 = views::makeMenu(LB2, "pmTS3_1",
                                     {{"N3_1_Clear", "Очистить"},
                                      {"N3_1_Load", "Загрузить"},
                                      {"N3_1_Save", "Сохранить"},
                                      {"N3_1_Sep1", "-"},
                                      {"N3_1_Sort", "Сортировка списка"},
                                      {"N3_1_Delete", "Удалить строку"},
                                      {"N3_1_Sep2", "-"},
                                      {"N3_1_Rus2Tr", "Русский -> Translit"}});
    views::attachMenu(LB2, pmTS3_1);
    // Each action is looked up by its object name inside its own menu. A name here must be one
    // given to makeMenu above, or findChild has nothing to connect.
    const auto on = [this](QMenu *menu, const char *action, void (ListEditors::*handler)()) {
        connect(menu->findChild<QAction *>(QLatin1String(action)), &QAction::triggered, this, handler);
    };
    on(pmTS2_1, "N2_1_Clear", &ListEditors::N2_1_ClearClick);
    on(pmTS2_1, "N2_1_Load", &ListEditors::N2_1_LoadClick);
    on(pmTS2_1, "N2_1_Save", &ListEditors::N2_1_SaveClick);
    on(pmTS2_1, "N2_1_Sorted", &ListEditors::N2_1_SortedClick);
    on(pmTS2_1, "N2_1_Delete", &ListEditors::N2_1_DeleteClick);
    on(pmTS2_1, "N2_1_Compress", &ListEditors::N2_1_CompressClick);
    on(pmTS2_1, "N2_1_Rus2Tr", &ListEditors::N2_1_Rus2TrClick);
    on(pmTS3_1, "N3_1_Clear", &ListEditors::N3_1_ClearClick);
    on(pmTS3_1, "N3_1_Load", &ListEditors::N3_1_LoadClick);
    on(pmTS3_1, "N3_1_Save", &ListEditors::N3_1_SaveClick);
    on(pmTS3_1, "N3_1_Sort", &ListEditors::N3_1_SortClick);
    on(pmTS3_1, "N3_1_Delete", &ListEditors::N3_1_DeleteClick);
    on(pmTS3_1, "N3_1_Rus2Tr", &ListEditors::N3_1_Rus2TrClick);
    connect(LB, &QListWidget::itemDoubleClicked, this, &ListEditors::N2_1_DeleteClick);
    connect(LB2, &QListWidget::itemDoubleClicked, this, &ListEditors::N3_1_DeleteClick);
}

// Whether the file could be read; a cancelled dialog counts as read (nothing to report, figures still shown).
bool ListEditors::loadList(QListWidget *list)
{
    // An empty name is taken as a cancelled dialog. The list stays as it was, and returning true
    // lets the caller still emit its change signal.
    const QString name = m_shell.askOpenFileName();
    if (name.isEmpty()) return true;
    const LoadedLines loaded = readListFile(name);
    if (loaded.status != TextFileStatus::Ok) {
        // The list keeps what it held: a file is loaded whole or not at all.
        views::reportRefusedFile(m_shell, loaded.status, kListFileLimits);
        return false;
    }
    // A loaded file replaces the list's lines outright; it does not append to them.
    views::setListLines(list, loaded.lines);
    views::reportReplacedCharacters(m_shell, loaded.replacedCharacters);
    return true;
}

void ListEditors::saveList(const QListWidget *list)
{
    // The whole list is saved as one text, each line followed by CR LF, under the name the save
    // dialog returns.
    views::saveUnderDialogName(m_shell.askSaveFileName(), joinListLines(views::listLines(list)));
}

// ---- LB: numbers with texts ----

void ListEditors::N2_1_ClearClick()
{
    guarded([&] {
        LB->clear();
        // Clearing changes the line count, so this is listChanged and not listTextsChanged.
        emit listChanged();
    });
}

void ListEditors::N2_1_LoadClick()
{
    guarded([&] {
        if (!loadList(LB)) return;
        // loaded is emitted only when the file gave at least one line. listChanged follows in any
        // case, even after a cancelled dialog.
        if (LB->count() > 0) emit loaded();
        emit listChanged();
    });
}

void ListEditors::N2_1_SaveClick()
{
    guarded([&] { saveList(LB); });
}

void ListEditors::N2_1_SortedClick()
{
    // Sorting changes neither the count nor the texts, so no signal is emitted.
    guarded([&] { sortList(LB); });
}

void ListEditors::N2_1_DeleteClick()
{
    guarded([&] {
        // With nothing selected, nothing changes and no signal is emitted.
        if (deleteSelected(LB)) emit listChanged();
    });
}

void ListEditors::N2_1_CompressClick()
{
    guarded([&] {
        // The routine rewrites the entries' texts, so listTextsChanged is emitted after the lines
        // are put back.
        transformList(LB, &CompressText);
        emit listTextsChanged();
    });
}

void ListEditors::N2_1_Rus2TrClick()
{
    guarded([&] {
        transformList(LB, &Rus2Translit);
        emit listTextsChanged();
    });
}

// ---- LB2: numbers with names ----

void ListEditors::N3_1_ClearClick()
{
    guarded([&] {
        LB2->clear();
        emit personalListChanged();
    });
}

void ListEditors::N3_1_LoadClick()
{
    guarded([&] {
        // This is the same as the LB load, but it signals personalListChanged.
        if (!loadList(LB2)) return;
        if (LB2->count() > 0) emit loaded();
        emit personalListChanged();
    });
}

void ListEditors::N3_1_SaveClick()
{
    guarded([&] { saveList(LB2); });
}

void ListEditors::N3_1_SortClick()
{
    guarded([&] { sortList(LB2); });
}

void ListEditors::N3_1_DeleteClick()
{
    guarded([&] {
        // This is the same as the LB delete, but it signals personalListChanged.
        if (deleteSelected(LB2)) emit personalListChanged();
    });
}

void ListEditors::N3_1_Rus2TrClick()
{
    guarded([&] {
        // Transliteration is the only command that rewrites LB2's texts; it is followed by
        // personalTextsChanged.
        transformList(LB2, &Rus2Translit);
        emit personalTextsChanged();
    });
}
