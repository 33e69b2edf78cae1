// The composer on its own, against a stand-in for the window: what a press of the send button takes from it,
// and the typing mark it puts on the window's busy state.
#include "core/text/cp1251.h"
#include "gui/composer/composer.h"
#include "support/fake_shell.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

class TestComposer : public QObject
{
    Q_OBJECT

private slots:
    void messagesToSend_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("asOne");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QStringList>("sent");

        QTest::newRow("lines are messages")
            << "first\nsecond" << false << QString() << QStringList{"first", "second"};
        QTest::newRow("lines are parts of one")
            << "first\nsecond" << true << QString() << QStringList{"first~second"};
        QTest::newRow("signature on every message")
            << "first\nsecond" << false << " --Ира" << QStringList{"first --Ира", "second --Ира"};
        QTest::newRow("signature once on the joined message") << "а\nб" << true << "!" << QStringList{"а~б!"};
        // An empty line stays an empty message here; the send routine skips it, as the figures count none.
        QTest::newRow("empty line kept in place")
            << "a\n\nb" << false << QString() << QStringList{"a", "", "b"};
        QTest::newRow("final line break is no line") << "a\n" << false << QString() << QStringList{"a"};
    }
    void messagesToSend()
    {
        QFETCH(QString, memo);
        QFETCH(bool, asOne);
        QFETCH(QString, sign);
        QFETCH(QStringList, sent);

        testui::FakeShell shell;
        Composer composer(shell, shell.page(), shell.column());
        testui::WindowDriver user(shell.page());
        user.widget<QPlainTextEdit>("memMessages")->setPlainText(memo);
        if (asOne) user.widget<QRadioButton>("rgTextAsSMS_1")->click();
        user.setChecked("cbSign", !sign.isEmpty());
        user.widget<QLineEdit>("edtSign")->setText(sign);

        QStringList taken;
        for (const QByteArray &message : composer.MessagesToSend())
            taken << cp1251::toUnicode(message);
        QCOMPARE(taken, sent);
    }

    // Typing holds the automatic check back until the keyboard has been still for a while, and not longer.
    void typingMarksTheWindowBusy()
    {
        testui::FakeShell shell;
        Composer composer(shell, shell.page(), shell.column());
        testui::WindowDriver user(shell.page());
        QVERIFY(!shell.state.isTyping());
        user.typeMessage(QStringLiteral("Пр"));
        QVERIFY(shell.state.isTyping());
        QCOMPARE(user.text("edtKol_mes"), QStringLiteral("1"));
        user.tick("tmrKeyboard");
        QVERIFY(!shell.state.isTyping());
    }
};

QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
