// A mailing through the real window, engine and phone simulator while the phone misbehaves: every message
// goes out once (confirmed, never written, or named as of unknown fate), whatever the fault; and Stop acts at
// once.
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_window.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

const QStringList kEntries{"79000000001;one", "79000000002;two", "79000000003;three", "79000000004;four"};

QString numberOf(const QString &entry)
{
    return entry.section(QLatin1Char(';'), 0, 0);
}

} // namespace

class TestMailingFaults : public QObject, testui::SimWindow
{
    Q_OBJECT

    QStringList listed() const { return user().list("LB"); }
    void fill(const QStringList &entries) { loadList("LB", entries); }
    // The program over the simulator with a limit far beyond any test's sends; the settings' own keys first.
    void open(const QByteArray &ini = {})
    {
        start(ini + "[Limit]\r\nPhone1=100000\r\n");
        if (m_f) watchLog();
    }
    void sendTheList()
    {
        user().choosePage("TS2");
        user().pressSend();
    }

private slots:
    void cleanup() { finish(); }

    void everyMessageOnce_data()
    {
        QTest::addColumn<QString>("fault");       // phone-sim command, given as the second entry is logged
        QTest::addColumn<QStringList>("unknown"); // the entries that must be named as of unknown fate

        QTest::newRow("late answer") << "late-send 4000" << QStringList{"79000000002"};
        QTest::newRow("stray OK") << "garbage 0D0A4F4B0D0A" << QStringList{};
        QTest::newRow("stray +CMGS: 12 / OK")
            << "garbage 0D0A2B434D47533A2031320D0A0D0A4F4B0D0A" << QStringList{};
        QTest::newRow("stray prompt") << "garbage 0D0A3E20" << QStringList{};
        QTest::newRow("hang-up after the PDU") << "hangup-after-send" << QStringList{"79000000002"};
        QTest::newRow("refusal then success") << "fail-next-send 38" << QStringList{};
        QTest::newRow("silence") << "silence 1" << QStringList{};
    }
    void everyMessageOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, unknown);
        open();
        fill(kEntries);
        bool injected = false;
        m_onLogLine = [&](const QString &line) {
            if (line == QLatin1String("79000000002") && !injected) {
                injected = true;
                QCOMPARE(m_sim->command(fault), QStringLiteral("OK"));
            }
        };

        sendTheList();
        QVERIFY(injected);

        const QStringList got = submittedNumbers();
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size()); // no number twice
        QSet<QString> left;
        for (const QString &entry : listed())
            left << numberOf(entry);
        QSet<QString> gone;
        for (const QString &entry : kEntries)
            if (!left.contains(numberOf(entry))) gone << numberOf(entry);
        // Every entry that left the list reached the phone; the phone got nothing else but entries named
        // as of unknown fate.
        const QSet<QString> receivedSet(got.begin(), got.end());
        QVERIFY2(gone.contains(receivedSet - QSet<QString>(unknown.begin(), unknown.end())) &&
                     receivedSet.contains(gone),
                 qPrintable(QStringLiteral("received %1, left %2").arg(got.join(','), listed().join(','))));
        const QString status = user().status();
        const QStringList l = user().log();
        for (const QString &number : unknown) {
            QVERIFY2(left.contains(number), qPrintable(number));
            QVERIFY2(status.contains(number), qPrintable(status));
            QVERIFY(l.filter(QStringLiteral("Телефон не подтвердил отправку")).join(' ').contains(number));
        }
        QCOMPARE(l.filter(QStringLiteral("Статус неизвестен: ")).size(), unknown.size());
        if (unknown.isEmpty())
            QVERIFY2(!status.contains(QStringLiteral("Не подтверждены")), qPrintable(status));
        // What was counted is what the phone holds.
        QCOMPARE(user().sentCount(), got.size());
    }

    void stopActsAtOnce_data()
    {
        QTest::addColumn<bool>("deadPhone");
        QTest::newRow("during the pause between messages") << false;
        QTest::newRow("on a dead phone") << true;
    }
    void stopActsAtOnce()
    {
        QFETCH(bool, deadPhone);
        // Both waits would last far beyond the deadline below.
        open(deadPhone ? "[SMSMode]\r\nTimeout=120000\r\n"
                       : "[SMSMode]\r\nTimeout=120000\r\nSendDelay=120000\r\n");
        if (deadPhone) QCOMPARE(m_sim->command(QStringLiteral("silence 1000")), QStringLiteral("OK"));
        fill({"79000000001;a", "79000000002;b", "79000000003;c"});
        const QString pressAt = deadPhone ? QStringLiteral("79000000001") : QStringLiteral("79000000002");
        m_onLogLine = [&](const QString &line) {
            if (line == pressAt) QTimer::singleShot(50, m_f, [this] { user().pressStop(); });
        };
        bool tooLate = false;
        QTimer::singleShot(60000, this, [&] {
            tooLate = true;
            m_sim->command(QStringLiteral("hangup"));
        });

        const QStringList warnings = user().answerWarnings([this] { sendTheList(); });

        QVERIFY(!tooLate);
        const QStringList got = submittedNumbers();
        QCOMPARE(got, deadPhone ? QStringList{} : QStringList{"79000000001"});
        QCOMPARE(listed().size(), deadPhone ? 3 : 2);
        QCOMPARE(warnings, QStringList{"Внимание!\nОтправка SMS остановлена."});
        QVERIFY(user().log().filter(QStringLiteral("=== Отправка прервана ")).size() == 1);
        QCOMPARE(user().sentCount(), got.size());
    }

    void timeoutOutOfRangeTakesTheDefault_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::newRow("negative") << "-1";
        QTest::newRow("zero") << "0";
        QTest::newRow("under a second") << "999";
        QTest::newRow("over ten minutes") << "600001";
    }
    void timeoutOutOfRangeTakesTheDefault()
    {
        QFETCH(QString, timeout);
        // The connection reads the value from the file and tells of it; a phone that answers is reached with
        // the default.
        start("[SMSMode]\r\nTimeout=" + timeout.toLatin1() + "\r\n");
        if (QTest::currentTestFailed()) return;
        QCOMPARE(user().status(),
                 QStringLiteral("Внимание!\nНедопустимое значение Timeout в файле настроек: %1 мс.\n"
                                "Используется 60000 мс.")
                     .arg(timeout));
        // And the default is what the settings keep from the connection on.
        QFile ini(m_dir->filePath(QStringLiteral("_config_.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray saved = ini.readAll();
        QVERIFY2(saved.contains("Timeout=60000\r\n"), saved.constData());
    }
};

QTEST_MAIN(TestMailingFaults)
#include "test_mailing_faults.moc"
