// The incoming list and its automatic check on their own, against a stand-in for the window: what holds a
// check back, and that a check held back comes at the first tick nothing holds it.
#include "gui/directory/phone_book_panel.h"
#include "gui/inbox/inbox.h"
#include "support/fake_shell.h"
#include "support/window_driver.h"

#include <QHBoxLayout>
#include <QTest>
#include <QTimeZone>

#include <optional>

namespace {

// Each value is one thing set up before the first tick; Nothing sets up none, and OtherPage puts
// another page in front instead of taking a busy guard.
enum Hold { Nothing, Typing, OtherPage, Sending, Reading, ClearingInbox };

} // namespace

// Registered so that QFETCH can carry a Hold from the data table into heldBack.
Q_DECLARE_METATYPE(Hold)

class TestInboxArea : public QObject
{
    Q_OBJECT

private slots:
    void heldBack_data()
    {
        QTest::addColumn<Hold>("hold");
        QTest::newRow("nothing") << Nothing;
        QTest::newRow("typing") << Typing;
        QTest::newRow("another page in front") << OtherPage;
        QTest::newRow("sending") << Sending;
        QTest::newRow("reading") << Reading;
        QTest::newRow("clearing the inbox") << ClearingInbox;
    }
    void heldBack()
    {
        QFETCH(Hold, hold);
        testui::FakeShell shell;
        QHBoxLayout intervalRow;
        PhoneBookPanel phoneBook(shell, shell.page(), shell.column());
        Inbox inbox(shell, phoneBook, shell.page(), shell.column(), &intervalRow);
        testui::WindowDriver user(shell.page());
        shell.ownPhone.box.messages << InboxMessage{
            QStringLiteral("+79000000001"), QStringLiteral("hi"),
            QDateTime(QDate(2009, 3, 5), QTime(14, 0), QTimeZone(3 * 3600))};
        shell.opts.AutoReceive = true;
        inbox.setCheckInterval(5);
        inbox.startCheckingNow();

        // The guard is kept in an optional so that busy.reset() below ends the busy state before
        // the second tick; the lambda maps each busy kind of Hold to its BusyState kind, and
        // Nothing and OtherPage get nullopt, so no guard is taken.
        std::optional<BusyState::Guard> busy;
        const auto kind = [&]() -> std::optional<BusyState::Kind> {
            switch (hold) {
            case Typing:
                return BusyState::Kind::Typing;
            case Sending:
                return BusyState::Kind::Sending;
            case Reading:
                return BusyState::Kind::Reading;
            case ClearingInbox:
                return BusyState::Kind::ClearingInbox;
            default:
                return std::nullopt;
            }
        }();
        if (kind) busy.emplace(shell.state, *kind);
        if (hold == OtherPage) shell.front = Page::ListMailing;

        // Only the Nothing row may read here: one refresh and one shown line, while every other
        // row must leave the phone unread.
        user.tick("tmrCheckInputSMS");
        QCOMPARE(shell.ownPhone.box.refreshes, hold == Nothing ? 1 : 0);
        QCOMPARE(user.incoming().size(), hold == Nothing ? 1 : 0);

        // With the guard dropped and the Client page back in front, the second tick must run any
        // check held back; refreshes ends at 1 in every row, so the Nothing row does not read a
        // second time.
        busy.reset();
        shell.front = Page::Client;
        user.tick("tmrCheckInputSMS");
        QCOMPARE(shell.ownPhone.box.refreshes, 1);
        QCOMPARE(user.incoming().size(), 1);
        QVERIFY(!shell.state.isReading());
    }
};

QTEST_MAIN(TestInboxArea)
#include "test_inbox_area.moc"
