// The phone's memory under the incoming list, and moving read messages off the phone: only those the history
// holds go, never one that came after the last read or one the history lacks.
#include "gui/shell/mainwindow.h"
#include "support/sim_connection.h"
#include "support/sim_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

class TestPhoneMemory : public QObject, testui::SimWindow
{
    Q_OBJECT

    QString memory() const { return user().widget<QLabel>("lblMemory")->text(); }
    // The phone's storage as "<index>:<stat>" of each message, in order.
    QStringList stored()
    {
        QStringList out;
        const QStringList reply = m_sim->command(QStringLiteral("inbox ME")).split(QLatin1Char(' '));
        for (int i = 2; i < reply.size(); ++i)
            out << reply.at(i).section(QLatin1Char(':'), 1);
        return out;
    }

    // A message the phone holds as read that the program never listed.
    void storeReadBehindProgram(const QString &sender, const QString &text)
    {
        const QString index = m_sim
                                  ->command(QStringLiteral("deliver ME %1 ucs2 %2")
                                                .arg(sender, QString::fromLatin1(text.toUtf8().toHex())))
                                  .section(QLatin1Char(' '), 1, 1);
        const QString pdu =
            m_sim->command(QStringLiteral("message ME ") + index).section(QLatin1Char(' '), 2, 2);
        control(QStringLiteral("remove ME ") + index);
        control(QStringLiteral("store ME %1 1").arg(pdu));
    }

private slots:
    void init() { startSim(); }
    void cleanup() { finish(); }

    void moveKeepsUnseenAndUnrecorded()
    {
        start();
        deliver(QStringLiteral("+79161111111"), QStringLiteral("первое"));
        deliver(QStringLiteral("+79162222222"), QStringLiteral("второе"), "2009-03-06T10:00:00+03:00");
        user().readInbox();
        QCOMPARE(memory(), QStringLiteral("Память: 2 из 100"));
        // Came after the last read: unread on the phone, unknown to the history.
        deliver(QStringLiteral("+79163333333"), QStringLiteral("третье"), "2009-03-07T10:00:00+03:00");
        // Read on the phone itself, never by the program: the history lacks it.
        storeReadBehindProgram(QStringLiteral("+79164444444"), QStringLiteral("четвёртое"));

        user().pressMenuCommand("lbInputMessages",
                                QStringLiteral("Убрать из телефона сохранённые в истории"));
        QCOMPARE(user().status(), QStringLiteral("Удалено из телефона сообщений, сохранённых в истории: 2."));
        // The third was listed by the re-read after the move (so it is read now); the fourth stays as it was.
        QCOMPARE(stored(), (QStringList{QStringLiteral("3:1"), QStringLiteral("4:1")}));
        QCOMPARE(memory(), QStringLiteral("Память: 2 из 100"));
        QVERIFY(!m_f->busy().isDeleting());

        // Nothing the history holds is left: the command says so and deletes nothing.
        control(QStringLiteral("clear-inbox ME"));
        storeReadBehindProgram(QStringLiteral("+79165555555"), QStringLiteral("пятое"));
        user().pressMenuCommand("lbInputMessages",
                                QStringLiteral("Убрать из телефона сохранённые в истории"));
        QCOMPARE(user().status(),
                 QStringLiteral("В телефоне нет прочитанных сообщений, сохранённых в истории."));
        QCOMPARE(stored().size(), 1);
    }

    void automaticWhenFull_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("memoryAfter");
        QTest::addColumn<int>("left");
        QTest::newRow("off (the default)") << false << QStringLiteral("Память: 3 из 3") << 3;
        QTest::newRow("on") << true << QStringLiteral("Память: 0 из 3") << 0;
    }
    void automaticWhenFull()
    {
        QFETCH(bool, option);
        QFETCH(QString, memoryAfter);
        control(QStringLiteral("storage-size ME 3"));
        start(option ? QByteArray("[Options]\r\nMoveReadWhenFull=1\r\n") : QByteArray());
        QCOMPARE(user().isChecked("cbMoveReadWhenFull"), option);
        deliverNumbered(1, 3);
        user().readInbox();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isReading() && !m_f->busy().isDeleting(), 5000);
        QCoreApplication::processEvents();
        QTRY_COMPARE_WITH_TIMEOUT(memory(), memoryAfter, 5000);
        QTEST(int(stored().size()), "left");
    }
};

QTEST_MAIN(TestPhoneMemory)
#include "test_phone_memory.moc"
