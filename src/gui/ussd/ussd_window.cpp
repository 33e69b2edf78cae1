// The phone's services: USSD requests and the SIM's contacts.
#include "gui/ussd/ussd_window.h"

#include "core/directory/phone_book.h"
#include "core/directory/sim_book_merge.h"
#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "gui/common/busy_state.h"
#include "gui/common/engine_texts.h"
#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/inbox/inbox.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using views::named;

namespace {

// The message constants are UTF-8 byte strings, and every text this window shows to the user
// passes through here.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// This is the starting value of the wait spin box, within its 5 to 600 range; a request turns it
// into milliseconds, so 30 seconds becomes 30000.
constexpr int kDefaultWaitSeconds = 30;

} // namespace

// Builds the dialog from top to bottom: the request row, the wait row, the answer memo, the state
// line and the SIM book button. Cancel starts disabled because only a waiting request or an open
// menu gives it work. The shell, inbox and phone book are held by reference and must outlive the
// window.
UssdWindow::UssdWindow(Shell &shell, Inbox &inbox, PhoneBookPanel &phoneBook, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_inbox(inbox), m_phoneBook(phoneBook)
{
    setObjectName(QStringLiteral("UssdWindow"));
    setWindowTitle(text(msg::kSimWindowTitle));
    auto *column = new QVBoxLayout(this);

    auto *request = new QHBoxLayout;
    request->addWidget(new QLabel(QStringLiteral("Запрос:"), this));
    edtUssdCode = named(new QLineEdit(this), "edtUssdCode");
    edtUssdCode->setPlaceholderText(QStringLiteral("*100#"));
    edtUssdCode->setMaxLength(160);
    request->addWidget(edtUssdCode, 1);
    btnUssdSend = named(new QPushButton(QStringLiteral("Отправить"), this), "btnUssdSend");
    btnUssdSend->setDefault(true);
    request->addWidget(btnUssdSend);
    btnUssdCancel = named(new QPushButton(QStringLiteral("Прервать"), this), "btnUssdCancel");
    btnUssdCancel->setEnabled(false);
    request->addWidget(btnUssdCancel);
    column->addLayout(request);

    auto *waitRow = new QHBoxLayout;
    waitRow->addWidget(new QLabel(QStringLiteral("Ждать ответа сети, с:"), this));
    edtUssdWait = named(new QSpinBox(this), "edtUssdWait");
    // The wait passed to the engine therefore lies between 5000 and 600000 ms.
    edtUssdWait->setRange(5, 600);
    edtUssdWait->setValue(kDefaultWaitSeconds);
    waitRow->addWidget(edtUssdWait);
    waitRow->addStretch(1);
    column->addLayout(waitRow);

    memUssdAnswer = named(new QPlainTextEdit(this), "memUssdAnswer");
    memUssdAnswer->setReadOnly(true);
    memUssdAnswer->setMinimumSize(360, 120);
    column->addWidget(memUssdAnswer, 1);
    lblUssdState = named(new QLabel(this), "lblUssdState");
    lblUssdState->setWordWrap(true);
    column->addWidget(lblUssdState);

    btnSimBook = named(
        new QPushButton(QStringLiteral("Добавить контакты SIM-карты и телефона в телефонную книгу"), this),
        "btnSimBook");
    column->addWidget(btnSimBook);

    connect(btnUssdSend, &QPushButton::clicked, this, &UssdWindow::btnUssdSendClick);
    connect(edtUssdCode, &QLineEdit::returnPressed, this, &UssdWindow::btnUssdSendClick);
    connect(btnUssdCancel, &QPushButton::clicked, this, &UssdWindow::btnUssdCancelClick);
    connect(btnSimBook, &QPushButton::clicked, this, &UssdWindow::btnSimBookClick);
}

void UssdWindow::setState(const QString &state)
{
    lblUssdState->setText(state);
}

// Only sending, reading, deleting or clearing the inbox count as busy. When the phone is busy, the
// busy message is already in the state line, so the caller only has to return.
bool UssdWindow::phoneBusy()
{
    const BusyState &state = m_shell.busy();
    if (!(state.isSending() || state.isReading() || state.isDeleting() || state.isClearingInbox()))
        return false;
    setState(text(msg::kUssdBusy));
    return true;
}

// The m_waiting guard exists because this window's handlers, Cancel among them, can run while
// ussd() waits. A second request must not start inside the first.
void UssdWindow::btnUssdSendClick()
{
    if (m_waiting) return;
    const QString code = edtUssdCode->text().trimmed();
    // An empty or whitespace-only code does nothing and writes no message; a busy phone leaves the
    // busy message.
    if (code.isEmpty() || phoneBusy()) return;
    m_waiting = true;
    btnUssdSend->setEnabled(false);
    btnSimBook->setEnabled(false);
    btnUssdCancel->setEnabled(true);
    setState(text(msg::kUssdWaiting));
    // The automatic check would find the phone busy with the request and call it a failed read.
    m_inbox.pauseCheck();
    // The seconds are read once and handed to showReply, so a NoAnswer message names the same wait
    // that was used.
    const int waitSeconds = edtUssdWait->value();
    const UssdReply reply = m_shell.engine().ussd(code, waitSeconds * 1000);
    // Whatever the reply, the check is resumed and Send and the SIM book button come back before
    // the reply is shown; showReply then decides whether Cancel stays enabled.
    m_inbox.resumeCheck();
    m_waiting = false;
    btnUssdSend->setEnabled(true);
    btnSimBook->setEnabled(true);
    showReply(reply, waitSeconds);
}

// m_menuOpen is set from this reply alone. A Menu reply keeps Cancel enabled so the user can close
// the session, and every other kind disables it. Answer, Menu and Ended carry text into the memo;
// every other kind clears the memo, so an earlier answer does not stand beside a new state.
void UssdWindow::showReply(const UssdReply &reply, int waitSeconds)
{
    m_menuOpen = reply.kind == UssdReply::Kind::Menu;
    btnUssdCancel->setEnabled(m_menuOpen);
    const bool hasText = reply.kind == UssdReply::Kind::Answer || reply.kind == UssdReply::Kind::Menu ||
                         reply.kind == UssdReply::Kind::Ended;
    if (hasText)
        memUssdAnswer->setPlainText(reply.text);
    else
        memUssdAnswer->clear();
    switch (reply.kind) {
    case UssdReply::Kind::Answer:
        setState(text(msg::kUssdAnswered));
        break;
    case UssdReply::Kind::Menu:
        setState(text(msg::kUssdMenu));
        // The code field is emptied and focused so that the user's choice from the menu goes out
        // as the next request.
        edtUssdCode->clear();
        edtUssdCode->setFocus();
        break;
    case UssdReply::Kind::Ended:
        setState(text(msg::kUssdEnded));
        break;
    case UssdReply::Kind::OtherClient:
        setState(text(msg::kUssdOtherClient));
        break;
    case UssdReply::Kind::NotSupported:
        setState(text(msg::kUssdNotSupported));
        break;
    case UssdReply::Kind::NetworkTimeout:
        setState(text(msg::kUssdNetworkTimeout));
        break;
    case UssdReply::Kind::NoAnswer:
        // The message takes the seconds that were waited, for example 30.
        setState(text(msg::kUssdNoAnswer).arg(waitSeconds));
        break;
    case UssdReply::Kind::Cancelled:
        setState(text(msg::kUssdCancelled));
        break;
    case UssdReply::Kind::Undecodable:
        setState(text(msg::kUssdUndecodable));
        break;
    case UssdReply::Kind::Unsupported:
        setState(text(msg::kUssdUnsupported));
        break;
    case UssdReply::Kind::Failed:
        // An encoding failure is told as an invalid request, without engine error text; any other
        // failure appends the engine's error text to the failure message.
        if (reply.error == engine_error::code(engine_error::EngineError::EncodingFailed))
            setState(text(msg::kUssdInvalid));
        else
            setState(text(msg::kUssdFailed) + engineErrorText(reply.error));
        break;
    }
}

// While a request waits, Cancel only asks the engine to cancel; the waiting send then gets a reply
// and shows it. Otherwise it acts only on an open menu, clearing the flag and disabling the button
// before ending the session. With neither, it does nothing.
void UssdWindow::btnUssdCancelClick()
{
    if (m_waiting) {
        // The waiting request ends the session itself and says so.
        m_shell.engine().cancel();
        return;
    }
    if (!m_menuOpen) return;
    m_menuOpen = false;
    btnUssdCancel->setEnabled(false);
    m_shell.engine().endUssd();
    setState(text(msg::kUssdClosed));
}

void UssdWindow::reject()
{
    // A menu left open would keep the network's session, and the phone with it.
    if (m_waiting)
        m_shell.engine().cancel();
    else if (m_menuOpen)
        btnUssdCancelClick();
    // QDialog::reject hides the dialog and does not delete it, so UssdCommands shows this same
    // window the next time.
    QDialog::reject();
}

// Reads the phone book while the check is paused, like a USSD request, and keeps both buttons off
// meanwhile. Unsupported and Failed stop with a message. Any other read is merged into the phone
// book file in the shell's application folder.
void UssdWindow::btnSimBookClick()
{
    if (m_waiting || phoneBusy()) return;
    btnSimBook->setEnabled(false);
    btnUssdSend->setEnabled(false);
    setState(text(msg::kSimBookReading));
    m_inbox.pauseCheck();
    const PhoneBookRead read = m_shell.engine().readPhoneBook();
    m_inbox.resumeCheck();
    btnSimBook->setEnabled(true);
    btnUssdSend->setEnabled(true);
    if (read.kind == PhoneBookRead::Kind::Unsupported) {
        setState(text(msg::kSimBookUnsupported));
        return;
    }
    if (read.kind == PhoneBookRead::Kind::Failed) {
        setState(text(msg::kSimBookFailed) + engineErrorText(read.error));
        return;
    }
    const SimBookMerge merged = mergeContactsIntoPhoneBook(phoneBookPath(m_shell.appFolder()), read.contacts);
    if (!merged.ok) {
        setState(text(msg::kSimBookNotWritten));
        return;
    }
    // The panel reloads only when entries were added.
    if (merged.added > 0) m_phoneBook.LoadPhoneBook();
    // With 12 contacts read, 5 added and 7 already present, the result message is filled with 12,
    // 5 and 7.
    QString said = text(msg::kSimBookResult).arg(read.contacts.size()).arg(merged.added).arg(merged.present);
    if (merged.replaced > 0) said += text(msg::kSimBookReplaced).arg(merged.replaced);
    // A nonzero error on a read that was neither Failed nor Unsupported means reading stopped
    // part-way. The contacts read so far are still merged, and the reason is appended.
    if (read.error != 0) said += text(msg::kSimBookStopped) + engineErrorText(read.error);
    setState(said);
    // The trace takes bytes, so the same sentence goes there in Windows-1251.
    m_shell.setTrace(cp1251::fromUnicode(said));
}

// The main window is the QObject parent. WindowShortcut makes F9 work while any widget of that
// window has focus. Each trigger shows, raises and activates the dialog, creating it the first
// time.
UssdCommands::UssdCommands(Shell &shell, Inbox &inbox, PhoneBookPanel &phoneBook, QWidget &mainWindow)
    : QObject(&mainWindow), m_shell(shell), m_inbox(inbox), m_phoneBook(phoneBook), m_mainWindow(mainWindow)
{
    acUssd = new QAction(text(msg::kSimWindowTitle), this);
    acUssd->setObjectName(QStringLiteral("acUssd"));
    acUssd->setShortcut(QKeySequence(Qt::Key_F9));
    acUssd->setShortcutContext(Qt::WindowShortcut);
    mainWindow.addAction(acUssd);
    connect(acUssd, &QAction::triggered, this, [this] {
        UssdWindow *w = window();
        w->show();
        w->raise();
        w->activateWindow();
    });
}

UssdWindow *UssdCommands::window()
{
    // The dialog is created on the first call with the main window as its parent, so it is
    // destroyed with that window. Later calls return the same dialog, which keeps its last answer
    // and menu state between showings.
    if (!m_window) m_window = new UssdWindow(m_shell, m_inbox, m_phoneBook, &m_mainWindow);
    return m_window;
}
