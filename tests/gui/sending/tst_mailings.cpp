// Both mailings through the real engine and the phone simulator: what the phone receives (decoded from the
// PDUs it logged), what stays in the list, the page figures, the log blocks, the status texts and warnings.
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/sending/sound.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_window.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Matches the date and time the mailing writes into its own start and end lines: two digits, dash,
// two digits, dash, four digits, the word "в", then hours and minutes of two digits each.
// logWithoutDates puts "<date>" in their place so the log can be compared line for line.
const QString kDate = QStringLiteral(R"(\d\d-\d\d-\d{4} в \d\d:\d\d)");

} // namespace

// Drives the window m_f through user() the way a person would. It reads back what the simulator
// accepted through submitted(), and the log and status through user().
class TestMailings : public QObject, testui::SimWindow
{
    Q_OBJECT

    // The messages the phone accepted since the last call: number and text.
    QList<QPair<QString, QString>> submittedPairs()
    {
        QList<QPair<QString, QString>> out;
        // One pair per accepted PDU, in the order submitted() gives them, holding the address
        // value and the decoded text.
        for (const pdu::Message &m : submitted())
            out.append({m.address.value, m.text});
        return out;
    }
    // Stores the lines as cp1251 bytes, then refreshes that page's figures explicitly. The tests
    // read the count fields right after filling, so they need the figures already updated.
    void fillList(QListWidget *list, const QStringList &lines)
    {
        QList<QByteArray> entries;
        for (const QString &line : lines)
            entries << cp1251::fromUnicode(line);
        m_f->setListLines(list, entries);
        // LB is the mailing list of the TS2 page; any other list is treated as the personal list,
        // whose figures have their own routine.
        if (list == m_f->LB)
            m_f->ShowListFigures();
        else
            m_f->ShowPersonalFigures();
    }
    // The send button acts on the page in front, so the page is chosen first. The tests use "TS2"
    // for LB and "TS3" for LB2.
    void sendFrom(const char *page)
    {
        user().choosePage(page);
        user().pressSend();
    }
    // The log from the start line on, with the dates taken out of the mailing's own lines.
    QStringList logWithoutDates() const
    {
        QStringList out;
        // line is taken by value so that replace edits the copy, not the list user().log()
        // returned.
        for (QString line : user().log())
            out << line.replace(QRegularExpression(kDate), QStringLiteral("<date>"));
        return out;
    }

private slots:
    // Each test gets a fresh window. The limit is 1000 so it stays out of the way except where a
    // test lowers it, and both alarm boxes are ticked so the finish and limit sounds show in
    // Sound->requested().
    void init()
    {
        start();
        m_f->edLimitPhone1->setText(QStringLiteral("1000"));
        m_f->cbAlarmFinish->setChecked(true);
        m_f->cbAlarmLimit->setChecked(true);
        watchLog();
    }
    void cleanup() { finish(); }

    // Shows the separators a line may use. ";" and "|" both work, and blanks after the separator
    // are dropped. In the third entry, later semicolons stay in the text, and "~" goes to the
    // phone as "\r" but stays "~" in the log.
    void threeEntriesAllSent()
    {
        fillList(m_f->LB, {"+79000000001;Первое", "79000000002|  second", "+79000000003;a;b~c"});
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("3"));
        QStringList counts;
        QStringList totals;
        // Both watchers are connected after fillList, so they record only the changes made by the
        // send: each sent message lowers both fields by one, 3 to 2 to 1 to 0.
        connect(m_f->edtKolMes_Mode2, &QLineEdit::textChanged, this, [&](const QString &t) { counts << t; });
        connect(m_f->edtKol_mes_mode2, &QLineEdit::textChanged, this, [&](const QString &t) { totals << t; });

        sendFrom("TS2");

        const QList<QPair<QString, QString>> expected{
            {"+79000000001", "Первое"}, {"79000000002", "second"}, {"+79000000003", "a;b\rc"}};
        QCOMPARE(submittedPairs(), expected);
        QCOMPARE(counts, (QStringList{"2", "1", "0"}));
        QCOMPARE(totals, (QStringList{"2", "1", "0"}));
        // Each sent entry is taken out of the list, so a full mailing leaves it empty.
        QCOMPARE(m_f->LB->count(), 0);
        // Every entry writes four lines: its running number, the number, the text and a blank
        // line. The header and footer each add one blank line after them.
        QCOMPARE(logWithoutDates(),
                 (QStringList{"===  Начинаем рассылку SMS (режим 2) <date>  ===", "", "1", "+79000000001",
                              "Первое", "", "2", "79000000002", "second", "", "3", "+79000000003", "a;b~c",
                              "", "=== Отправка завершена <date> ===", ""}));
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 2)...\nПодробнее на закладке "
                                "\"Статистика\""));
        // Only one finish sound is asked for, taken from AppFolder, because cbAlarmFinish was
        // ticked in init.
        QCOMPARE(m_f->Sound->requested(), QStringList{m_f->AppFolder + "finish.wav"});
        QCOMPARE(m_f->SentCount, 3);
        QVERIFY(m_f->btnStop->isEnabled());
    }

    // With nothing in LB the send writes no log block, requests no sound and leaves the status as
    // it was.
    void emptyListDoesNothing()
    {
        const QString before = user().status();
        sendFrom("TS2");
        QVERIFY(user().log().isEmpty());
        QVERIFY(m_f->Sound->requested().isEmpty());
        QCOMPARE(user().status(), before);
    }

    // Four kinds of line that hold no valid leading number. An empty or blank line gets the short
    // skip message. A number of ten digits, or one with a space before the semicolon, gets the
    // longer message, which quotes the line.
    void entryWithoutNumberIsPassedOver_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("empty") << ""
                               << "Пропущена пустая строка списка";
        QTest::newRow("blank") << "   "
                               << "Пропущена пустая строка списка";
        QTest::newRow("ten digits")
            << "7900000000;short number"
            << "Пропущено (нет верного номера в начале строки): 7900000000;short number";
        QTest::newRow("space before the semicolon")
            << "79000000009 ;text"
            << "Пропущено (нет верного номера в начале строки): 79000000009 ;text";
    }
    // The bad line is not counted: the total is 2 before the send, not 3. It stays in LB
    // afterwards, which is why edtKolMes_Mode2 ends at 1 while edtKol_mes_mode2 ends at 0.
    void entryWithoutNumberIsPassedOver()
    {
        QFETCH(QString, bad);
        QFETCH(QString, logLine);
        fillList(m_f->LB, {bad, "79000000001;one", "79000000002;two"});
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("2"));

        sendFrom("TS2");

        const QList<QPair<QString, QString>> expected{{"79000000001", "one"}, {"79000000002", "two"}};
        QCOMPARE(submittedPairs(), expected);
        QCOMPARE(user().list("LB"), QStringList{bad});
        QCOMPARE(m_f->edtKolMes_Mode2->text(), QStringLiteral("1"));
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("0"));
        const QStringList l = logWithoutDates();
        // The skip note comes right after the header and its blank line. The first sent entry is
        // still numbered 1, so the numbering counts only messages actually tried.
        QCOMPARE(l.mid(2, 1), QStringList{logLine});
        QCOMPARE(l.mid(3, 4), (QStringList{"1", "79000000001", "one", ""}));
        QCOMPARE(l.mid(l.size() - 2),
                 (QStringList{"=== Отправка завершена <date>, не отправлено сообщений: 1 ===", ""}));
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 2)...\nНе отправлено сообщений: 1\n"
                                "Подробнее на закладке \"Статистика\""));
    }

    // The simulator is told to refuse the very next send; its answer "OK" shows it accepted the
    // order.
    void failedEntriesAreRetriedAndLeftAtTheEnd()
    {
        fillList(m_f->LB,
                 {"79000000001;a", "79000000002;b", "79000000003;c", "79000000004;d", "79000000005;e"});
        // The first attempts at a and at c are refused; each failure costs one of the five passes.
        QCOMPARE(m_sim->command(QStringLiteral("fail-next-send 500")), QStringLiteral("OK"));
        bool failedC = false;
        // failedC arms a second refusal only the first time c's number reaches the log. A later
        // attempt at c then goes through, and the run still fits in five passes.
        m_onLogLine = [&](const QString &line) {
            if (line == QLatin1String("79000000003") && !failedC) {
                failedC = true;
                m_sim->command(QStringLiteral("fail-next-send 500"));
            }
        };

        sendFrom("TS2");

        const QList<QPair<QString, QString>> expected{
            {"79000000001", "a"}, {"79000000002", "b"}, {"79000000003", "c"}};
        QCOMPARE(submittedPairs(), expected);
        QCOMPARE(user().list("LB"), (QStringList{"79000000004;d", "79000000005;e"}));
        QCOMPARE(m_f->edtKol_mes_mode2->text(), QStringLiteral("2"));
        const QStringList l = logWithoutDates();
        // The five numbered passes give three accepted messages, a, b and c. d and e are never
        // reached and stay in LB, so the total shows 2.
        QCOMPARE(l.filter(QRegularExpression(QStringLiteral("^\\d$"))),
                 (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(l.at(l.size() - 2),
                 QStringLiteral("=== Отправка завершена <date>, не отправлено сообщений: 2 ==="));
        QVERIFY(user().status().contains(QStringLiteral("Не отправлено сообщений: 2")));
        // Each refusal writes its own "Не отправлено: " line, so two refusals give two such lines.
        QCOMPARE(m_f->SentCount, 3); // refused messages do not count
        QCOMPARE(l.filter(QStringLiteral("Не отправлено: ")).size(), 2);
    }

    void stopDuringTheSecondMessage()
    {
        fillList(m_f->LB, {"79000000001;a", "79000000002;b", "79000000003;c"});
        // The stop is posted with zero delay, so it is handled from the event loop while the phone
        // is busy with b, not inside the log callback.
        m_onLogLine = [&](const QString &line) {
            // Pressed while the second message waits for the phone's prompt: nothing of it is written.
            if (line == QLatin1String("79000000002"))
                QTimer::singleShot(0, m_f, [this] { user().pressStop(); });
        };

        // answerWarnings runs the send and returns the text of every warning raised during it,
        // which here is the one stop notice.
        const QStringList warnings = user().answerWarnings([this] { sendFrom("TS2"); });

        const QList<QPair<QString, QString>> expected{{"79000000001", "a"}};
        QCOMPARE(submittedPairs(), expected);
        // Only a went out, so SentCount is 1 and b and c stay in LB for a later run.
        QCOMPARE(user().list("LB"), (QStringList{"79000000002;b", "79000000003;c"}));
        QCOMPARE(m_f->SentCount, 1);
        QCOMPARE(warnings, QStringList{"Внимание!\nОтправка SMS остановлена."});
        const QStringList l = logWithoutDates();
        // A stopped run ends with the "interrupted" footer and no "finished" one. It requests no
        // finish sound and leaves btnStop disabled.
        QCOMPARE(l.mid(l.size() - 2), (QStringList{"=== Отправка прервана <date> ===", ""}));
        QVERIFY(l.filter(QStringLiteral("Отправка завершена")).isEmpty());
        QVERIFY(m_f->Sound->requested().isEmpty());
        QVERIFY(!m_f->btnStop->isEnabled());
    }

    void limitReachedMidMailing()
    {
        // A limit of 5 applies to this test only; init set 1000.
        m_f->edLimitPhone1->setText(QStringLiteral("5"));
        fillList(m_f->LB,
                 {"79000000001;a", "79000000002;b", "79000000003;c", "79000000004;d", "79000000005;e"});

        const QStringList warnings = user().answerWarnings([this] { sendFrom("TS2"); });

        // The third message brings the allowance to 2: it still goes, after the warning; the fourth does not.
        QCOMPARE(submitted().size(), 3);
        QCOMPARE(user().list("LB"), (QStringList{"79000000004;d", "79000000005;e"}));
        QCOMPARE(warnings,
                 (QStringList{"Внимание!\nИсчерпан лимит отправки SMS.\n\nК сожалению, отправка сообщений "
                              "невозможна...",
                              "Внимание!\nИсчерпаны лимиты отправки SMS.\nОтправка SMS остановлена."}));
        QVERIFY(user().log().filter(QStringLiteral("Отправка завершена")).isEmpty());
        QVERIFY(user().log().filter(QStringLiteral("Отправка прервана")).isEmpty());
        const QString limit = m_f->AppFolder + "limit.wav";
        // The limit sound is requested once for each of the two warnings, because cbAlarmLimit is
        // ticked.
        QCOMPARE(m_f->Sound->requested(), (QStringList{limit, limit}));
        QCOMPARE(m_f->SentCount, 3);
    }

    void personalTexts_data()
    {
        // A null value leaves mem1_IsName at the text the window loaded, which yields the "Уваж.
        // …" and "Добрый день!" texts below. That greeting depends on whether the entry carries a
        // name after ";" or after a space.
        QTest::addColumn<QString>("personal"); // null: the memo's default text
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sent");
        const QString site = QStringLiteral("Приглашаем посетить сайт www.tivaro.example");
        QTest::newRow("default template with a name") << QString() << "+79000000001;Иван"
                                                      << "Уваж. Иван!\r" + site;
        QTest::newRow("number and semicolon only") << QString() << "+79000000001;"
                                                   << "Добрый день!\r" + site;
        QTest::newRow("number only") << QString() << "+79000000001"
                                     << "Добрый день!\r" + site;
        QTest::newRow("name after a space") << QString() << "+79000000001 Иван"
                                            << "Уваж. Иван!\r" + site;
        // The name behaves like a replacement text. "$1" brings back the run of "#" it replaces,
        // and in the next row a doubled backslash ("a\\b" at run time) comes out as one.
        QTest::newRow("$1 in a name inserts the run") << "Привет, ###!"
                                                      << "+79000000001;$1"
                                                      << "Привет, ###!";
        QTest::newRow("doubled backslash in a name gives one") << "Привет, ###!"
                                                               << "+79000000001;a\\\\b"
                                                               << "Привет, a\\b!";
        // A run of any length, here 25, is replaced by the name exactly once.
        QTest::newRow("run of 25 # holds the name once") << "Для " + QString(25, QLatin1Char('#')) + "."
                                                         << "+79000000001;Иван"
                                                         << "Для Иван.";
        // Each new line of the template goes to the phone as "\r".
        QTest::newRow("template of two lines") << "Hi #\nbye"
                                               << "+79000000001;Bob"
                                               << "Hi Bob\rbye";
        QTest::newRow("empty template sends an empty text") << ""
                                                            << "+79000000001;Иван"
                                                            << "";
    }
    void personalTexts()
    {
        QFETCH(QString, personal);
        QFETCH(QString, entry);
        QFETCH(QString, sent);
        // A null personal value keeps the memo as loaded; any other value, even an empty one,
        // replaces it.
        if (!personal.isNull()) m_f->mem1_IsName->setPlainText(personal);
        fillList(m_f->LB2, {entry});

        sendFrom("TS3");

        const QList<QPair<QString, QString>> got = submittedPairs();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].first, QStringLiteral("+79000000001"));
        QCOMPARE(got[0].second, sent);
        QCOMPARE(m_f->LB2->count(), 0);
        QCOMPARE(m_f->edtKolMes_Mode3->text(), QStringLiteral("0"));
        QCOMPARE(m_f->edtKol_mes_mode3->text(), QStringLiteral("0"));
        // The log shows "\r" as "~", so the expected log line is built from the sent text with
        // that swap.
        QString logged = sent;
        logged.replace(QLatin1Char('\r'), QLatin1Char('~'));
        QCOMPARE(logWithoutDates(),
                 (QStringList{"===  Начинаем рассылку SMS (режим 3) <date>  ===", "", "1", "+79000000001",
                              logged, "", "=== Отправка завершена <date> ===", ""}));
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 3)...\nПодробнее на закладке "
                                "\"Статистика\""));
    }

    // A line that starts with a name instead of a number is passed over. "+79000000002" with no
    // name is still sent, with the text used when no name is given, so the total counts 2.
    void personalEntryWithoutNumberIsPassedOver()
    {
        fillList(m_f->LB2, {"Иван;79000000009", "+79000000001;Пётр", "+79000000002"});
        QCOMPARE(m_f->edtKol_mes_mode3->text(), QStringLiteral("2"));

        sendFrom("TS3");

        QCOMPARE(submitted().size(), 2);
        QCOMPARE(user().list("LB2"), QStringList{"Иван;79000000009"});
        QVERIFY(user().log().contains(
            QStringLiteral("Пропущено (нет верного номера в начале строки): Иван;79000000009")));
        QVERIFY(user().status().contains(QStringLiteral("Не отправлено сообщений: 1")));
    }
};

QTEST_MAIN(TestMailings)
#include "tst_mailings.moc"
