// The one road by which a message leaves the program: the send button, the composer's send, the send routine
// and the send limit.
#include "gui/sending/sending.h"
#include "core/gateway/send_pipeline.h"
#include "core/history/history.h"
#include "core/modem/engine_error.h"
#include "core/modem/sms_engine.h"
#include "core/sending/clock.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "core/text/regex.h"
#include "core/text/sms_length.h"

#include "core/settings/settings.h"
#include "gui/common/busy_state.h"
#include "gui/common/engine_texts.h"
#include "gui/common/messages.h"
#include "gui/common/number_field.h"
#include "gui/composer/composer.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/sending/mailing_safety.h"
#include "gui/sending/sound.h"
#include "gui/views/editor_support.h"
#include "gui/views/log_view.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A text holding a Cyrillic letter goes in UCS-2.
const char kCyrillic[] = "[а-яА-ЯёЁ]";

// How often what the window shows follows a running send: often enough to look live, seldom enough that
// laying out and painting costs little beside the phone's own time.
constexpr int kRefreshMs = 100;

// The history's word for an engine's verdict: an error that may have let the message go leaves it unknown, as
// the log does.
history::Verdict historyVerdict(bool accepted, int error)
{
    if (accepted) return history::Verdict::Sent;
    return engine_error::mayHaveGone(error) ? history::Verdict::Unknown : history::Verdict::Failed;
}

} // namespace

Sending::Sending(Shell &shell, Composer &composer, PhoneBookPanel &phoneBook, LogView &log, QWidget *panel,
                 QVBoxLayout *col, QVBoxLayout *bottom)
    : QObject(panel), m_shell(shell), m_composer(composer), m_phoneBook(phoneBook), m_log(log)
{
    using views::named;
    btnSend = named(new QPushButton(QStringLiteral("Отправить SMS!"), panel), "btnSend");
    btnSend->setMinimumHeight(30);
    QFont bf = btnSend->font();
    bf.setBold(true);
    btnSend->setFont(bf);
    btnSend->setToolTip(QStringLiteral("Отправить SMS (Ctrl+Enter)"));
    col->addWidget(btnSend);
    // Ctrl+Enter anywhere in the window, the keypad's Enter too, is a press of the button: a button at rest
    // after a send takes no press.
    auto *sendKey = named(new QAction(btnSend), "acSend");
    sendKey->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    sendKey->setShortcutContext(Qt::WindowShortcut);
    btnSend->addAction(sendKey);
    connect(sendKey, &QAction::triggered, btnSend, &QPushButton::click);

    rgSendMode = named(new QGroupBox(QStringLiteral(" Режим отправки SMS: "), panel), "rgSendMode");
    auto *modes = new QVBoxLayout(rgSendMode);
    modes->setContentsMargins(6, 2, 6, 2);
    modes->setSpacing(0);
    rgSendModeStandard = named(new QRadioButton(QStringLiteral("Стандартный"), rgSendMode), "rgSendMode_0");
    rgSendModeFlash =
        named(new QRadioButton(QStringLiteral("\"Flash\" (только на экране)"), rgSendMode), "rgSendMode_1");
    rgSendModeStandard->setChecked(true);
    modes->addWidget(rgSendModeStandard);
    modes->addWidget(rgSendModeFlash);
    col->addWidget(rgSendMode);

    auto *counters = new QGridLayout;
    counters->setContentsMargins(0, 0, 0, 0);
    counters->setHorizontalSpacing(6);
    counters->setVerticalSpacing(2);
    counters->addWidget(new QLabel(QStringLiteral("Лимит"), panel), 0, 0);
    counters->addWidget(new QLabel(QStringLiteral("Отправлено"), panel), 0, 1);
    edLimitPhone1 = named(new QLineEdit(panel), "edLimitPhone1");
    // Room for every limit the settings file can hold, so a stored limit is shown whole and a touch of the
    // field keeps it; typing stops at the same range.
    edLimitPhone1->setMaxLength(kWholeNumberMaxLength);
    edLimitPhone1->setAlignment(Qt::AlignRight);
    edLimitPhone1->setValidator(newWholeNumberValidator(edLimitPhone1));
    edtSMS_Sended1 = named(new QLineEdit(panel), "edtSMS_Sended1");
    edtSMS_Sended1->setReadOnly(true);
    edtSMS_Sended1->setAlignment(Qt::AlignRight);
    counters->addWidget(edLimitPhone1, 1, 0);
    counters->addWidget(edtSMS_Sended1, 1, 1);
    acLabel1 = named(new QLabel(QStringLiteral("<a href=\"reset\">Сбросить</a>"), panel), "acLabel1");
    acLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    counters->addWidget(acLabel1, 2, 1, Qt::AlignRight);
    col->addLayout(counters);

    btnStop = named(new QPushButton(QStringLiteral("Остановить отправку!"), panel), "btnStop");
    btnStop->setMinimumHeight(28);
    btnStop->setEnabled(false);
    bottom->addWidget(btnStop);

    tmDelayButton = named(new QTimer(this), "tmDelayButton");
    tmDelayButton->setInterval(250);
    tmrSendWithDelay = named(new QTimer(this), "tmrSendWithDelay");
    tmrSendWithDelay->setInterval(1000);
    tmrRefresh = named(new QTimer(this), "tmrRefresh");
    tmrRefresh->setInterval(kRefreshMs);
    Sound = named(new SoundPlayer(this), "Sound");

    connect(btnSend, &QPushButton::clicked, this, &Sending::btnSendClick);
    connect(btnStop, &QPushButton::clicked, this, &Sending::btnStopClick);
    connect(tmrSendWithDelay, &QTimer::timeout, this, &Sending::tmrSendWithDelayTimer);
    connect(tmDelayButton, &QTimer::timeout, this, &Sending::tmDelayButtonTimer);
    connect(tmrRefresh, &QTimer::timeout, this, &Sending::refreshShown);
    connect(edLimitPhone1, &QLineEdit::textChanged, this, &Sending::edLimitPhone1Change);
    connect(acLabel1, &QLabel::linkActivated, this, &Sending::acLabel1Click);
}

QDateTime Sending::sendTime() const
{
    // The quotas count the history's times by the mailings' clock, which a test sets.
    return m_safety ? m_safety->clock().now().toLocalTime() : QDateTime::currentDateTime();
}

void Sending::setCounters(int sendLimit, int sentCount)
{
    SendLimit = sendLimit;
    SentCount = sentCount;
}

void Sending::beginMailing()
{
    StopRequested = false;
    CurrentName.clear();
    btnStop->setEnabled(true);
}

void Sending::playSound(const QString &fileName)
{
    Sound->play(m_shell.appFolder() + fileName);
}

Sending::Run::Run(Sending &sending) : m_sending(sending)
{
    m_sending.beginRun();
}

Sending::Run::~Run()
{
    m_sending.endRun();
}

void Sending::beginRun()
{
    if (m_runDepth++ > 0) return;
    m_trace = m_shell.trace();
    m_progress.clear();
    m_traceShown = false;
    m_shownStatus = m_trace;
    m_log.holdLines();
    tmrRefresh->start();
}

void Sending::endRun()
{
    if (m_runDepth > 1) {
        --m_runDepth;
        return;
    }
    tmrRefresh->stop();
    // The last figures of the run, then the status its last message left, as if each had been shown.
    refreshShown();
    m_progress.clear();
    if (m_trace != m_shownStatus) putTrace(m_trace);
    m_log.releaseLines();
    m_runDepth = 0;
}

void Sending::showTrace(const QByteArray &text)
{
    if (m_runDepth == 0) {
        m_shell.setTrace(text);
        return;
    }
    m_trace = text;
    // The first status of a run shows at once, the later ones at the refresh.
    if (m_progress.isEmpty() && !m_traceShown) putTrace(text);
}

void Sending::putTrace(const QByteArray &text)
{
    m_shell.setTrace(text);
    m_shownStatus = text;
    m_traceShown = true;
}

void Sending::refreshShown()
{
    if (m_runDepth == 0) return;
    emit refreshDue();
    ShowSentCount();
    m_log.flush();
    const QByteArray &status = m_progress.isEmpty() ? m_trace : m_progress;
    // Only news of the run's own: a text another part of the window wrote meanwhile (the refusal to close
    // while a send runs) stays until the run has something new to say.
    if (status != m_shownStatus) putTrace(status);
}

void Sending::setMailingSends(PageSend listMailing, PageSend personalMailing)
{
    m_sendListMailing = std::move(listMailing);
    m_sendPersonalMailing = std::move(personalMailing);
}

void Sending::enableSendButton()
{
    btnSend->setEnabled(true);
}

void Sending::tmDelayButtonTimer()
{
    tmDelayButton->stop();
    btnSend->setEnabled(true);
}

void Sending::btnSendClick()
{
    // A press while a send runs would interleave a second send with the first: it starts nothing.
    if (m_shell.busy().isSending()) return;
    if (m_shell.busy().isReading()) {
        tmrSendWithDelay->start();
        return;
    }
    views::guarded([&] {
        CheckSendLimit();
        if (LimitReached) return;
        const BusyState::Guard sending(m_shell.busy(), BusyState::Kind::Sending);
        const SendContext context{m_shell.currentPage(), rgSendModeFlash->isChecked(),
                                  [this] { return m_shell.currentPage() == Page::Client; }};
        const Page page = context.page;
        btnSend->setEnabled(
            !(page == Page::Client || page == Page::ListMailing || page == Page::PersonalMailing));
        tmDelayButton->start();
        if (page == Page::Client)
            SendComposedMessages(context);
        else if (page == Page::ListMailing && m_sendListMailing)
            m_sendListMailing(context);
        else if (page == Page::PersonalMailing && m_sendPersonalMailing)
            m_sendPersonalMailing(context);
        emit saveSettings();
    });
}

void Sending::tmrSendWithDelayTimer()
{
    tmrSendWithDelay->stop();
    btnSendClick();
}

void Sending::SendComposedMessages(const SendContext &context)
{
    StopRequested = false;
    const QByteArray phone = StripToPhone(cp1251::fromUnicode(m_phoneBook.phoneText()));
    CurrentName = m_phoneBook.currentName();
    if (m_safety && phone.size() >= 7 && !m_safety->confirmSingleSend(phone)) return;
    const Run run(*this);
    for (const QByteArray &text : m_composer.messagesToSend()) {
        if (LimitReached) break;
        // An empty line counts as no SMS in the figures, so it sends none: the phone would charge for an
        // empty message the counter never showed.
        if (text.isEmpty()) continue;
        if (phone.size() >= 7) SendSmsMessage(phone, text, context);
    }
}

Sending::Outgoing Sending::prepareMessage(const QByteArray &number, const QByteArray &text,
                                          const SendContext &context)
{
    Outgoing message;
    message.text = DecodeLineBreaks(text);
    message.engineNumber = cp1251::toUnicode(number);
    message.engineText = cp1251::toUnicode(message.text);
    message.parts = CountSmsParts(text, QByteArray()).PartCount;
    m_shell.engine().setCharacter(
        RegexMatches(message.text, cp1251::fromUtf8(kCyrillic)) ? character_set::Ucs2 : character_set::Gsm7);
    m_shell.engine().setFlash(context.flash);
    return message;
}

qint64 Sending::recordOutgoing(const Outgoing &message)
{
    history::History *records = m_shell.history();
    return records ? records->beginSent(message.engineNumber, message.engineText, message.parts, sendTime(),
                                        m_shell.engine().imsi())
                   : 0;
}

int Sending::SendSmsMessage(const QByteArray &number, const QByteArray &text, const SendContext &context)
{
    const Outgoing message = prepareMessage(number, text, context);
    const QByteArray &decoded = message.text;
    // The composer's log line, written before the send, gets the verdict when the send fails.
    QString logLine;
    int logRow = -1;
    if (context.composerInFront()) {
        if (m_shell.options().ShowSMS)
            showTrace(cp1251::fromUtf8(msg::kSending) + "\r\r" + number + "   " + CurrentName + "\r\r" +
                      decoded);
        else
            showTrace(cp1251::fromUtf8(msg::kSending));
        const QByteArray stamp =
            QDateTime::currentDateTime().toString(QStringLiteral(" [dd.MM.yyyy hh:mm] ")).toLatin1();
        logRow = m_log.addLogLine(number + stamp + ' ' + text);
        logLine = m_log.lineText(logRow);
    } else {
        showTrace(m_shell.options().ShowSMS
                      ? cp1251::fromUtf8(msg::kSending) + "\r\r" + number + "\r\r" + decoded
                      : cp1251::fromUtf8(msg::kSending));
    }

    // The verdict replaces the record after.
    const qint64 recorded = recordOutgoing(message);
    const bool accepted = m_shell.engine().sendMessage(message.engineNumber, message.engineText);
    const int error = m_shell.engine().errorCode();
    const bool unknownFate = !accepted && error == engine_error::code(engine_error::EngineError::UnknownFate);
    if (history::History *records = m_shell.history(); records && recorded != 0)
        records->finishSent(recorded, historyVerdict(accepted, error), accepted ? 0 : error,
                            m_shell.engine().sentReferences());

    // The counter grows by what the phone confirmed, in parts of the text as it stands (no signature
    // added again). A message of unknown fate counts whole: it may have gone and cost money, and the send
    // limit must rather stop a send too early than let one too many go. Of a refused message only the
    // parts the phone confirmed before count.
    SentCount += accepted || unknownFate ? message.parts : std::max(0, m_shell.engine().sentParts());
    if (m_runDepth == 0) ShowSentCount();

    int result;
    if (!accepted) {
        const QString error = engineErrorText(m_shell.engine());
        showTrace(cp1251::fromUnicode(error));
        // Only the line this send wrote, and only if it is still there as written.
        if (logRow >= 0)
            m_log.amendLine(logRow, logLine,
                            logLine +
                                (engine_error::mayHaveGone(m_shell.engine().errorCode())
                                     ? QString::fromUtf8(msg::kLineUnknownFate)
                                     : QString::fromUtf8(msg::kLineNotSent)) +
                                error);
        result = -1;
    } else {
        showTrace(cp1251::fromUtf8(msg::kSentOk));
        result = message.parts;
    }
    CheckSendLimit();
    QCoreApplication::processEvents();
    return result;
}

void Sending::startQueuedMessage(SendPipeline &pipeline, int ticket, const QByteArray &number,
                                 const QByteArray &text, const SendContext &context)
{
    const Outgoing message = prepareMessage(number, text, context);
    showTrace(m_shell.options().ShowSMS
                  ? cp1251::fromUtf8(msg::kSending) + "\r\r" + number + "\r\r" + message.text
                  : cp1251::fromUtf8(msg::kSending));
    emit messageStarted(ticket, number, text);
    // As for a single send: in the history as of unknown fate before the request leaves.
    if (const qint64 recorded = recordOutgoing(message); recorded != 0)
        m_queuedRecords.insert(ticket, recorded);
    pipeline.startMessage(ticket, message.engineNumber, message.engineText);
    m_queuedParts += message.parts;
}

int Sending::concludeQueuedMessage(const PipelineVerdict &verdict, const QByteArray &text)
{
    const int measured = CountSmsParts(text, QByteArray()).PartCount;
    m_queuedParts = std::max(0, m_queuedParts - measured);
    const bool accepted = verdict.errorCode == 0;
    const qint64 recorded = m_queuedRecords.take(verdict.ticket);
    if (history::History *records = m_shell.history(); records && recorded != 0)
        records->finishSent(recorded, historyVerdict(accepted, verdict.errorCode), verdict.errorCode,
                            verdict.references);
    // Counted as SendSmsMessage counts: a message of unknown fate whole, a refused one not at all.
    SentCount += accepted || engine_error::mayHaveGone(verdict.errorCode) ? measured : 0;
    emit messageConcluded(verdict);
    if (!accepted) {
        showTrace(cp1251::fromUnicode(gatewayErrorText(verdict.errorCode, verdict.answer)));
        return -1;
    }
    showTrace(cp1251::fromUtf8(msg::kSentOk));
    return measured;
}

bool Sending::roomForQueued() const
{
    // The messages in flight count as sent: the limit stops a mailing before it could pass the limit, however
    // their verdicts turn out.
    return SendLimit - (SentCount + m_queuedParts) > 2;
}

void Sending::CheckSendLimit()
{
    LimitReached = false;
    // 2, not 0, on purpose and no off-by-two: the last two SMS of an allowance are never reached. A message
    // whose parts bring the allowance to 2 or less has still gone; the loops stop before the next one.
    if (SendLimit - SentCount > 2) return;
    LimitReached = true;
    // The window behind the warning shows where the send stands.
    refreshShown();
    if (m_shell.options().AlarmLimit) playSound(QStringLiteral("limit.wav"));
    m_shell.warn(cp1251::fromUtf8(msg::kLimitWarning));
}

void Sending::ShowLimitExhausted()
{
    if (m_shell.options().AlarmLimit) playSound(QStringLiteral("limit.wav"));
    m_shell.warn(cp1251::fromUtf8(msg::kLimitsExhausted));
}

void Sending::ShowSendingStopped()
{
    m_shell.warn(cp1251::fromUtf8(msg::kSendingStopped));
}

void Sending::ShowSendLimit()
{
    edLimitPhone1->setText(cp1251::toUnicode(limitFieldText(SendLimit)));
}

void Sending::ShowSentCount()
{
    const QString text = QString::number(SentCount);
    if (edtSMS_Sended1->text() != text) edtSMS_Sended1->setText(text);
}

void Sending::edLimitPhone1Change()
{
    if (const auto limit = limitFromFieldText(cp1251::fromUnicode(edLimitPhone1->text()))) SendLimit = *limit;
}

void Sending::acLabel1Click()
{
    views::guarded([&] {
        SentCount = 0;
        emit saveSettings();
        ShowSentCount();
    });
}

void Sending::btnStopClick()
{
    StopRequested = true;
    btnStop->setEnabled(false);
    emit stopPressed();
    // Ends at once the pause between messages and every wait before the next message is written; a
    // message the phone already holds is still awaited.
    m_shell.engine().cancel();
}
