#pragma once

#include "core/modem/sms_engine.h"

#include <QDialog>
#include <QObject>

class Inbox;
class PhoneBookPanel;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class Shell;

// The window of the phone's services: a USSD request ("*100#") and its answer, a reply to the network's
// menu, and the command that adds the SIM's and the phone's contacts to the phone book.
class UssdWindow : public QDialog
{
    Q_OBJECT
public:
    UssdWindow(Shell &shell, Inbox &inbox, PhoneBookPanel &phoneBook, QWidget *parent);

    void btnUssdSendClick();
    void btnUssdCancelClick();
    void btnSimBookClick();

protected:
    void reject() override;

private:
    // Whether something else talks to the phone now; the state line then says so.
    bool phoneBusy();
    void showReply(const UssdReply &reply, int waitSeconds);
    void setState(const QString &text);

    Shell &m_shell;
    Inbox &m_inbox;
    PhoneBookPanel &m_phoneBook;
    QLineEdit *edtUssdCode = nullptr;
    QSpinBox *edtUssdWait = nullptr;
    QPushButton *btnUssdSend = nullptr;
    QPushButton *btnUssdCancel = nullptr;
    QPlainTextEdit *memUssdAnswer = nullptr;
    QPushButton *btnSimBook = nullptr;
    QLabel *lblUssdState = nullptr;
    bool m_waiting = false;  // a request waits for its answer
    bool m_menuOpen = false; // the network waits for the user's reply
};

// F9 on the main window (a text field takes no function key for itself): opens the window, made when
// first needed.
class UssdCommands : public QObject
{
    Q_OBJECT
public:
    UssdCommands(Shell &shell, Inbox &inbox, PhoneBookPanel &phoneBook, QWidget &mainWindow);
    UssdWindow *window();

private:
    Shell &m_shell;
    Inbox &m_inbox;
    PhoneBookPanel &m_phoneBook;
    QWidget &m_mainWindow;
    QAction *acUssd = nullptr;
    UssdWindow *m_window = nullptr;
};
