// Both mailings through the real engine and the phone simulator: what the phone receives (decoded from the
// PDUs it logged), what stays in the list, the page figures, the log blocks, the status texts and warnings.
#include "core/modem/engine_error.h"
#include "core/modem/pdu.h"
#include "gui/common/engine_texts.h"
#include "gui/sending/sound.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Matches the stamp in the mailing's start and end lines; logWithoutDates swaps it for <date>, so
// the expected logs do not depend on the clock.
const QString kDate = QStringLiteral(R"(\d\d-\d\d-\d{4} в \d\d:\d\d)");

} // namespace

// Each test starts from the window init opens, with a phone limit of 1000 and the finish and limit
// alarms on, and cleanup closes it; tests act in the middle of a mailing through m_onLogLine,
// which receives each log line.
class TestMailings : public QObject, testui::SimWindow
{
    Q_OBJECT

    // The messages the phone accepted since the last call: number and text.
    QList<QPair<QString, QString>> submittedPairs()
    {
        QList<QPair<QString, QString>> out;
        for (const pdu::Message &m : submitted())
            out.append({m.address.value, m.text});
        return out;
    }
    // The sounds the program asked for. The player has no object name; it is the window's only one.
    QStringList sounds() const
    {
        // If no player is found, the result is a one-item marker list. It matches no expected list
        // and shows up in the failure message instead of a null being used.
        const auto *player = m_f->findChild<SoundPlayer *>();
        return player ? player->requested() : QStringList{QStringLiteral("no sound player")};
    }
    QString wave(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    QString field(const char *name) const { return user().text(name); }
    // TS2 runs mode 2 from list LB and TS3 runs mode 3 from LB2, as the logs and statuses below
    // show.
    void sendFrom(const char *page)
    {
        user().choosePage(page);
        user().pressSend();
    }
    // The log from the start line on, with the dates taken out of the mailing's own lines.
    QStringList logWithoutDates() const
    {
        QStringList out;
        // line is taken by value, so replace changes the copy and not the window's log.
        for (QString line : user().log())
            out << line.replace(QRegularExpression(kDate), QStringLiteral("<date>"));
        return out;
    }

private slots:
    void init()
    {
        // A limit of 1000 is far above any list here, so only limitReachedMidMailing, which types
        // 5, ever reaches it.
        start("[Limit]\r\nPhone1=1000\r\n");
        // With no window there are no widgets to set, so init stops here.
        if (!m_f) return;
        // Both alarms are on, so sounds() records finish.wav when a mailing completes and
        // limit.wav when the limit is reached.
        user().setChecked("cbAlarmFinish", true);
        user().setChecked("cbAlarmLimit", true);
        watchLog();
    }
    void cleanup() { finish(); }

    void threeEntriesAllSent()
    {
        // Entries split at the first ; or |, and blanks after the separator are dropped. Later
        // semicolons stay in the text, and ~ is sent as CR while the log keeps it as written.
        loadList("LB", {"+79000000001;Первое", "79000000002|  second", "+79000000003;a;b~c"});
        QCOMPARE(field("edtKol_mes_mode2"), QStringLiteral("3"));
        QStringList counts;
        QStringList totals;
        // Collects every value the two figures take during the mailing, to be checked after it.
        connect(user().widget<QLineEdit>("edtKolMes_Mode2"), &QLineEdit::textChanged, this,
                [&](const QString &t) { counts << t; });
        connect(user().widget<QLineEdit>("edtKol_mes_mode2"), &QLineEdit::textChanged, this,
                [&](const QString &t) { totals << t; });

        sendFrom("TS2");

        const QList<QPair<QString, QString>> expected{
            {"+79000000001", "Первое"}, {"79000000002", "second"}, {"+79000000003", "a;b\rc"}};
        QCOMPARE(submittedPairs(), expected);
        // The figures follow at the window's refresh, so some of the ones between may not be shown; each one
        // shown is one the list had, and the last is exact.
        for (const QStringList &shown : {counts, totals}) {
            QVERIFY2(!shown.isEmpty() && shown.last() == QLatin1String("0"), qPrintable(shown.join(' ')));
            for (const QString &figure : shown)
                QVERIFY2(QStringList({"2", "1"}).contains(figure) || figure == shown.last(),
                         qPrintable(shown.join(' ')));
        }
        QCOMPARE(user().list("LB").size(), 0);
        // The log is a header and a blank, then a four-line block per entry (index, number, text,
        // blank), then the closing line and a blank: 2 + 3×4 + 2 = 16 lines.
        QCOMPARE(logWithoutDates(),
                 (QStringList{"===  Начинаем рассылку SMS (режим 2) <date>  ===", "", "1", "+79000000001",
                              "Первое", "", "2", "79000000002", "second", "", "3", "+79000000003", "a;b~c",
                              "", "=== Отправка завершена <date> ===", ""}));
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 2)...\nПодробнее на закладке "
                                "\"Статистика\""));
        // There is one finish sound and no limit sound, since 3 messages stay far under 1000.
        QCOMPARE(sounds(), QStringList{wave("finish.wav")});
        QCOMPARE(user().sentCount(), 3);
        // After a finished mailing the stop button stays enabled, unlike after a stop.
        QVERIFY(user().isEnabled("btnStop"));
    }

    // While a mailing runs the window shows, at each refresh, the figures of the entries done so far and the
    // progress; at the end, the same figures and status as a mailing shown entry by entry.
    void progressAtTheRefresh()
    {
        // Shown, so that the list paints and holds its picture between refreshes.
        m_f->show();
        // Waiting for exposure makes the list paint once before the mailing starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_f));
        loadList("LB", {"79000000001;a", "79000000002;b", "79000000003;c"});
        // Holds what the window shows right after the forced refresh. sent starts at -1, so a
        // snapshot that was never taken fails the check.
        struct Shown
        {
            QString status, entries, total;
            int sent = -1;
            QStringList log;
        } shown;
        const auto *list = user().widget<QListWidget>("LB");
        bool heldPicture = false;
        // Called with each log line as the mailing writes it, which is what lets the test act
        // between entries.
        m_onLogLine = [&](const QString &line) {
            // Between refreshes the list keeps the picture it painted at the last one.
            if (line == QLatin1String("79000000003")) heldPicture = !list->updatesEnabled();
            // The first entry is done and the second about to go: the refresh comes now.
            if (line != QLatin1String("79000000002")) return;
            // Ticking the timer by hand runs one refresh at a known moment.
            user().tick("tmrRefresh");
            // No other refresh until the end: what is seen next is what this one left.
            user().widget<QTimer>("tmrRefresh")->stop();
            // At this point one entry is sent and the second number was just logged. The expected
            // snapshot is 1 из 3, both figures 2, sent 1 and the log up to 79000000002.
            shown = {user().status(), field("edtKolMes_Mode2"), field("edtKol_mes_mode2"), user().sentCount(),
                     logWithoutDates()};
        };

        sendFrom("TS2");

        // The speed depends on timing, so only its digits are matched.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^Идёт рассылка SMS \\(режим 2\\): 1 из 3\nСкорость: \\d+ SMS/мин$"))
                     .match(shown.status)
                     .hasMatch(),
                 qPrintable(shown.status));
        QCOMPARE(shown.entries, QStringLiteral("2"));
        QCOMPARE(shown.total, QStringLiteral("2"));
        QCOMPARE(shown.sent, 1);
        QCOMPARE(shown.log, (QStringList{"===  Начинаем рассылку SMS (режим 2) <date>  ===", "", "1",
                                         "79000000001", "a", "", "2", "79000000002"}));

        // After the end, the figures and the 16-line log equal those of threeEntriesAllSent,
        // although the timer was stopped after the snapshot.
        QCOMPARE(field("edtKolMes_Mode2"), QStringLiteral("0"));
        QCOMPARE(field("edtKol_mes_mode2"), QStringLiteral("0"));
        QCOMPARE(user().sentCount(), 3);
        QCOMPARE(logWithoutDates().size(), 16);
        // The list paints again as it did before the mailing.
        QVERIFY(heldPicture);
        QVERIFY(list->updatesEnabled());
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 2)...\nПодробнее на закладке "
                                "\"Статистика\""));
    }

    void emptyListDoesNothing()
    {
        const QString before = user().status();
        sendFrom("TS2");
        // An empty list starts no mailing: no log lines, no sound, and the status is untouched.
        QVERIFY(user().log().isEmpty());
        QVERIFY(sounds().isEmpty());
        QCOMPARE(user().status(), before);
    }

    void entryWithoutNumberIsPassedOver_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("logLine");
        // Empty and blank lines get their own log text. The two other rows fail the number check:
        // ten digits is too short, and a space before the ; is not accepted.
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
    void entryWithoutNumberIsPassedOver()
    {
        QFETCH(QString, bad);
        QFETCH(QString, logLine);
        loadList("LB", {bad, "79000000001;one", "79000000002;two"});
        // The bad line is not counted among the entries to send: 2, not 3.
        QCOMPARE(field("edtKol_mes_mode2"), QStringLiteral("2"));

        sendFrom("TS2");

        const QList<QPair<QString, QString>> expected{{"79000000001", "one"}, {"79000000002", "two"}};
        QCOMPARE(submittedPairs(), expected);
        // The skipped line stays in the list, while the sent ones leave it.
        QCOMPARE(user().list("LB"), QStringList{bad});
        // The first figure still counts the line left in the list. The second, which counted only
        // sendable entries at load, reaches 0.
        QCOMPARE(field("edtKolMes_Mode2"), QStringLiteral("1"));
        QCOMPARE(field("edtKol_mes_mode2"), QStringLiteral("0"));
        const QStringList l = logWithoutDates();
        // The skip notice comes right after the header and blank, before block 1; the skipped line
        // gets no block number.
        QCOMPARE(l.mid(2, 1), QStringList{logLine});
        QCOMPARE(l.mid(3, 4), (QStringList{"1", "79000000001", "one", ""}));
        // The closing line counts the skipped line as not sent, and so does the status.
        QCOMPARE(l.mid(l.size() - 2),
                 (QStringList{"=== Отправка завершена <date>, не отправлено сообщений: 1 ===", ""}));
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 2)...\nНе отправлено сообщений: 1\n"
                                "Подробнее на закладке \"Статистика\""));
    }

    void failedEntriesAreRetriedAndLeftAtTheEnd()
    {
        loadList("LB", {"79000000001;a", "79000000002;b", "79000000003;c", "79000000004;d", "79000000005;e"});
        // The first attempts at a and at c are refused; each failure costs one of the five passes.
        QCOMPARE(m_sim->command(QStringLiteral("fail-next-send 500")), QStringLiteral("OK"));
        bool failedC = false;
        m_onLogLine = [&](const QString &line) {
            // Armed only once, when c's number is first logged, so the next attempt at c is
            // accepted.
            if (line == QLatin1String("79000000003") && !failedC) {
                failedC = true;
                m_sim->command(QStringLiteral("fail-next-send 500"));
            }
        };

        sendFrom("TS2");

        const QList<QPair<QString, QString>> expected{
            {"79000000001", "a"}, {"79000000002", "b"}, {"79000000003", "c"}};
        // Only a, b and c reach the phone. The two refusals used two of the five attempts, so d
        // and e get none and stay in the list.
        QCOMPARE(submittedPairs(), expected);
        QCOMPARE(user().list("LB"), (QStringList{"79000000004;d", "79000000005;e"}));
        QCOMPARE(field("edtKol_mes_mode2"), QStringLiteral("2"));
        const QStringList l = logWithoutDates();
        // Five numbered blocks, one per attempt, the refused ones included.
        QCOMPARE(l.filter(QRegularExpression(QStringLiteral("^\\d$"))),
                 (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(l.at(l.size() - 2),
                 QStringLiteral("=== Отправка завершена <date>, не отправлено сообщений: 2 ==="));
        QVERIFY(user().status().contains(QStringLiteral("Не отправлено сообщений: 2")));
        QCOMPARE(user().sentCount(), 3); // refused messages do not count
        // One Не отправлено line per refusal.
        QCOMPARE(l.filter(QStringLiteral("Не отправлено: ")).size(), 2);
    }

    void stopDuringTheSecondMessage()
    {
        loadList("LB", {"79000000001;a", "79000000002;b", "79000000003;c"});
        m_onLogLine = [&](const QString &line) {
            // Pressed while the second message waits for the phone's prompt: nothing of it is written.
            if (line == QLatin1String("79000000002"))
                QTimer::singleShot(0, m_f, [this] { user().pressStop(); });
        };

        // answerWarnings runs the mailing and returns the texts of the warnings shown meanwhile.
        const QStringList warnings = user().answerWarnings([this] { sendFrom("TS2"); });

        const QList<QPair<QString, QString>> expected{{"79000000001", "a"}};
        QCOMPARE(submittedPairs(), expected);
        // The stopped entry and the one after it stay in the list.
        QCOMPARE(user().list("LB"), (QStringList{"79000000002;b", "79000000003;c"}));
        QCOMPARE(user().sentCount(), 1);
        QCOMPARE(warnings, QStringList{"Внимание!\nОтправка SMS остановлена."});
        const QStringList l = logWithoutDates();
        // A stop ends the log with the interrupted line, never the finished one, and plays no
        // sound.
        QCOMPARE(l.mid(l.size() - 2), (QStringList{"=== Отправка прервана <date> ===", ""}));
        QVERIFY(l.filter(QStringLiteral("Отправка завершена")).isEmpty());
        QVERIFY(sounds().isEmpty());
        QVERIFY(!user().isEnabled("btnStop"));
        // Not the progress: the status the last message left, the stopped one's.
        QCOMPARE(user().status(), engineErrorText(engine_error::code(engine_error::EngineError::Cancelled))
                                      .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }

    void limitReachedMidMailing()
    {
        // An allowance of 5 for the phone, against five entries.
        user().type("edLimitPhone1", QStringLiteral("5"));
        loadList("LB", {"79000000001;a", "79000000002;b", "79000000003;c", "79000000004;d", "79000000005;e"});

        const QStringList warnings = user().answerWarnings([this] { sendFrom("TS2"); });

        // The third message brings the allowance to 2: it still goes, after the warning; the fourth does not.
        QCOMPARE(submitted().size(), 3);
        QCOMPARE(user().list("LB"), (QStringList{"79000000004;d", "79000000005;e"}));
        // After the first warning the third message still goes; the second warning ends sending.
        // Each warning plays limit.wav.
        QCOMPARE(warnings,
                 (QStringList{"Внимание!\nИсчерпан лимит отправки SMS.\n\nК сожалению, отправка сообщений "
                              "невозможна...",
                              "Внимание!\nИсчерпаны лимиты отправки SMS.\nОтправка SMS остановлена."}));
        // A stop at the limit writes neither closing line.
        QVERIFY(user().log().filter(QStringLiteral("Отправка завершена")).isEmpty());
        QVERIFY(user().log().filter(QStringLiteral("Отправка прервана")).isEmpty());
        const QString limit = wave("limit.wav");
        QCOMPARE(sounds(), (QStringList{limit, limit}));
        QCOMPARE(user().sentCount(), 3);
    }

    void personalTexts_data()
    {
        QTest::addColumn<QString>("personal"); // null: the memo's default text
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sent");
        const QString site = QStringLiteral("Приглашаем посетить сайт www.tivaro.example");
        // The default memo greets by name as Уваж. …! and falls back to Добрый день! when no name
        // follows the number. This holds whether the entry ends at ; or has no separator; a space
        // also separates the name.
        QTest::newRow("default template with a name") << QString() << "+79000000001;Иван"
                                                      << "Уваж. Иван!\r" + site;
        QTest::newRow("number and semicolon only") << QString() << "+79000000001;"
                                                   << "Добрый день!\r" + site;
        QTest::newRow("number only") << QString() << "+79000000001"
                                     << "Добрый день!\r" + site;
        QTest::newRow("name after a space") << QString() << "+79000000001 Иван"
                                            << "Уваж. Иван!\r" + site;
        // The name is not inserted literally: $1 brings back the ### run it replaces, and a
        // doubled backslash becomes one.
        QTest::newRow("$1 in a name inserts the run") << "Привет, ###!"
                                                      << "+79000000001;$1"
                                                      << "Привет, ###!";
        QTest::newRow("doubled backslash in a name gives one") << "Привет, ###!"
                                                               << "+79000000001;a\\\\b"
                                                               << "Привет, a\\b!";
        // A whole run of # is one slot, so 25 of them give the name once.
        QTest::newRow("run of 25 # holds the name once") << "Для " + QString(25, QLatin1Char('#')) + "."
                                                         << "+79000000001;Иван"
                                                         << "Для Иван.";
        // A newline in the memo is sent as CR.
        QTest::newRow("template of two lines") << "Hi #\nbye"
                                               << "+79000000001;Bob"
                                               << "Hi Bob\rbye";
        // An empty memo still sends one message, with empty text.
        QTest::newRow("empty template sends an empty text") << ""
                                                            << "+79000000001;Иван"
                                                            << "";
    }
    void personalTexts()
    {
        QFETCH(QString, personal);
        QFETCH(QString, entry);
        QFETCH(QString, sent);
        loadList("LB2", {entry});
        // A null value leaves the memo's default text as it is, while an empty one is typed and
        // clears it.
        if (!personal.isNull()) user().type("mem1_IsName", personal);

        sendFrom("TS3");

        const QList<QPair<QString, QString>> got = submittedPairs();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].first, QStringLiteral("+79000000001"));
        QCOMPARE(got[0].second, sent);
        QCOMPARE(user().list("LB2").size(), 0);
        QCOMPARE(field("edtKolMes_Mode3"), QStringLiteral("0"));
        QCOMPARE(field("edtKol_mes_mode3"), QStringLiteral("0"));
        // The log writes the CRs of the sent text as ~, the reverse of how list entries are sent.
        QString logged = sent;
        logged.replace(QLatin1Char('\r'), QLatin1Char('~'));
        QCOMPARE(logWithoutDates(),
                 (QStringList{"===  Начинаем рассылку SMS (режим 3) <date>  ===", "", "1", "+79000000001",
                              logged, "", "=== Отправка завершена <date> ===", ""}));
        QCOMPARE(user().status(),
                 QStringLiteral("Завершена рассылка SMS\n(режим 3)...\nПодробнее на закладке "
                                "\"Статистика\""));
    }

    void personalEntryWithoutNumberIsPassedOver()
    {
        // A line that starts with a name is skipped even with a number later, while a bare number
        // still gets the default text.
        loadList("LB2", {"Иван;79000000009", "+79000000001;Пётр", "+79000000002"});
        QCOMPARE(field("edtKol_mes_mode3"), QStringLiteral("2"));

        sendFrom("TS3");

        QCOMPARE(submitted().size(), 2);
        QCOMPARE(user().list("LB2"), QStringList{"Иван;79000000009"});
        QVERIFY(user().log().contains(
            QStringLiteral("Пропущено (нет верного номера в начале строки): Иван;79000000009")));
        QVERIFY(user().status().contains(QStringLiteral("Не отправлено сообщений: 1")));
    }
};

// QTEST_MAIN creates the application that the window's widgets need.
QTEST_MAIN(TestMailings)
#include "test_mailings.moc"
