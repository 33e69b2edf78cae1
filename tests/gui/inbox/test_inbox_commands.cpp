// The incoming list's delete commands against an engine whose inbox the test scripts: the order of the
// deletes, refusals, an engine that loses the phone, work in progress, and a list that no longer matches the
// phone.
#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <functional>

namespace {

InboxMessage message(int n)
{
    return {QStringLiteral("+7900000000%1").arg(n), QStringLiteral("Сообщение %1").arg(n),
            QDateTime(QDate(2009, 3, n), QTime(14, 7), QTimeZone(3 * 3600))};
}

QList<InboxMessage> messages(int count)
{
    QList<InboxMessage> out;
    for (int n = 1; n <= count; ++n)
        out << message(n);
    return out;
}

// An inbox that can refuse or fail chosen positions and lets the test look in at every step.
class ScriptedInbox : public FakeInbox
{
public:
    QSet<int> refused;                     // the phone says no to these positions
    int failAt = -1;                       // the engine loses the phone at this position
    std::function<void(int)> beforeDelete; // runs at each delete, before anything happens
    int *errorCode = nullptr;              // where the engine's error goes

    bool deleteItem(int position) override
    {
        if (beforeDelete) beforeDelete(position);
        if (position == failAt) {
            *errorCode = engine_error::code(engine_error::EngineError::NotConnected);
            return false;
        }
        if (refused.contains(position)) {
            *errorCode = engine_error::fromCms(321);
            return false;
        }
        *errorCode = 0;
        return FakeInbox::deleteItem(position);
    }
};

class ScriptedEngine : public FakeEngine
{
public:
    ScriptedEngine() { sbox.errorCode = &code; }
    ScriptedInbox sbox;
    int code = 0;
    SmsInbox &inbox() override { return sbox; }
    int errorCode() const override { return code; }
};

// Every status text the window could have painted, in order: each is taken when pending events are handled.
class StatusRecorder
{
public:
    explicit StatusRecorder(const testui::WindowDriver &user)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, user] {
            const QString now = user.status();
            if (m_seen.isEmpty() || m_seen.last() != now) m_seen << now;
        });
        m_timer.start();
    }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

const QString kDeleteAll = QStringLiteral("Удалить все сообщения");
const QString kDeleteOne = QStringLiteral("Удалить выбранное сообщение");

// What a delete of one line meets.
enum Situation { SendRunning, Reading, ClearingInbox, NoLineSelected };

// What a delete-all met, leaving lines shown.
enum DeleteAllMet { OneRefused, OneRefusedInASeenList, AChangedList, ASend, ALostPhone };

} // namespace

class TestInboxCommands : public QObject, testui::FakeWindow
{
    Q_OBJECT

    ScriptedEngine *m_scripted = nullptr;
    ScriptedInbox *m_box = nullptr;

    void readShown(int count)
    {
        m_box->messages = messages(count);
        user().readInbox();
        QCOMPARE(user().incoming().size(), count);
    }
    void select(int row) { user().clickLine("lbInputMessages", row); }
    void deleteAll() { user().pressMenuCommand("lbInputMessages", kDeleteAll); }
    void deleteSelected() { user().pressMenuCommand("lbInputMessages", kDeleteOne); }
    // A message composed and sent, the steps given running while the phone takes it.
    void sendWhile(const std::function<void()> &steps)
    {
        const testui::WindowDriver user = this->user();
        user.typePhone(QStringLiteral("+79161234567"));
        user.typeMessage(QStringLiteral("one"));
        user.endTyping();
        m_scripted->onSend = steps;
        user.pressSend();
        m_scripted->onSend = nullptr;
        QCOMPARE(m_scripted->sent.size(), 1);
    }
    // A check of the incoming list, the steps given running while the phone is read.
    void readWhile(const std::function<void()> &steps)
    {
        bool ran = false;
        m_box->onRefresh = [&] {
            if (ran) return;
            ran = true;
            steps();
        };
        user().readInbox();
        m_box->onRefresh = nullptr;
        QVERIFY(ran);
    }
    // The window counts none of the phone's messages as seen when a check rebuilds a list that shows as many
    // messages as the phone holds: the first message is changed on the phone to tell the two apart.
    void verifyNothingSeen()
    {
        const int shown = int(user().incoming().size());
        QVERIFY(shown > 0);
        QCOMPARE(m_box->count(), shown);
        m_box->messages[0].text = QStringLiteral("changed");
        user().readInbox();
        QVERIFY2(user().incoming().first().contains(QStringLiteral("changed")),
                 qPrintable(user().incoming().first()));
    }
    // To the tray and back: the messages shown count as seen. The platform repeats each change of the
    // window's state when events next run; that is let happen here, not in the middle of the steps.
    void seeTheList()
    {
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        m_f->showMinimized();
        m_f->showNormal();
        QCoreApplication::processEvents();
    }
    void verifyIdle()
    {
        QVERIFY(!m_f->busy().isDeleting());
        QVERIFY(!m_f->busy().isClearingInbox());
        QVERIFY(!m_f->busy().isReading());
        QVERIFY(m_box->isEnabled());
    }

private slots:
    void init()
    {
        m_scripted = new ScriptedEngine;
        m_box = &m_scripted->sbox;
        start({}, {}, m_scripted);
        user().setChecked("cbSign", false);
    }
    void cleanup()
    {
        m_scripted = nullptr;
        m_box = nullptr;
        finish();
    }

    void deleteAllGoesFromTheLastAndRereads()
    {
        readShown(5);
        QStringList atDeletes;
        QString atReread;
        bool enabledWhileDeleting = true;
        m_box->beforeDelete = [&](int) {
            atDeletes << user().status();
            enabledWhileDeleting = m_box->isEnabled();
        };
        const int refreshesBefore = m_box->refreshes;
        m_box->onRefresh = [&] {
            // the first is the look at the phone's list before the deletes
            if (m_box->refreshes > refreshesBefore + 1) atReread = user().status();
        };
        StatusRecorder recorder(user());
        deleteAll();
        m_box->onRefresh = nullptr;

        QCOMPARE(m_box->deleted, (QList<int>{5, 4, 3, 2, 1}));
        QVERIFY(!enabledWhileDeleting);
        QCOMPARE(atDeletes, (QStringList{"Удаляем все сообщения...", "......", ".....", "....", "..."}));
        QVERIFY2(recorder.seen().contains(QStringLiteral("..")), qPrintable(recorder.seen().join('|')));
        QCOMPARE(atReread, QStringLiteral("Читаем входящие сообщения..."));
        QCOMPARE(user().status(), QStringLiteral("Нет сообщений"));
        QCOMPARE(user().incoming().size(), 0);
        verifyIdle();
        // Nothing is counted as seen any more: the next message to come is shown.
        m_box->messages = messages(1);
        user().readInbox();
        QCOMPARE(user().incoming().size(), 1);
    }

    void deleteAllGoesOnPastARefusal()
    {
        readShown(5);
        m_box->refused = {3};
        QStringList atDeletes;
        m_box->beforeDelete = [&](int) { atDeletes << user().status(); };
        deleteAll();
        QCOMPARE(m_box->deleted, (QList<int>{5, 4, 2, 1}));
        QCOMPARE(atDeletes.at(3), QStringLiteral("Ошибка при удалении сообщения 3"));
        // The re-read shows the message left; the status still tells that not all went.
        QCOMPARE(user().incoming().size(), 1);
        QCOMPARE(user().status(), QStringLiteral("Ошибка при удалении сообщений"));
        verifyIdle();
    }

    void aSendPressedBetweenTheDeletesGoesOnceAndTheCommandEnds()
    {
        readShown(3);
        bool busyWithTheDeletes = false;
        m_box->beforeDelete = [&](int position) {
            // The deletes let events through: the user sends meanwhile.
            if (position == 1) sendWhile([&] { busyWithTheDeletes = m_f->busy().isClearingInbox(); });
        };
        deleteAll();
        QVERIFY(busyWithTheDeletes);
        QCOMPARE(m_scripted->sent.size(), 1);
        QCOMPARE(m_box->deleted, (QList<int>{3, 2, 1}));
        QCOMPARE(user().incoming().size(), 0);
        QCOMPARE(user().status(), QStringLiteral("Нет сообщений"));
        verifyIdle();
    }

    void deleteAllWhileBusy_data()
    {
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("shown");

        QTest::newRow("sending")
            << true
            << QStringLiteral("Сообщения не удалены\n(выполняется отправка SMS, дождитесь завершения)");
        QTest::newRow("reading")
            << false
            << QStringLiteral("Сообщения не удалены\n(выполняется чтение SMS, дождитесь завершения)");
    }
    void deleteAllWhileBusy()
    {
        QFETCH(bool, sending);
        QFETCH(QString, shown);
        readShown(3);
        seeTheList();
        int refreshes = -1;
        QString status;
        const auto press = [&] {
            refreshes = m_box->refreshes;
            deleteAll();
            refreshes = m_box->refreshes - refreshes;
            status = user().status();
        };
        if (sending)
            sendWhile(press);
        else
            readWhile(press);
        QCOMPARE(refreshes, 1); // only the look at the phone's list
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(status, shown);
        QCOMPARE(user().incoming().size(), 3);
        QVERIFY(m_box->isEnabled());
        QVERIFY(!m_f->busy().isClearingInbox());
        verifyNothingSeen();
    }

    void deleteAllWithAnEmptyListSaysNothing()
    {
        m_box->messages = messages(2); // on the phone, but never shown
        const QString before = user().status();
        deleteAll();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(user().status(), before);
        verifyIdle();
    }

    void deleteAllLeavesAListThatNoLongerMatches()
    {
        readShown(3);
        m_box->messages[1] = message(7); // the phone changed under the list
        const QStringList warnings = user().answerWarnings([this] { deleteAll(); });
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(user().status(),
                 QStringLiteral("Сообщения не удалены\n(список сообщений устарел и прочитан заново)"));
        QCOMPARE(user().incoming().size(), 3);
        QVERIFY(user().incoming().at(1).contains(QStringLiteral("Сообщение 7")));
        QVERIFY(warnings.isEmpty());
        verifyIdle();
    }

    void deleteAllEndsWhenTheEngineLosesThePhone()
    {
        readShown(5);
        m_box->failAt = 4;
        bool flagsClearedBeforeTheBox = false;
        // The box comes when the command has closed: nothing stays flagged while it waits for the user.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget())
                flagsClearedBeforeTheBox = !m_f->busy().isDeleting() && !m_f->busy().isClearingInbox();
        });
        poll.start(0);
        const QStringList warnings = user().answerWarnings([this] { deleteAll(); });
        QCOMPARE(m_box->deleted, (QList<int>{5}));
        const QString expected = QStringLiteral("Ошибка при удалении сообщений\n") +
                                 engineErrorText(engine_error::code(engine_error::EngineError::NotConnected));
        QCOMPARE(user().status(), expected);
        QCOMPARE(warnings, QStringList{expected});
        QVERIFY(flagsClearedBeforeTheBox);
        verifyIdle();
    }

    void deleteOneByDoubleClick()
    {
        readShown(3);
        select(0);
        auto *list = user().widget<QListWidget>("lbInputMessages");
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(0)).center());
        QCOMPARE(m_box->deleted, QList<int>{1});
        QCOMPARE(user().incoming().size(), 2);
        QVERIFY(user().incoming().first().startsWith(QStringLiteral("+79000000002 ")));
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 2"));
        QVERIFY(!m_f->busy().isDeleting());
    }

    void deleteOneFromTheMenu()
    {
        readShown(3);
        select(2);
        QString before;
        m_box->beforeDelete = [&](int) { before = user().status(); };
        deleteSelected();
        QCOMPARE(before, QStringLiteral("Удаляем сообщение..."));
        QCOMPARE(m_box->deleted, QList<int>{3});
        QCOMPARE(user().incoming().size(), 2);
    }

    void deleteOneRefusedKeepsTheLine()
    {
        readShown(3);
        m_box->refused = {2};
        select(1);
        deleteSelected();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(user().incoming().size(), 3);
        QCOMPARE(user().status(), QStringLiteral("Ошибка при удалении сообщения"));
        QVERIFY(!m_f->busy().isDeleting());
    }

    void deleteOneOfAMessageThatChanged()
    {
        readShown(3);
        m_box->messages[0] = message(9);
        select(0);
        deleteSelected();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(m_box->count(), 3);
        QCOMPARE(user().status(),
                 QStringLiteral("Сообщение не удалено\n(список сообщений устарел и прочитан заново)"));
        QVERIFY(user().incoming().first().contains(QStringLiteral("Сообщение 9")));
        QVERIFY(!m_f->busy().isDeleting());
    }

    // A delete that leaves the phone empty keeps on show the lines of messages the phone lost meanwhile (a
    // read of an empty phone leaves the list alone): a press on one of them is answered, not passed over.
    void deleteOneOfALineThePhoneNoLongerKeeps()
    {
        readShown(3);
        m_box->messages.resize(1); // the other two deleted on the phone itself
        select(0);
        deleteSelected();
        QCOMPARE(m_box->deleted, QList<int>{1});
        QCOMPARE(user().incoming().size(), 2);

        select(0);
        deleteSelected();
        QCOMPARE(m_box->deleted, QList<int>{1});
        QCOMPARE(user().status(),
                 QStringLiteral("Сообщение не удалено\n(список сообщений устарел и прочитан заново)"));
        QCOMPARE(user().incoming().size(), 0);
    }

    void deleteOneEndsWhenTheEngineLosesThePhone()
    {
        readShown(3);
        m_box->failAt = 2;
        select(1);
        const QStringList warnings = user().answerWarnings([this] { deleteSelected(); });
        const QString expected = QStringLiteral("Ошибка при удалении сообщения\n") +
                                 engineErrorText(engine_error::code(engine_error::EngineError::NotConnected));
        QCOMPARE(user().status(), expected);
        QCOMPARE(warnings, QStringList{expected});
        QCOMPARE(user().incoming().size(), 3);
        QVERIFY(!m_f->busy().isDeleting());
        QVERIFY(!m_f->busy().isReading());
        // The phone back, the same line goes.
        m_box->failAt = -1;
        deleteSelected();
        QCOMPARE(m_box->deleted, QList<int>{2});
        QCOMPARE(user().incoming().size(), 2);
    }

    // Whatever lines a delete-all leaves shown, a delete of one of them goes at the first press: none is
    // shown that the delete would pass over in silence.
    void deleteOneAfterDeleteAll_data()
    {
        QTest::addColumn<int>("met");
        QTest::addColumn<int>("shown"); // lines the delete-all leaves

        QTest::newRow("one message refused") << int(OneRefused) << 1;
        QTest::newRow("one message refused in a list already seen") << int(OneRefusedInASeenList) << 1;
        QTest::newRow("a list that no longer matched") << int(AChangedList) << 3;
        QTest::newRow("a send running") << int(ASend) << 3;
        QTest::newRow("the engine lost the phone") << int(ALostPhone) << 3;
    }
    void deleteOneAfterDeleteAll()
    {
        QFETCH(int, met);
        QFETCH(int, shown);
        readShown(3);
        switch (DeleteAllMet(met)) {
        case OneRefusedInASeenList:
            seeTheList();
            [[fallthrough]];
        case OneRefused:
            m_box->refused = {2};
            deleteAll();
            m_box->refused.clear();
            break;
        case AChangedList:
            m_box->messages[1] = message(7);
            deleteAll();
            break;
        case ASend:
            sendWhile([this] { deleteAll(); });
            break;
        case ALostPhone:
            m_box->failAt = 2;
            user().answerWarnings([this] { deleteAll(); });
            m_box->failAt = -1;
            break;
        }
        verifyIdle();
        // The first line shows the phone's first message.
        QCOMPARE(user().incoming().size(), shown);
        QVERIFY(user().incoming().first().contains(m_box->messages.first().text));

        m_box->deleted.clear();
        select(0);
        const QString first = user().incoming().first();
        deleteSelected();
        QCOMPARE(m_box->deleted, QList<int>{1});
        QVERIFY(!user().incoming().contains(first));
    }

    void deleteOneRefusedToStart_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("shown"); // empty: the status stays as it was

        QTest::newRow("sending")
            << int(SendRunning)
            << QStringLiteral("Сообщение не удалено\n(выполняется отправка SMS, дождитесь завершения)");
        QTest::newRow("reading")
            << int(Reading)
            << QStringLiteral("Сообщение не удалено\n(выполняется чтение SMS, дождитесь завершения)");
        QTest::newRow("clearing the inbox: nothing shown") << int(ClearingInbox) << QString();
        QTest::newRow("no line selected: nothing shown") << int(NoLineSelected) << QString();
    }
    void deleteOneRefusedToStart()
    {
        QFETCH(int, situation);
        QFETCH(QString, shown);
        readShown(3);
        if (situation != NoLineSelected) select(0);

        QString before, after;
        int linesBefore = -1, linesAfter = -1;
        qsizetype deletedBefore = -1, deletedAfter = -1;
        const auto press = [&] {
            before = user().status();
            linesBefore = int(user().incoming().size());
            deletedBefore = m_box->deleted.size();
            deleteSelected();
            after = user().status();
            linesAfter = int(user().incoming().size());
            deletedAfter = m_box->deleted.size();
        };
        bool pressed = false;
        switch (Situation(situation)) {
        case SendRunning:
            sendWhile(press);
            break;
        case Reading:
            readWhile(press);
            break;
        case ClearingInbox:
            m_box->beforeDelete = [&](int) {
                if (pressed) return;
                pressed = true;
                press();
            };
            deleteAll();
            m_box->beforeDelete = nullptr;
            break;
        case NoLineSelected:
            press();
            break;
        }
        QCOMPARE(deletedAfter, deletedBefore);
        QCOMPARE(linesAfter, linesBefore);
        QCOMPARE(after, shown.isEmpty() ? before : shown);
        QVERIFY(!m_f->busy().isDeleting());
        if (situation == ClearingInbox) return;

        // Nothing in the way any more, the selected line goes (a read may have rebuilt the list: it is chosen
        // again).
        select(0);
        const QString first = user().incoming().first();
        deleteSelected();
        QCOMPARE(m_box->deleted.size(), 1);
        QVERIFY(!user().incoming().contains(first));
    }
};

QTEST_MAIN(TestInboxCommands)
#include "test_inbox_commands.moc"
