// The message history with 100,000 messages: the "История" page opening (the model filled and the first
// paint of its lists), a search as the user types it (the page's lists filled with the results), and the
// recording of a read of 255 messages (new ones, and the same ones read again).
#include "core/history/history.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMessages = 100000;
constexpr int kConversations = 2000;

const QStringList &words()
{
    static const QStringList w =
        QStringLiteral("привет встреча завтра сегодня вечером позвони пожалуйста баланс счёт "
                       "оплата заказ доставка код подтверждения спасибо хорошо ладно буду через "
                       "минут дома работа офис машина встретимся у входа Hello balance order code")
            .split(QLatin1Char(' '));
    return w;
}

QString textOf(int i)
{
    QString t;
    unsigned x = unsigned(i) * 2654435761u;
    const int n = 4 + int(x % 12);
    for (int k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        if (k) t += QLatin1Char(' ');
        t += words().at(int((x >> 8) % unsigned(words().size())));
    }
    return t + QLatin1Char(' ') + QString::number(i);
}

QString numberOf(int conversation)
{
    return QStringLiteral("+7916%1").arg(1000000 + conversation, 7, 10, QLatin1Char('0'));
}

const QDateTime kStart(QDate(2025, 1, 1), QTime(8, 0), Qt::OffsetFromUTC, 3 * 3600);

InboxMessage received(int i, const QString &tag = QString())
{
    InboxMessage m;
    m.sender = numberOf(i % kConversations);
    m.text = textOf(i) + tag;
    m.timestamp = kStart.addSecs(i * 60);
    m.storage = QStringLiteral("ME");
    m.parts = {{i % 100 + 1, m.text, QByteArray()}};
    return m;
}

// The program's folder with a history of kMessages messages, nine in ten received, made once.
QString folderWithHistory()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (dir) return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    history::History h;
    h.open(dir->path());
    QList<InboxMessage> batch;
    for (int i = 0; i < kMessages; ++i) {
        if (i % 10 == 0) {
            const qint64 id = h.beginSent(numberOf(i % kConversations), textOf(i), 1, kStart.addSecs(i * 60),
                                          QStringLiteral("250021234567890"));
            h.finishSent(id, history::Verdict::Sent, 0, {i % 256});
            continue;
        }
        batch << received(i);
        if (batch.size() == 1000) {
            h.recordRead(batch);
            batch.clear();
        }
    }
    h.recordRead(batch);
    if (h.messageCount() != kMessages) qFatal("history has %d messages", h.messageCount());
    return dir->path();
}

// Handles events until the widget has been painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *w) : m_w(w) { w->installEventFilter(this); }
    ~PaintWatch() override { m_w->removeEventFilter(this); }
    void arm() { m_painted = false; }
    void waitForPaint()
    {
        while (!m_painted)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) m_painted = true;
        return false;
    }

private:
    QWidget *m_w;
    bool m_painted = false;
};

struct Window
{
    std::unique_ptr<Tf> f;
    QTabWidget *tabs = nullptr;
    QWidget *page = nullptr;
    Window()
    {
        f = std::make_unique<Tf>(folderWithHistory());
        f->show();
        QApplication::processEvents();
        if (!f->history()) qFatal("no history");
        tabs = f->findChild<QTabWidget *>(QStringLiteral("PC"));
        page = f->findChild<QWidget *>(QStringLiteral("TS7"));
    }
};

// The page brought forward: the conversations and the latest conversation's messages read into the models,
// and the lists painted. The page makes its controls when first entered: that first time is first_open_ms,
// the time per iteration each later one.
void BM_HistoryPageOpen(benchmark::State &state)
{
    Window w;
    QElapsedTimer first;
    first.start();
    w.tabs->setCurrentWidget(w.page);
    auto *messages = w.f->findChild<QAbstractItemView *>(QStringLiteral("lvHistory"));
    if (!messages) qFatal("the page made no message list");
    PaintWatch painted(messages->viewport());
    painted.waitForPaint();
    state.counters["first_open_ms"] = double(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        state.PauseTiming();
        w.tabs->setCurrentIndex(0);
        QApplication::processEvents();
        painted.arm();
        state.ResumeTiming();
        w.tabs->setCurrentWidget(w.page);
        painted.waitForPaint();
    }
    state.counters["conversations"] = kConversations;
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_HistoryPageOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// One search typed into the page's box, answered in its list: the first two letters typed, a word beginning
// found in many messages, two words together, a part of a number.
void BM_HistorySearch(benchmark::State &state, const QString &query)
{
    Window w;
    w.tabs->setCurrentWidget(w.page);
    QApplication::processEvents();
    auto *box = w.f->findChild<QLineEdit *>(QStringLiteral("edtHistorySearch"));
    auto *list = w.f->findChild<QAbstractItemView *>(QStringLiteral("lvHistory"));
    PaintWatch painted(list->viewport());
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        box->clear();
        QApplication::processEvents();
        painted.arm();
        state.ResumeTiming();
        box->setText(query);
        painted.waitForPaint();
        found = list->model()->rowCount();
    }
    state.counters["shown"] = found;
}
BENCHMARK_CAPTURE(BM_HistorySearch, two_letters, QStringLiteral("вс"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_HistorySearch, word, QStringLiteral("встре"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_HistorySearch, two_words, QStringLiteral("код подтвержд"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_HistorySearch, number, QStringLiteral("1000123"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A read of 255 messages recorded in one transaction into the 100,000: all of them new, or all of them read
// before (nothing added).
void BM_RecordRead255(benchmark::State &state)
{
    const bool known = state.range(0) != 0;
    history::History h;
    h.open(folderWithHistory());
    // Google Benchmark runs this more than once: each batch of new messages must be new to the file.
    static int round = 0;
    QList<InboxMessage> again;
    for (int i = 0; i < 255; ++i)
        again << received(kMessages + i, QStringLiteral(" again"));
    h.recordRead(again);
    for (auto _ : state) {
        QList<InboxMessage> batch;
        if (known) {
            batch = again;
        } else {
            state.PauseTiming();
            ++round;
            for (int i = 0; i < 255; ++i)
                batch << received(kMessages + i, QStringLiteral(" r%1").arg(round));
            state.ResumeTiming();
        }
        const history::RecordResult r = h.recordRead(batch);
        if (!r.ok || r.added != (known ? 0 : 255)) {
            state.SkipWithError(
                qPrintable(QStringLiteral("recorded %1 of 255: %2").arg(r.added).arg(h.lastError())));
            break;
        }
    }
}
BENCHMARK(BM_RecordRead255)->Arg(0)->Arg(1)->ArgName("known")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

PALOMIR_WIDGETS_BENCHMARK_MAIN()
