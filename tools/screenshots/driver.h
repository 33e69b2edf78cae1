#pragma once

// Driving the real windows the way a user does: typing, clicking, menu commands, and answering the modal
// boxes and file dialogs they open. Everything runs on the user-interface thread; waits turn the event loop.

#include "core/modem/pdu.h"
#include "support/phone_sim.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAbstractButton;
class QListWidget;
class QObject;
class QTabWidget;
class QWidget;

namespace tour {

// Turns the event loop for about ms milliseconds.
void pump(int ms);
// Turns the event loop until the condition holds; false when it still does not after timeoutMs.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

// Types Unicode text key by key ('\n' is Return) into the widget that has the focus after clicking it.
void typeText(QWidget *w, const QString &text);
// Selects everything in a field and types the text over it.
void retype(QWidget *field, const QString &text);
void click(QAbstractButton *button);
// A left click on a list line, as on the screen.
void clickLine(QListWidget *list, int row);
// A click on the tab of the page.
void openPage(QTabWidget *tabs, QWidget *page);
// Runs the pop-up menu command of that object name, as a click on its menu item does.
bool trigger(QObject *window, const char *actionName);

// Runs action; each modal window that comes up while it runs (and was not up before) is handed to answer,
// which must close it. Waits at most timeoutMs after action returned for windows still up.
void withModals(const std::function<void()> &action, const std::function<void(QWidget *)> &answer);

// A file dialog answered with this file (an open dialog: an existing file; a save dialog: any name).
void answerFileDialog(QWidget *dialog, const QString &path);
// The text of a message box, after pressing its Yes (or default) button; empty when it was none.
QString answerMessageBox(QWidget *box);

// Saves what the widget shows as PNG; false when it could not be written.
bool savePicture(QWidget *w, const QString &path);

// The demo phone: tools/phone-sim on a pseudo-terminal, with its control interface on stdin and stdout.
class Phone
{
public:
    ~Phone();
    // Starts the simulator with the arguments; false with errorString() when it did not come up.
    bool start(const QString &binary, const QStringList &args);
    void stop();
    // One control line and its reply ("OK ...", "ERR ..."); empty when no reply came.
    QString command(const QString &line);
    QString errorString() const { return m_error; }

    // The messages the network accepted since the last call, parts of one message joined.
    QList<pdu::Message> takeSubmitted();
    // "<storage>:<index>:<stat>" for each stored message part.
    QStringList inbox(const QString &storage = QString());
    // Puts an incoming message into the phone, as the network delivers it.
    bool deliver(const QString &storage, const QString &sender, const QString &text);

private:
    std::unique_ptr<PhoneSim> m_sim;
    QString m_error;
};

} // namespace tour
