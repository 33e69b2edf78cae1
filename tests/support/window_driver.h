#pragma once

// Drives a window the way its user does: presses buttons, types into fields, chooses pages, reads what the
// window shows and answers its warnings. Widgets are found by their object names, never through the window's
// members, so a test written with it reads as the user's steps and outlives changes inside the window.

#include "support/ui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testui {

class WindowDriver
{
public:
    explicit WindowDriver(QWidget *window) : m_window(window) {}

    // The named widget of the window; a test that asks for a widget the window lacks fails at once.
    template <class T = QWidget> T *widget(const char *name) const
    {
        T *w = m_window->findChild<T *>(QLatin1String(name));
        if (!w) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
        return w;
    }

    // A button that is off for the moment (the send button rests a little after each send) is waited for, as
    // the user would.
    void press(const char *button) const
    {
        auto *b = widget<QAbstractButton>(button);
        QTRY_VERIFY_WITH_TIMEOUT(b->isEnabled(), 5000);
        b->click();
    }
    void pressSend() const { press("btnSend"); }
    void pressStop() const { press("btnStop"); }

    // Replaces what a text field or memo holds with the text, typed one character at a time ("\n" is Enter).
    void type(const char *field, const QString &text) const
    {
        QWidget *w = widget(field);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        typeText(w, text);
    }
    void typeMessage(const QString &text) const { type("memMessages", text); }
    void typePhone(const QString &text) const { type("edtPhone", text); }

    // Brings the named page (TS1, TS2, ...) to the front, as a click on its tab does.
    void choosePage(const char *page) const
    {
        auto *pages = widget<QTabWidget>("PC");
        const int index = pages->indexOf(widget(page));
        if (index < 0) qFatal("%s is not a page", page);
        pages->setCurrentIndex(index);
    }

    // Clicks a line of the named list; the window is shown first, as clicks need it on the screen.
    void clickLine(const char *name, int row) const
    {
        if (!m_window->isVisible()) {
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window));
        }
        auto *l = widget<QListWidget>(name);
        QVERIFY(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }

    QString status() const { return widget<QLabel>("lblTrace")->text(); }
    QString text(const char *field) const
    {
        if (auto *line = m_window->findChild<QLineEdit *>(QLatin1String(field))) return line->text();
        return widget<QPlainTextEdit>(field)->toPlainText();
    }
    // The lines of the named list (any list view: a list widget, or a view over a model of its own).
    QStringList list(const char *name) const
    {
        const QAbstractItemModel *model = widget<QAbstractItemView>(name)->model();
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, 0).data().toString();
        return out;
    }
    QStringList incoming() const { return list("lbInputMessages"); }
    QStringList log() const { return list("LB_Log"); }

    // Opens the pop-up menu of the named list or memo and chooses the command with the caption given; fails
    // when the menu lacks it or it is disabled.
    void pressMenuCommand(const char *owner, const QString &caption) const
    {
        QWidget *w = widget(owner);
        emit w->customContextMenuRequested(QPoint(1, 1));
        QMenu *menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), 5000);
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == caption) chosen = a;
        menu->close();
        QVERIFY2(
            chosen,
            qPrintable(
                QStringLiteral("no command \"%1\" in the menu of %2").arg(caption, QLatin1String(owner))));
        QVERIFY2(chosen->isEnabled(), qPrintable(caption));
        chosen->trigger();
    }

    // Runs the steps while answering every warning box they bring up with the button given; returns the texts
    // of the boxes, in order. A box still open when the steps are done is waited for up to the deadline.
    QStringList answerWarnings(const std::function<void()> &steps,
                               QMessageBox::StandardButton button = QMessageBox::Yes) const
    {
        QStringList texts;
        QPointer<QMessageBox> last;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == last) return;
            last = box;
            texts << box->text();
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->reject();
        });
        poll.start();
        steps();
        const QDeadlineTimer deadline(5000);
        while (QApplication::activeModalWidget() && !deadline.hasExpired())
            QTest::qWait(10);
        return texts;
    }

    // Fires the named timer of the window once, as if its interval had passed: a test never waits out a
    // check interval or a button's rest.
    void tick(const char *timer) const
    {
        auto *t = widget<QTimer>(timer);
        QVERIFY(QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection));
    }

    // Sets a check box the way a click does (its handlers run) when it does not already show the state.
    void setChecked(const char *box, bool on) const
    {
        auto *b = widget<QAbstractButton>(box);
        if (b->isChecked() != on) b->click();
    }
    bool isChecked(const char *box) const { return widget<QAbstractButton>(box)->isChecked(); }
    bool isEnabled(const char *name) const { return widget(name)->isEnabled(); }

    // The in-window notice that stands in for the tray balloon where the desktop has no tray.
    QString notice() const { return widget<QLabel>("lblNotice")->text(); }

    // Each group of suites adds its own steps below, in its own block.

    // ---- sending and the incoming list ----
    // What the sent counter beside the send button shows; -1 when it shows no number.
    int sentCount() const
    {
        bool ok = false;
        const int n = widget<QLineEdit>("edtSMS_Sended1")->text().toInt(&ok);
        return ok ? n : -1;
    }
    // "Получить входящие сообщения" from the incoming list's menu.
    void readInbox() const
    {
        pressMenuCommand("lbInputMessages", QStringLiteral("Получить входящие сообщения"));
    }
    // Deletes the selected incoming message, or all of them, from the list's pop-up menu.
    void deleteIncoming(bool all) const
    {
        pressMenuCommand("lbInputMessages", all ? QStringLiteral("Удалить все сообщения")
                                                : QStringLiteral("Удалить выбранное сообщение"));
    }
    // The composer's rest after the last key has passed: typing no longer holds the inbox check back.
    void endTyping() const { tick("tmrKeyboard"); }

private:
    QWidget *m_window;
};

} // namespace testui
