/*
 * Helpers that drive real Qt widgets through synthetic key and mouse events, and turn the event
 * loop while they wait for the program to react. withModals runs an action while a 20 ms poll
 * timer hands each newly opened modal window to an answer callback, such as answerFileDialog or
 * answerMessageBox. Phone wraps the phone simulator: command() sends one control line and returns
 * its reply, and the other members build on it to read what was sent, list the stored messages and
 * deliver new ones. Every function here must run on the user-interface thread.
 */
#include "driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <map>

namespace tour {

// The do-while turns the event loop at least once, even for 0 or a negative ms; each turn spends
// at most 20 ms processing events.
void pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (clock.elapsed() < ms);
}

// The condition is tested before any events are processed, so one that already holds returns true
// at once; a negative timeoutMs makes a deadline that never expires.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each character goes out as a press and release of Qt::Key_unknown carrying the character as its
// text, so widgets that read the event text accept any script; '\n' becomes Return with "\r".
void typeText(QWidget *w, const QString &text)
{
    w->setFocus();
    // One key event per character: QTest::keyClicks cannot type Cyrillic in this Qt version.
    for (const QChar c : text) {
        const bool newLine = c == QLatin1Char('\n');
        const Qt::Key key = newLine ? Qt::Key_Return : Qt::Key_unknown;
        const QString t = newLine ? QStringLiteral("\r") : QString(c);
        QTest::sendKeyEvent(QTest::Press, w, key, t, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, t, Qt::NoModifier);
    }
    QApplication::processEvents();
}

// Ctrl+A and Delete empty the field first, so the typed text replaces whatever it held rather than
// adding to it.
void retype(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

// The x position is half the smaller of the width and the size hint: a box 300 px wide with a 120
// px hint is clicked at x = 60, which lands on its caption.
void click(QAbstractButton *button)
{
    // A check box or radio button takes clicks on its box and caption only, not on the rest of its width.
    const QPoint at(qMin(button->width(), button->sizeHint().width()) / 2, button->height() / 2);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Scrolling comes first so the item's visual rectangle lies inside the viewport; the click goes to
// the viewport because item views receive mouse input there.
void clickLine(QListWidget *list, int row)
{
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

void openPage(QTabWidget *tabs, QWidget *page)
{
    // A page that is not in this tab widget gives -1, and nothing is clicked.
    const int index = tabs->indexOf(page);
    if (index < 0) return;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                      tabs->tabBar()->tabRect(index).center());
    QApplication::processEvents();
}

bool trigger(QObject *window, const char *actionName)
{
    // The action is found by object name among all descendants; when it is missing, the function
    // returns false and triggers nothing.
    auto *action = window->findChild<QAction *>(QLatin1String(actionName));
    if (!action) return false;
    action->trigger();
    QApplication::processEvents();
    return true;
}

// The poll timer fires only while the event loop turns, that is, inside action's own waits or the
// final waitUntil. A window that was already modal before the call is neither answered nor waited
// for. Each new modal window is answered once; if the same window is still active 5 s later, it is
// rejected, or closed when it is not a dialog. After action returns, the function waits up to 5000
// ms for the modal windows to go away.
void withModals(const std::function<void()> &action, const std::function<void(QWidget *)> &answer)
{
    const QPointer<QWidget> already = QApplication::activeModalWidget();
    QList<QPointer<QWidget>> answered;
    std::map<QWidget *, QDeadlineTimer> stuck;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == already) return;
        bool seen = false;
        for (const QPointer<QWidget> &w : answered)
            seen = seen || w == modal;
        if (!seen) {
            answered.append(modal);
            stuck[modal] = QDeadlineTimer(5000);
            answer(modal);
        } else if (stuck[modal].hasExpired()) {
            // An answer that did not close its window would leave the walk waiting for ever.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    poll.start();
    action();
    waitUntil(
        [&] {
            QWidget *modal = QApplication::activeModalWidget();
            return !modal || modal == already;
        },
        5000);
}

// Widgets other than file dialogs are left alone. The line edit named "fileNameEdit" belongs to
// Qt's own widget-based dialog, which main forces by turning native dialogs off.
void answerFileDialog(QWidget *dialog, const QString &path)
{
    auto *files = qobject_cast<QFileDialog *>(dialog);
    if (!files) return;
    // As a user types the whole path into the name field: selectFile() leaves a field that has the focus
    // alone.
    if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        files->selectFile(path);
    // accept() is virtual, so the call through QDialog still runs the file dialog's own accept.
    static_cast<QDialog *>(files)->accept();
}

QString answerMessageBox(QWidget *box)
{
    // Anything other than a message box gives an empty string and is not touched.
    auto *message = qobject_cast<QMessageBox *>(box);
    if (!message) return {};
    // The text is read before the click, because the click closes the box.
    const QString text = message->text();
    if (QAbstractButton *yes = message->button(QMessageBox::Yes))
        yes->click();
    else
        message->accept();
    return text;
}

bool savePicture(QWidget *w, const QString &path)
{
    // Pending paint and layout events are processed first, so the grab shows the widget's current
    // state.
    QApplication::processEvents();
    return w->grab().save(path, "PNG");
}

Phone::~Phone() = default;

bool Phone::start(const QString &binary, const QStringList &args)
{
    // Each call makes a new simulator and drops any earlier one; m_error is set only when the
    // start fails.
    m_sim = std::make_unique<PhoneSim>(binary);
    if (m_sim->start(args)) return true;
    m_error = m_sim->errorString();
    return false;
}

void Phone::stop()
{
    if (m_sim) m_sim->stop();
}

QString Phone::command(const QString &line)
{
    // With no simulator started, every command gives an empty reply.
    return m_sim ? m_sim->command(line) : QString();
}

// The first two words of the reply are skipped, and each further word is decoded as a hex PDU;
// words that fail to decode are dropped. clear-submitted follows, so the next call returns only
// messages accepted after this one. A part with sequence above 1 whose reference and sender match
// the previous entry is appended to it. For example, parts 1, 2 and 3 of reference 5 become one
// message, while part 1 always starts a new entry.
QList<pdu::Message> Phone::takeSubmitted()
{
    const QStringList reply = command(QStringLiteral("submitted")).split(QLatin1Char(' '));
    command(QStringLiteral("clear-submitted"));
    QList<pdu::Message> messages;
    for (int i = 2; i < reply.size(); ++i) {
        const pdu::DecodeResult r = pdu::decode(reply[i].toLatin1());
        if (r.error != pdu::Error::None) continue;
        const pdu::Message &part = r.message;
        // The parts of a long message arrive in order, one after the other.
        if (part.concat.total > 1 && part.concat.sequence > 1 && !messages.isEmpty() &&
            messages.last().concat.reference == part.concat.reference &&
            messages.last().address.value == part.address.value) {
            messages.last().text += part.text;
            continue;
        }
        messages.append(part);
    }
    return messages;
}

QStringList Phone::inbox(const QString &storage)
{
    // An empty storage sends a bare "inbox" and leaves the choice of storage to the simulator.
    const QString line = storage.isEmpty() ? QStringLiteral("inbox") : QStringLiteral("inbox ") + storage;
    QStringList reply = command(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Anything other than "OK" followed by at least one more word gives an empty list; the first
    // two words are never part of the result.
    if (reply.size() < 2 || reply.first() != QLatin1String("OK")) return {};
    return reply.mid(2);
}

// The text travels as hex of its UTF-8 bytes, so spaces and Cyrillic survive a control line whose
// fields are separated by spaces. The coding is gsm7 when the text fits that alphabet and ucs2
// otherwise.
bool Phone::deliver(const QString &storage, const QString &sender, const QString &text)
{
    const QString coding = pdu::fitsGsm7(text) ? QStringLiteral("gsm7") : QStringLiteral("ucs2");
    const QString reply =
        command(QStringLiteral("deliver %1 %2 %3 %4")
                    .arg(storage, sender, coding, QString::fromLatin1(text.toUtf8().toHex())));
    return reply.startsWith(QLatin1String("OK"));
}

} // namespace tour
