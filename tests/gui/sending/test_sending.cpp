// The send routine on its own, against a stand-in for the window: what each verdict of the engine does to the
// counter of SMS sent, the status, the log line and the send limit.
#include "core/modem/engine_error.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/common/messages.h"
#include "gui/composer/composer.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/inbox/inbox.h"
#include "gui/sending/sending.h"
#include "gui/views/log_view.h"
#include "support/fake_shell.h"
#include "support/window_driver.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

using engine_error::EngineError;

// An engine that ends every send with the verdict given, having confirmed the parts given before.
class VerdictEngine : public FakeEngine
{
public:
    int verdict = 0; // 0: accepted, else the error code
    int confirmedParts = 0;
    bool sendMessage(const QString &number, const QString &text) override
    {
        sent.append({number, text, m_character, m_flash});
        if (onSend) onSend();
        m_error = verdict;
        return verdict == 0;
    }
    int sentParts() const override { return confirmedParts; }
};

// The areas the send routine works with, over one stand-in window.
struct Areas
{
    testui::FakeShell shell;
    QWidget logPage;
    QHBoxLayout intervalRow;
    QVBoxLayout top;
    QVBoxLayout bottom;
    PhoneBookPanel phoneBook{shell, shell.page(), shell.column()};
    Composer composer{shell, shell.page(), shell.column()};
    LogView log{shell, &logPage};
    Inbox inbox{shell, phoneBook, shell.page(), shell.column(), &intervalRow};
    Sending sending{shell, composer, phoneBook, log, shell.page(), &top, &bottom};
    VerdictEngine engine;

    Areas() { shell.phone = &engine; }
    SendContext composerContext()
    {
        return {Page::Client, false, [] { return true; }};
    }
    QString sentField() { return testui::WindowDriver(shell.page()).text("edtSMS_Sended1"); }
};

QByteArray utf(const char *text)
{
    return cp1251::fromUtf8(text);
}

} // namespace

class TestSending : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("confirmedParts");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("logTail");

        const int unknown = engine_error::code(EngineError::UnknownFate);
        const int partly = engine_error::code(EngineError::PartlySent);
        // A two-part text: a refusal counts only what the phone confirmed; a message that may have gone
        // counts whole, so that the limit rather stops a send too early than lets one too many go.
        QTest::newRow("accepted") << 0 << 0 << 2 << 2 << QString();
        QTest::newRow("refused") << engine_error::fromCms(500) << 0 << 0 << -1
                                 << QString::fromUtf8(msg::kLineNotSent);
        QTest::newRow("refused after one part")
            << partly << 1 << 1 << -1 << QString::fromUtf8(msg::kLineUnknownFate);
        QTest::newRow("unknown fate") << unknown << 0 << 2 << -1 << QString::fromUtf8(msg::kLineUnknownFate);
    }
    void verdicts()
    {
        QFETCH(int, verdict);
        QFETCH(int, confirmedParts);
        QFETCH(int, counted);
        QFETCH(int, result);
        QFETCH(QString, logTail);

        Areas a;
        a.sending.setCounters(1000, 5);
        a.engine.verdict = verdict;
        a.engine.confirmedParts = confirmedParts;
        const QByteArray text(200, 'x'); // two parts in the GSM alphabet
        QCOMPARE(a.sending.SendSmsMessage("+79000000001", text, a.composerContext()), result);
        QCOMPARE(a.sentField(), QString::number(5 + counted));
        const QString line = a.log.lineText(0);
        QVERIFY2(line.startsWith(QStringLiteral("+79000000001 [")), qPrintable(line));
        if (logTail.isEmpty()) {
            QVERIFY(line.endsWith(QString(text)));
            QCOMPARE(a.shell.trace(), utf(msg::kSentOk));
        } else {
            QVERIFY2(line.contains(logTail), qPrintable(line));
            QVERIFY(a.shell.trace() != utf(msg::kSentOk));
        }
    }

    // The user may clear the log while the phone works: the verdict then goes to no line, least of all to
    // one a later message wrote.
    void verdictOnlyOnItsOwnLogLine()
    {
        Areas a;
        a.engine.verdict = engine_error::fromCms(500);
        a.engine.onSend = [&] {
            a.log.N6_ClearClick();
            a.log.addLogLine("someone else's line");
        };
        QCOMPARE(a.sending.SendSmsMessage("+79000000001", "hi", a.composerContext()), -1);
        QCOMPARE(a.log.lineText(0), QStringLiteral("someone else's line"));
    }

    // A send of several messages shows the counter, the log and the status at the refresh and at its end,
    // not at every message; a verdict still reaches its line while the line waits to be shown.
    void runShowsAtTheRefresh()
    {
        Areas a;
        a.sending.setCounters(1000, 0);
        a.sending.ShowSentCount();
        a.composer.setSignText({});
        const testui::WindowDriver window(a.shell.page());
        window.widget<QLineEdit>("edtPhone")->setText(QStringLiteral("+79000000001"));
        window.widget<QPlainTextEdit>("memMessages")->setPlainText(QStringLiteral("one\ntwo\nthree"));
        window.setChecked("cbSign", false);
        const auto *log = testui::WindowDriver(&a.logPage).widget<QListWidget>("LB_Log");
        struct Shown
        {
            QString counter;
            QStringList log;
        };
        QList<Shown> shown;
        int call = 0;
        a.engine.onSend = [&] {
            // The second message is refused; the refresh comes while the phone has the third.
            a.engine.verdict = call == 1 ? engine_error::fromCms(500) : 0;
            if (call == 2) window.tick("tmrRefresh");
            QStringList lines;
            for (int i = 0; i < log->count(); ++i)
                lines << log->item(i)->text();
            shown.append({a.sentField(), lines});
            ++call;
        };
        const qsizetype tracesBefore = a.shell.traces.size();

        a.sending.SendComposedMessages(a.composerContext());

        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].counter, QStringLiteral("0"));
        QCOMPARE(shown[1].counter, QStringLiteral("0"));
        QVERIFY(shown[1].log.isEmpty());
        QCOMPARE(shown[2].counter, QStringLiteral("1"));
        QCOMPARE(shown[2].log.size(), 3);
        QVERIFY2(shown[2].log[1].endsWith(QStringLiteral("  two") + QString::fromUtf8(msg::kLineNotSent) +
                                          engineErrorText(engine_error::fromCms(500))),
                 qPrintable(shown[2].log[1]));
        // The status: the first message's at once, the third's at the refresh, the last verdict at the end.
        const QByteArray sending = utf(msg::kSending) + "\r\r+79000000001   \r\r";
        QCOMPARE(a.shell.traces.mid(tracesBefore),
                 (QList<QByteArray>{sending + "one", sending + "three", utf(msg::kSentOk)}));
        QCOMPARE(a.sentField(), QStringLiteral("2"));
        QCOMPARE(log->count(), 3);
    }

    // The limit warns two SMS before it is reached, and stops the composer's next line.
    void limitStopsTheComposer()
    {
        Areas a;
        a.sending.setCounters(4, 0);
        testui::WindowDriver(a.shell.page())
            .widget<QLineEdit>("edtPhone")
            ->setText(QStringLiteral("+79000000001"));
        a.composer.setSignText({});
        testui::WindowDriver(a.shell.page())
            .widget<QPlainTextEdit>("memMessages")
            ->setPlainText(QStringLiteral("one\ntwo\nthree"));
        testui::WindowDriver(a.shell.page()).setChecked("cbSign", false);
        a.sending.SendComposedMessages(a.composerContext());
        QCOMPARE(a.engine.sent.size(), 2);
        QCOMPARE(a.shell.warnings, QList<QByteArray>{utf(msg::kLimitWarning)});
        QVERIFY(a.sending.limitReached());
    }
};

QTEST_MAIN(TestSending)
#include "test_sending.moc"
