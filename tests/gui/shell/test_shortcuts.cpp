// The keys of the main window: Ctrl+Enter sends, F5 reads the incoming messages, Delete deletes the selected
// one; each does what its button or menu command does, and only there where it belongs.
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/window_driver.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

namespace {

InboxMessage message(int n)
{
    return {QStringLiteral("+7900000000%1").arg(n), QStringLiteral("Сообщение %1").arg(n),
            QDateTime(QDate(2009, 3, n), QTime(14, 7), QTimeZone(3 * 3600))};
}

} // namespace

class TestShortcuts : public QObject, testui::FakeWindow
{
    Q_OBJECT

    // Keys go to the widget that has the keyboard, in the active window, as the user's do.
    void focus(const char *name)
    {
        QWidget *w = user().widget(name);
        w->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus(), 5000);
    }
    void key(const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(user().widget(name), key, modifiers);
    }
    // The pop-up menu command with the caption, as the menu shows it.
    QAction *command(const char *owner, const QString &caption)
    {
        for (QAction *a : user().widget(owner)->findChild<QMenu *>()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
    void readShown(int count)
    {
        for (int n = 1; n <= count; ++n)
            m_engine->box.messages << message(n);
        user().readInbox();
        QCOMPARE(user().incoming().size(), count);
    }

private slots:
    void init()
    {
        start();
        m_f->show();
        m_f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_f));
        user().typePhone(QStringLiteral("+79161234567"));
    }
    void cleanup() { finish(); }

    void ctrlEnterSends_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("from");
        QTest::newRow("Ctrl+Return in the composer")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << QByteArray("memMessages");
        QTest::newRow("Ctrl+Enter of the keypad")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
            << QByteArray("memMessages");
        QTest::newRow("Ctrl+Return in the number field")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << QByteArray("edtPhone");
    }
    void ctrlEnterSends()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, from);
        user().typeMessage(QStringLiteral("Привет"));
        focus(from.constData());
        this->key(from.constData(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(m_engine->sent.at(0).number, QStringLiteral("+79161234567"));
        QCOMPARE(m_engine->sent.at(0).text, QStringLiteral("Привет"));
        // The key leaves the text as it was: it is no line break.
        QCOMPARE(user().text("memMessages"), QStringLiteral("Привет"));
        QVERIFY(user().widget<QPushButton>("btnSend")->toolTip().contains(QLatin1String("Ctrl+Enter")));
    }

    // While a message goes out, the button takes no press: neither does the key.
    void ctrlEnterWhileSendingStartsNothing()
    {
        user().typeMessage(QStringLiteral("one"));
        focus("memMessages");
        int pressesDuringSend = 0;
        m_engine->onSend = [&] {
            if (pressesDuringSend++ == 0) key("memMessages", Qt::Key_Return, Qt::ControlModifier);
        };
        key("memMessages", Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(pressesDuringSend, 1);
        QCOMPARE(m_engine->sent.size(), 1);
    }

    void f5ReadsTheInbox()
    {
        m_engine->box.messages << message(1) << message(2);
        QAction *read = command("lbInputMessages", QStringLiteral("Получить входящие сообщения"));
        QVERIFY(read);
        QCOMPARE(read->shortcut(), QKeySequence(Qt::Key_F5)); // shown beside the command in the menu
        focus("memMessages");
        key("memMessages", Qt::Key_F5);
        QCOMPARE(m_engine->box.refreshes, 1);
        QCOMPARE(user().incoming().size(), 2);
        QVERIFY(user().incoming().at(0).startsWith(QLatin1String("+79000000001")));
    }

    // The read command belongs to the client page: with another page in front the key reads nothing.
    void f5OnAnotherPageReadsNothing()
    {
        m_engine->box.messages << message(1);
        user().choosePage("TS5");
        focus("btnSaveIni");
        key("btnSaveIni", Qt::Key_F5);
        user().choosePage("TS1");
        QCOMPARE(m_engine->box.refreshes, 0);
        QVERIFY(user().incoming().isEmpty());
    }

    void deleteInTheListDeletesTheSelectedMessage()
    {
        readShown(3);
        QAction *remove = command("lbInputMessages", QStringLiteral("Удалить выбранное сообщение"));
        QVERIFY(remove);
        QCOMPARE(remove->shortcut(), QKeySequence(Qt::Key_Delete));
        user().clickLine("lbInputMessages", 1);
        focus("lbInputMessages");
        key("lbInputMessages", Qt::Key_Delete);
        QCOMPARE(m_engine->box.deleted, QList<int>{2});
        const QStringList shown = user().incoming();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).startsWith(QLatin1String("+79000000001")));
        QVERIFY(shown.at(1).startsWith(QLatin1String("+79000000003")));
    }

    // With the keyboard anywhere else, Delete leaves the messages alone, whatever line the list has selected.
    void deleteOutsideTheListDeletesNoMessage()
    {
        readShown(2);
        user().clickLine("lbInputMessages", 0);
        focus("btnSend");
        key("btnSend", Qt::Key_Delete);
        QVERIFY(m_engine->box.deleted.isEmpty());
        QCOMPARE(user().incoming().size(), 2);
    }

    // Delete in a text field deletes the character after the cursor, whatever line the list has selected.
    void deleteInATextFieldDeletesACharacter_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("composer") << QByteArray("memMessages");
        QTest::newRow("number field") << QByteArray("edtPhone");
        QTest::newRow("signature") << QByteArray("edtSign");
    }
    void deleteInATextFieldDeletesACharacter()
    {
        QFETCH(QByteArray, field);
        const char *name = field.constData();
        readShown(2);
        user().clickLine("lbInputMessages", 0);
        focus(name);
        user().type(name, QStringLiteral("123"));
        key(name, Qt::Key_Home);
        key(name, Qt::Key_Delete);
        QCOMPARE(user().text(name), QStringLiteral("23"));
        QVERIFY(m_engine->box.deleted.isEmpty());
        QCOMPARE(user().incoming().size(), 2);
    }
};

QTEST_MAIN(TestShortcuts)
#include "test_shortcuts.moc"
