// Page visibility from the settings page and the settings file, the page change, and the window magnet.
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/text.h"
#include "support/window_driver.h"

#include <QFile>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test function gets a fresh temporary folder from init(). start() then builds the window
// over that folder, so a settings file written for one data row never reaches the next.
class TestPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tf> m_f;
    FakeEngine *m_engine = nullptr; // owned by the window

    testui::WindowDriver user() const { return testui::WindowDriver(m_f.get()); }

    // Must run after init(), because it writes into m_dir. Empty options write no _config_.ini at
    // all, so the window starts on its defaults (the "no file" row). Otherwise the bytes follow an
    // "[Options]" section header with CRLF line ends.
    void start(const QByteArray &options = {})
    {
        if (!options.isEmpty())
            writeBytes(m_dir->filePath(QStringLiteral("_config_.ini")), "[Options]\r\n" + options);
        m_f = std::make_unique<Tf>(m_dir->path());
        // The engine is handed over after construction. cleanup() only nulls this pointer and
        // never deletes it.
        m_engine = new FakeEngine;
        m_f->setEngine(m_engine);
    }
    // Tabs come out in tab index order, whatever order they were shown in. count() includes hidden
    // tabs, so isTabVisible filters them. For example, Statistics=0 gives TS1, TS2, TS3, TS5, with
    // TS6 dropped from between TS3 and TS5.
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
        const QString file = m_dir->filePath(QStringLiteral("list.txt"));
        writeBytes(file, bytes);
        // The lambda captures the path by value and answers the open-file call with it, so no
        // dialog appears and the load reads list.txt.
        m_f->OpenDialog1 = [file] { return file; };
        user().pressMenuCommand("LB2", QStringLiteral("Загрузить"));
    }

private slots:
    // A new QTemporaryDir per test function keeps settings and list files apart.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // The window goes before the folder it was started over. The engine pointer is cleared
        // rather than deleted.
        m_f.reset();
        m_engine = nullptr;
        m_dir.reset();
    }

    // In each row, the front tab is the first visible one. For example, SMSClient=0 hides TS1, so
    // TS2 comes to the front; with all four options at 0, only TS5 is left.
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
        start(options);
        QCOMPARE(shownPages(), shown);
        QCOMPARE(this->front(), front);
        // The enable checkbox must mirror whether TS1 is shown, whether it was read from the file
        // or not.
        QCOMPARE(user().isChecked("cb_enable_TS1"), shown.contains(QLatin1String("TS1")));
        QVERIFY(m_f->failedStartupSteps().isEmpty());
    }

    void boxesHideAndShowTabs()
    {
        start();
        // TS5 is brought to the front first, so hiding the other four leaves the current tab where
        // it was.
        user().choosePage("TS5");
        for (const char *box : {"cb_enable_TS1", "cb_enable_TS2", "cb_enable_TS3", "cb_enable_TS6"})
            user().setChecked(box, false);
        QCOMPARE(shownPages(), QStringList{"TS5"});
        QCOMPARE(front(), QStringLiteral("TS5"));

        // A hidden page keeps working: the log still takes the line of a message sent.
        user().setChecked("cb_enable_TS1", true);
        // TS1 reappears ahead of TS5, in its own tab position.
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
        // Restoring shows all five tabs again but leaves TS5 in front.
        user().press("btnRestoreIni");
        QCOMPARE(shownPages(), (QStringList{"TS1", "TS2", "TS3", "TS6", "TS5"}));
        QCOMPARE(front(), QStringLiteral("TS5"));
    }

    // The templates a personalised mailing sends are the memos as they stand when the page is entered; the
    // total shown stays as it was.
    void enteringThePersonalPageRebuildsTemplates()
    {
        start();
        user().choosePage("TS3");
        // The list is loaded before the memo is edited. The template edited afterwards on TS1 must
        // still reach the send, since the templates are rebuilt on entering TS3.
        loadPersonalList("79000000001;Bob\r\n");
        user().choosePage("TS1");
        // The marker after "Hi" is filled with the name from the list ("Bob"). The 200 characters
        // after it must arrive whole at the end of the sent text.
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
        start("SMSClient=0\r\nSendSMSMode1=0\r\n");
        QCOMPARE(front(), QStringLiteral("TS3"));
        // The first line carries a name and the second carries none, so each of the two sends
        // starts with a different default template.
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
        QVERIFY(QTest::qWaitForWindowExposed(m_f.get()));
        const QRect available = m_f->screen()->availableGeometry();
        // Being 40 pixels below the top keeps the top edge out of reach, so only the left edge can
        // pull.
        const int y = available.y() + 40;

        // Five pixels from the left edge, the frame must snap to available.x(). QTRY waits because
        // the snap is not synchronous.
        m_f->move(available.x() + 5, y);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->frameGeometry().topLeft(), QPoint(available.x(), y), 5000);

        user().choosePage("TS5");
        user().setChecked("cbGlue", false);
        QVERIFY(!user().isChecked("cbGlue"));
        // With the box off, six pixels must hold, and must still hold after further events are
        // processed.
        m_f->move(available.x() + 6, y);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->pos(), QPoint(available.x() + 6, y), 5000);
        QCoreApplication::processEvents(); // no late snap arrives
        QCOMPARE(m_f->pos(), QPoint(available.x() + 6, y));

        user().setChecked("cbGlue", true);
        // Once the box is back on, seven pixels snaps to the edge again.
        m_f->move(available.x() + 7, y);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->frameGeometry().topLeft(), QPoint(available.x(), y), 5000);
    }

    // Off from the file: no edge of the screen pulls the window. (The offscreen screen is barely larger than
    // the smallest window, so only the top left corner can be tried alone.)
    void magnetOffFromTheSettingsFile()
    {
        start("Glue=0\r\n");
        QVERIFY(!user().isChecked("cbGlue"));
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f.get()));
        const QRect available = m_f->screen()->availableGeometry();
        // Six pixels in from both edges is within reach of both the left and top edges, so any
        // pull would show at this corner.
        const QPoint near(available.x() + 6, available.y() + 6);
        m_f->move(near);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->frameGeometry().topLeft(), near, 5000);
        QCoreApplication::processEvents(); // no late snap arrives
        QCOMPARE(m_f->frameGeometry().topLeft(), near);
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
