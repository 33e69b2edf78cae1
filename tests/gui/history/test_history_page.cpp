// The "История" page through the whole window with a fake engine: what it lists, finds, exports and
// answers, and delivery reports the engine signals.
#include "core/history/history.h"
#include "core/modem/engine_error.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/fake_window.h"
#include "support/ui.h"
#include "support/window_driver.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {

// A fake engine that tells the references of the parts it confirmed, as a phone does after "+CMGS: <mr>".
class ReferencingEngine : public FakeEngine
{
public:
    QList<QList<int>> references; // one list a sendMessage, taken in order
    QList<int> sentReferences() const override { return m_last; }
    bool sendMessage(const QString &number, const QString &text) override
    {
        m_last = references.isEmpty() ? QList<int>{} : references.takeFirst();
        const bool ok = FakeEngine::sendMessage(number, text);
        if (!ok) m_last.clear();
        return ok;
    }
    void report(int reference, const QString &to, DeliveryReport::Verdict verdict)
    {
        DeliveryReport r;
        r.reference = reference;
        r.recipient = to;
        r.verdict = verdict;
        r.status = verdict == DeliveryReport::Verdict::Delivered ? 0 : 0x41;
        r.reported = QDateTime(QDate(2026, 3, 5), QTime(12, 30), Qt::OffsetFromUTC, 3 * 3600);
        emit deliveryReported(r);
    }

private:
    QList<int> m_last;
};

InboxMessage incoming(const QString &sender, const QString &text, int minute)
{
    InboxMessage m;
    m.sender = sender;
    m.text = text;
    m.timestamp = QDateTime(QDate(2026, 3, 5), QTime(10, minute), Qt::OffsetFromUTC, 3 * 3600);
    m.storage = QStringLiteral("ME");
    m.parts = {{minute + 1, text, QByteArray::number(minute)}};
    return m;
}

const QByteArray kBook = "+79161234567;Иван Петров\r\n";

} // namespace

class TstHistoryPage : public QObject, testui::FakeWindow
{
    Q_OBJECT

    ReferencingEngine *m_phone = nullptr;

    void open()
    {
        m_phone = new ReferencingEngine;
        start("[Limit]\r\nPhone1=1000\r\n", kBook, m_phone);
    }
    // A message from the composer, as the user sends one.
    void send(const QString &number, const QString &text)
    {
        user().choosePage("TS1");
        user().widget<QLineEdit>("edtPhone")->clear();
        user().typePhone(number);
        user().widget<QPlainTextEdit>("memMessages")->clear();
        user().typeMessage(text);
        user().endTyping();
        user().pressSend();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->busy().isSending(), 5000);
    }
    QTreeView *view(const char *name) const { return user().widget<QTreeView>(name); }
    // The rows of a view, one string a row, columns joined by " | ".
    QStringList rows(const char *name) const
    {
        const QAbstractItemModel *model = view(name)->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
    QString cell(const char *name, int row, int column) const
    {
        return view(name)->model()->index(row, column).data().toString();
    }
    void showHistory() { user().choosePage("TS7"); }

private slots:
    void cleanup() { finish(); }

    // The page's controls are made when it first comes forward; in a window on the screen they are there to
    // be seen and used at once, without waiting for the event loop.
    void shownAtOnceWhenFirstEntered()
    {
        open();
        send(QStringLiteral("+79161234567"), QStringLiteral("Привет"));
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        showHistory();
        for (const char *name : {"edtHistorySearch", "lvConversations", "lvHistory", "btnExportAll"})
            QVERIFY2(user().widget(name)->isVisible(), name);
        QCOMPARE(rows("lvConversations").size(), 1);
        user().widget("TS7")->grab();
        QVERIFY(user().widget("lvHistory")->height() > 20);
    }

    // Conversations by number, the latest first, with the phone book's name; a national number joins the
    // international one's conversation; the messages in time order.
    void listsConversations()
    {
        open();
        send(QStringLiteral("+79161234567"), QStringLiteral("Привет"));
        send(QStringLiteral("+79031112233"), QStringLiteral("Hello"));
        m_engine->box.messages = {incoming(QStringLiteral("89161234567"), QStringLiteral("Ответ"), 1)};
        user().readInbox();
        showHistory();
        const QStringList conversations = rows("lvConversations");
        QCOMPARE(conversations.size(), 2);
        QCOMPARE(cell("lvConversations", 0, 0), QStringLiteral("+79031112233"));
        QCOMPARE(cell("lvConversations", 1, 1), QStringLiteral("Иван Петров"));
        QCOMPARE(cell("lvConversations", 1, 2), QStringLiteral("2"));
        // The first conversation is shown at once; a click shows another.
        QCOMPARE(rows("lvHistory").size(), 1);
        user()
            .widget<QTreeView>("lvConversations")
            ->setCurrentIndex(view("lvConversations")->model()->index(1, 0));
        QStringList texts;
        for (int r = 0; r < view("lvHistory")->model()->rowCount(); ++r)
            texts << cell("lvHistory", r, 2) + QLatin1Char(' ') + cell("lvHistory", r, 4);
        // The centre's time of the answer (10:01 on 5 March 2026) comes before today's send.
        QCOMPARE(texts, (QStringList{"получено Ответ", "отправлено Привет"}));
        // The newest message is chosen and shown whole below the list.
        QVERIFY(user()
                    .widget<QPlainTextEdit>("memHistoryText")
                    ->toPlainText()
                    .endsWith(QStringLiteral("\nПривет")));
        view("lvHistory")->setCurrentIndex(view("lvHistory")->model()->index(0, 0));
        QCOMPARE(user().widget<QPlainTextEdit>("memHistoryText")->toPlainText(),
                 QStringLiteral("05.03.2026 10:01:00  89161234567  получено\nОтвет"));
    }

    // A long message counts delivered only when every part is; one failed part fails it; the page follows
    // while it is shown.
    void deliveryReportsUpdateState_data()
    {
        using V = DeliveryReport::Verdict;
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<QList<int>>("verdicts");
        QTest::addColumn<QString>("state");
        QTest::newRow("two of three delivered")
            << QList<int>{31, 33} << QList<int>{int(V::Delivered), int(V::Delivered)}
            << "отправлено, ожидает доставки 05.03.2026 12:30:00";
        QTest::newRow("all three delivered")
            << QList<int>{33, 31, 32} << QList<int>{int(V::Delivered), int(V::Delivered), int(V::Delivered)}
            << "отправлено, доставлено 05.03.2026 12:30:00";
        QTest::newRow("one failed") << QList<int>{31, 32} << QList<int>{int(V::Delivered), int(V::Failed)}
                                    << "отправлено, не доставлено 05.03.2026 12:30:00";
        QTest::newRow("a report for someone else")
            << QList<int>{31} << QList<int>{int(V::Delivered)} << "отправлено";
    }
    void deliveryReportsUpdateState()
    {
        QFETCH(QList<int>, reported);
        QFETCH(QList<int>, verdicts);
        QFETCH(QString, state);
        open();
        m_phone->references = {{31, 32, 33}};
        send(QStringLiteral("+79161234567"), QString(150, QChar(0x0416))); // three UCS-2 parts
        QCOMPARE(m_engine->sent.size(), 1);
        showHistory();
        QCOMPARE(cell("lvHistory", 0, 3), QStringLiteral("отправлено"));
        const QString to =
            QString::fromUtf8(QTest::currentDataTag()) == QLatin1String("a report for someone else")
                ? QStringLiteral("+79031112233")
                : QStringLiteral("+79161234567");
        for (qsizetype i = 0; i < reported.size(); ++i)
            m_phone->report(reported.at(i), to, DeliveryReport::Verdict(verdicts.at(i)));
        QCOMPARE(cell("lvHistory", 0, 3), state);
    }

    // The engine of a new connection reports too.
    void reportsOfAReplacedEngine()
    {
        open();
        m_phone->references = {{7}};
        send(QStringLiteral("+79161234567"), QStringLiteral("hi"));
        auto *next = new ReferencingEngine;
        m_f->setEngine(next);
        m_phone = next;
        m_engine = next;
        next->report(7, QStringLiteral("+79161234567"), DeliveryReport::Verdict::Delivered);
        showHistory();
        QCOMPARE(cell("lvHistory", 0, 3), QStringLiteral("отправлено, доставлено 05.03.2026 12:30:00"));
    }

    void searchAsYouType_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found"); // texts, newest first
        QTest::addColumn<QString>("info");
        QTest::newRow("word start") << "встр" << QStringList{"Встреча в пять", "встреча завтра"}
                                    << "Найдено сообщений: 2";
        QTest::newRow("two words") << "встреча пять" << QStringList{"Встреча в пять"}
                                   << "Найдено сообщений: 1";
        QTest::newRow("number") << "903111" << QStringList{"Balance 5"} << "Найдено сообщений: 1";
        QTest::newRow("nothing") << "зонт" << QStringList{} << "Ничего не найдено";
    }
    void searchAsYouType()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(QString, info);
        open();
        send(QStringLiteral("+79161234567"), QStringLiteral("встреча завтра"));
        m_engine->box.messages = {
            incoming(QStringLiteral("+79031112233"), QStringLiteral("Balance 5"), 1),
            incoming(QStringLiteral("+79161234567"), QStringLiteral("Встреча в пять"), 2)};
        user().readInbox();
        // The received ones carry the centre's time of this morning; the sent one today's: put it last in
        // time by searching received-only words first.
        showHistory();
        testui::typeText(user().widget<QLineEdit>("edtHistorySearch"), typed);
        QStringList texts;
        for (int r = 0; r < view("lvHistory")->model()->rowCount(); ++r)
            texts << cell("lvHistory", r, 4);
        QStringList expected = found;
        // The sent message is the newest of all (it was sent now).
        if (expected.contains(QStringLiteral("встреча завтра"))) {
            expected.removeAll(QStringLiteral("встреча завтра"));
            expected.prepend(QStringLiteral("встреча завтра"));
        }
        QCOMPARE(texts, expected);
        QCOMPARE(user().widget<QLabel>("lblHistoryInfo")->text(), info);
        // Emptying the box brings the conversation back.
        user().widget<QLineEdit>("edtHistorySearch")->clear();
        QVERIFY(view("lvHistory")->model()->rowCount() > 0);
        QCOMPARE(user().widget<QLabel>("lblHistoryInfo")->text(), QString());
    }

    void exportsCsv_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("lines"); // header included
        QTest::newRow("conversation") << "btnExportConversation" << 3;
        QTest::newRow("everything") << "btnExportAll" << 4;
    }
    void exportsCsv()
    {
        QFETCH(QString, button);
        QFETCH(int, lines);
        open();
        m_engine->failingCalls = {1};
        send(QStringLiteral("+79031112233"), QStringLiteral("other"));
        send(QStringLiteral("+79161234567"), QStringLiteral("Привет, \"друг\""));
        m_engine->box.messages = {incoming(QStringLiteral("+79161234567"), QStringLiteral("две\nстроки"), 1)};
        user().readInbox();
        showHistory();
        // The latest conversation (Иван Петров's) is the one chosen.
        const QString path = filePath(QStringLiteral("export"));
        m_f->SaveDialog1 = [path] { return path; };
        user().press(button.toLatin1().constData());
        QFile file(path + QStringLiteral(".csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        const QStringList header{"Время",  "Номер",     "Имя",      "Направление",    "Текст",
                                 "Частей", "Состояние", "Доставка", "Время доставки", "Удалено с телефона"};
        QVERIFY2(csv.startsWith(header.join(QLatin1Char(',')) + QStringLiteral("\r\n")), qPrintable(csv));
        QCOMPARE(csv.count(QStringLiteral("\r\n")), lines);
        QVERIFY2(csv.contains(QStringLiteral(",+79161234567,Иван Петров,получено,\"две\nстроки\",1,,,,\r\n")),
                 qPrintable(csv));
        QVERIFY2(
            csv.contains(QStringLiteral(",+79161234567,Иван Петров,отправлено,\"Привет, \"\"друг\"\"\",1,"
                                        "не отправлено: ")),
            qPrintable(csv));
        QCOMPARE(csv.contains(QStringLiteral("+79031112233,,отправлено,other,1,отправлено,")), lines == 4);
        QCOMPARE(user().status(), QStringLiteral("История сохранена в файл (сообщений: %1)").arg(lines - 1));
    }

    void exportCancelledWritesNothing()
    {
        open();
        send(QStringLiteral("+79161234567"), QStringLiteral("x"));
        showHistory();
        m_f->SaveDialog1 = [] { return QString(); };
        const QByteArray before = m_f->trace();
        user().press("btnExportAll");
        QCOMPARE(m_f->trace(), before);
    }

    // "Ответить" fills the composer's number the way a click on an incoming message does, and brings the
    // composer forward.
    void replyFillsComposer_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("name");
        QTest::newRow("in the phone book") << "+79161234567"
                                           << "+79161234567"
                                           << "Иван Петров";
        QTest::newRow("unknown") << "+79035556677"
                                 << "+79035556677"
                                 << "== НЕИЗВЕСТНЫЙ АБОНЕНТ ==";
    }
    void replyFillsComposer()
    {
        QFETCH(QString, sender);
        QFETCH(QString, phone);
        QFETCH(QString, name);
        open();
        m_engine->box.messages = {incoming(sender, QStringLiteral("ответь мне"), 1)};
        user().readInbox();
        showHistory();
        view("lvHistory")->setCurrentIndex(view("lvHistory")->model()->index(0, 0));
        user().press("btnHistoryReply");
        QCOMPARE(m_f->currentPage(), Page::Client);
        QCOMPARE(user().text("edtPhone"), phone);
        QCOMPARE(user().widget<QComboBox>("cmbNames")->currentText(), name);
    }

    // The page and its CSV name a conversation by the number in whatever form the book and the phone write
    // it; the reply's names box still compares the number as written.
    void namesByNormalizedNumber_data()
    {
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("name"); // on the page and in the CSV
        QTest::addColumn<QString>("replyName");
        const QString unknown = QStringLiteral("== НЕИЗВЕСТНЫЙ АБОНЕНТ ==");
        QTest::newRow("8 in the book, +7 from the phone")
            << QByteArray("89037654321;ТСЖ «Рассвет»\r\n") << "+79037654321"
            << "ТСЖ «Рассвет»" << unknown;
        QTest::newRow("spaces, brackets and dashes in the book")
            << QByteArray("8 (903) 765-43-21;ТСЖ «Рассвет»\r\n") << "+79037654321"
            << "ТСЖ «Рассвет»" << unknown;
        QTest::newRow("+7 in the book, 7 from the phone")
            << QByteArray("+79037654321;ТСЖ «Рассвет»\r\n") << "79037654321"
            << "ТСЖ «Рассвет»" << unknown;
        QTest::newRow("written alike") << QByteArray("+79037654321;ТСЖ «Рассвет»\r\n") << "+79037654321"
                                       << "ТСЖ «Рассвет»"
                                       << "ТСЖ «Рассвет»";
        QTest::newRow("another number") << QByteArray("89037654320;ТСЖ «Рассвет»\r\n") << "+79037654321"
                                        << "" << unknown;
        QTest::newRow("a foreign number is not made Russian")
            << QByteArray("+380501234567;Олег\r\n") << "80501234567"
            << "" << unknown;
    }
    void namesByNormalizedNumber()
    {
        QFETCH(QByteArray, book);
        QFETCH(QString, sender);
        QFETCH(QString, name);
        QFETCH(QString, replyName);
        m_phone = new ReferencingEngine;
        start("[Limit]\r\nPhone1=1000\r\n", book, m_phone);
        m_engine->box.messages = {incoming(sender, QStringLiteral("ответь мне"), 1)};
        user().readInbox();
        showHistory();
        QCOMPARE(cell("lvConversations", 0, 1), name);

        const QString path = filePath(QStringLiteral("export"));
        m_f->SaveDialog1 = [path] { return path; };
        user().press("btnExportAll");
        QFile file(path + QStringLiteral(".csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        QVERIFY2(
            csv.contains(QLatin1Char(',') + sender + QLatin1Char(',') + name + QStringLiteral(",получено,")),
            qPrintable(csv));

        view("lvHistory")->setCurrentIndex(view("lvHistory")->model()->index(0, 0));
        user().press("btnHistoryReply");
        QCOMPARE(user().widget<QComboBox>("cmbNames")->currentText(), replyName);
    }

    // Ctrl+F brings the page forward with the cursor in the search box, from any page; the command is named
    // with its keys in the page's pop-up menu; a hidden page stays hidden.
    void ctrlFSearches()
    {
        open();
        m_f->show();
        QVERIFY(QTest::qWaitForWindowActive(m_f));
        user().choosePage("TS2");
        QTest::keyClick(m_f, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(m_f->currentPage(), Page::History);
        QTRY_VERIFY_WITH_TIMEOUT(user().widget("edtHistorySearch")->hasFocus(), 5000);
        auto *action = m_f->findChild<QAction *>(QStringLiteral("acHistorySearch"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(QKeySequence::Find));
        QVERIFY(user().widget<QMenu>("pmHistory")->actions().contains(action));
        QVERIFY(user().widget("edtHistorySearch")->toolTip().contains(QStringLiteral("Ctrl+F")));

        user().choosePage("TS5");
        user().setChecked("cb_enable_TS7", false);
        auto *tabs = user().widget<QTabWidget>("PC");
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(user().widget("TS7"))));
        QTest::keyClick(m_f, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(m_f->currentPage(), Page::Settings);
    }

    // The page's box is saved with the other options and hides the page at the next start.
    void pageOptionIsKept()
    {
        open();
        user().choosePage("TS5");
        user().setChecked("cb_enable_TS7", false);
        user().press("btnSaveIni");
        QFile ini(filePath(QStringLiteral("_config_.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("History=0"));
        stop();
        start();
        auto *tabs = user().widget<QTabWidget>("PC");
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(user().widget("TS7"))));
        QVERIFY(!user().isChecked("cb_enable_TS7"));
    }
};

QTEST_MAIN(TstHistoryPage)
#include "test_history_page.moc"
