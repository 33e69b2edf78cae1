// The delivery reports box of the settings page reaches the engine: as loaded, as clicked, as restored, and
// again for every engine that takes the place of the last.
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/window_driver.h"

#include <QTest>

namespace {

// An engine that keeps what it was told about reports.
class ReportEngine : public FakeEngine
{
public:
    void setStatusReportRequest(bool on) override { m_reports = on; }
    bool statusReportRequest() const override { return m_reports; }

private:
    bool m_reports = false;
};

} // namespace

class TestReportOption : public QObject, testui::FakeWindow
{
    Q_OBJECT

private slots:
    void cleanup() { finish(); }

    void reportsReachTheEngine_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("expected");
        const QByteArray on = "[Options]\r\nDeliveryReports=1\r\n";
        QTest::newRow("off without a settings file") << QByteArray() << QStringList{} << false;
        QTest::newRow("on in the file") << on << QStringList{} << true;
        QTest::newRow("off in the file")
            << QByteArray("[Options]\r\nDeliveryReports=0\r\n") << QStringList{} << false;
        QTest::newRow("ticked") << QByteArray() << QStringList{"tick"} << true;
        QTest::newRow("unticked") << on << QStringList{"untick"} << false;
        QTest::newRow("settings restored") << on << QStringList{"restore"} << false;
        QTest::newRow("a new engine after the load") << on << QStringList{"new engine"} << true;
        QTest::newRow("a new engine after a tick")
            << QByteArray() << QStringList{"tick", "new engine"} << true;
        QTest::newRow("a new engine after an untick") << on << QStringList{"untick", "new engine"} << false;
    }
    void reportsReachTheEngine()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, steps);
        QFETCH(bool, expected);
        start(ini, {}, new ReportEngine);
        user().choosePage("TS5");
        for (const QString &step : steps) {
            if (step == QLatin1String("tick")) user().setChecked("cbDeliveryReports", true);
            if (step == QLatin1String("untick")) user().setChecked("cbDeliveryReports", false);
            if (step == QLatin1String("restore")) user().press("btnRestoreIni");
            // As the connection window puts a fresh engine in.
            if (step == QLatin1String("new engine")) m_f->setEngine(new ReportEngine);
        }
        QCOMPARE(user().isChecked("cbDeliveryReports"), expected);
        QCOMPARE(m_f->engine().statusReportRequest(), expected);
    }
};

QTEST_MAIN(TestReportOption)
#include "test_report_option.moc"
