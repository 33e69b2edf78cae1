// The mailings' safety: quotas and pauses, the stop-list, repeated numbers, resumable runs, quiet hours.
#include "gui/sending/mailing_safety.h"
#include "core/directory/number_key.h"
#include "core/directory/numbering_plan.h"
#include "core/modem/sms_engine.h"
#include "core/sending/clock.h"
#include "core/sending/quiet_hours.h"
#include "core/sending/repeats.h"
#include "core/sending/stop_words.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"

#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/sending/sending.h"
#include "gui/views/log_view.h"

#include <QBrush>
#include <QColor>
#include <QEventLoop>
#include <QHash>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace {

// Why the run passes an entry over without a word at each pass.
enum PassOverReason { kRepeat = 1, kKeptUnknown = 2, kStopListed = 3 };

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "1:05:09", "4:59", "0:07".
QString countdown(qint64 ms)
{
    // Rounds up to whole seconds, so 1 ms shows as 0:01 and a negative span shows as 0:00.
    // Example: 3909000 ms is 3909 s, so h=1, m=5, sec=9, giving "1:05:09". Minutes are zero-padded
    // only when hours are shown, so 299000 ms gives "4:59".
    const qint64 s = (std::max<qint64>(0, ms) + 999) / 1000;
    const qint64 h = s / 3600, m = s / 60 % 60, sec = s % 60;
    const QString mmss =
        QStringLiteral("%1:%2")
            .arg(h > 0 ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) : QString::number(m))
            .arg(sec, 2, 10, QLatin1Char('0'));
    return h > 0 ? QStringLiteral("%1:%2").arg(h).arg(mmss) : mmss;
}

} // namespace

// The object starts on the system clock, which it owns for its whole life. setClock can put
// another Clock in its place, and passing null returns to the system clock.
MailingSafety::MailingSafety(Shell &shell, Sending &sending, LogView &log, QObject *parent)
    : QObject(parent), m_shell(shell), m_sending(sending), m_log(log),
      m_systemClock(std::make_unique<SystemClock>()), m_clock(m_systemClock.get()),
      m_random(QRandomGenerator::securelySeeded())
{}

MailingSafety::~MailingSafety() = default;

void MailingSafety::setClock(Clock *clock)
{
    m_clock = clock ? clock : m_systemClock.get();
}

Clock &MailingSafety::clock() const
{
    return *m_clock;
}

SafetySettings MailingSafety::settings() const
{
    // Settings are read from the settings file on each call. beginRun keeps one copy in m_settings
    // for the whole run.
    return readSafetySettings(settingsFilePath(m_shell.appFolder()));
}

history::History *MailingSafety::records() const
{
    return m_shell.history();
}

// Prepares a run over the list. It resets the run counters, settles the page's last open run, asks
// about repeated numbers, and records each entry with its starting verdict in the history. It
// returns false only when the user cancels one of its questions.
bool MailingSafety::beginRun(int page, QListWidget *list, const EntryReader &read)
{
    m_settings = settings();
    m_run = 0;
    m_sentInRun = 0;
    m_unknownInRun = 0;
    m_passedOver = 0;
    m_stopListed.clear();
    m_quiet = 0;
    m_quietUntil = {};
    history::History *h = records();

    struct Row
    {
        QString key;
        QString text;
    };
    QList<Row> rows;
    // A row holds the entry's normalized number, empty when the entry has none, and its text. A
    // row therefore matches a recorded run entry by number and text together.
    const auto readRows = [&] {
        rows.clear();
        rows.reserve(list->count());
        for (int i = 0; i < list->count(); ++i) {
            const Entry e = read(cp1251::fromUnicode(list->item(i)->text()));
            rows.append({e.phone.isEmpty() ? QString() : normalizedNumber(cp1251::toUnicode(e.phone)),
                         cp1251::toUnicode(e.text)});
        }
    };
    readRows();

    // A run cut off or stopped before: the entries it sent are not sent again, nor by default those it may
    // have sent.
    if (h) {
        if (const std::optional<history::RunSummary> last = h->lastOpenRun(page)) {
            // The key is the number, a separator character, then the text. Each key keeps a queue
            // of verdicts, so identical entries are matched to recorded ones in order.
            QHash<QString, QList<history::RunVerdict>> done; // key + text -> verdicts not yet matched
            for (const history::RunEntry &e : last->entries)
                if (e.verdict == history::RunVerdict::Sent || e.verdict == history::RunVerdict::Unknown)
                    done[e.number + QLatin1Char('\x1f') + e.text].append(e.verdict);
            QList<int> sentRows, unknownRows;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).key.isEmpty()) continue;
                const auto it = done.find(rows.at(i).key + QLatin1Char('\x1f') + rows.at(i).text);
                if (it == done.end() || it->isEmpty()) continue;
                (it->takeFirst() == history::RunVerdict::Sent ? sentRows : unknownRows).append(i);
            }
            if (!sentRows.isEmpty() || !unknownRows.isEmpty()) {
                const auto answer = QMessageBox::question(
                    m_shell.dialogParent(), text(msg::kSafetyTitle),
                    text(msg::kResumeQuestion).arg(sentRows.size()).arg(unknownRows.size()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
                // Any answer other than Yes or No ends here without a new run, and the old run is
                // not settled.
                if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;
                if (answer == QMessageBox::Yes) {
                    bool resendUnknown = false;
                    if (!unknownRows.isEmpty())
                        resendUnknown =
                            QMessageBox::question(m_shell.dialogParent(), text(msg::kSafetyTitle),
                                                  text(msg::kResumeUnknownQuestion).arg(unknownRows.size()),
                                                  QMessageBox::Yes | QMessageBox::No,
                                                  QMessageBox::No) == QMessageBox::Yes;
                    for (const int i : std::as_const(unknownRows)) {
                        // Unknown entries keep their mark and are set to be passed over, unless
                        // the user chose to send them again. In that case mark(false) clears the
                        // mark.
                        mark(list->item(i), !resendUnknown);
                        if (!resendUnknown) list->item(i)->setData(kPassOver, kKeptUnknown);
                    }
                    // The sent ones leave the list, as each does when the phone confirms it.
                    for (auto it = sentRows.crbegin(); it != sentRows.crend(); ++it)
                        delete list->takeItem(*it);
                    if (!sentRows.isEmpty()) readRows();
                }
                // After either Yes or No the old run is closed as Settled, so this question is not
                // put for it again.
                h->endRun(last->id, history::RunState::Settled);
            }
        }
    }

    // The same number twice: once each, or all as listed.
    QStringList numbers;
    numbers.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        numbers << (list->item(i)->data(kPassOver).isValid() ? QString() : rows.at(i).key);
    const QList<int> repeats = laterRepeats(numbers);
    if (!repeats.isEmpty()) {
        const auto answer = QMessageBox::question(
            m_shell.dialogParent(), text(msg::kSafetyTitle), text(msg::kRepeatsQuestion).arg(repeats.size()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) return false;
        // Yes marks each entry laterRepeats returned to be passed over as a repeat. No leaves
        // every entry to be sent as listed.
        if (answer == QMessageBox::Yes)
            for (const int i : repeats)
                list->item(i)->setData(kPassOver, kRepeat);
    }

    if (h) {
        QList<history::RunEntry> entries;
        entries.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QListWidgetItem *item = list->item(i);
            // The row index becomes the item's run position. setRunVerdict later uses it to
            // address this entry in the history's run.
            item->setData(kRunPosition, i);
            history::RunVerdict verdict = history::RunVerdict::Waiting;
            // Entries carried over with an unknown fate count toward m_unknownInRun, so endRun
            // closes the run as Finished rather than Settled.
            if (item->data(kUnknownFate).toBool()) {
                // Carried on: until the user answers for it, the run keeps asking.
                verdict = history::RunVerdict::Unknown;
                ++m_unknownInRun;
            } else if (rows.at(i).key.isEmpty() || item->data(kPassOver).isValid())
                verdict = history::RunVerdict::PassedOver;
            entries.append({rows.at(i).key, rows.at(i).text, verdict});
        }
        // Without a history m_run stays 0, and every later history update checks it before
        // writing.
        m_run = h->beginRun(page, entries, m_clock->now());
    }
    return true;
}

// Decides one entry in this order: entries already marked, the stop-list, quiet hours, the pause
// between sends, then the quota. The last two may wait, and a wait ended by stop gives
// Decision::Stop.
MailingSafety::Decision MailingSafety::beforeSend(QListWidgetItem *item, const QByteArray &phone)
{
    history::History *h = records();
    const QVariant passOver = item->data(kPassOver);
    if (passOver.isValid() || item->data(kUnknownFate).toBool()) {
        // Said once, at the first pass.
        if (!item->data(kPassOverSaid).toBool()) {
            item->setData(kPassOverSaid, true);
            ++m_passedOver;
            m_log.addLogLine(
                cp1251::fromUtf8(passOver.toInt() == kRepeat ? msg::kRepeatLine : msg::kUnknownKeptLine) +
                phone);
        }
        return Decision::PassOver;
    }
    // A stop-listed number gets a pass-over mark and a said flag, so later passes take the first
    // branch and do not log it again.
    if (h && h->isStopListed(cp1251::toUnicode(phone))) {
        item->setData(kPassOver, kStopListed);
        item->setData(kPassOverSaid, true);
        m_stopListed << phone;
        m_log.addLogLine(cp1251::fromUtf8(msg::kStopListedLine) + phone);
        if (m_run && runPosition(item) >= 0)
            h->setRunVerdict(m_run, runPosition(item), history::RunVerdict::PassedOver);
        return Decision::PassOver;
    }
    if (m_settings.quietHoursOn) {
        // The numbering plan and the region clocks are loaded once, at the first number checked
        // while quiet hours are on, and are then kept.
        if (!m_plan) {
            m_plan = std::make_unique<NumberingPlan>();
            LoadNumberingPlan(*m_plan);
            m_regions = std::make_unique<RegionClocks>(RegionClocks::builtIn());
        }
        const QDateTime until = quietUntil(m_regions->offsetsOfNumber(cp1251::toUnicode(phone), *m_plan),
                                           m_clock->now(), m_settings.quietHours);
        if (until.isValid()) {
            ++m_quiet;
            // The earliest end of quiet hours among the held-back entries is kept, and
            // awaitMorning waits until that time.
            if (!m_quietUntil.isValid() || until < m_quietUntil) m_quietUntil = until;
            m_log.addLogLine(
                cp1251::fromUnicode(
                    text(msg::kQuietLine)
                        .arg(until.toOffsetFromUtc(kMoscowOffset).toString(QStringLiteral("HH:mm")))) +
                phone);
            return Decision::PassOver;
        }
    }
    // There is no pause before the run's first send. After that, each send waits a random span
    // from pacing::pauseMs drawn with m_random.
    if (m_settings.pause.any() && m_sentInRun > 0 &&
        !waitUntil(m_clock->now().addMSecs(pacing::pauseMs(m_settings.pause, m_random)), Wait::Pause))
        return Decision::Stop;
    if (m_settings.quota.any() && h) {
        const QString card = m_shell.engine().imsi();
        // The quota is checked against this card's sends over the last day. The check is repeated
        // after each wait, because nextAllowed is computed from the send times at that moment.
        while (true) {
            const QDateTime now = m_clock->now();
            const qint64 next = pacing::nextAllowed(h->sendTimesSince(card, now.addMSecs(-pacing::kDayMs)),
                                                    now.toMSecsSinceEpoch(), m_settings.quota);
            if (next <= now.toMSecsSinceEpoch()) break;
            if (!waitUntil(QDateTime::fromMSecsSinceEpoch(next, Qt::UTC), Wait::Quota)) return Decision::Stop;
        }
    }
    return Decision::Send;
}

int MailingSafety::runPosition(const QListWidgetItem *item)
{
    // A null item, or an item never given a position, yields -1. Every history update skips -1.
    const QVariant v = item ? item->data(kRunPosition) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

// Called as an entry is handed over. Until afterSend records the outcome, the history holds it as
// Unknown, so a run cut off at this point offers it as possibly sent.
void MailingSafety::handingOver(int runPosition)
{
    if (m_run && runPosition >= 0)
        if (history::History *h = records())
            h->setRunVerdict(m_run, runPosition, history::RunVerdict::Unknown);
}

void MailingSafety::afterSend(int runPosition, QListWidgetItem *item, Verdict verdict)
{
    // Every outcome counts here, failures included, so the next beforeSend pauses before sending.
    ++m_sentInRun;
    if (verdict == Verdict::Unknown) {
        // Named by the mailing's own end: a later walk passes it over without a word.
        if (item) {
            mark(item, true);
            item->setData(kPassOverSaid, true);
        }
        ++m_unknownInRun;
    }
    if (!m_run || runPosition < 0) return;
    if (history::History *h = records()) {
        const history::RunVerdict v = verdict == Verdict::Sent     ? history::RunVerdict::Sent
                                      : verdict == Verdict::Failed ? history::RunVerdict::Failed
                                                                   : history::RunVerdict::Unknown;
        // A refused entry waits for its next pass as any other.
        h->setRunVerdict(m_run, runPosition,
                         v == history::RunVerdict::Failed ? history::RunVerdict::Waiting : v);
    }
}

int MailingSafety::awaitMorning()
{
    // Returns how many entries were held back for quiet hours once their earliest end has passed.
    // It returns 0 when none were held, or when stop was requested before or during the wait.
    if (m_quiet == 0 || m_sending.stopRequested()) return 0;
    if (!waitUntil(m_quietUntil, Wait::Quiet)) return 0;
    const int waited = m_quiet;
    m_quiet = 0;
    m_quietUntil = {};
    return waited;
}

void MailingSafety::endRun(bool stopped)
{
    if (!m_run) return;
    // A finished run asks nothing at the next press unless it left entries of unknown fate.
    if (history::History *h = records())
        h->endRun(m_run, stopped              ? history::RunState::Stopped
                         : m_unknownInRun > 0 ? history::RunState::Finished
                                              : history::RunState::Settled);
    // Clearing m_run stops any later afterSend or handingOver call from writing into the closed
    // run.
    m_run = 0;
}

QByteArray MailingSafety::endLines() const
{
    QByteArray lines;
    // Stop-listed numbers share one line, joined with ", ". The quiet line appears only while
    // m_quiet is above zero, and a completed awaitMorning sets it back to zero.
    if (!m_stopListed.isEmpty())
        lines += cp1251::fromUtf8(msg::kMailingStopListed) + m_stopListed.join(", ") + '\n';
    if (m_quiet > 0) lines += cp1251::fromUtf8(msg::kMailingQuiet) + QByteArray::number(m_quiet) + '\n';
    return lines;
}

QByteArray MailingSafety::endStatus() const
{
    QByteArray status = endLines();
    // These are the same lines as endLines, with CR in place of LF for the status text.
    status.replace('\n', '\r');
    return status;
}

QByteArray MailingSafety::waitText() const
{
    if (m_wait == Wait::None) return {};
    // The remaining time runs from now to m_waitEnd and is shown through countdown. The message
    // text is chosen by the kind of wait.
    const QString left = countdown(m_clock->now().msecsTo(m_waitEnd));
    const char *format = m_wait == Wait::Quota   ? msg::kQuotaWait
                         : m_wait == Wait::Pause ? msg::kPauseWait
                                                 : msg::kQuietWait;
    return cp1251::fromUnicode(text(format).arg(left));
}

// Runs a nested event loop until the time is reached or stop is pressed. It checks every 200 ms
// and whenever the clock reports a move, so a moved clock ends the wait at once. It returns false
// when stop was requested.
bool MailingSafety::waitUntil(const QDateTime &when, Wait kind)
{
    if (m_sending.stopRequested()) return false;
    if (m_clock->now() >= when) return true;
    m_wait = kind;
    m_waitEnd = when;
    QEventLoop loop;
    const auto check = [&] {
        if (m_sending.stopRequested() || m_clock->now() >= when) loop.quit();
    };
    QTimer tick;
    tick.setInterval(200);
    connect(&tick, &QTimer::timeout, &loop, check);
    connect(m_clock, &Clock::moved, &loop, check);
    connect(&m_sending, &Sending::stopPressed, &loop, &QEventLoop::quit);
    tick.start();
    m_sending.setProgress(waitText());
    m_sending.refreshShown();
    loop.exec();
    // m_wait goes back to None, so waitText returns an empty text outside a wait.
    m_wait = Wait::None;
    return !m_sending.stopRequested();
}

void MailingSafety::mark(QListWidgetItem *item, bool unknown)
{
    // An unknown mark sets kUnknownFate, a background colour and a tool tip. Clearing the mark
    // removes all three.
    item->setData(kUnknownFate, unknown ? QVariant(true) : QVariant());
    item->setBackground(unknown ? QBrush(QColor(0xFF, 0xE0, 0x80)) : QBrush());
    item->setToolTip(unknown ? text(msg::kUnknownMark) : QString());
}

// A single send asks only about stop-listed numbers, with No as the default answer. Without a
// history, or when the number is not listed, the send goes ahead.
bool MailingSafety::confirmSingleSend(const QByteArray &phone)
{
    history::History *h = records();
    if (!h) return true;
    const std::optional<history::StopListEntry> listed = h->stopListEntry(cp1251::toUnicode(phone));
    if (!listed) return true;
    return QMessageBox::question(
               m_shell.dialogParent(), text(msg::kSafetyTitle),
               text(msg::kComposerStopListed)
                   .arg(cp1251::toUnicode(phone), listed->added.toString(QStringLiteral("dd.MM.yyyy hh:mm"))),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Adds the sender of each read message whose text is a stop request to the stop-list, once per
// sender. Senders already listed and failed additions are skipped. Each new entry is logged, shown
// in the tray and signalled with the normalized number.
void MailingSafety::messagesRead(const QList<InboxMessage> &messages)
{
    const SafetySettings s = settings();
    history::History *h = records();
    if (!s.stopWordsOn || !h) return;
    for (const InboxMessage &m : messages) {
        if (!m.readable || m.sender.isEmpty() || !isStopRequest(m.text, s.stopWords)) continue;
        if (h->isStopListed(m.sender)) continue;
        // A message with no valid time stamp is listed at the clock's current time.
        const QDateTime when = m.timestamp.isValid() ? m.timestamp : m_clock->now();
        if (!h->addToStopList(m.sender, history::StopReason::StopWord, m.text.trimmed(), when)) continue;
        const QString line = text(msg::kStopWordAdded).arg(m.sender, m.text.trimmed());
        m_log.addLogLine(cp1251::fromUnicode(line));
        m_shell.showTrayBalloon(cp1251::fromUnicode(line));
        emit stopListed(normalizedNumber(m.sender));
    }
}
