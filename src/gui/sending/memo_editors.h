#pragma once

#include <QObject>

class QPlainTextEdit;
class Shell;

// The pop-up commands of the personalised mailing's two template memos: clear, load, save, compress,
// transliterate. The memos recount their page through their own change events.
class MemoEditors : public QObject
{
    Q_OBJECT

public:
    MemoEditors(Shell &shell, QPlainTextEdit *personal, QPlainTextEdit *general);

    void N3_2_ClearClick();
    void N3_2_LoadClick();
    void N3_2_SaveClick();
    void N3_2_CompressClick();
    void N3_2_Rus2TrClick();
    void N3_3_ClearClick();
    void N3_3_LoadClick();
    void N3_3_SaveClick();
    void N3_3_CompressClick();
    void N3_3_Rus2TrClick();

private:
    void loadMemo(QPlainTextEdit *memo);
    void saveMemo(const QPlainTextEdit *memo);

    Shell &m_shell;
    QPlainTextEdit *mem1_IsName;
    QPlainTextEdit *mem2_NoName;
};
