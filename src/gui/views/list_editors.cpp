// The pop-up commands of the two mailing lists, LB (numbers with texts) and LB2 (numbers with names).
#include "core/text/compress.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "core/text/translit.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/editor_support.h"

#include <QCollator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <numeric>

using views::guarded;

namespace {

// Whether the file could be read; a cancelled dialog counts as read (nothing to report, figures still shown).
bool loadList(Tf &f, QListWidget *list)
{
    const QString name = f.OpenDialog1 ? f.OpenDialog1() : QString();
    if (name.isEmpty()) return true;
    const LoadedLines loaded = ReadListFile(name);
    if (loaded.status != TextFileStatus::Ok) {
        // The list keeps what it held: a file is loaded whole or not at all.
        views::reportRefusedFile(f, loaded.status, kListFileLimits);
        return false;
    }
    f.setListLines(list, loaded.lines);
    views::reportReplacedCharacters(f, loaded.replacedCharacters);
    return true;
}

void saveList(Tf &f, const QListWidget *list)
{
    const QString name = f.SaveDialog1 ? f.SaveDialog1() : QString();
    views::saveUnderDialogName(name, JoinListLines(f.listLines(list)));
}

// Alphabetical order of whole lines, without regard to case, in the user's language.
void sortList(Tf &f, QListWidget *list)
{
    const QList<QByteArray> lines = f.listLines(list);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList shown;
    shown.reserve(lines.size());
    for (const QByteArray &line : lines)
        shown.append(cp1251::toUnicode(line));
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    // compare() rather than sort keys: in the C locale the keys would order by code point, case and all.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return collator.compare(shown[a], shown[b]) < 0; });
    QList<QByteArray> sorted;
    sorted.reserve(lines.size());
    for (const qsizetype i : order)
        sorted.append(lines[i]);
    f.setListLines(list, sorted);
}

// Removes the selected entry; false when nothing was selected.
bool deleteSelected(QListWidget *list)
{
    if (list->count() == 0) return false;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) return false;
    delete list->takeItem(list->row(selected.front()));
    return true;
}

// Runs a text routine over the whole list as one text, each line followed by CR LF, and puts the lines back.
template <class Routine> void transformList(Tf &f, QListWidget *list, Routine routine)
{
    const QList<QByteArray> lines = f.listLines(list);
    QList<QByteArray> result = routine(JoinListLines(lines)).split('\n');
    // Every line ended with CR LF: the last piece is what followed the final LF.
    if (!result.isEmpty() && result.constLast().isEmpty()) result.removeLast();
    for (QByteArray &line : result)
        if (line.endsWith('\r')) line.chop(1);
    f.setListLines(list, result);
}

} // namespace

// ---- LB: numbers with texts ----

void Tf::N2_1_ClearClick()
{
    guarded([&] {
        LB->clear();
        ShowListFigures();
    });
}

void Tf::N2_1_LoadClick()
{
    guarded([&] {
        if (!loadList(*this, LB)) return;
        if (LB->count() > 0) btnSend->setEnabled(true);
        ShowListFigures();
    });
}

void Tf::N2_1_SaveClick()
{
    guarded([&] { saveList(*this, LB); });
}

void Tf::N2_1_SortedClick()
{
    guarded([&] { sortList(*this, LB); });
}

void Tf::N2_1_DeleteClick()
{
    guarded([&] {
        if (deleteSelected(LB)) ShowListFigures();
    });
}

void Tf::N2_1_CompressClick()
{
    guarded([&] {
        transformList(*this, LB, &CompressText);
        ListTotal = CountListParts();
        edtKol_mes_mode2->setText(QString::number(ListTotal));
    });
}

void Tf::N2_1_Rus2TrClick()
{
    guarded([&] {
        transformList(*this, LB, &Rus2Translit);
        ListTotal = CountListParts();
        edtKol_mes_mode2->setText(QString::number(ListTotal));
    });
}

// ---- LB2: numbers with names ----

void Tf::N3_1_ClearClick()
{
    guarded([&] {
        LB2->clear();
        ShowPersonalFigures();
    });
}

void Tf::N3_1_LoadClick()
{
    guarded([&] {
        if (!loadList(*this, LB2)) return;
        if (LB2->count() > 0) btnSend->setEnabled(true);
        ShowPersonalFigures();
    });
}

void Tf::N3_1_SaveClick()
{
    guarded([&] { saveList(*this, LB2); });
}

void Tf::N3_1_SortClick()
{
    guarded([&] { sortList(*this, LB2); });
}

void Tf::N3_1_DeleteClick()
{
    guarded([&] {
        if (deleteSelected(LB2)) ShowPersonalFigures();
    });
}

void Tf::N3_1_Rus2TrClick()
{
    guarded([&] {
        transformList(*this, LB2, &Rus2Translit);
        PersonalTotal = CountPersonalParts();
        edtKol_mes_mode3->setText(QString::number(PersonalTotal));
    });
}
