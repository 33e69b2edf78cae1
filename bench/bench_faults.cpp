// Exactly once under faults: a 200-entry mailing through the window, the engine and phone-sim, with one fault
// of the phone injected every tenth entry (the hang-up once, half-way, since nothing goes after it). Each run
// reports how many entries reached the phone once and left the list, how many are named as of unknown fate,
// how many stayed in the list, and how many numbers the phone received more than once (the goal: none).
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/log_view.h"
#include "widgets_main.h"

#include "support/phone_sim.h"
#include "support/sim_connection.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Entries = 200;
constexpr int Every = 10;
// The engine's Timeout in this run, and the delay of a late answer beyond it.
constexpr int TimeoutMs = 1000;

struct Fault
{
    const char *name;
    const char *command; // phone-sim control line
    bool once;           // injected once, half-way
};

const Fault Faults[] = {
    {"late_answer", "late-send 1500", false},
    {"stray_ok", "garbage 0D0A4F4B0D0A", false},
    {"stray_cmgs_ok", "garbage 0D0A2B434D47533A2031320D0A0D0A4F4B0D0A", false},
    {"stray_prompt", "garbage 0D0A3E20", false},
    {"hangup_after_pdu", "hangup-after-send", true},
    {"refusal", "fail-next-send 38", false},
    {"silence", "silence 1", false},
    {"none", "", false},
};

QString numberOf(int i)
{
    return QStringLiteral("+7900%1").arg(i, 7, 10, QLatin1Char('0'));
}

void BM_FaultMatrix(benchmark::State &state)
{
    const Fault &fault = Faults[state.range(0)];
    state.SetLabel(fault.name);
    qint64 sentOnce = 0, unknown = 0, left = 0, duplicated = 0, received = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhoneSim sim(QStringLiteral(PHONE_SIM));
        if (!sim.start()) {
            state.SkipWithError("phone-sim did not start");
            return;
        }
        QTemporaryDir dir;
        {
            QFile ini(dir.filePath(QStringLiteral("_config_.ini")));
            ini.open(QIODevice::WriteOnly);
            ini.write(testui::withQuickPhone("[SMSMode]\r\nTimeout=" + QByteArray::number(TimeoutMs) +
                                             "\r\n[Limit]\r\nPhone1=100000\r\n"));
        }
        std::unique_ptr<Program> program = assembleProgram(dir.path());
        const QString error = testui::connectToSim(*program, sim);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        Tf *f = program->f.get();
        // The list and its menu are made when their page first comes forward.
        f->findChild<QTabWidget *>(QStringLiteral("PC"))
            ->setCurrentWidget(f->findChild<QWidget *>(QStringLiteral("TS2")));
        auto *list = f->findChild<QListWidget *>(QStringLiteral("LB"));
        auto *logList = f->findChild<QListWidget *>(QStringLiteral("LB_Log"));
        QByteArray file;
        QHash<QString, int> index;
        for (int i = 0; i < Entries; ++i) {
            file += cp1251::fromUnicode(numberOf(i) + QStringLiteral(";Сообщение %1").arg(i)) + "\r\n";
            index.insert(numberOf(i), i);
        }
        const QString listPath = dir.filePath(QStringLiteral("list.txt"));
        {
            QFile out(listPath);
            out.open(QIODevice::WriteOnly);
            out.write(file);
        }
        f->OpenDialog1 = [listPath] { return listPath; };
        f->findChild<QAction *>(QStringLiteral("N2_1_Load"))->trigger();
        QSet<int> injected;
        // Each line as the send writes it: the list itself shows the lines only at the next refresh.
        QObject::connect(f->findChild<LogView *>(), &LogView::lineAdded, f, [&](int, const QString &line) {
            if (!*fault.command) return;
            const int i = index.value(line, -1);
            const bool due = fault.once ? i == Entries / 2 : i % Every == Every / 2;
            if (i < 0 || !due || injected.contains(i)) return;
            injected.insert(i);
            sim.command(QString::fromLatin1(fault.command));
        });
        state.ResumeTiming();

        f->findChild<QPushButton *>(QStringLiteral("btnSend"))->click();

        state.PauseTiming();
        QHash<QString, int> got;
        const QStringList reply = sim.command(QStringLiteral("submitted")).split(QLatin1Char(' '));
        for (int i = 2; i < reply.size(); ++i) {
            const pdu::DecodeResult r = pdu::decode(reply[i].toLatin1());
            if (r.error == pdu::Error::None) ++got[r.message.address.value];
        }
        QSet<QString> stayed;
        for (int i = 0; i < list->count(); ++i)
            stayed << list->item(i)->text().section(QLatin1Char(';'), 0, 0);
        const QStringList log = [&] {
            QStringList out;
            for (int i = 0; i < logList->count(); ++i)
                out << logList->item(i)->text();
            return out;
        }();
        sentOnce = unknown = duplicated = received = 0;
        for (auto it = got.cbegin(); it != got.cend(); ++it) {
            received += it.value();
            if (it.value() > 1) ++duplicated;
            if (it.value() == 1 && !stayed.contains(it.key())) ++sentOnce;
        }
        unknown = log.filter(QStringLiteral("Статус неизвестен: ")).size();
        left = stayed.size();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = Entries;
    state.counters["sent_once"] = double(sentOnce);
    state.counters["unknown"] = double(unknown);
    state.counters["left"] = double(left);
    state.counters["duplicated"] = double(duplicated);
    state.counters["received"] = double(received);
}

void faultArgs(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < int(std::size(Faults)); ++i)
        b->Arg(i);
}

} // namespace

BENCHMARK(BM_FaultMatrix)->Apply(faultArgs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

PALOMIR_WIDGETS_BENCHMARK_MAIN();
