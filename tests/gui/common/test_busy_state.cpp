// The busy state: guards that set a kind for a scope and clear it on every way out, and the change signal the
// indicators follow.
#include "gui/common/busy_state.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

// Registers BusyState::Kind with Qt's meta-type system, so that QTest can hold it in a data column
// and the arguments QSignalSpy records can be read back with value<BusyState::Kind>().
Q_DECLARE_METATYPE(BusyState::Kind)

class TestBusyState : public QObject
{
    Q_OBJECT

    static bool query(const BusyState &state, BusyState::Kind kind)
    {
        // Maps each of the five kinds to its own query, so that a test can loop over kinds; for a
        // value outside these five cases it falls through to false.
        switch (kind) {
        case BusyState::Kind::Sending:
            return state.isSending();
        case BusyState::Kind::Reading:
            return state.isReading();
        case BusyState::Kind::Deleting:
            return state.isDeleting();
        case BusyState::Kind::ClearingInbox:
            return state.isClearingInbox();
        case BusyState::Kind::Typing:
            return state.isTyping();
        }
        return false;
    }

private slots:
    void guardMarksOnlyItsKind_data()
    {
        QTest::addColumn<BusyState::Kind>("kind");
        QTest::newRow("sending") << BusyState::Kind::Sending;
        QTest::newRow("reading") << BusyState::Kind::Reading;
        QTest::newRow("deleting") << BusyState::Kind::Deleting;
        QTest::newRow("clearing the inbox") << BusyState::Kind::ClearingInbox;
        QTest::newRow("typing") << BusyState::Kind::Typing;
    }
    void guardMarksOnlyItsKind()
    {
        QFETCH(BusyState::Kind, kind);
        // Every kind the query helper knows; each row checks that its guard raises only its own
        // kind and leaves the other four false.
        const BusyState::Kind all[] = {BusyState::Kind::Sending, BusyState::Kind::Reading,
                                       BusyState::Kind::Deleting, BusyState::Kind::ClearingInbox,
                                       BusyState::Kind::Typing};
        BusyState state;
        // The spy is made before the guard, so that both the signal at the guard's start and the
        // one at its end are recorded.
        QSignalSpy changes(&state, &BusyState::changed);
        {
            const BusyState::Guard guard(state, kind);
            for (BusyState::Kind other : all)
                QCOMPARE(query(state, other), other == kind);
        }
        for (BusyState::Kind other : all)
            QVERIFY(!query(state, other));
        // Exactly two changes: the first carries the kind and true, the second carries false; the
        // kind in the second signal is not checked.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).value<BusyState::Kind>(), kind);
        QCOMPARE(changes.at(0).at(1).toBool(), true);
        QCOMPARE(changes.at(1).at(1).toBool(), false);
    }

    void anExceptionClearsTheKind()
    {
        BusyState state;
        // The throw leaves the try block, so the guard is destroyed during unwinding before the
        // catch runs, and the catch sees Sending already cleared.
        try {
            const BusyState::Guard sending(state, BusyState::Kind::Sending);
            throw std::runtime_error("port gone");
        } catch (const std::runtime_error &) {
            QVERIFY(!state.isSending());
        }
    }

    // The inbox hands reading over: the caller marks it, the read clears it when it ends, and the caller's
    // own end then changes nothing.
    void anInnerGuardEndsTheKindForAll()
    {
        BusyState state;
        QSignalSpy changes(&state, &BusyState::changed);
        {
            // Only two changes in all: the outer guard's start emits one and the inner guard's end
            // emits one. So marking an already-set kind emits nothing, and the outer guard's end,
            // with the kind already clear, emits nothing either.
            const BusyState::Guard caller(state, BusyState::Kind::Reading);
            {
                const BusyState::Guard read(state, BusyState::Kind::Reading);
                QVERIFY(state.isReading());
            }
            QVERIFY(!state.isReading());
        }
        QVERIFY(!state.isReading());
        QCOMPARE(changes.size(), 2);
    }
};

// A main without widgets: the busy state is tested on its own.
QTEST_GUILESS_MAIN(TestBusyState)
#include "test_busy_state.moc"
