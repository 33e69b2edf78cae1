// The two mailings: the list of numbers with texts (page TS2, mode 2 in its texts) and the personalised
// mailing (page TS3, mode 3), with their totals and the personalised mailing's templates.
#include "gui/sending/mailings.h"
#include "core/gateway/gateway_engine.h"
#include "core/gateway/gateway_error.h"
#include "core/gateway/send_pipeline.h"
#include "core/modem/engine_error.h"
#include "core/modem/sms_engine.h"
#include "core/sending/list_entry.h"
#include "core/sending/mailing_texts.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/common/engine_texts.h"

#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/sending/list_editors.h"
#include "gui/sending/mailing_safety.h"
#include "gui/sending/memo_editors.h"
#include "gui/sending/sending.h"
#include "gui/views/editor_support.h"
#include "gui/views/log_view.h"
#include "gui/views/widget_kit.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace {

QByteArray mailingDate()
{
    return cp1251::fromUnicode(
        QDateTime::currentDateTime().toString(QString::fromUtf8(msg::kMailingDateFormat)));
}

// What one entry of a mailing list gives: the number and the text to send, or why it is passed over.
struct Prepared
{
    EntryFault fault = EntryFault::None;
    QByteArray phone;
    QByteArray text;
};

// The status while a mailing runs: the passes made of the entries at the start, and the SMS per minute.
QByteArray progressText(const QByteArray &mode, int done, int passes, int parts, qint64 ms)
{
    const qint64 perMinute = ms > 0 ? qint64(parts) * 60000 / ms : 0;
    return cp1251::fromUnicode(QString::fromUtf8(msg::kMailingProgress)
                                   .arg(QString::fromLatin1(mode), QString::number(done),
                                        QString::number(passes), QString::number(perMinute)));
}

// A shown list lays itself out and repaints after every entry taken out of it. While a mailing runs, the
// list paints once per refresh of the window: once it has painted it takes no updates until the next
// refresh. Its rows change as before; only their painting waits.
class PaintAtRefresh : public QObject
{
public:
    explicit PaintAtRefresh(QListWidget *list) : m_list(list)
    {
        m_list->viewport()->installEventFilter(this);
    }
    ~PaintAtRefresh() override
    {
        m_list->viewport()->removeEventFilter(this);
        m_list->setUpdatesEnabled(true);
    }
    PaintAtRefresh(const PaintAtRefresh &) = delete;
    PaintAtRefresh &operator=(const PaintAtRefresh &) = delete;

    void refresh()
    {
        m_painted = false;
        m_list->setUpdatesEnabled(true);
    }
    // Before a row is taken out: the list keeps the picture it painted since the last refresh.
    void beforeChange()
    {
        if (m_painted && m_list->updatesEnabled()) m_list->setUpdatesEnabled(false);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) m_painted = true;
        return false;
    }

private:
    QListWidget *m_list;
    bool m_painted = false;
};

QByteArray passedOverLine(EntryFault fault, const QByteArray &entry)
{
    if (fault == EntryFault::Empty) return cp1251::fromUtf8(msg::kEmptyEntry);
    return cp1251::fromUtf8(msg::kNoNumberEntry) + entry.trimmed();
}

} // namespace

// The parts of one mailing that differ between the two pages.
struct Mailings::Page
{
    QListWidget *list;
    QLineEdit *countField;
    int Mailings::*total;
    QLineEdit *totalField;
    const char *mode; // as the status and log texts name it
    std::function<Prepared(const QByteArray &entry)> prepare;
    std::function<int(const QByteArray &entry)> entryParts; // what the entry adds to the page total
};

Mailings::Mailings(Shell &shell, Sending &sending, LogView &log, QWidget *listPage, QWidget *personalPage)
    : QObject(listPage), m_shell(shell), m_sending(sending), m_log(log), m_listPage(listPage),
      m_personalPage(personalPage)
{}

// Made on first need rather than with the window: the pages are hidden behind the first one, and making
// their lists and memos took a twentieth of the program's start.
void Mailings::build()
{
    if (LB) return;
    using views::named;
    QWidget *listPage = views::pageBody(m_listPage);
    QWidget *personalPage = views::pageBody(m_personalPage);
    // The list gets the page's full width: its lines are whole messages.
    auto *col = new QVBoxLayout(listPage);
    auto *stats2 = named(new QGroupBox(QStringLiteral(" Статистика: "), listPage), "gbStat2");
    auto *figures = new QHBoxLayout(stats2);
    edtKolMes_Mode2 = views::makeFigure(stats2, "edtKolMes_Mode2");
    edtKol_mes_mode2 = views::makeFigure(stats2, "edtKol_mes_mode2");
    figures->addWidget(new QLabel(QStringLiteral("Количество сообщений:"), stats2));
    figures->addWidget(edtKolMes_Mode2);
    figures->addSpacing(16);
    figures->addWidget(new QLabel(QStringLiteral("Общее количество SMS:"), stats2));
    figures->addWidget(edtKol_mes_mode2);
    figures->addStretch();
    col->addWidget(stats2);
    LB = views::makeList(listPage, "LB");
    col->addWidget(LB, 1);

    // The list and its figures on top, the two templates under them at full width: their captions are too
    // long to share a row with the list at the window's smallest size.
    auto *col3 = new QVBoxLayout(personalPage);
    auto *row = new QHBoxLayout;
    LB2 = views::makeList(personalPage, "LB2");
    row->addWidget(LB2, 1);
    auto *side = new QVBoxLayout;
    auto *stats3 = named(new QGroupBox(QStringLiteral(" Статистика: "), personalPage), "gbStat3");
    auto *form = new QFormLayout(stats3);
    edtKolMes_Mode3 = views::makeFigure(stats3, "edtKolMes_Mode3");
    edtKol_mes_mode3 = views::makeFigure(stats3, "edtKol_mes_mode3");
    form->addRow(QStringLiteral("Количество сообщений:"), edtKolMes_Mode3);
    form->addRow(QStringLiteral("Общее количество SMS:"), edtKol_mes_mode3);
    side->addWidget(stats3);
    side->addStretch();
    row->addLayout(side);
    col3->addLayout(row, 1);
    auto *personal = named(
        new QGroupBox(QStringLiteral(" Персональное сообщение (отправляется, если УКАЗАНО имя получателя): "),
                      personalPage),
        "gbPersonal");
    auto *pl = new QVBoxLayout(personal);
    mem1_IsName = views::makeMemo(personal, "mem1_IsName");
    pl->addWidget(mem1_IsName);
    col3->addWidget(personal, 1);
    auto *general = named(
        new QGroupBox(QStringLiteral(" Общее сообщение (отправляется, если НЕ УКАЗАНО имя получателя): "),
                      personalPage),
        "gbGeneral");
    auto *gl = new QVBoxLayout(general);
    mem2_NoName = views::makeMemo(general, "mem2_NoName");
    gl->addWidget(mem2_NoName);
    col3->addWidget(general, 1);

    // A shown list lays out all its rows again after every change; a mailing removes one row per message,
    // so lists of 100,000 rows are laid out a piece per turn of the event loop instead.
    for (QListWidget *list : {LB, LB2}) {
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(1000);
    }
    m_listEditors = new ListEditors(m_shell, LB, LB2, this);
    connect(m_listEditors, &ListEditors::loaded, this, &Mailings::listLoaded);
    connect(m_listEditors, &ListEditors::listChanged, this, &Mailings::showListFigures);
    connect(m_listEditors, &ListEditors::listTextsChanged, this, &Mailings::showListTotal);
    connect(m_listEditors, &ListEditors::personalListChanged, this, &Mailings::showPersonalFigures);
    connect(m_listEditors, &ListEditors::personalTextsChanged, this, &Mailings::showPersonalTotal);
    m_memoEditors = new MemoEditors(m_shell, mem1_IsName, mem2_NoName);

    // The templates follow every change of their memos, the default texts included.
    connect(mem1_IsName, &QPlainTextEdit::textChanged, this, &Mailings::mem1_IsNameChange);
    connect(mem2_NoName, &QPlainTextEdit::textChanged, this, &Mailings::mem2_NoNameChange);
    views::setMemoText(mem1_IsName, defaultPersonalTemplateText());
    views::setMemoText(mem2_NoName, defaultGeneralTemplateText());
    views::showBody(listPage);
    views::showBody(personalPage);
}

Mailings::~Mailings() = default;

// Sends the page's entries from the top of its list. Each of the passes, as many as the list had entries at
// the start, sends the first entry not yet passed over: an accepted one leaves the list, a failed one stays
// in place for the next pass, and one that cannot be sent is passed over for the rest of the mailing (it
// stays in the list; the log says why). So is one of unknown fate, whose message the phone took without
// confirming it: it may have gone, so it is never sent again by itself; the log and the end status name it
// and the user decides.
void Mailings::runMailing(const Page &page, const SendContext &context)
{
    m_sending.beginMailing();
    MessageNumber = 0;
    if (page.list->count() == 0) return;
    // A cut-off run and repeated numbers are asked about before anything goes; the run is recorded.
    if (m_safety && !m_safety->beginRun(int(context.page), page.list, [&page](const QByteArray &entry) {
            const Prepared p = page.prepare(entry);
            return MailingSafety::Entry{p.fault == EntryFault::None ? p.phone : QByteArray(), p.text};
        }))
        return;
    int passes = page.list->count();
    if (passes == 0) return;
    if (m_safety && passes != page.countField->text().toInt()) {
        // Resuming took the sent entries out: the figures follow.
        this->*page.total = 0;
        for (int row = 0; row < passes; ++row)
            this->*page.total += page.entryParts(cp1251::fromUnicode(page.list->item(row)->text()));
        page.countField->setText(QString::number(passes));
        page.totalField->setText(QString::number(this->*page.total));
    }

    const QByteArray mode(page.mode);
    End end = End::Finished;
    QString failure;           // why the engine could take no more messages
    QList<QByteArray> unknown; // numbers of the entries of unknown fate, in order

    // The figures and the progress follow the send's refresh, not every entry.
    int done = 0;              // passes made
    int parts = 0;             // SMS the phone confirmed in this mailing
    bool figuresStale = false; // an entry left the list since the figures were shown
    QElapsedTimer clock;
    clock.start();
    PaintAtRefresh listPaint(page.list);
    const QMetaObject::Connection refresh = connect(&m_sending, &Sending::refreshDue, this, [&] {
        listPaint.refresh();
        if (figuresStale) {
            page.countField->setText(QString::number(page.list->count()));
            page.totalField->setText(QString::number(this->*page.total));
            figuresStale = false;
        }
        const QByteArray waiting = m_safety ? m_safety->waitText() : QByteArray();
        m_sending.setProgress(waiting.isEmpty() ? progressText(mode, done, passes, parts, clock.elapsed())
                                                : waiting);
    });
    const auto disconnectRefresh = qScopeGuard([&] { disconnect(refresh); });
    {
        const Sending::Run run(m_sending);
        m_sending.showTrace(cp1251::fromUtf8(msg::kMailingStarted) + mode +
                            cp1251::fromUtf8(msg::kMailingStartedTail));
        m_log.addLogLine(cp1251::fromUtf8(msg::kMailingStartLine) + mode + ") " + mailingDate() + "  ===");
        m_log.addLogLine(QByteArray());

        // An engine that keeps several messages in flight gets them so; the others one by one below.
        SendPipeline *pipeline = dynamic_cast<SendPipeline *>(&m_shell.engine());
        if (pipeline)
            end = runPipelined(
                page, context, *pipeline, passes, [&] { listPaint.beforeChange(); }, done, parts,
                figuresStale, unknown, failure);

        int position = 0; // entries above it have been passed over
        // Entries waiting for their recipients' morning are gone over again once it comes.
        const auto afterMorning = [&] {
            const int waited = m_safety && end == End::Finished ? m_safety->awaitMorning() : 0;
            passes += waited;
            position = 0;
            return waited > 0;
        };
        for (int pass = 0; !pipeline && (pass < passes || afterMorning()); done = ++pass) {
            if (m_sending.stopRequested()) {
                end = End::Stopped;
                break;
            }
            if (m_sending.limitReached()) {
                end = End::LimitReached;
                break;
            }
            // Editing the list during the mailing may have left nothing below the passed-over entries.
            if (position >= page.list->count()) {
                if (!afterMorning()) break;
                --pass;
                continue;
            }

            const QString shown = page.list->item(position)->text();
            const QByteArray entry = cp1251::fromUnicode(shown);
            const Prepared p = page.prepare(entry);
            if (p.fault != EntryFault::None) {
                m_log.addLogLine(passedOverLine(p.fault, entry));
                ++position;
                QCoreApplication::processEvents();
                continue;
            }
            int runPosition = -1;
            if (m_safety) {
                const auto decision = m_safety->beforeSend(page.list->item(position), p.phone);
                if (decision == MailingSafety::Decision::Stop) {
                    end = End::Stopped;
                    break;
                }
                if (decision == MailingSafety::Decision::PassOver) {
                    ++position;
                    QCoreApplication::processEvents();
                    continue;
                }
                // A wait let the window work: the entry must still be the one read.
                if (position >= page.list->count() || page.list->item(position)->text() != shown) {
                    --pass;
                    continue;
                }
                runPosition = MailingSafety::runPosition(page.list->item(position));
                m_safety->handingOver(runPosition);
            }
            ++MessageNumber;
            m_log.addLogLine(QByteArray::number(MessageNumber));
            m_log.addLogLine(p.phone);
            m_log.addLogLine(p.text);

            // The send routine lets the window handle its events before it returns.
            const int sentParts = m_sending.SendSmsMessage(p.phone, p.text, context);
            const bool sent = sentParts != -1;
            if (m_safety) {
                const bool mayHaveGone = !sent && engine_error::mayHaveGone(m_shell.engine().errorCode());
                QListWidgetItem *still =
                    position < page.list->count() && page.list->item(position)->text() == shown
                        ? page.list->item(position)
                        : nullptr;
                m_safety->afterSend(runPosition, still,
                                    sent          ? MailingSafety::Verdict::Sent
                                    : mayHaveGone ? MailingSafety::Verdict::Unknown
                                                  : MailingSafety::Verdict::Failed);
            }
            // The block of a message that did not go says so before its closing blank line.
            if (!sent) {
                const QByteArray error = cp1251::fromUnicode(engineErrorText(m_shell.engine()));
                if (engine_error::mayHaveGone(m_shell.engine().errorCode())) {
                    const bool partly = m_shell.engine().errorCode() ==
                                        engine_error::code(engine_error::EngineError::PartlySent);
                    m_log.addLogLine(partly ? error : cp1251::fromUtf8(msg::kStatusUnknown) + error);
                    unknown.append(p.phone);
                    ++position;
                } else {
                    m_log.addLogLine(cp1251::fromUtf8(msg::kNotSent) + error);
                }
            }
            m_log.addLogLine(QByteArray());

            if (sent) {
                parts += sentParts;
                // The send let the window work, so the list may have been edited meanwhile: only the entry
                // that was sent leaves it, and only if it is still there.
                if (position < page.list->count() && page.list->item(position)->text() == shown) {
                    this->*page.total -= page.entryParts(entry);
                    listPaint.beforeChange();
                    delete page.list->takeItem(position);
                }
                figuresStale = true;
            }
        }
    }
    // The run is over: the figures, the log and the status of the last message are shown.
    // Through a gateway it is the gateway's answer that did not come, not the phone's.
    const bool gateway = qobject_cast<const GatewayEngine *>(&m_shell.engine()) != nullptr;
    const QByteArray unknownLine = cp1251::fromUtf8(gateway ? msg::kUnknownLineGateway : msg::kUnknownLine);
    if (m_safety) m_safety->endRun(end != End::Finished);
    const QByteArray safetyLines = m_safety ? m_safety->endLines() : QByteArray();
    const auto logSafety = [&] {
        for (const QByteArray &line : safetyLines.split('\n'))
            if (!line.isEmpty()) m_log.addLogLine(line);
    };

    if (end == End::Stopped) {
        m_log.addLogLine(cp1251::fromUtf8(msg::kMailingStoppedLine) + mailingDate() + " ===");
        if (!unknown.isEmpty()) m_log.addLogLine(unknownLine + unknown.join(", "));
        logSafety();
        m_log.addLogLine(QByteArray());
        m_sending.ShowSendingStopped();
        return;
    }
    if (end == End::EngineFailed) {
        m_log.addLogLine(cp1251::fromUtf8(msg::kMailingStoppedLine) + mailingDate() + " ===");
        if (!unknown.isEmpty()) m_log.addLogLine(unknownLine + unknown.join(", "));
        logSafety();
        m_log.addLogLine(QByteArray());
        m_shell.setTrace(cp1251::fromUtf8(msg::kMailingBroken) + cp1251::fromUnicode(failure));
        return;
    }
    if (end == End::LimitReached) {
        if (!unknown.isEmpty()) m_log.addLogLine(unknownLine + unknown.join(", "));
        m_sending.ShowLimitExhausted();
        return;
    }

    if (m_shell.options().AlarmFinish) m_sending.playSound(QStringLiteral("finish.wav"));
    // Entries of unknown fate stay in the list but are told apart from the ones that surely did not go.
    // Entries passed over for the mailing's safety are named apart, not counted as unsent.
    const int unsent = std::max(0, int(page.list->count() - unknown.size()) -
                                       (m_safety ? m_safety->passedOver() + m_safety->stopListedCount() : 0));
    const QByteArray unknownNumbers = unknown.join(", ");
    QByteArray endLine = cp1251::fromUtf8(msg::kMailingEndLine) + mailingDate();
    if (unsent > 0) endLine += cp1251::fromUtf8(msg::kMailingUnsentLine) + QByteArray::number(unsent);
    m_log.addLogLine(endLine + " ===");
    if (!unknown.isEmpty()) {
        m_log.addLogLine(unknownLine + unknownNumbers);
    }
    logSafety();
    m_log.addLogLine(QByteArray());
    QByteArray status = cp1251::fromUtf8(msg::kMailingFinished) + mode + ")...\r";
    if (unsent > 0) status += cp1251::fromUtf8(msg::kMailingUnsent) + QByteArray::number(unsent) + "\r";
    if (!unknown.isEmpty())
        status += cp1251::fromUtf8(gateway ? msg::kMailingUnconfirmedGateway : msg::kMailingUnconfirmed) +
                  unknownNumbers + "\r";
    if (m_safety) status += m_safety->endStatus();
    m_shell.setTrace(status + cp1251::fromUtf8(msg::kMailingDetails));
}

// The mailing through an engine that keeps several messages in flight. The rules are those of the loop in
// runMailing, with one difference: a message the engine refused is passed over for the rest of the mailing
// instead of being tried again at the next pass (a gateway's refusals do not pass by themselves). An entry
// leaves the list only when its message was accepted; one of unknown fate stays, is named and is never
// started again. Stop, the send limit and a failure of the gateway as a whole (down, wrong password) end the
// starting of new messages; those in flight are awaited for their verdicts.
Mailings::End Mailings::runPipelined(const Page &page, const SendContext &context, SendPipeline &pipeline,
                                     int passes, const std::function<void()> &beforeRemove, int &done,
                                     int &parts, bool &figuresStale, QList<QByteArray> &unknown,
                                     QString &failure)
{
    // An entry started or passed over carries a mark for the rest of the mailing: its ticket while its
    // message is in flight, -1 once passed over. The mark finds the entry again however the list was edited
    // meanwhile, and a marked entry is never started twice.
    constexpr int kMark = Qt::UserRole + 1;
    struct Flight
    {
        QString shown; // the entry as the list showed it when it started
        QByteArray entry;
        QByteArray phone;
        QByteArray text;
        int number; // its number in the log
        int runPosition = -1;
    };
    QHash<int, Flight> flights;
    const int depth = std::max(1, pipeline.pipelineDepth());
    int next = 0; // the entries above it are marked
    int nextTicket = 1;
    End end = End::Finished;
    bool starting = true;
    QListWidget *list = page.list;
    const auto rowOf = [list, &next](int ticket) {
        for (int row = 0, last = std::min<int>(next, list->count() - 1); row <= last; ++row)
            if (list->item(row)->data(kMark).toInt() == ticket) return row;
        return -1;
    };

    while (true) {
        while (starting && flights.size() < depth && done < passes) {
            if (m_sending.stopRequested()) {
                end = End::Stopped;
                starting = false;
                break;
            }
            if (!m_sending.roomForQueued()) {
                end = End::LimitReached;
                starting = false;
                break;
            }
            next = std::min<int>(next, list->count());
            while (next < list->count() && list->item(next)->data(kMark).isValid())
                ++next;
            if (next >= list->count()) {
                starting = false;
                break;
            }
            QListWidgetItem *item = list->item(next);
            const QString shown = item->text();
            const QByteArray entry = cp1251::fromUnicode(shown);
            ++done;
            const Prepared p = page.prepare(entry);
            if (p.fault != EntryFault::None) {
                m_log.addLogLine(passedOverLine(p.fault, entry));
                item->setData(kMark, -1);
                continue;
            }
            int runPosition = -1;
            if (m_safety) {
                const auto decision = m_safety->beforeSend(item, p.phone);
                if (decision == MailingSafety::Decision::Stop) {
                    end = End::Stopped;
                    starting = false;
                    break;
                }
                if (decision == MailingSafety::Decision::PassOver) {
                    item->setData(kMark, -1);
                    continue;
                }
                // A wait let the window work: the entry must still be the one read.
                if (next >= list->count() || list->item(next) != item || item->text() != shown) {
                    --done;
                    continue;
                }
                runPosition = MailingSafety::runPosition(item);
                m_safety->handingOver(runPosition);
            }
            const int ticket = nextTicket++;
            item->setData(kMark, ticket);
            flights.insert(ticket, {shown, entry, p.phone, p.text, ++MessageNumber, runPosition});
            m_sending.startQueuedMessage(pipeline, ticket, p.phone, p.text, context);
        }
        if (flights.isEmpty()) break;

        // The event loop turns while the verdicts are awaited: the window, its refresh and Stop work.
        QList<PipelineVerdict> verdicts = pipeline.takeVerdicts();
        if (verdicts.isEmpty() && pipeline.outstanding() == 0) {
            // The engine owes no verdict for messages it was given: they may have gone.
            for (auto it = flights.cbegin(); it != flights.cend(); ++it)
                verdicts.append(
                    {it.key(), engine_error::code(engine_error::EngineError::UnknownFate), 0, {}, {}});
        }
        for (const PipelineVerdict &verdict : std::as_const(verdicts)) {
            const auto it = flights.constFind(verdict.ticket);
            if (it == flights.cend()) continue;
            const Flight flight = *it;
            flights.erase(it);
            const int sentParts = m_sending.concludeQueuedMessage(verdict, flight.text);
            m_log.addLogLine(QByteArray::number(flight.number));
            m_log.addLogLine(flight.phone);
            m_log.addLogLine(flight.text);
            const int row = rowOf(verdict.ticket);
            if (m_safety)
                m_safety->afterSend(flight.runPosition, row >= 0 ? list->item(row) : nullptr,
                                    sentParts != -1 ? MailingSafety::Verdict::Sent
                                    : engine_error::mayHaveGone(verdict.errorCode)
                                        ? MailingSafety::Verdict::Unknown
                                        : MailingSafety::Verdict::Failed);
            if (sentParts != -1) {
                parts += sentParts;
                if (row >= 0 && list->item(row)->text() == flight.shown) {
                    this->*page.total -= page.entryParts(flight.entry);
                    beforeRemove();
                    delete list->takeItem(row);
                    if (row < next) --next;
                }
                figuresStale = true;
            } else {
                const QByteArray error =
                    cp1251::fromUnicode(gatewayErrorText(verdict.errorCode, verdict.answer));
                if (engine_error::mayHaveGone(verdict.errorCode)) {
                    const bool partly =
                        verdict.errorCode == engine_error::code(engine_error::EngineError::PartlySent);
                    m_log.addLogLine(partly ? error : cp1251::fromUtf8(msg::kStatusUnknown) + error);
                    unknown.append(flight.phone);
                } else {
                    m_log.addLogLine(cp1251::fromUtf8(msg::kNotSent) + error);
                }
                if (row >= 0) list->item(row)->setData(kMark, -1);
                if (starting && gateway_error::gatewayWide(verdict.errorCode)) {
                    starting = false;
                    end = End::EngineFailed;
                    failure = gatewayErrorText(verdict.errorCode, verdict.answer);
                }
            }
            m_log.addLogLine(QByteArray());
        }
    }
    // The entries that stay in the list lose their marks.
    for (int row = 0, last = std::min<int>(next, list->count() - 1); row <= last; ++row)
        list->item(row)->setData(kMark, QVariant());
    if (end == End::LimitReached) m_sending.CheckSendLimit();
    return end;
}

void Mailings::SendListMailing(const SendContext &context)
{
    build();
    Page page{LB,
              edtKolMes_Mode2,
              &Mailings::ListTotal,
              edtKol_mes_mode2,
              "2",
              [](const QByteArray &entry) {
                  const ListEntry e = parseListEntry(entry);
                  return Prepared{e.fault, e.phone, e.text};
              },
              &listEntryParts};
    runMailing(page, context);
}

void Mailings::SendPersonalMailing(const SendContext &context)
{
    build();
    // The templates are read afresh for every entry: a memo edited during the mailing changes the messages
    // that follow.
    Page page{
        LB2,
        edtKolMes_Mode3,
        &Mailings::PersonalTotal,
        edtKol_mes_mode3,
        "3",
        [this](const QByteArray &entry) {
            const PersonalEntry e = parsePersonalEntry(entry);
            if (e.fault != EntryFault::None) return Prepared{e.fault, {}, {}};
            return Prepared{e.fault, e.phone, personalMessage({PersonalTemplate, GeneralTemplate}, e.name)};
        },
        [this](const QByteArray &entry) {
            return personalEntryParts(entry, {PersonalTemplate, GeneralTemplate});
        }};
    runMailing(page, context);
}

int Mailings::CountListParts()
{
    build();
    return ::CountListParts(views::listLines(LB));
}

int Mailings::CountPersonalParts()
{
    build();
    return ::CountPersonalParts(views::listLines(LB2), {PersonalTemplate, GeneralTemplate});
}

void Mailings::showListFigures()
{
    build();
    edtKolMes_Mode2->setText(QString::number(LB->count()));
    ListTotal = CountListParts();
    edtKol_mes_mode2->setText(QString::number(ListTotal));
}

void Mailings::showPersonalFigures()
{
    build();
    edtKolMes_Mode3->setText(QString::number(LB2->count()));
    PersonalTotal = CountPersonalParts();
    edtKol_mes_mode3->setText(QString::number(PersonalTotal));
}

void Mailings::PrepareTemplates()
{
    build();
    // A memo of several lines becomes one line with markers; a single line is taken as it is.
    PersonalTemplate = ::JoinLinesWithMarker(views::memoLines(mem1_IsName));
    GeneralTemplate = ::JoinLinesWithMarker(views::memoLines(mem2_NoName));
}

void Mailings::mem1_IsNameChange()
{
    views::guarded([&] {
        PrepareTemplates();
        showPersonalTotal();
    });
}

void Mailings::mem2_NoNameChange()
{
    mem1_IsNameChange();
}

void Mailings::showListTotal()
{
    build();
    ListTotal = CountListParts();
    edtKol_mes_mode2->setText(QString::number(ListTotal));
}

void Mailings::showPersonalTotal()
{
    build();
    PersonalTotal = CountPersonalParts();
    edtKol_mes_mode3->setText(QString::number(PersonalTotal));
}
