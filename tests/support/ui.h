#pragma once

// Helpers for driving the windows in tests.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace testui {

// Types Unicode text into a widget one character at a time: QTest::keyClicks aborts on Cyrillic in Qt 6.4.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key key = c == QLatin1Char('\n') ? Qt::Key_Return : Qt::Key_unknown;
        const QString t = c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c);
        QTest::sendKeyEvent(QTest::Press, w, key, t, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, t, Qt::NoModifier);
    }
}

// Watches for modal message boxes while a test runs code that shows them: each box's text is recorded and its
// default ("Yes") button pressed.
class ModalWatcher
{
public:
    ModalWatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last) return;
            m_last = box;
            m_texts << box->text();
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            if (yes)
                yes->click();
            else
                box->accept();
        });
        m_timer.start();
    }
    QStringList texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
    QStringList m_texts;
};

} // namespace testui
