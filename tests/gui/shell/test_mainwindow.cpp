// The main window frame and the composer's figures, offscreen.
#include "core/modem/sms_engine.h"
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "support/ui.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <optional>

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tf> m_f;

    void setComposer(const QStringList &lines, int caretLine)
    {
        m_f->memMessages->setPlainText(lines.join(QLatin1Char('\n')));
        QTextCursor c(m_f->memMessages->document()->findBlockByNumber(caretLine));
        m_f->memMessages->setTextCursor(c);
        m_f->UpdateComposerStats();
    }
    QList<int> figures() const
    {
        return {m_f->edtLen->text().toInt(), m_f->edtKol_mes->text().toInt(), m_f->lblAllSMS->text().toInt()};
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_f = std::make_unique<Tf>(m_dir->path());
    }
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
    }

    void pagesInTabOrder()
    {
        const QStringList names{"TS1", "TS2", "TS3", "TS6", "TS5"};
        const QStringList captions{"SMS-клиент", "Рассылка (режим 1)", "Рассылка (режим 2)", "Статистика",
                                   "Настройки"};
        QCOMPARE(m_f->PC->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(m_f->PC->widget(i)->objectName(), names[i]);
            QCOMPARE(m_f->PC->tabText(i), captions[i]);
        }
        QCOMPARE(m_f->PC->currentWidget(), m_f->TS1);
    }

    void startUpState()
    {
        QVERIFY(!m_f->btnStop->isEnabled());
        QVERIFY(m_f->AppFolder.endsWith(QLatin1Char('/')));
        // Loading the interval into its field reports it, as a change by the user would.
        QCOMPARE(m_f->edtInterval->text(), QStringLiteral("120"));
        QVERIFY(m_f->failedStartupSteps().isEmpty());
        QCOMPARE(m_f->minimumSize(), QSize(800, 595));
        QCOMPARE(m_f->maximumSize(), QSize(1600, 1200));
        QVERIFY(m_f->lbPhoneStorage->isHidden());
        QVERIFY(m_f->memMessagesBuf->isHidden());
    }

    void everyControlFoundByName()
    {
        for (const char *name : {"btnSend",
                                 "rgSendMode",
                                 "edLimitPhone1",
                                 "edtSMS_Sended1",
                                 "acLabel1",
                                 "lblR",
                                 "lblD",
                                 "lblS",
                                 "lblTrace",
                                 "btnStop",
                                 "lbInputMessages",
                                 "edtPhone",
                                 "cmbNames",
                                 "memMessages",
                                 "cbSign",
                                 "edtSign",
                                 "rgTextAsSMS",
                                 "edtLen",
                                 "edtKol_mes",
                                 "lblAllSMS",
                                 "LB",
                                 "LB2",
                                 "LB_Log",
                                 "mem1_IsName",
                                 "mem2_NoName",
                                 "edtKolMes_Mode2",
                                 "edtKol_mes_mode2",
                                 "edtKolMes_Mode3",
                                 "edtKol_mes_mode3",
                                 "cbAutoReceive",
                                 "edtInterval",
                                 "cbReceivedSMS",
                                 "cbShowSMS",
                                 "cb_enable_TS1",
                                 "cb_enable_TS2",
                                 "cb_enable_TS3",
                                 "cb_enable_TS6",
                                 "cbGlue",
                                 "cbAlarmLimit",
                                 "cbAlarmFinish",
                                 "btnRestoreIni",
                                 "btnSaveIni",
                                 "pnlLogo",
                                 "imgLogo",
                                 "pnlOptions"})
            QVERIFY2(m_f->findChild<QWidget *>(QLatin1String(name)), name);
        for (const char *name : {"N1_2_Txt2Str", "N1_2_Str2Txt", "N1_1_Check", "N1_1_Operator", "N8",
                                 "N2_1_Sorted", "N3_1_Rus2Tr", "N6_Save"})
            QVERIFY2(m_f->findChild<QAction *>(QLatin1String(name)), name);
    }

    void closeRefusal_data()
    {
        QTest::addColumn<bool>("sending");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("trace");
        const QString s = "Невозможно закрыть программу\n(выполняется отправка SMS, дождитесь завершения)";
        const QString r = "Невозможно закрыть программу\n(выполняется чтение SMS, дождитесь завершения)";
        const QString d = "Невозможно закрыть программу\n(операция удаления SMS, дождитесь завершения)";
        QTest::newRow("idle closes") << false << false << false << QString();
        QTest::newRow("sending") << true << false << false << s;
        QTest::newRow("reading") << false << true << false << r;
        QTest::newRow("deleting") << false << false << true << d;
        QTest::newRow("reading and deleting: deleting wins") << false << true << true << d;
        QTest::newRow("all three: deleting wins") << true << true << true << d;
        QTest::newRow("sending and reading: reading wins") << true << true << false << r;
    }
    void closeRefusal()
    {
        QFETCH(bool, sending);
        QFETCH(bool, reading);
        QFETCH(bool, deleting);
        QFETCH(QString, trace);
        m_f->show();
        std::optional<BusyState::Guard> sendingGuard, readingGuard, deletingGuard;
        if (sending) sendingGuard.emplace(m_f->busy(), BusyState::Kind::Sending);
        if (reading) readingGuard.emplace(m_f->busy(), BusyState::Kind::Reading);
        if (deleting) deletingGuard.emplace(m_f->busy(), BusyState::Kind::Deleting);
        const BusyState::Guard clearing(m_f->busy(), BusyState::Kind::ClearingInbox); // never guards closing
        const BusyState::Guard typing(m_f->busy(), BusyState::Kind::Typing);
        const bool closed = m_f->close();
        QCOMPARE(closed, trace.isEmpty());
        if (!trace.isEmpty()) {
            QCOMPARE(m_f->lblTrace->text(), trace);
            QVERIFY(m_f->isVisible());
        }
    }

    void closeRefusedInTrayShowsTheNotice()
    {
        const BusyState::Guard sending(m_f->busy(), BusyState::Kind::Sending);
        m_f->InTray = true;
        QVERIFY(!m_f->close());
        QVERIFY(!m_f->lblNotice->isHidden());
        QVERIFY(m_f->lblNotice->text().contains(QStringLiteral("выполняется отправка SMS")));
    }

    void indicatorsFollowFlags()
    {
        const QColor grey(128, 128, 128);
        auto colour = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
        std::optional<BusyState::Guard> reading(std::in_place, m_f->busy(), BusyState::Kind::Reading);
        std::optional<BusyState::Guard> deleting(std::in_place, m_f->busy(), BusyState::Kind::Deleting);
        std::optional<BusyState::Guard> sending(std::in_place, m_f->busy(), BusyState::Kind::Sending);
        QTRY_COMPARE(colour(m_f->lblR), QColor(0, 0, 255));
        QTRY_COMPARE(colour(m_f->lblD), QColor(255, 255, 0));
        QTRY_COMPARE(colour(m_f->lblS), QColor(255, 0, 0));
        reading.reset(), deleting.reset(), sending.reset();
        QTRY_COMPARE(colour(m_f->lblR), grey);
        QTRY_COMPARE(colour(m_f->lblD), grey);
        QTRY_COMPARE(colour(m_f->lblS), grey);
    }

    void composerFigures_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("oneMessage");
        QTest::addColumn<QList<int>>("expected"); // chars left, parts, total
        const QString l100(100, QLatin1Char('x')), l200(200, QLatin1Char('y'));
        QTest::newRow("empty memo") << QStringList{} << 0 << false << QList<int>{160, 0, 0};
        QTest::newRow("separate, caret on first")
            << QStringList{l100, l200} << 0 << false << QList<int>{60, 1, 3};
        QTest::newRow("separate, caret on second")
            << QStringList{l100, l200} << 1 << false << QList<int>{106, 2, 3};
        QTest::newRow("separate, Cyrillic line")
            << QStringList{QString(71, QChar(0x0416))} << 0 << false << QList<int>{55, 2, 2};
        // Joined with the marker, the way the text is sent: "ab~cd" is 5 characters.
        QTest::newRow("one message") << QStringList{"ab", "cd"} << 0 << true << QList<int>{155, 1, 1};
        QTest::newRow("one message with blanks")
            << QStringList{"a b", "c"} << 1 << true << QList<int>{155, 1, 1};
        QTest::newRow("one message over a part")
            << QStringList{l100, l100} << 0 << true << QList<int>{105, 2, 2};
    }
    void composerFigures()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, caret);
        QFETCH(bool, oneMessage);
        QFETCH(QList<int>, expected);
        if (oneMessage) m_f->rgTextAsSMSOne->click();
        setComposer(lines, caret);
        QCOMPARE(figures(), expected);
    }

    void signatureCountsInFigures()
    {
        m_f->edtSign->setText(QStringLiteral("abcde"));
        m_f->cbSign->click();
        setComposer({QString()}, 0);
        QCOMPARE(figures(), (QList<int>{155, 1, 0}));
    }

    // The indicators change with the state itself: no poll comes between.
    void indicatorsChangeAtOnce()
    {
        auto colour = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
        {
            const BusyState::Guard sending(m_f->busy(), BusyState::Kind::Sending);
            QCOMPARE(colour(m_f->lblS), QColor(255, 0, 0));
            QCOMPARE(colour(m_f->lblR), QColor(128, 128, 128));
        }
        QCOMPARE(colour(m_f->lblS), QColor(128, 128, 128));
    }

    void typingRecountsAndMarksTyping()
    {
        m_f->show();
        m_f->memMessages->setFocus();
        testui::typeText(m_f->memMessages, QStringLiteral("Привет"));
        QVERIFY(m_f->busy().isTyping());
        QCOMPARE(figures(), (QList<int>{64, 1, 1}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isTyping(), 5000);
    }

    void textToLineAndBack()
    {
        setComposer({"Привет", "до встречи  "}, 0);
        m_f->findChild<QAction *>("N1_2_Txt2Str")->trigger();
        QCOMPARE(m_f->memMessages->toPlainText(), QStringLiteral("Привет~до встречи"));
        QCOMPARE(m_f->lblAllSMS->text(), QStringLiteral("1"));
        m_f->memMessages->setPlainText(QStringLiteral("a~b~"));
        m_f->findChild<QAction *>("N1_2_Str2Txt")->trigger();
        QCOMPARE(m_f->memMessages->toPlainText(), QStringLiteral("a\nb\n"));
    }

    void textCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("compress") << "N1_2_Compress"
                                  << "Hello , world !"
                                  << "Hello,world!";
        QTest::newRow("decompress") << "N1_2_DeCompress"
                                    << "a,b,c"
                                    << "a, b, c";
        QTest::newRow("to translit") << "N1_2_RusTr"
                                     << "Щука"
                                     << "Schuka";
        QTest::newRow("from translit") << "N1_2_Tr2Rus"
                                       << "Schuka"
                                       << "Щука";
        QTest::newRow("clear") << "N1_2_Clear"
                               << "text"
                               << "";
    }
    void textCommands()
    {
        QFETCH(QString, action);
        QFETCH(QString, before);
        QFETCH(QString, after);
        setComposer({before}, 0);
        m_f->findChild<QAction *>(action)->trigger();
        QCOMPARE(m_f->memMessages->toPlainText(), after);
    }

    void doubleClickClearsTheComposer()
    {
        m_f->show();
        setComposer({"one", "two"}, 0);
        QTest::mouseDClick(m_f->memMessages->viewport(), Qt::LeftButton);
        QCOMPARE(m_f->memMessages->toPlainText(), QString());
        QCOMPARE(m_f->lblAllSMS->text(), QStringLiteral("0"));
    }

    void settingsSurviveARestart()
    {
        m_f->edLimitPhone1->setText(QString());
        m_f->SentCount = 7;
        m_f->edtSign->setText(QStringLiteral("-- Иван"));
        m_f->cbShowSMS->setChecked(false);
        m_f->cbAlarmLimit->setChecked(true);
        m_f->edtInterval->setText(QString()); // an emptied field saves the interval in force
        m_f->SMS1->setPort(QStringLiteral("COM12"));
        m_f->btnSaveIni->click();

        Tf again(m_dir->path());
        QCOMPARE(again.edLimitPhone1->text(), QString());
        QCOMPARE(again.SendLimit, -1);
        QCOMPARE(again.SentCount, 7);
        QCOMPARE(again.edtSign->text(), QStringLiteral("-- Иван"));
        QVERIFY(!again.cbShowSMS->isChecked());
        QVERIFY(again.cbAlarmLimit->isChecked());
        QCOMPARE(again.edtInterval->text(), QStringLiteral("120"));
        QCOMPARE(again.Modem.COMPort, 12);
    }

    // Every box of the settings page writes its option as it changes, and a load puts the file's value into
    // both: a rule reading the option never sees anything but what the box shows.
    void optionsFollowTheirBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("option");
        const char *boxes[] = {"cbAutoReceive", "cbReceivedSMS", "cbShowSMS",     "cb_enable_TS1",
                               "cb_enable_TS2", "cb_enable_TS3", "cb_enable_TS6", "cbGlue",
                               "cbAlarmLimit",  "cbAlarmFinish"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(boxes[i]) << QString::fromLatin1(boxes[i]) << i;
    }
    void optionsFollowTheirBoxes()
    {
        QFETCH(QString, box);
        QFETCH(int, option);
        bool Options::*const fields[] = {
            &Options::AutoReceive,  &Options::InfoAboutReceivedSMS, &Options::ShowSMS,    &Options::SMSClient,
            &Options::SendSMSMode1, &Options::SendSMSMode2,         &Options::Statistics, &Options::Glue,
            &Options::AlarmLimit,   &Options::AlarmFinish};
        m_f->cbAutoReceive->setChecked(true); // the notice stays ticked only beside the automatic check
        auto *b = m_f->findChild<QCheckBox *>(box);
        QVERIFY(b);
        QCOMPARE(m_f->options().*fields[option], b->isChecked());
        const bool want = !b->isChecked();
        b->click();
        QCOMPARE(b->isChecked(), want);
        QCOMPARE(m_f->options().*fields[option], want);
        m_f->btnSaveIni->click();

        Tf again(m_dir->path());
        QCOMPARE(again.findChild<QCheckBox *>(box)->isChecked(), want);
        QCOMPARE(again.options().*fields[option], want);
    }

    // Numbers the program writes into its fields itself are shown whole, and a touch of the field by the
    // user keeps them: a field that cut them would make the cut value real.
    void storedNumbersShownWhole_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("limit of a million") << QByteArray("[Limit]\r\nPhone1=1000000\r\n") << "edLimitPhone1"
                                            << "1000000";
        QTest::newRow("largest limit") << QByteArray("[Limit]\r\nPhone1=2147483647\r\n") << "edLimitPhone1"
                                       << "2147483647";
        QTest::newRow("smallest limit") << QByteArray("[Limit]\r\nPhone1=-2147483648\r\n") << "edLimitPhone1"
                                        << "-2147483648";
        QTest::newRow("interval of minus a million")
            << QByteArray("[Options]\r\nInterval=-1000000\r\n") << "edtInterval"
            << "-1000000";
        QTest::newRow("smallest interval")
            << QByteArray("[Options]\r\nInterval=-2147483648\r\n") << "edtInterval"
            << "-2147483648";
    }
    void storedNumbersShownWhole()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        m_f.reset();
        QFile file(m_dir->filePath(QStringLiteral("_config_.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        m_f = std::make_unique<Tf>(m_dir->path());
        m_f->show();
        const auto value = [&] { return field == "edtInterval" ? m_f->CheckInterval : m_f->SendLimit; };

        auto *edit = m_f->findChild<QLineEdit *>(field);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(value(), shown.toInt());

        // A touch: the last digit taken back and typed again.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        testui::typeText(edit, shown.right(1));
        QCOMPARE(edit->text(), shown);
        QCOMPARE(value(), shown.toInt());

        // Saving keeps the limit; an interval below the shortest is raised to it, in the field as well.
        m_f->btnSaveIni->click();
        const bool interval = field == "edtInterval";
        const QString saved = interval ? QStringLiteral("5") : shown;
        QCOMPARE(edit->text(), saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray line = (interval ? "Interval=" : "Phone1=") + saved.toLatin1() + "\r\n";
        QVERIFY2(bytes.contains(line), bytes.constData());
    }

    void limitTypedPastTheRangeIsRefused()
    {
        // What the field shows is what the program holds: a limit it could not hold is not typed at all.
        m_f->show();
        m_f->edLimitPhone1->setFocus();
        m_f->edLimitPhone1->selectAll();
        testui::typeText(m_f->edLimitPhone1, QStringLiteral("99999999999"));
        QCOMPARE(m_f->edLimitPhone1->text(), QStringLiteral("999999999"));
        QCOMPARE(m_f->SendLimit, 999999999);
    }

    void restoreWritesTheRestoredValues()
    {
        m_f->edLimitPhone1->setText(QStringLiteral("10"));
        m_f->SentCount = 9;
        m_f->btnRestoreIni->click();
        QCOMPARE(m_f->edLimitPhone1->text(), QStringLiteral("50"));
        QCOMPARE(m_f->edtSMS_Sended1->text(), QStringLiteral("0"));
        QFile ini(m_dir->filePath(QStringLiteral("_config_.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray bytes = ini.readAll();
        QVERIFY(bytes.contains("BaudRate=115200\r\n"));
        QVERIFY(bytes.contains("Timeout=120000\r\n"));
        QVERIFY(bytes.indexOf("[Limit]") < bytes.indexOf("[Sended]"));
        QVERIFY(bytes.indexOf("[Modem]") < bytes.indexOf("[SMSMode]"));
    }

    void settingsPanelCentredOnResize()
    {
        m_f->show();
        m_f->PC->setCurrentWidget(m_f->TS5);
        m_f->resize(1200, 800);
        QTRY_COMPARE(m_f->pnlOptions->x(), (m_f->pnlLogo->width() - m_f->imgLogo->width()) / 2);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
