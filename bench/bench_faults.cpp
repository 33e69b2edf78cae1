// Exactly once under faults: a 200-entry mailing through the window, the engine and phone-sim, with one fault
// of the phone injected every tenth entry (the hang-up once, half-way, since nothing goes after it). Each run
// reports how many entries reached the phone once and left the list, how many are named as of unknown fate,
// how many stayed in the list, and how many numbers the phone received more than once (the goal: none).
#include "core/modem/modem_engine.h"
#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/shell/mainwindow.h"
#include "widgets_main.h"

#include "support/phone_sim.h"
#include "support/window_sim.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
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
        auto f = std::make_unique<Tf>(dir.path());
        const QString error = testui::connectToSim(*f, sim);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        f->SMS1->setTimeout(TimeoutMs);
        f->edLimitPhone1->setText(QStringLiteral("100000"));
        QList<QByteArray> lines;
        QHash<QString, int> index;
        for (int i = 0; i < Entries; ++i) {
            lines << cp1251::fromUnicode(numberOf(i) + QStringLiteral(";Сообщение %1").arg(i));
            index.insert(numberOf(i), i);
        }
        f->setListLines(f->LB, lines);
        f->ShowListFigures();
        f->PC->setCurrentWidget(f->TS2);
        QSet<int> injected;
        QObject::connect(f->LB_Log->model(), &QAbstractItemModel::rowsInserted, f.get(),
                         [&](const QModelIndex &, int first, int last) {
                             if (!*fault.command) return;
                             for (int row = first; row <= last; ++row) {
                                 const int i = index.value(f->LB_Log->item(row)->text(), -1);
                                 const bool due = fault.once ? i == Entries / 2 : i % Every == Every / 2;
                                 if (i < 0 || !due || injected.contains(i)) continue;
                                 injected.insert(i);
                                 sim.command(QString::fromLatin1(fault.command));
                             }
                         });
        state.ResumeTiming();

        f->btnSendClick();

        state.PauseTiming();
        QHash<QString, int> got;
        const QStringList reply = sim.command(QStringLiteral("submitted")).split(QLatin1Char(' '));
        for (int i = 2; i < reply.size(); ++i) {
            const pdu::DecodeResult r = pdu::decode(reply[i].toLatin1());
            if (r.error == pdu::Error::None) ++got[r.message.address.value];
        }
        QSet<QString> stayed;
        for (int i = 0; i < f->LB->count(); ++i)
            stayed << f->LB->item(i)->text().section(QLatin1Char(';'), 0, 0);
        const QStringList log = [&] {
            QStringList out;
            for (int i = 0; i < f->LB_Log->count(); ++i)
                out << f->LB_Log->item(i)->text();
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
        f.reset();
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
