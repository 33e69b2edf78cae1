// Page visibility from the settings page and the settings file, the page change, and the window magnet.
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/form_magnet.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList shownPages(const Tf &f)
{
    QStringList out;
    for (int i = 0; i < f.PC->count(); ++i)
        if (f.PC->isTabVisible(i)) out << f.PC->widget(i)->objectName();
    return out;
}

} // namespace

class TestPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    std::unique_ptr<Tf> startWith(const QByteArray &options)
    {
        QFile ini(m_dir->filePath(QStringLiteral("_config_.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return nullptr;
        ini.write("[Options]\r\n" + options);
        ini.close();
        return std::make_unique<Tf>(m_dir->path());
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void startUpPages_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("front");
        QTest::newRow("no file") << QByteArray() << QStringList{"TS1", "TS2", "TS3", "TS6", "TS5"} << "TS1";
        QTest::newRow("SMSClient 0") << QByteArray("SMSClient=0\r\n")
                                     << QStringList{"TS2", "TS3", "TS6", "TS5"} << "TS2";
        QTest::newRow("SMSClient and SendSMSMode1 0")
            << QByteArray("SMSClient=0\r\nSendSMSMode1=0\r\n") << QStringList{"TS3", "TS6", "TS5"} << "TS3";
        QTest::newRow("only the log page hidden")
            << QByteArray("Statistics=0\r\n") << QStringList{"TS1", "TS2", "TS3", "TS5"} << "TS1";
        QTest::newRow("all four hidden")
            << QByteArray("SMSClient=0\r\nSendSMSMode1=0\r\nSendSMSMode2=0\r\nStatistics=0\r\n")
            << QStringList{"TS5"} << "TS5";
    }
    void startUpPages()
    {
        QFETCH(QByteArray, options);
        QFETCH(QStringList, shown);
        QFETCH(QString, front);
        const std::unique_ptr<Tf> f = startWith(options);
        QVERIFY(f);
        QCOMPARE(shownPages(*f), shown);
        QCOMPARE(f->PC->currentWidget()->objectName(), front);
        QCOMPARE(f->cb_enable_TS1->isChecked(), shown.contains(QLatin1String("TS1")));
        QVERIFY(f->failedStartupSteps().isEmpty());
    }

    void boxesHideAndShowTabs()
    {
        Tf f(m_dir->path());
        f.PC->setCurrentWidget(f.TS5);
        for (QCheckBox *box : {f.cb_enable_TS1, f.cb_enable_TS2, f.cb_enable_TS3, f.cb_enable_TS6})
            box->click();
        QCOMPARE(shownPages(f), QStringList{"TS5"});
        QCOMPARE(f.PC->currentWidget(), f.TS5);

        // A hidden page keeps working: the log still takes lines.
        f.AddLogLine("line");
        QCOMPARE(f.LB_Log->count(), 1);

        f.cb_enable_TS6->click();
        QCOMPARE(shownPages(f), (QStringList{"TS6", "TS5"}));
        f.btnRestoreIniClick();
        QCOMPARE(shownPages(f), (QStringList{"TS1", "TS2", "TS3", "TS6", "TS5"}));
        QCOMPARE(f.PC->currentWidget(), f.TS5);
    }

    void enteringThePersonalPageRebuildsTemplates()
    {
        Tf f(m_dir->path());
        f.setListLines(f.LB2, {"79000000001;Bob"});
        f.ShowPersonalFigures();
        const QString total = f.edtKol_mes_mode3->text();
        // Changed without a change event: the templates lag until the page is entered.
        f.mem1_IsName->blockSignals(true);
        f.mem1_IsName->setPlainText(QStringLiteral("Hi #\n") + QString(200, QLatin1Char('x')));
        f.mem1_IsName->blockSignals(false);
        QVERIFY(!f.PersonalTemplate.startsWith("Hi #"));

        f.PC->setCurrentWidget(f.TS3);
        QCOMPARE(f.PersonalTemplate, "Hi #~" + QByteArray(200, 'x'));
        QCOMPARE(f.edtKol_mes_mode3->text(), total);
    }

    void defaultTemplatesAreReadyAtStart()
    {
        // The personalised page may be in front without the user entering it (the composer page hidden).
        const std::unique_ptr<Tf> f = startWith("SMSClient=0\r\nSendSMSMode1=0\r\n");
        QVERIFY(f);
        QCOMPARE(f->PC->currentWidget(), f->TS3);
        QVERIFY(f->PersonalTemplate.startsWith(cp1251::fromUnicode(QStringLiteral("Уваж. ####"))));
        QVERIFY(f->GeneralTemplate.startsWith(cp1251::fromUnicode(QStringLiteral("Добрый день!~"))));
    }

    void magnet()
    {
        Tf f(m_dir->path());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QRect available = f.screen()->availableGeometry();
        const int y = available.y() + 40;

        f.move(available.x() + 5, y);
        QTRY_COMPARE_WITH_TIMEOUT(f.frameGeometry().topLeft(), QPoint(available.x(), y), 5000);

        f.cbGlue->click();
        QVERIFY(!f.cbGlue->isChecked());
        f.move(available.x() + 6, y);
        QTRY_COMPARE_WITH_TIMEOUT(f.pos(), QPoint(available.x() + 6, y), 5000);
        QCoreApplication::processEvents(); // no late snap arrives
        QCOMPARE(f.pos(), QPoint(available.x() + 6, y));

        f.cbGlue->click();
        f.move(available.x() + 7, y);
        QTRY_COMPARE_WITH_TIMEOUT(f.frameGeometry().topLeft(), QPoint(available.x(), y), 5000);
    }

    void magnetOffFromTheSettingsFile()
    {
        const std::unique_ptr<Tf> f = startWith("Glue=0\r\n");
        QVERIFY(f);
        QVERIFY(!f->cbGlue->isChecked());
        const SnapEdges e = f->FormMagnet1->screenEdges();
        QVERIFY(!e.left && !e.top && !e.right && !e.bottom);
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
