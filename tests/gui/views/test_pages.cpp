// Page visibility from the settings page and the settings file, the page change, and the window magnet.
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/window_driver.h"

#include <QScreen>
#include <QTabWidget>
#include <QTest>

class TestPages : public QObject, testui::FakeWindow
{
    Q_OBJECT

    // The program with the [Options] lines given in its settings file (no file when none are given).
    void startWithOptions(const QByteArray &options = {})
    {
        start(options.isEmpty() ? QByteArray() : "[Options]\r\n" + options);
    }
    QStringList shownPages() const
    {
        auto *pages = user().widget<QTabWidget>("PC");
        QStringList out;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->isTabVisible(i)) out << pages->widget(i)->objectName();
        return out;
    }
    QString front() const { return user().widget<QTabWidget>("PC")->currentWidget()->objectName(); }
    // Loads the lines into the personalised mailing's list through its pop-up menu.
    void loadPersonalList(const QByteArray &bytes)
    {
        const QString file = filePath(QStringLiteral("list.txt"));
        writeFile(QStringLiteral("list.txt"), bytes);
        m_f->OpenDialog1 = [file] { return file; };
        user().pressMenuCommand("LB2", QStringLiteral("Загрузить"));
    }

private slots:
    void cleanup() { finish(); }

    void startUpPages_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("front");
        QTest::newRow("no file") << QByteArray() << QStringList{"TS1", "TS2", "TS3", "TS6", "TS5", "TS7"}
                                 << "TS1";
        QTest::newRow("SMSClient 0") << QByteArray("SMSClient=0\r\n")
                                     << QStringList{"TS2", "TS3", "TS6", "TS5", "TS7"} << "TS2";
        QTest::newRow("SMSClient and SendSMSMode1 0") << QByteArray("SMSClient=0\r\nSendSMSMode1=0\r\n")
                                                      << QStringList{"TS3", "TS6", "TS5", "TS7"} << "TS3";
        QTest::newRow("only the log page hidden")
            << QByteArray("Statistics=0\r\n") << QStringList{"TS1", "TS2", "TS3", "TS5", "TS7"} << "TS1";
        QTest::newRow("only the history hidden")
            << QByteArray("History=0\r\n") << QStringList{"TS1", "TS2", "TS3", "TS6", "TS5"} << "TS1";
        QTest::newRow("all five hidden")
            << QByteArray("SMSClient=0\r\nSendSMSMode1=0\r\nSendSMSMode2=0\r\nStatistics=0\r\nHistory=0\r\n")
            << QStringList{"TS5"} << "TS5";
    }
    void startUpPages()
    {
        QFETCH(QByteArray, options);
        QFETCH(QStringList, shown);
        QFETCH(QString, front);
        startWithOptions(options);
        QCOMPARE(shownPages(), shown);
        QCOMPARE(this->front(), front);
        QCOMPARE(user().isChecked("cb_enable_TS1"), shown.contains(QLatin1String("TS1")));
        QVERIFY(m_f->failedStartupSteps().isEmpty());
    }

    void boxesHideAndShowTabs()
    {
        start();
        user().choosePage("TS5");
        for (const char *box :
             {"cb_enable_TS1", "cb_enable_TS2", "cb_enable_TS3", "cb_enable_TS6", "cb_enable_TS7"})
            user().setChecked(box, false);
        QCOMPARE(shownPages(), QStringList{"TS5"});
        QCOMPARE(front(), QStringLiteral("TS5"));

        // A hidden page keeps working: the log still takes the line of a message sent.
        user().setChecked("cb_enable_TS1", true);
        QCOMPARE(shownPages(), (QStringList{"TS1", "TS5"}));
        user().choosePage("TS1");
        user().typePhone(QStringLiteral("+79161234567"));
        user().typeMessage(QStringLiteral("hi"));
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(user().log().size(), 1);
        user().choosePage("TS5");
        user().setChecked("cb_enable_TS1", false);

        user().setChecked("cb_enable_TS6", true);
        QCOMPARE(shownPages(), (QStringList{"TS6", "TS5"}));
        user().press("btnRestoreIni");
        QCOMPARE(shownPages(), (QStringList{"TS1", "TS2", "TS3", "TS6", "TS5", "TS7"}));
        QCOMPARE(front(), QStringLiteral("TS5"));
    }

    // The templates a personalised mailing sends are the memos as they stand when the page is entered; the
    // total shown stays as it was.
    void enteringThePersonalPageRebuildsTemplates()
    {
        start();
        user().choosePage("TS3");
        loadPersonalList("79000000001;Bob\r\n");
        user().choosePage("TS1");
        user().type("mem1_IsName", QStringLiteral("Hi #\n") + QString(200, QLatin1Char('x')));
        const QString total = user().text("edtKol_mes_mode3");

        user().choosePage("TS3");
        QCOMPARE(user().text("edtKol_mes_mode3"), total);
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 1);
        QCOMPARE(m_engine->sent.at(0).number, QStringLiteral("79000000001"));
        QVERIFY2(m_engine->sent.at(0).text.startsWith(QStringLiteral("Hi Bob")),
                 qPrintable(m_engine->sent.at(0).text));
        QVERIFY(m_engine->sent.at(0).text.endsWith(QString(200, QLatin1Char('x'))));
    }

    void defaultTemplatesAreReadyAtStart()
    {
        // The personalised page may be in front without the user entering it (the composer page hidden).
        startWithOptions("SMSClient=0\r\nSendSMSMode1=0\r\n");
        QCOMPARE(front(), QStringLiteral("TS3"));
        loadPersonalList("79000000001;Bob\r\n79000000002\r\n");
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 2);
        QVERIFY2(m_engine->sent.at(0).text.startsWith(QStringLiteral("Уваж. Bob")),
                 qPrintable(m_engine->sent.at(0).text));
        QVERIFY2(m_engine->sent.at(1).text.startsWith(QStringLiteral("Добрый день!")),
                 qPrintable(m_engine->sent.at(1).text));
    }

    void magnet()
    {
        start();
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        const QRect available = m_f->screen()->availableGeometry();
        const int y = available.y() + 40;

        m_f->move(available.x() + 5, y);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->frameGeometry().topLeft(), QPoint(available.x(), y), 5000);

        user().choosePage("TS5");
        user().setChecked("cbGlue", false);
        QVERIFY(!user().isChecked("cbGlue"));
        m_f->move(available.x() + 6, y);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->pos(), QPoint(available.x() + 6, y), 5000);
        QCoreApplication::processEvents(); // no late snap arrives
        QCOMPARE(m_f->pos(), QPoint(available.x() + 6, y));

        user().setChecked("cbGlue", true);
        m_f->move(available.x() + 7, y);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->frameGeometry().topLeft(), QPoint(available.x(), y), 5000);
    }

    // Off from the file: no edge of the screen pulls the window. (The offscreen screen is barely larger than
    // the smallest window, so only the top left corner can be tried alone.)
    void magnetOffFromTheSettingsFile()
    {
        startWithOptions("Glue=0\r\n");
        QVERIFY(!user().isChecked("cbGlue"));
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        const QRect available = m_f->screen()->availableGeometry();
        const QPoint near(available.x() + 6, available.y() + 6);
        m_f->move(near);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->frameGeometry().topLeft(), near, 5000);
        QCoreApplication::processEvents(); // no late snap arrives
        QCOMPARE(m_f->frameGeometry().topLeft(), near);
    }
};

QTEST_MAIN(TestPages)
#include "test_pages.moc"
