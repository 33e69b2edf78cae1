// The incoming list's delete commands against an engine whose inbox the test scripts: the order of the
// deletes, refusals, an engine that loses the phone, busy flags, and a list that no longer matches the phone.
#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/text.h"
#include "support/ui.h"
#include "support/window_sim.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <memory>
#include <optional>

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
    std::function<void()> onRefresh;       // runs at each refresh
    int *errorCode = nullptr;              // where the engine's error goes

    bool refresh(int kind) override
    {
        if (onRefresh) onRefresh();
        return FakeInbox::refresh(kind);
    }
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

} // namespace

class TestInboxCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tf> m_f;
    ScriptedEngine *m_engine = nullptr;
    ScriptedInbox *m_box = nullptr;

    void readShown(int count)
    {
        m_box->messages = messages(count);
        m_f->N1_1_CheckClick();
        QCOMPARE(m_f->lbInputMessages->count(), count);
    }
    void select(int row) { m_f->lbInputMessages->setCurrentRow(row); }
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
        m_dir = std::make_unique<QTemporaryDir>();
        m_f = std::make_unique<Tf>(m_dir->path());
        m_engine = new ScriptedEngine;
        m_box = &m_engine->sbox;
        m_f->setEngine(m_engine);
    }
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
    }

    void deleteAllGoesFromTheLastAndRereads()
    {
        readShown(5);
        QStringList atDeletes;
        QString atReread;
        bool enabledWhileDeleting = true;
        m_box->beforeDelete = [&](int) {
            atDeletes << u(m_f->trace());
            enabledWhileDeleting = m_box->isEnabled();
        };
        m_box->onRefresh = [&] { atReread = u(m_f->trace()); };
        testui::TraceRecorder recorder(m_f.get());
        m_f->N1_1_ClearClick();

        QCOMPARE(m_box->deleted, (QList<int>{5, 4, 3, 2, 1}));
        QVERIFY(!enabledWhileDeleting);
        QCOMPARE(atDeletes, (QStringList{"Удаляем все сообщения...", "......", ".....", "....", "..."}));
        QVERIFY2(recorder.seen().contains(QStringLiteral("..")), qPrintable(recorder.seen().join('|')));
        QCOMPARE(atReread, QStringLiteral("Читаем входящие сообщения..."));
        QCOMPARE(u(m_f->trace()), QStringLiteral("Нет сообщений"));
        QCOMPARE(m_f->lbInputMessages->count(), 0);
        QCOMPARE(m_f->SeenCount, 0);
        QCOMPARE(m_f->MessageCount, 0);
        verifyIdle();
    }

    void deleteAllGoesOnPastARefusal()
    {
        readShown(5);
        m_box->refused = {3};
        QStringList atDeletes;
        m_box->beforeDelete = [&](int) { atDeletes << u(m_f->trace()); };
        m_f->N1_1_ClearClick();
        QCOMPARE(m_box->deleted, (QList<int>{5, 4, 2, 1}));
        QCOMPARE(atDeletes.at(3), QStringLiteral("Ошибка при удалении сообщения 3"));
        // The re-read shows the message left; the status still tells that not all went.
        QCOMPARE(m_f->lbInputMessages->count(), 1);
        QCOMPARE(u(m_f->trace()), QStringLiteral("Ошибка при удалении сообщений"));
        verifyIdle();
    }

    void deleteAllSkipsTheRereadWhenSomethingElseStarted()
    {
        readShown(3);
        std::optional<BusyState::Guard> sending;
        m_box->beforeDelete = [&](int position) {
            // a send began while the deletes let events through
            if (position == 1) sending.emplace(m_f->busy(), BusyState::Kind::Sending);
        };
        const int refreshes = m_box->refreshes;
        m_f->N1_1_ClearClick();
        QCOMPARE(m_box->refreshes, refreshes + 1); // only the one before the deletes
        QCOMPARE(u(m_f->trace()), QStringLiteral("Сообщения удалены"));
        QCOMPARE(m_f->lbInputMessages->count(), 3);
        QCOMPARE(m_f->SeenCount, 0);
        QCOMPARE(m_f->MessageCount, 0);
        sending.reset();
        verifyIdle();
    }

    void deleteAllWhileBusy_data()
    {
        QTest::addColumn<bool>("sending");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<QString>("shown");

        QTest::newRow("sending")
            << true << false
            << QStringLiteral("Сообщения не удалены\r(выполняется отправка SMS, дождитесь завершения)");
        QTest::newRow("reading")
            << false << true
            << QStringLiteral("Сообщения не удалены\r(выполняется чтение SMS, дождитесь завершения)");
        QTest::newRow("both: reading is told")
            << true << true
            << QStringLiteral("Сообщения не удалены\r(выполняется чтение SMS, дождитесь завершения)");
    }
    void deleteAllWhileBusy()
    {
        QFETCH(bool, sending);
        QFETCH(bool, reading);
        QFETCH(QString, shown);
        readShown(3);
        m_f->SeenCount = 3;
        std::optional<BusyState::Guard> sendingGuard, readingGuard;
        if (sending) sendingGuard.emplace(m_f->busy(), BusyState::Kind::Sending);
        if (reading) readingGuard.emplace(m_f->busy(), BusyState::Kind::Reading);
        const int refreshes = m_box->refreshes;
        m_f->N1_1_ClearClick();
        QCOMPARE(m_box->refreshes, refreshes + 1);
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(u(m_f->trace()), shown);
        QCOMPARE(m_f->SeenCount, 0);
        QCOMPARE(m_f->MessageCount, 0);
        QVERIFY(m_box->isEnabled());
        QVERIFY(!m_f->busy().isClearingInbox());
    }

    void deleteAllWithAnEmptyListSaysNothing()
    {
        m_box->messages = messages(2); // on the phone, but never shown
        m_f->setTrace("x");
        m_f->N1_1_ClearClick();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(m_f->trace(), QByteArray("x"));
        QCOMPARE(m_f->MessageCount, 0);
        verifyIdle();
    }

    void deleteAllLeavesAListThatNoLongerMatches()
    {
        readShown(3);
        m_box->messages[1] = message(7); // the phone changed under the list
        testui::ModalWatcher watcher;
        m_f->N1_1_ClearClick();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(u(m_f->trace()),
                 QStringLiteral("Сообщения не удалены\r(список сообщений устарел и прочитан заново)"));
        QCOMPARE(m_f->lbInputMessages->count(), 3);
        QVERIFY(m_f->lbInputMessages->item(1)->text().contains(QStringLiteral("Сообщение 7")));
        QVERIFY(watcher.texts().isEmpty());
        verifyIdle();
    }

    void deleteAllEndsWhenTheEngineLosesThePhone()
    {
        readShown(5);
        m_box->failAt = 4;
        testui::ModalWatcher watcher;
        bool flagsClearedBeforeTheBox = false;
        // The box comes when the command has closed: nothing stays flagged while it waits for the user.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget())
                flagsClearedBeforeTheBox = !m_f->busy().isDeleting() && !m_f->busy().isClearingInbox();
        });
        poll.start(0);
        m_f->N1_1_ClearClick();
        QCOMPARE(m_box->deleted, (QList<int>{5}));
        const QString expected = QStringLiteral("Ошибка при удалении сообщений\r") +
                                 engineErrorText(engine_error::code(engine_error::EngineError::NotConnected));
        QCOMPARE(u(m_f->trace()), expected);
        QCOMPARE(watcher.texts(), QStringList{QString(expected).replace('\r', '\n')});
        QVERIFY(flagsClearedBeforeTheBox);
        QCOMPARE(m_f->SeenCount, 0);
        QCOMPARE(m_f->MessageCount, 0);
        verifyIdle();
    }

    void deleteOneByDoubleClick()
    {
        readShown(3);
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f.get()));
        QListWidget *list = m_f->lbInputMessages;
        const QRect first = list->visualItemRect(list->item(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(m_box->deleted, QList<int>{1});
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("+79000000002 ")));
        QCOMPARE(u(m_f->trace()), QStringLiteral("Сообщений: 2"));
        QCOMPARE(m_f->MessageCount, 2);
        QVERIFY(!m_f->busy().isDeleting());
    }

    void deleteOneFromTheMenu()
    {
        readShown(3);
        select(2);
        QString before;
        m_box->beforeDelete = [&](int) { before = u(m_f->trace()); };
        m_f->findChild<QAction *>(QStringLiteral("N1_1_Delete"))->trigger();
        QCOMPARE(before, QStringLiteral("Удаляем сообщение..."));
        QCOMPARE(m_box->deleted, QList<int>{3});
        QCOMPARE(m_f->lbInputMessages->count(), 2);
    }

    void deleteOneRefusedKeepsTheLine()
    {
        readShown(3);
        m_box->refused = {2};
        select(1);
        m_f->N1_1_DeleteClick();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(m_f->lbInputMessages->count(), 3);
        QCOMPARE(u(m_f->trace()), QStringLiteral("Ошибка при удалении сообщения"));
        QVERIFY(!m_f->busy().isDeleting());
    }

    void deleteOneOfAMessageThatChanged()
    {
        readShown(3);
        m_box->messages[0] = message(9);
        select(0);
        m_f->N1_1_DeleteClick();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(m_box->count(), 3);
        QCOMPARE(u(m_f->trace()),
                 QStringLiteral("Сообщение не удалено\r(список сообщений устарел и прочитан заново)"));
        QVERIFY(m_f->lbInputMessages->item(0)->text().contains(QStringLiteral("Сообщение 9")));
        QVERIFY(!m_f->busy().isDeleting());
    }

    void deleteOneEndsWhenTheEngineLosesThePhone()
    {
        readShown(3);
        m_box->failAt = 2;
        select(1);
        testui::ModalWatcher watcher;
        m_f->N1_1_DeleteClick();
        const QString expected = QStringLiteral("Ошибка при удалении сообщения\r") +
                                 engineErrorText(engine_error::code(engine_error::EngineError::NotConnected));
        QCOMPARE(u(m_f->trace()), expected);
        QCOMPARE(watcher.texts(), QStringList{QString(expected).replace('\r', '\n')});
        QCOMPARE(m_f->lbInputMessages->count(), 3);
        QCOMPARE(m_f->MessageCount, 3);
        QVERIFY(!m_f->busy().isDeleting());
        QVERIFY(!m_f->busy().isReading());
    }

    void deleteOneRefusedToStart_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("shown");

        QTest::newRow("sending")
            << 0 << QStringLiteral("Сообщение не удалено\r(выполняется отправка SMS, дождитесь завершения)");
        QTest::newRow("reading")
            << 1 << QStringLiteral("Сообщение не удалено\r(выполняется чтение SMS, дождитесь завершения)");
        QTest::newRow("clearing the inbox: nothing shown") << 2 << QStringLiteral("x");
        QTest::newRow("no line selected: nothing shown") << 3 << QStringLiteral("x");
        QTest::newRow("no messages counted: nothing shown") << 4 << QStringLiteral("x");
    }
    void deleteOneRefusedToStart()
    {
        QFETCH(int, situation);
        QFETCH(QString, shown);
        readShown(3);
        select(0);
        std::optional<BusyState::Guard> busy;
        if (situation == 0) busy.emplace(m_f->busy(), BusyState::Kind::Sending);
        if (situation == 1) busy.emplace(m_f->busy(), BusyState::Kind::Reading);
        if (situation == 2) busy.emplace(m_f->busy(), BusyState::Kind::ClearingInbox);
        if (situation == 3) m_f->lbInputMessages->setCurrentRow(-1);
        if (situation == 4) m_f->MessageCount = 0;
        m_f->setTrace("x");
        m_f->N1_1_DeleteClick();
        QVERIFY(m_box->deleted.isEmpty());
        QCOMPARE(u(m_f->trace()), shown);
        QCOMPARE(m_f->lbInputMessages->count(), 3);
        QVERIFY(!m_f->busy().isDeleting());
        QCOMPARE(m_f->MessageCount, 3);
    }
};

QTEST_MAIN(TestInboxCommands)
#include "test_inbox_commands.moc"
