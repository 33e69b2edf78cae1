// A list mailing through an engine that keeps several messages in flight (a SendPipeline, as the gateway
// engine is): what each verdict does to the list, the log, the counter and the rest of the mailing.
#include "core/gateway/gateway_error.h"
#include "core/gateway/send_pipeline.h"
#include "core/modem/engine_error.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/sim_window.h"

#include <QEventLoop>
#include <QHash>
#include <QTest>
#include <QTimer>

using engine_error::EngineError;
using gateway_error::GatewayError;

using Errors = QHash<QString, int>;

namespace {

// FakeEngine with a pipeline: each started message gets its verdict on a later turn of the event loop, as the
// text of its number's last digits says (see verdictFor).
class FakePipelineEngine : public FakeEngine, public SendPipeline
{
public:
    int depth = 4;
    QStringList started; // numbers, in the order started
    int inFlight = 0;
    int mostInFlight = 0;
    std::function<int(const QString &number)> verdictFor = [](const QString &) { return 0; };
    std::function<void()> onStart;

    int pipelineDepth() const override { return depth; }
    void startMessage(int ticket, const QString &number, const QString &text) override
    {
        Q_UNUSED(text);
        started << number;
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (onStart) onStart();
        QTimer::singleShot(1, this, [this, ticket, number] {
            const int error = verdictFor(number);
            m_verdicts.append({ticket, error, error == 0 ? 1 : 0, {}, {}});
            --inFlight;
            if (m_loop) m_loop->quit();
        });
    }
    int outstanding() const override { return inFlight + int(m_verdicts.size()); }
    QList<PipelineVerdict> takeVerdicts() override
    {
        if (m_verdicts.isEmpty() && inFlight > 0) {
            QEventLoop loop;
            m_loop = &loop;
            loop.exec();
            m_loop = nullptr;
        }
        QList<PipelineVerdict> out;
        out.swap(m_verdicts);
        return out;
    }

private:
    QList<PipelineVerdict> m_verdicts;
    QEventLoop *m_loop = nullptr;
};

const int kDown = gateway_error::code(GatewayError::Down);
const int kRefused = gateway_error::code(GatewayError::Refused);
const int kUnknown = engine_error::code(EngineError::UnknownFate);

} // namespace

class TestPipelinedMailing : public QObject, testui::SimWindow
{
    Q_OBJECT

    FakePipelineEngine *m_engine = nullptr;

    void open(int limit)
    {
        writeFile(QStringLiteral("_config_.ini"), "[Limit]\r\nPhone1=" + QByteArray::number(limit) + "\r\n");
        assemble();
        m_engine = new FakePipelineEngine;
        m_f->setEngine(m_engine);
        watchLog();
    }
    static QStringList entries(int n)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << QStringLiteral("+790000000%1;text %1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    }
    QStringList sendTheList(const QStringList &list)
    {
        loadList("LB", list);
        user().choosePage("TS2");
        return user().answerWarnings([this] { user().pressSend(); });
    }

private slots:
    void cleanup()
    {
        finish();
        m_engine = nullptr;
    }

    // Each entry is started once: accepted ones leave the list, refused ones and those of unknown fate stay
    // (the latter named), and a failure of the gateway as a whole starts nothing more.
    void verdicts_data()
    {
        QTest::addColumn<Errors>("errors");      // by number; others are accepted
        QTest::addColumn<QStringList>("listed"); // entries left, by number
        QTest::addColumn<int>("startedAtMost");
        QTest::addColumn<int>("sentCount");
        QTest::addColumn<QString>("status");

        QTest::newRow("all accepted")
            << QHash<QString, int>{} << QStringList{} << 12 << 12 << "Завершена рассылка SMS";
        QTest::newRow("refused and unknown stay")
            << QHash<QString, int>{{"+79000000003", kRefused}, {"+79000000007", kUnknown}}
            << QStringList{"+79000000003", "+79000000007"} << 12 << 11 << "Не подтверждены";
        // The first verdict says the gateway is down: the messages already in flight are awaited, no more
        // are started.
        QTest::newRow("gateway down")
            << QHash<QString, int>{{"+79000000001", kDown},
                                   {"+79000000002", kDown},
                                   {"+79000000003", kDown},
                                   {"+79000000004", kDown},
                                   {"+79000000005", kDown}}
            << QStringList{"+79000000001", "+79000000002", "+79000000003", "+79000000004",
                           "+79000000005", "+79000000006", "+79000000007", "+79000000008",
                           "+79000000009", "+79000000010", "+79000000011", "+79000000012"}
            << 5 << 0 << "Рассылка прервана: Нет связи с SMS-шлюзом";
    }
    void verdicts()
    {
        QFETCH(Errors, errors);
        QFETCH(QStringList, listed);
        QFETCH(int, startedAtMost);
        QFETCH(int, sentCount);
        QFETCH(QString, status);
        open(100000);
        m_engine->verdictFor = [errors](const QString &number) { return errors.value(number, 0); };

        sendTheList(entries(12));

        QVERIFY2(m_engine->started.size() <= startedAtMost, qPrintable(m_engine->started.join(' ')));
        QCOMPARE(QSet<QString>(m_engine->started.begin(), m_engine->started.end()).size(),
                 m_engine->started.size());
        QVERIFY(m_engine->mostInFlight > 1 && m_engine->mostInFlight <= m_engine->depth);
        QStringList left;
        for (const QString &line : user().list("LB"))
            left << line.section(QLatin1Char(';'), 0, 0);
        QCOMPARE(left, listed);
        QCOMPARE(user().sentCount(), sentCount);
        QVERIFY2(user().status().contains(status), qPrintable(user().status()));
        if (errors.values().contains(kUnknown))
            QVERIFY(user().log().contains(QStringLiteral("Статус неизвестен: SMS-шлюз не ответил на запрос — "
                                                         "сообщение могло уйти")));
    }

    // The messages in flight count towards the limit: no more are started than a mailing one by one would
    // send.
    void limitCountsTheMessagesInFlight()
    {
        open(10);
        const QStringList warnings = sendTheList(entries(12));
        QCOMPARE(m_engine->started.size(), 8);
        QCOMPARE(user().sentCount(), 8);
        QCOMPARE(user().list("LB").size(), 4);
        QVERIFY(!warnings.isEmpty());
    }

    // Stop starts nothing more; the messages in flight get their verdicts and leave the list when accepted.
    void stopAwaitsTheMessagesInFlight()
    {
        open(100000);
        m_engine->onStart = [this] {
            if (m_engine->started.size() == 5) user().pressStop();
        };
        sendTheList(entries(12));
        const int started = int(m_engine->started.size());
        QVERIFY2(started >= 5 && started < 12, qPrintable(QString::number(started)));
        QCOMPARE(user().list("LB").size(), 12 - started);
        QCOMPARE(user().sentCount(), started);
    }
};

QTEST_MAIN(TestPipelinedMailing)
#include "test_pipelined_mailing.moc"
