// The composer on its own, against a stand-in for the window: what a press of the send button takes from it,
// and the typing mark it puts on the window's busy state.
#include "core/text/cp1251.h"
#include "core/text/sms_length.h"
#include "gui/composer/composer.h"
#include "gui/views/editor_support.h"
#include "support/fake_shell.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// What a user does to the memo, one step of a row.
enum class Edit {
    TypeLatin,         // a few letters at the caret
    TypeCyrillic,      // the same in Russian: the line goes to UCS-2
    TypeBraces,        // characters of two septets
    Enter,             // splits the caret line
    PasteLines,        // many lines at once, at the caret
    DeleteAcrossLines, // a selection from one line into another, deleted
    BackspaceJoins,    // at the start of a line: joins it to the one above
    Undo,
    Redo,
    // OneMessage and SeparateMessages click the radio buttons rgTextAsSMS_1 and rgTextAsSMS_0; the
    // Signature steps act on cbSign and edtSign.
    OneMessage,
    SeparateMessages,
    SignatureOn,
    SignatureOff,
    SignatureTyped,
    ReplaceAll,  // a command that writes the whole memo (Строка -> Текст, loading a file)
    ClearByMenu, // "Очистить"
    CaretUp,
    CaretToEnd,
    CaretToStart,
};

QString startText()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << (i % 3 == 0   ? QStringLiteral("Здравствуйте, №%1").arg(i)
                  : i % 3 == 1 ? QStringLiteral("Meeting at 15:%1 in room {B}, bring ~ the notes").arg(i)
                               : QString(QLatin1Char('x')).repeated(50 + i * 7));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Lets a QList<Edit> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Edit>)

class TestComposer : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the memo text, whether one-message mode is chosen, the signature text, and
    // the messages that should come out.
    void messagesToSend_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("asOne");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QStringList>("sent");

        QTest::newRow("lines are messages")
            << "first\nsecond" << false << QString() << QStringList{"first", "second"};
        // In one-message mode the lines come out joined by a tilde; the next rows show that the
        // signature is then appended once at the end, not per line.
        QTest::newRow("lines are parts of one")
            << "first\nsecond" << true << QString() << QStringList{"first~second"};
        QTest::newRow("signature on every message")
            << "first\nsecond" << false << " --Ира" << QStringList{"first --Ира", "second --Ира"};
        QTest::newRow("signature once on the joined message") << "а\nб" << true << "!" << QStringList{"а~б!"};
        // An empty line stays an empty message here; the send routine skips it, as the figures count none.
        QTest::newRow("empty line kept in place")
            << "a\n\nb" << false << QString() << QStringList{"a", "", "b"};
        // A trailing line break adds no empty last message, unlike the empty middle line in the
        // row above.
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
        // The signature box is checked only when the row has a signature, so an empty sign leaves
        // it off.
        user.setChecked("cbSign", !sign.isEmpty());
        user.widget<QLineEdit>("edtSign")->setText(sign);

        QStringList taken;
        // messagesToSend yields code-page bytes; decoding them with cp1251 lets the comparison use
        // the row's Unicode strings.
        for (const QByteArray &message : composer.messagesToSend())
            taken << cp1251::toUnicode(message);
        QCOMPARE(taken, sent);
    }

    // The figures the composer shows after each step of a row are those a recount of the whole memo gives.
    void figuresFollowEdits_data()
    {
        // Each row is a series of edits applied in turn to the same memo, with the figures checked
        // after every step.
        QTest::addColumn<QList<Edit>>("edits");
        using E = Edit;
        QTest::newRow("typing") << QList<Edit>{E::TypeLatin, E::TypeCyrillic, E::CaretUp, E::TypeBraces};
        QTest::newRow("lines split and joined") << QList<Edit>{
            E::Enter, E::Enter, E::TypeLatin, E::BackspaceJoins, E::CaretUp, E::BackspaceJoins};
        QTest::newRow("paste of many lines") << QList<Edit>{E::PasteLines, E::CaretToEnd, E::PasteLines};
        QTest::newRow("selection across lines deleted")
            << QList<Edit>{E::DeleteAcrossLines, E::CaretToStart, E::DeleteAcrossLines};
        QTest::newRow("undo and redo") << QList<Edit>{E::PasteLines, E::DeleteAcrossLines, E::Undo, E::Undo,
                                                      E::Redo,       E::TypeCyrillic,      E::Undo};
        QTest::newRow("as one message") << QList<Edit>{
            E::OneMessage,      E::TypeBraces, E::PasteLines,   E::DeleteAcrossLines, E::CaretToEnd,
            E::Enter,           E::Undo,       E::TypeCyrillic, E::SignatureOn,       E::SignatureTyped,
            E::SeparateMessages};
        QTest::newRow("signature on and off")
            << QList<Edit>{E::SignatureOn, E::SignatureTyped, E::TypeLatin, E::CaretToEnd,
                           E::Enter,       E::SignatureOff,   E::CaretUp};
        QTest::newRow("whole memo replaced and cleared")
            << QList<Edit>{E::ReplaceAll, E::TypeLatin, E::ClearByMenu, E::TypeCyrillic, E::Enter};
    }
    void figuresFollowEdits()
    {
        QFETCH(QList<Edit>, edits);
        testui::FakeShell shell;
        Composer composer(shell, shell.page(), shell.column());
        testui::WindowDriver user(shell.page());
        auto *memo = user.widget<QPlainTextEdit>("memMessages");
        memo->setPlainText(startText());
        QTextCursor caret(memo->document()->findBlockByNumber(5));
        caret.movePosition(QTextCursor::EndOfBlock);
        memo->setTextCursor(caret);
        int step = 0;
        for (const Edit edit : edits) {
            apply(user, memo, edit);
            // Any key released in the memo shows the figures; End keeps the caret on its line.
            QTest::keyClick(memo, Qt::Key_End);
            // The expected figures come from measureComposer over the whole memo: its lines, the
            // caret's line, the mode, and the signature as cp1251 bytes when cbSign is checked,
            // otherwise empty. Whatever the composer keeps up step by step must match this full
            // recount.
            const ComposerStats want = measureComposer(
                views::memoLines(memo), memo->textCursor().blockNumber(),
                user.widget<QRadioButton>("rgTextAsSMS_1")->isChecked(),
                user.isChecked("cbSign") ? cp1251::fromUnicode(user.text("edtSign")) : QByteArray());
            // The step index in the failure text shows which edit of the row first broke the
            // match.
            const QByteArray where = "after step " + QByteArray::number(step++);
            QVERIFY2(user.text("edtLen") == QString::number(want.CharsLeft), where.constData());
            QVERIFY2(user.text("edtKol_mes") == QString::number(want.PartCount), where.constData());
            QVERIFY2(user.widget<QLabel>("lblAllSMS")->text() == QString::number(want.TotalParts),
                     where.constData());
            // The composer's own total must match the same recount as the label.
            QCOMPARE(composer.totalParts(), want.TotalParts);
        }
    }

    // Typing holds the automatic check back until the keyboard has been still for a while, and not longer.
    void typingMarksTheWindowBusy()
    {
        testui::FakeShell shell;
        Composer composer(shell, shell.page(), shell.column());
        testui::WindowDriver user(shell.page());
        // FakeShell carries the busy state the composer marks: typing sets Typing, and one tick of
        // tmrKeyboard clears it again.
        QVERIFY(!shell.state.isTyping());
        user.typeMessage(QStringLiteral("Пр"));
        QVERIFY(shell.state.isTyping());
        // Two letters already count as one part, so the figures are updated while typing.
        QCOMPARE(user.text("edtKol_mes"), QStringLiteral("1"));
        user.tick("tmrKeyboard");
        QVERIFY(!shell.state.isTyping());
    }

private:
    // Performs one step of a row through key presses, widget clicks or direct calls on the memo;
    // the keys go through QTest, so the composer receives them as key events.
    static void apply(testui::WindowDriver &user, QPlainTextEdit *memo, Edit edit)
    {
        switch (edit) {
        case Edit::TypeLatin:
            testui::typeText(memo, QStringLiteral("Hello"));
            break;
        case Edit::TypeCyrillic:
            testui::typeText(memo, QStringLiteral("Жёлтый"));
            break;
        case Edit::TypeBraces:
            testui::typeText(memo, QStringLiteral("{[€]}"));
            break;
        case Edit::Enter:
            QTest::keyClick(memo, Qt::Key_Return);
            break;
        // Three hundred lines, each with a y-run of i mod 170 characters (up to 169) inside
        // braces, plus a final Cyrillic line, inserted at the caret.
        case Edit::PasteLines: {
            QStringList lines;
            for (int i = 0; i < 300; ++i)
                lines
                    << QStringLiteral("line %1 {%2}").arg(i).arg(QString(QLatin1Char('y')).repeated(i % 170));
            memo->insertPlainText(lines.join(QLatin1Char('\n')) + QStringLiteral("\nЧай"));
            break;
        }
        case Edit::DeleteAcrossLines: {
            QTextCursor c = memo->textCursor();
            const int line = c.blockNumber();
            c.movePosition(QTextCursor::StartOfBlock);
            c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qMin(3, c.block().length() - 1));
            c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, line > 10 ? 7 : 3);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, qMin(2, c.positionInBlock()));
            memo->setTextCursor(c);
            QTest::keyClick(memo, Qt::Key_Delete);
            break;
        }
        // Home and then Backspace joins the line to the one above; on the first line there is
        // nothing to join.
        case Edit::BackspaceJoins:
            QTest::keyClick(memo, Qt::Key_Home);
            QTest::keyClick(memo, Qt::Key_Backspace);
            break;
        case Edit::Undo:
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
            break;
        case Edit::Redo:
            // Ctrl+Shift+Z is the redo key used here.
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case Edit::OneMessage:
            user.widget<QRadioButton>("rgTextAsSMS_1")->click();
            break;
        case Edit::SeparateMessages:
            user.widget<QRadioButton>("rgTextAsSMS_0")->click();
            break;
        case Edit::SignatureOn:
            // Clicks only when the box is in the other state, so the step sets the signature on
            // rather than toggling it.
            if (!user.isChecked("cbSign")) user.widget<QCheckBox>("cbSign")->click();
            break;
        case Edit::SignatureOff:
            if (user.isChecked("cbSign")) user.widget<QCheckBox>("cbSign")->click();
            break;
        case Edit::SignatureTyped:
            user.type("edtSign", QStringLiteral(" -- Ира {}"));
            break;
        case Edit::ReplaceAll:
            // The replacement text has an empty line, trailing spaces and a final line break, all
            // of which the recount has to handle.
            memo->setPlainText(QStringLiteral("один\ntwo {2}\n\nthree   \n"));
            break;
        case Edit::ClearByMenu:
            user.pressMenuCommand("memMessages", QStringLiteral("Очистить"));
            break;
        case Edit::CaretUp:
            QTest::keyClick(memo, Qt::Key_Up);
            break;
        case Edit::CaretToEnd:
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
            break;
        case Edit::CaretToStart:
            QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
            break;
        }
    }
};

// Builds a main with a full application object, since the composer's widgets need one.
QTEST_MAIN(TestComposer)
#include "test_composer.moc"
