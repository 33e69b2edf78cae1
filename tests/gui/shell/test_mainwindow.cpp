// The main window frame and the composer's figures, offscreen, driven the way the user does.
#include "core/text/cp1251.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/appearance.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/text.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <functional>
#include <iterator>
#include <utility>

namespace {

// An inbox that lets the test act while the phone is still at work on a read or a delete: the step given runs
// once, inside the next refresh (or delete), before the phone answers.
class HoldingInbox : public FakeInbox
{
public:
    std::function<void()> duringRefresh;
    std::function<void()> duringDelete;

    bool refresh(int kind) override
    {
        if (auto step = std::exchange(duringRefresh, nullptr)) step();
        return FakeInbox::refresh(kind);
    }
    bool deleteItem(int position) override
    {
        if (auto step = std::exchange(duringDelete, nullptr)) step();
        return FakeInbox::deleteItem(position);
    }
};

class HoldingEngine : public FakeEngine
{
public:
    HoldingInbox held;
    SmsInbox &inbox() override { return held; }
};

const QColor kGrey(128, 128, 128);
const QColor kReadingBlue(0, 0, 255);
const QColor kDeletingYellow(255, 255, 0);
const QColor kSendingRed(255, 0, 0);

} // namespace

class TestMainWindow : public QObject, testui::FakeWindow
{
    Q_OBJECT

    HoldingEngine *m_holding = nullptr; // m_engine as its own kind, for its inbox
    std::function<void()> m_duringSend; // runs once, inside the next send, before the phone answers

    QByteArray ini() const { return readBytes(filePath(QStringLiteral("_config_.ini"))); }
    // The program over the settings file given (none when empty, or the one left by the last run).
    void startWindow(const QByteArray &ini = {})
    {
        m_holding = new HoldingEngine;
        m_holding->onSend = [this] {
            if (auto step = std::exchange(m_duringSend, nullptr)) step();
        };
        start(ini, {}, m_holding);
    }

    // Types the lines into the composer and puts the caret at the start of the given line with the keyboard.
    void compose(const QStringList &lines, int caretLine)
    {
        user().typeMessage(lines.join(QLatin1Char('\n')));
        auto *memo = user().widget<QPlainTextEdit>("memMessages");
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < caretLine; ++i)
            QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_Home);
    }
    QList<int> figures() const
    {
        return {user().text("edtLen").toInt(), user().text("edtKol_mes").toInt(),
                user().widget<QLabel>("lblAllSMS")->text().toInt()};
    }
    QColor colour(const char *indicator) const
    {
        return user().widget<QLabel>(indicator)->palette().color(QPalette::WindowText);
    }
    void composerCommand(const QString &caption) const { user().pressMenuCommand("memMessages", caption); }

    // A message from +79160000001 read into the incoming list and its line chosen, ready to be deleted.
    void readOneMessage()
    {
        InboxMessage message;
        message.sender = QStringLiteral("+79160000001");
        message.text = QStringLiteral("text 1");
        message.timestamp = QDateTime(QDate(2009, 3, 5), QTime(14, 7), QTimeZone(3 * 3600));
        message.storage = QStringLiteral("ME");
        m_holding->held.messages = {message};
        user().pressMenuCommand("lbInputMessages", QStringLiteral("Получить входящие сообщения"));
        QCOMPARE(user().incoming().size(), 1);
        user().clickLine("lbInputMessages", 0);
    }
    // Starts the work of the first kind and, while the phone is at it, the next one, and so on; the step runs
    // while all of them are at the phone.
    void startWork(QStringList kinds, const std::function<void()> &step)
    {
        if (kinds.isEmpty()) {
            step();
            return;
        }
        const QString kind = kinds.takeFirst();
        // The work is really at the phone when the next step comes.
        auto next = [this, kinds, step, kind] {
            const BusyState &busy = m_f->busy();
            const bool atWork = kind == QLatin1String("sending")    ? busy.isSending()
                                : kind == QLatin1String("reading")  ? busy.isReading()
                                : kind == QLatin1String("deleting") ? busy.isDeleting()
                                : kind == QLatin1String("clearing") ? busy.isClearingInbox()
                                                                    : busy.isTyping();
            QVERIFY2(atWork, qPrintable(kind));
            startWork(kinds, step);
        };
        if (kind == QLatin1String("sending")) {
            m_duringSend = next;
            user().pressSend();
        } else if (kind == QLatin1String("reading")) {
            m_holding->held.duringRefresh = next;
            user().pressMenuCommand("lbInputMessages", QStringLiteral("Получить входящие сообщения"));
        } else if (kind == QLatin1String("deleting")) {
            m_holding->held.duringDelete = next;
            user().pressMenuCommand("lbInputMessages", QStringLiteral("Удалить выбранное сообщение"));
        } else if (kind == QLatin1String("clearing")) {
            m_holding->held.duringRefresh = next;
            user().pressMenuCommand("lbInputMessages", QStringLiteral("Удалить все сообщения"));
        } else if (kind == QLatin1String("typing")) {
            user().typeMessage(QStringLiteral("abc"));
            QVERIFY(m_f->busy().isTyping());
            next();
        } else {
            QFAIL(qPrintable(kind));
        }
    }
    // What each kind of work needs before it can start: a message shown to delete, a number and a text.
    void prepareWork(const QStringList &kinds)
    {
        if (kinds.contains(QLatin1String("deleting")) || kinds.contains(QLatin1String("clearing")))
            readOneMessage();
        if (kinds.contains(QLatin1String("sending"))) {
            user().typePhone(QStringLiteral("+79161234567"));
            user().typeMessage(QStringLiteral("hi"));
            user().tick("tmrKeyboard"); // the typing pause is over
            QVERIFY(!m_f->busy().isTyping());
        }
    }

private slots:
    void init() { startWindow(); }
    void cleanup()
    {
        m_holding = nullptr;
        finish();
    }

    void pagesInTabOrder()
    {
        const QStringList names{"TS1", "TS2", "TS3", "TS6", "TS5", "TS7"};
        const QStringList captions{"SMS-клиент", "Рассылка (режим 1)", "Рассылка (режим 2)",
                                   "Статистика", "Настройки",          "История"};
        auto *pages = user().widget<QTabWidget>("PC");
        QCOMPARE(pages->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
            QCOMPARE(pages->tabText(i), captions[i]);
        }
        QCOMPARE(pages->currentWidget(), user().widget("TS1"));
    }

    // At the window's least size, in the program's own look, every page's name shows: none hides behind the
    // tab bar's scroll arrows.
    void everyTabShowsAtDefaultWidth()
    {
        const QFont font = QApplication::font();
        const QPalette palette = QApplication::palette();
        const auto restore = qScopeGuard([&] {
            QApplication::setFont(font);
            QApplication::setPalette(palette);
        });
        applyAppearance(*qApp);
        m_f->resize(m_f->minimumSize());
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        auto *pages = user().widget<QTabWidget>("PC");
        QTabBar *bar = pages->tabBar();
        QTRY_COMPARE_WITH_TIMEOUT(m_f->width(), 800, 5000);
        for (int i = 0; i < pages->count(); ++i) {
            QVERIFY2(pages->isTabVisible(i), qPrintable(pages->tabText(i)));
            QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(pages->tabText(i)));
        }
        for (const QToolButton *arrow : bar->findChildren<QToolButton *>())
            QVERIFY(!arrow->isVisible());
    }

    void startUpState()
    {
        QVERIFY(!user().isEnabled("btnStop"));
        // Loading the interval into its field reports it, as a change by the user would.
        QCOMPARE(user().text("edtInterval"), QStringLiteral("120"));
        QVERIFY(m_f->failedStartupSteps().isEmpty());
        QCOMPARE(m_f->minimumSize(), QSize(800, 595));
        QCOMPARE(m_f->maximumSize(), QSize(1600, 1200));
        QVERIFY(user().widget("lbPhoneStorage")->isHidden());
        // The files are looked for in the program's folder itself, not beside it.
        user().press("btnSaveIni");
        QVERIFY(QFile::exists(filePath(QStringLiteral("_config_.ini"))));
    }

    // The start shows the main window first; the connection window and the icon follow its first paint, and
    // the connection window, application-modal, keeps every command of the main window until it is closed.
    void startShowsTheConnectionWindowOverThePaintedWindow()
    {
        startProgram(*m_program);
        Tf3 &f3 = *m_program->f3;
        QVERIFY(m_f->isVisible());
        QVERIFY(!f3.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        QTRY_VERIFY(f3.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &f3);
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!m_f->windowIcon().isNull());
    }

    void everyControlFoundByName()
    {
        // The mailing pages make their controls when first brought forward.
        user().choosePage("TS2");
        user().choosePage("TS3");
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

    // The window is closed while work runs at the phone; each later kind of work started while the earlier
    // ones were still waiting for the phone.
    void closeRefusal_data()
    {
        QTest::addColumn<QStringList>("work");
        QTest::addColumn<QString>("trace");
        const QString s = "Невозможно закрыть программу\n(выполняется отправка SMS, дождитесь завершения)";
        const QString r = "Невозможно закрыть программу\n(выполняется чтение SMS, дождитесь завершения)";
        const QString d = "Невозможно закрыть программу\n(операция удаления SMS, дождитесь завершения)";
        QTest::newRow("idle closes") << QStringList{} << QString();
        QTest::newRow("typing never guards closing") << QStringList{"typing"} << QString();
        QTest::newRow("clearing the inbox never guards closing") << QStringList{"clearing"} << QString();
        QTest::newRow("sending") << QStringList{"sending"} << s;
        QTest::newRow("reading") << QStringList{"reading"} << r;
        QTest::newRow("deleting") << QStringList{"deleting"} << d;
        QTest::newRow("reading and deleting: deleting wins") << QStringList{"deleting", "reading"} << d;
        QTest::newRow("sending and deleting: deleting wins") << QStringList{"deleting", "sending"} << d;
        QTest::newRow("typing beside sending") << QStringList{"sending", "typing"} << s;
    }
    void closeRefusal()
    {
        QFETCH(QStringList, work);
        QFETCH(QString, trace);
        m_f->show();
        prepareWork(work);
        bool closed = false;
        bool ran = false;
        startWork(work, [&] {
            ran = true;
            closed = m_f->close();
            if (!trace.isEmpty()) {
                QCOMPARE(user().status(), trace);
                QVERIFY(m_f->isVisible());
                // The work's next line does not take the reason away while the work runs.
                m_f->setTrace(cp1251::fromUtf8("Отправлено SMS: 2"));
                QCOMPARE(user().status(), QStringLiteral("Отправлено SMS: 2\n\n") + trace);
            }
        });
        QVERIFY(ran);
        QCOMPARE(closed, trace.isEmpty());
        // Once it has ended, the reason goes.
        if (!trace.isEmpty()) QVERIFY2(!user().status().contains(trace), qPrintable(user().status()));
        // Once the work is done the window closes.
        if (!closed) QVERIFY(m_f->close());
    }

    void closeRefusedInTrayShowsTheNotice()
    {
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        prepareWork({"sending"});
        m_f->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(m_f->isMinimized(), 5000);
        startWork({"sending"}, [&] {
            QVERIFY(!m_f->close());
            QVERIFY(!user().widget("lblNotice")->isHidden());
            QVERIFY(user().notice().contains(QStringLiteral("выполняется отправка SMS")));
        });
    }

    // The indicators change with the work itself, at once: no poll comes between.
    void indicatorsFollowTheWork_data()
    {
        QTest::addColumn<QStringList>("work");
        QTest::addColumn<QColor>("r");
        QTest::addColumn<QColor>("d");
        QTest::addColumn<QColor>("s");
        QTest::newRow("sending") << QStringList{"sending"} << kGrey << kGrey << kSendingRed;
        QTest::newRow("reading") << QStringList{"reading"} << kReadingBlue << kGrey << kGrey;
        QTest::newRow("deleting") << QStringList{"deleting"} << kGrey << kDeletingYellow << kGrey;
        QTest::newRow("deleting and reading")
            << QStringList{"deleting", "reading"} << kReadingBlue << kDeletingYellow << kGrey;
        QTest::newRow("deleting and sending")
            << QStringList{"deleting", "sending"} << kGrey << kDeletingYellow << kSendingRed;
    }
    void indicatorsFollowTheWork()
    {
        QFETCH(QStringList, work);
        QFETCH(QColor, r);
        QFETCH(QColor, d);
        QFETCH(QColor, s);
        prepareWork(work);
        bool ran = false;
        startWork(work, [&] {
            ran = true;
            QCOMPARE(colour("lblR"), r);
            QCOMPARE(colour("lblD"), d);
            QCOMPARE(colour("lblS"), s);
        });
        QVERIFY(ran);
        QCOMPARE(colour("lblR"), kGrey);
        QCOMPARE(colour("lblD"), kGrey);
        QCOMPARE(colour("lblS"), kGrey);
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
        if (oneMessage) user().press("rgTextAsSMS_1");
        compose(lines, caret);
        QCOMPARE(figures(), expected);
    }

    void signatureCountsInFigures()
    {
        user().type("edtSign", QStringLiteral("abcde"));
        user().setChecked("cbSign", true);
        compose({QString()}, 0);
        QCOMPARE(figures(), (QList<int>{155, 1, 0}));
    }

    void typingRecountsAndMarksTyping()
    {
        m_f->show();
        user().widget("memMessages")->setFocus();
        testui::typeText(user().widget("memMessages"), QStringLiteral("Привет"));
        QVERIFY(m_f->busy().isTyping());
        QCOMPARE(figures(), (QList<int>{64, 1, 1}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isTyping(), 5000);
    }

    void textToLineAndBack()
    {
        compose({"Привет", "до встречи  "}, 0);
        composerCommand(QStringLiteral("Текст -> Строка"));
        QCOMPARE(user().text("memMessages"), QStringLiteral("Привет~до встречи"));
        QCOMPARE(user().widget<QLabel>("lblAllSMS")->text(), QStringLiteral("1"));
        user().typeMessage(QStringLiteral("a~b~"));
        composerCommand(QStringLiteral("Строка -> Текст"));
        QCOMPARE(user().text("memMessages"), QStringLiteral("a\nb\n"));
    }

    void textCommands_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("compress") << "Сжать текст"
                                  << "Hello , world !"
                                  << "Hello,world!";
        QTest::newRow("decompress") << "Разжать текст"
                                    << "a,b,c"
                                    << "a, b, c";
        QTest::newRow("to translit") << "Русский -> Translit"
                                     << "Щука"
                                     << "Schuka";
        QTest::newRow("from translit") << "Translit -> Русский"
                                       << "Schuka"
                                       << "Щука";
        QTest::newRow("clear") << "Очистить"
                               << "text"
                               << "";
    }
    void textCommands()
    {
        QFETCH(QString, caption);
        QFETCH(QString, before);
        QFETCH(QString, after);
        compose({before}, 0);
        composerCommand(caption);
        QCOMPARE(user().text("memMessages"), after);
    }

    void doubleClickClearsTheComposer()
    {
        m_f->show();
        compose({"one", "two"}, 0);
        QTest::mouseDClick(user().widget<QPlainTextEdit>("memMessages")->viewport(), Qt::LeftButton);
        QCOMPARE(user().text("memMessages"), QString());
        QCOMPARE(user().widget<QLabel>("lblAllSMS")->text(), QStringLiteral("0"));
    }

    void settingsSurviveARestart()
    {
        stop();
        startWindow("[Sended]\r\nPhone1=7\r\n");
        m_engine->setPort(QStringLiteral("COM12"));
        m_f->show();
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("7"));
        user().type("edLimitPhone1", QString());
        user().type("edtSign", QStringLiteral("-- Иван"));
        user().setChecked("cbShowSMS", false);
        user().setChecked("cbAlarmLimit", true);
        user().type("edtInterval", QString()); // an emptied field saves the interval in force
        user().press("btnSaveIni");
        const QByteArray saved = ini();
        QVERIFY2(saved.contains("[Limit]\r\nPhone1=-1\r\n"), saved.constData()); // no limit
        QVERIFY2(saved.contains("COMPort=12\r\n"), saved.constData());

        stop();
        startWindow();
        QCOMPARE(user().text("edLimitPhone1"), QString());
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("7"));
        QCOMPARE(user().text("edtSign"), QStringLiteral("-- Иван"));
        QVERIFY(!user().isChecked("cbShowSMS"));
        QVERIFY(user().isChecked("cbAlarmLimit"));
        QCOMPARE(user().text("edtInterval"), QStringLiteral("120"));
    }

    // Every box of the settings page writes its option as it changes, and a load puts the file's value into
    // both: a rule reading the option never sees anything but what the box shows.
    void optionsFollowTheirBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("option");
        const char *boxes[] = {"cbAutoReceive", "cbReceivedSMS", "cbShowSMS",         "cb_enable_TS1",
                               "cb_enable_TS2", "cb_enable_TS3", "cb_enable_TS6",     "cbGlue",
                               "cbAlarmLimit",  "cbAlarmFinish", "cbDeliveryReports", "cbDesktopNotice",
                               "cb_enable_TS7"};
        for (int i = 0; i < int(std::size(boxes)); ++i)
            QTest::newRow(boxes[i]) << QString::fromLatin1(boxes[i]) << i;
    }
    void optionsFollowTheirBoxes()
    {
        QFETCH(QString, box);
        QFETCH(int, option);
        bool Options::*const fields[] = {&Options::AutoReceive,     &Options::InfoAboutReceivedSMS,
                                         &Options::ShowSMS,         &Options::SMSClient,
                                         &Options::SendSMSMode1,    &Options::SendSMSMode2,
                                         &Options::Statistics,      &Options::Glue,
                                         &Options::AlarmLimit,      &Options::AlarmFinish,
                                         &Options::DeliveryReports, &Options::DesktopNotice,
                                         &Options::History};
        const QByteArray name = box.toLatin1();
        user().choosePage("TS5");
        user().setChecked("cbAutoReceive", true); // the notice stays ticked only beside the automatic check
        const bool was = user().isChecked(name.constData());
        QCOMPARE(m_f->options().*fields[option], was);
        const bool want = !was;
        user().setChecked(name.constData(), want);
        QCOMPARE(user().isChecked(name.constData()), want);
        QCOMPARE(m_f->options().*fields[option], want);
        user().press("btnSaveIni");

        stop();
        startWindow();
        QCOMPARE(user().isChecked(name.constData()), want);
        QCOMPARE(m_f->options().*fields[option], want);
    }

    // Numbers the program writes into its fields itself are shown whole, and a touch of the field by the
    // user keeps them: a field that cut them would make the cut value real (the saved file shows the value
    // the program holds).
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
        stop();
        startWindow(ini);
        m_f->show();

        const QByteArray name = field.toLatin1();
        auto *edit = user().widget<QLineEdit>(name.constData());
        QCOMPARE(edit->text(), shown);

        // A touch: the last digit taken back and typed again.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        testui::typeText(edit, shown.right(1));
        QCOMPARE(edit->text(), shown);

        // Saving keeps the limit; an interval below the shortest is raised to it, in the field as well.
        user().press("btnSaveIni");
        const bool interval = field == "edtInterval";
        const QString saved = interval ? QStringLiteral("5") : shown;
        QCOMPARE(edit->text(), saved);
        const QByteArray bytes = this->ini();
        const QByteArray line = (interval ? "Interval=" : "Phone1=") + saved.toLatin1() + "\r\n";
        QVERIFY2(bytes.contains(line), bytes.constData());
    }

    void limitTypedPastTheRangeIsRefused()
    {
        // What the field shows is what the program holds: a limit it could not hold is not typed at all.
        m_f->show();
        user().type("edLimitPhone1", QStringLiteral("99999999999"));
        QCOMPARE(user().text("edLimitPhone1"), QStringLiteral("999999999"));
        user().press("btnSaveIni");
        QVERIFY2(ini().contains("[Limit]\r\nPhone1=999999999\r\n"), ini().constData());
    }

    void restoreWritesTheRestoredValues()
    {
        // Nine messages sent count nine.
        user().typePhone(QStringLiteral("+79161234567"));
        user().typeMessage(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        user().tick("tmrKeyboard");
        user().pressSend();
        QCOMPARE(m_engine->sent.size(), 9);
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("9"));
        user().type("edLimitPhone1", QStringLiteral("10"));
        user().press("btnRestoreIni");
        QCOMPARE(user().text("edLimitPhone1"), QStringLiteral("50"));
        QCOMPARE(user().text("edtSMS_Sended1"), QStringLiteral("0"));
        const QByteArray bytes = ini();
        QVERIFY(bytes.contains("BaudRate=115200\r\n"));
        QVERIFY(bytes.contains("Timeout=120000\r\n"));
        QVERIFY(bytes.indexOf("[Limit]") < bytes.indexOf("[Sended]"));
        QVERIFY(bytes.indexOf("[Modem]") < bytes.indexOf("[SMSMode]"));
    }

    void settingsPanelCentredOnResize()
    {
        m_f->show();
        user().choosePage("TS5");
        m_f->resize(1200, 800);
        QTRY_COMPARE(user().widget("pnlOptions")->x(),
                     (user().widget("pnlLogo")->width() - user().widget("imgLogo")->width()) / 2);
        // The logo is drawn when the page first comes into sight.
        QVERIFY(!user().widget<QLabel>("imgLogo")->pixmap().isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
