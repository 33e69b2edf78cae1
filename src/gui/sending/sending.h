#pragma once

#include "gui/common/shell.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>

class Composer;
class LogView;
class MailingSafety;
class PhoneBookPanel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;
class QWidget;
class SoundPlayer;
class SendPipeline;
struct PipelineVerdict;

// What a press of the send button decided, handed down to every message it sends: the page it was pressed on
// and the kind of message. Whether the composer's page is in front is asked at each message, as the user may
// switch pages while a mailing runs and the status text follows the page shown.
struct SendContext
{
    Page page = Page::Client;
    bool flash = false;
    std::function<bool()> composerInFront;
};

// The one road by which a message leaves the program: the send button and the kind of message beside it,
// the send limit and the count of SMS sent, the stop button, and the send routine the mailings use too.
class Sending : public QObject
{
    Q_OBJECT

public:
    // Builds the send controls into the right-hand panel: the button, the kind and the counters at top, the
    // stop button at bottom.
    Sending(Shell &shell, Composer &composer, PhoneBookPanel &phoneBook, LogView &log, QWidget *panel,
            QVBoxLayout *top, QVBoxLayout *bottom);

    // What the send button does on the two mailing pages; the window gives it, as it knows the mailings.
    // Unset, the button sends nothing there.
    using PageSend = std::function<void(const SendContext &context)>;
    void setMailingSends(PageSend listMailing, PageSend personalMailing);
    // Asked before a single message goes to a number on the stop-list.
    void setSafety(MailingSafety *safety) { m_safety = safety; }

    // ---- what the window shows while a send runs ----
    // A send of many messages would lay out and repaint the window for every one of them. While a run is
    // open, the status, the sent counter, the log and the mailing's figures are brought up to date on a
    // timer (about ten times a second) and once more as the run ends; events are still handled between
    // messages, so the stop button and the window stay responsive.
    class Run
    {
    public:
        explicit Run(Sending &sending);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        Sending &m_sending;
    };
    // The status as the send routine words it: shown at once outside a run; in a run the first one at once
    // and the later ones at the refresh, and none while a progress text stands in for them.
    void showTrace(const QByteArray &text);
    // What the status shows instead of each message's own text while a mailing runs; empty to show those
    // again. Shown at the next refresh.
    void setProgress(const QByteArray &text) { m_progress = text; }
    // Brings what the window shows up to date now (the refresh timer's tick).
    void refreshShown();

    // ---- counters, as the settings file keeps them ----
    void setCounters(int sendLimit, int sentCount);
    int sendLimit() const { return SendLimit; }
    int sentCount() const { return SentCount; }

    // ---- for the mailings ----
    // Sends one text to one number; the part count when the engine accepted it, -1 when it failed.
    int SendSmsMessage(const QByteArray &number, const QByteArray &text, const SendContext &context);
    // The same for an engine that keeps several messages in flight: starts one message (its verdict comes
    // from the pipeline later) and counts and shows the verdict of one; the part count when the engine
    // accepted it, -1 when it failed. Messages in flight count towards the send limit.
    void startQueuedMessage(SendPipeline &pipeline, int ticket, const QByteArray &number,
                            const QByteArray &text, const SendContext &context);
    int concludeQueuedMessage(const PipelineVerdict &verdict, const QByteArray &text);
    // Whether the limit leaves room for one more message beside those in flight.
    bool roomForQueued() const;
    // A mailing begins: nothing stops it yet, and the stop button can.
    void beginMailing();
    bool stopRequested() const { return StopRequested; }
    bool limitReached() const { return LimitReached; }
    void ShowLimitExhausted();
    void ShowSendingStopped();
    // Plays one of the program's sounds (a file in the program's folder).
    void playSound(const QString &fileName);
    // A list that was loaded may be sent at once, whatever the button's rest.
    void enableSendButton();

    void btnSendClick();
    void tmrSendWithDelayTimer();
    void SendComposedMessages(const SendContext &context);
    void CheckSendLimit();
    void ShowSendLimit();
    void ShowSentCount();
    void edLimitPhone1Change();
    void acLabel1Click();
    void btnStopClick();

signals:
    // The stop button was pressed: a wait between messages ends at once.
    void stopPressed();
    // The counters or the settings changed in a way the settings file must keep at once.
    void saveSettings();
    // A refresh during a run is being made: a mailing shows its figures and sets its progress text.
    void refreshDue();
    // A message of a mailing through a pipeline was handed to the engine, and its verdict came (for records
    // kept per message: it is of unknown fate between the two).
    void messageStarted(int ticket, const QByteArray &number, const QByteArray &text);
    void messageConcluded(const PipelineVerdict &verdict);

private:
    // When a message is handed over, as the history records it.
    QDateTime sendTime() const;
    // One message made ready for the engine, whether it goes at once or into a pipeline.
    struct Outgoing
    {
        QByteArray text; // as the status shows it: its line breaks restored
        QString engineNumber;
        QString engineText;
        int parts = 0; // SMS counted of the text as the user wrote it
    };
    // Restores the text's line breaks, converts number and text once for the engine and the history, counts
    // the parts, and sets the engine's character set and flash for it.
    Outgoing prepareMessage(const QByteArray &number, const QByteArray &text, const SendContext &context);
    // Records the message as of unknown fate before the engine gets it, so that a program killed during the
    // send leaves every message that may have gone in the history; the record, or 0 without a history.
    qint64 recordOutgoing(const Outgoing &message);
    void tmDelayButtonTimer();
    void beginRun();
    void endRun();
    // Puts the status text on the window.
    void putTrace(const QByteArray &text);

    Shell &m_shell;
    Composer &m_composer;
    PhoneBookPanel &m_phoneBook;
    LogView &m_log;
    PageSend m_sendListMailing;
    PageSend m_sendPersonalMailing;
    MailingSafety *m_safety = nullptr;
    SoundPlayer *Sound = nullptr;
    QPushButton *btnSend = nullptr;
    QGroupBox *rgSendMode = nullptr;
    QRadioButton *rgSendModeStandard = nullptr;
    QRadioButton *rgSendModeFlash = nullptr;
    QLineEdit *edLimitPhone1 = nullptr;
    QLineEdit *edtSMS_Sended1 = nullptr;
    QLabel *acLabel1 = nullptr;
    QPushButton *btnStop = nullptr;
    QTimer *tmDelayButton = nullptr;
    QTimer *tmrSendWithDelay = nullptr;
    QTimer *tmrRefresh = nullptr; // runs only while a send runs
    bool StopRequested = false;
    bool LimitReached = false;
    int SendLimit = 50; // -1 while the limit field is empty
    int SentCount = 0;
    int m_queuedParts = 0;              // SMS of the messages in flight in a pipeline
    QHash<int, qint64> m_queuedRecords; // the history's record of each message in flight, by its ticket
    QByteArray CurrentName;
    int m_runDepth = 0;
    QByteArray m_trace;        // the status the send routine last asked for
    QByteArray m_progress;     // shown instead of m_trace while a mailing runs
    bool m_traceShown = false; // the run has put a status on the window
    QByteArray m_shownStatus;  // the status the run last put there
};
