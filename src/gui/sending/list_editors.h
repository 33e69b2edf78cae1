#pragma once

#include <QObject>

class QListWidget;
class Shell;

// The pop-up commands of the two mailing lists, LB (numbers with texts) and LB2 (numbers with names): clear,
// load, save, sort, delete a line, compress, transliterate. The lists belong to the mailings, which recount
// their figures when told of a change.
class ListEditors : public QObject
{
    Q_OBJECT

public:
    ListEditors(Shell &shell, QListWidget *list, QListWidget *personalList, QObject *parent);

    void N2_1_ClearClick();
    void N2_1_LoadClick();
    void N2_1_SaveClick();
    void N2_1_SortedClick();
    void N2_1_DeleteClick();
    void N2_1_CompressClick();
    void N2_1_Rus2TrClick();
    void N3_1_ClearClick();
    void N3_1_LoadClick();
    void N3_1_SaveClick();
    void N3_1_SortClick();
    void N3_1_DeleteClick();
    void N3_1_Rus2TrClick();

signals:
    // A list was loaded with entries in it.
    void loaded();
    // LB's lines changed (their number with them), or only its texts.
    void listChanged();
    void listTextsChanged();
    // The same for LB2.
    void personalListChanged();
    void personalTextsChanged();

private:
    bool loadList(QListWidget *list);
    void saveList(const QListWidget *list);

    Shell &m_shell;
    QListWidget *LB;
    QListWidget *LB2;
};
