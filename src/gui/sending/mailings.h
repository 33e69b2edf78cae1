#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class ListEditors;
class LogView;
class MailingSafety;
class MemoEditors;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QWidget;
class SendPipeline;
class Sending;
class Shell;
struct SendContext;

// The two mailing pages: the list of numbers with texts (page TS2, mode 2 in its texts) and the personalised
// mailing (page TS3, mode 3) with its two templates; their figures, their pop-up commands, and the mailings
// themselves, which send each entry through the send routine.
class Mailings : public QObject
{
    Q_OBJECT

public:
    // The two pages' controls are made when one of them first comes forward (pageEntered()), or at the first
    // call that needs them.
    Mailings(Shell &shell, Sending &sending, LogView &log, QWidget *listPage, QWidget *personalPage);
    ~Mailings() override;

    void pageEntered() { build(); }
    // Quotas, pauses, the stop-list, repeats, resumable runs and quiet hours for every mailing.
    void setSafety(MailingSafety *safety) { m_safety = safety; }

    void SendListMailing(const SendContext &context);
    void SendPersonalMailing(const SendContext &context);
    // The SMS the list of each page will send (the texts as sent, entries without a number left out).
    int CountListParts();
    int CountPersonalParts();
    // Rebuilds the personalised mailing's two texts from the template memos, one line each with line-break
    // markers.
    void PrepareTemplates();
    void mem1_IsNameChange();
    void mem2_NoNameChange();
    // Shows the entry count and the SMS total of a page.
    void showListFigures();
    void showPersonalFigures();
    // Recounts only a page's SMS total (its entries did not change in number).
    void showListTotal();
    void showPersonalTotal();

signals:
    // A list was loaded from a file with entries in it: the send button may come back at once.
    void listLoaded();

private:
    struct Page;
    void build();
    enum class End { Finished, Stopped, LimitReached, EngineFailed };
    void runMailing(const Page &page, const SendContext &context);
    // runMailing's loop for an engine that keeps several messages in flight; updates runMailing's figures as
    // it goes.
    End runPipelined(const Page &page, const SendContext &context, SendPipeline &pipeline, int passes,
                     const std::function<void()> &beforeRemove, int &done, int &parts, bool &figuresStale,
                     QList<QByteArray> &unknown, QString &failure);

    Shell &m_shell;
    Sending &m_sending;
    MailingSafety *m_safety = nullptr;
    LogView &m_log;
    QWidget *m_listPage;
    QWidget *m_personalPage;
    QListWidget *LB = nullptr;
    QLineEdit *edtKolMes_Mode2 = nullptr;
    QLineEdit *edtKol_mes_mode2 = nullptr;
    QListWidget *LB2 = nullptr;
    QLineEdit *edtKolMes_Mode3 = nullptr;
    QLineEdit *edtKol_mes_mode3 = nullptr;
    QPlainTextEdit *mem1_IsName = nullptr;
    QPlainTextEdit *mem2_NoName = nullptr;
    ListEditors *m_listEditors = nullptr;
    MemoEditors *m_memoEditors = nullptr;
    QByteArray PersonalTemplate;
    QByteArray GeneralTemplate;
    // Running totals of the two pages, as their total fields show them.
    int ListTotal = 0;
    int PersonalTotal = 0;
    int MessageNumber = 0;
};
