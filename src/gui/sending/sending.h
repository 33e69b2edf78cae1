#pragma once

#include "gui/shell/shell.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class Composer;
class Inbox;
class LogView;
class Mailings;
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
    Sending(Shell &shell, Composer &composer, PhoneBookPanel &phoneBook, LogView &log, Inbox &inbox,
            QWidget *panel, QVBoxLayout *top, QVBoxLayout *bottom);

    void setMailings(Mailings *mailings) { m_mailings = mailings; }

    // ---- counters, as the settings file keeps them ----
    void setCounters(int sendLimit, int sentCount);
    int sendLimit() const { return SendLimit; }
    int sentCount() const { return SentCount; }

    // ---- for the mailings ----
    // Sends one text to one number; the part count when the engine accepted it, -1 when it failed.
    int SendSmsMessage(const QByteArray &number, const QByteArray &text, const SendContext &context);
    // A mailing begins: nothing stops it yet, and the stop button can.
    void beginMailing();
    bool stopRequested() const { return StopRequested; }
    bool limitReached() const { return LimitReached; }
    void ShowLimitExhausted();
    void ShowSendingStopped();
    // Plays one of the program's sounds (a file in the program's folder).
    void playSound(const QString &fileName);
    void repaintWindow();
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
    // The counters or the settings changed in a way the settings file must keep at once.
    void saveSettings();

private:
    void tmDelayButtonTimer();

    Shell &m_shell;
    Composer &m_composer;
    PhoneBookPanel &m_phoneBook;
    LogView &m_log;
    Inbox &m_inbox;
    Mailings *m_mailings = nullptr;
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
    bool StopRequested = false;
    bool LimitReached = false;
    int SendLimit = 50; // -1 while the limit field is empty
    int SentCount = 0;
    QByteArray CurrentName;
};
