// The one road by which a message leaves the program: the send button, the composer's send, the send routine
// and the send limit.
#include "core/modem/engine_error.h"
#include "core/modem/sms_engine.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "core/text/regex.h"
#include "core/text/sms_length.h"
#include "gui/sending/sound.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

// A text holding a Cyrillic letter goes in UCS-2.
const char kCyrillic[] = "[а-яА-ЯёЁ]";

} // namespace

void Tf::connectSending()
{
    Sound = new SoundPlayer(this);
    connect(btnSend, &QPushButton::clicked, this, &Tf::btnSendClick);
    connect(btnStop, &QPushButton::clicked, this, &Tf::btnStopClick);
    connect(tmrSendWithDelay, &QTimer::timeout, this, &Tf::tmrSendWithDelayTimer);
    connect(edLimitPhone1, &QLineEdit::textChanged, this, &Tf::edLimitPhone1Change);
    connect(acLabel1, &QLabel::linkActivated, this, &Tf::acLabel1Click);
}

void Tf::btnSendClick()
{
    // A press while a send runs would interleave a second send with the first: it starts nothing.
    if (busy().isSending()) return;
    if (busy().isReading()) {
        tmrSendWithDelay->start();
        return;
    }
    try {
        CheckSendLimit();
        if (LimitReached) return;
        tmrCheckInputSMS->stop();
        const BusyState::Guard sending(busy(), BusyState::Kind::Sending);
        const SendContext context{PC->currentWidget(), rgSendModeFlash->isChecked(),
                                  [this] { return PC->currentWidget() == TS1; }};
        QWidget *page = context.page;
        btnSend->setEnabled(!(page == TS1 || page == TS2 || page == TS3));
        tmDelayButton->start();
        if (page == TS1)
            SendComposedMessages(context);
        else if (page == TS2)
            SendListMailing(context);
        else if (page == TS3)
            SendPersonalMailing(context);
        WriteIni();
        if (options().AutoReceive) tmrCheckInputSMS->start();
    } catch (...) {
    }
}

void Tf::tmrSendWithDelayTimer()
{
    tmrSendWithDelay->stop();
    btnSendClick();
}

void Tf::SendComposedMessages(const SendContext &context)
{
    StopRequested = false;
    CurrentPhone = StripToPhone(cp1251::fromUnicode(edtPhone->text()));
    CurrentName = cp1251::fromUnicode(cmbNames->currentText());
    // The memo is copied first, so editing it while the messages go out changes nothing being sent.
    memMessagesBuf->setPlainText(memMessages->toPlainText());
    if (asOneMessage()) JoinLinesWithMarker(memMessagesBuf);
    const QList<QByteArray> lines = memoLines(memMessagesBuf);
    const QByteArray signature = cbSign->isChecked() ? cp1251::fromUnicode(edtSign->text()) : QByteArray();
    for (const QByteArray &line : lines) {
        if (LimitReached) break;
        const QByteArray text = line + signature;
        // An empty line counts as no SMS in the figures, so it sends none: the phone would charge for an
        // empty message the counter never showed.
        if (text.isEmpty()) continue;
        if (CurrentPhone.size() >= 7) SendSmsMessage(CurrentPhone, text, context);
        repaint();
    }
}

int Tf::SendSmsMessage(const QByteArray &number, const QByteArray &text, const SendContext &context)
{
    const QByteArray decoded = DecodeLineBreaks(text);
    // The composer's log line, written before the send, gets the verdict when the send fails.
    QString logLine;
    int logRow = -1;
    if (context.composerInFront()) {
        if (options().ShowSMS)
            setTrace(cp1251::fromUtf8(msg::kSending) + "\r\r" + number + "   " + CurrentName + "\r\r" +
                     decoded);
        else
            setTrace(cp1251::fromUtf8(msg::kSending));
        const QByteArray stamp =
            QDateTime::currentDateTime().toString(QStringLiteral(" [dd.MM.yyyy hh:mm] ")).toLatin1();
        AddLogLine(number + stamp + ' ' + text);
        logRow = LB_Log->count() - 1;
        logLine = LB_Log->item(logRow)->text();
    } else {
        setTrace(options().ShowSMS ? cp1251::fromUtf8(msg::kSending) + "\r\r" + number + "\r\r" + decoded
                                   : cp1251::fromUtf8(msg::kSending));
    }

    SMS1->setCharacter(RegexMatches(decoded, cp1251::fromUtf8(kCyrillic)) ? character_set::Ucs2
                                                                          : character_set::Gsm7);
    SMS1->setFlash(context.flash);
    const bool accepted = SMS1->sendMessage(cp1251::toUnicode(number), cp1251::toUnicode(decoded));
    const bool unknownFate =
        !accepted && SMS1->errorCode() == engine_error::code(engine_error::EngineError::UnknownFate);

    // The counter grows by what the phone confirmed, in parts of the text as it stands (no signature
    // added again). A message of unknown fate counts whole: it may have gone and cost money, and the send
    // limit must rather stop a send too early than let one too many go. Of a refused message only the
    // parts the phone confirmed before count.
    const SmsMeasure measure = CountSmsParts(text, QByteArray());
    SentCount += accepted || unknownFate ? measure.PartCount : std::max(0, SMS1->sentParts());
    ShowSentCount();

    int result;
    if (!accepted) {
        const QString error = engineErrorText(SMS1->errorCode());
        setTrace(cp1251::fromUnicode(error));
        // Only the line this send wrote, and only if it is still there as written.
        if (logRow >= 0 && logRow < LB_Log->count() && LB_Log->item(logRow)->text() == logLine)
            LB_Log->item(logRow)->setText(logLine +
                                          (engine_error::mayHaveGone(SMS1->errorCode())
                                               ? QString::fromUtf8(msg::kLineUnknownFate)
                                               : QString::fromUtf8(msg::kLineNotSent)) +
                                          error);
        result = -1;
    } else {
        setTrace(cp1251::fromUtf8(msg::kSentOk));
        result = measure.PartCount;
    }
    CheckSendLimit();
    QCoreApplication::processEvents();
    return result;
}

void Tf::CheckSendLimit()
{
    LimitReached = false;
    if (SendLimit - SentCount > 2) return;
    LimitReached = true;
    if (options().AlarmLimit) Sound->play(AppFolder + QStringLiteral("limit.wav"));
    warn(cp1251::fromUtf8(msg::kLimitWarning));
}

void Tf::ShowLimitExhausted()
{
    if (options().AlarmLimit) Sound->play(AppFolder + QStringLiteral("limit.wav"));
    warn(cp1251::fromUtf8(msg::kLimitsExhausted));
}

void Tf::ShowSendingStopped()
{
    warn(cp1251::fromUtf8(msg::kSendingStopped));
}

void Tf::ShowSendLimit()
{
    edLimitPhone1->setText(cp1251::toUnicode(limitFieldText(SendLimit)));
}

void Tf::ShowSentCount()
{
    edtSMS_Sended1->setText(QString::number(SentCount));
}

void Tf::edLimitPhone1Change()
{
    if (const auto limit = limitFromFieldText(cp1251::fromUnicode(edLimitPhone1->text()))) SendLimit = *limit;
}

void Tf::acLabel1Click()
{
    try {
        SentCount = 0;
        WriteIni();
        ShowSentCount();
    } catch (...) {
    }
}

void Tf::btnStopClick()
{
    StopRequested = true;
    btnStop->setEnabled(false);
    // Ends at once the pause between messages and every wait before the next message is written; a
    // message the phone already holds is still awaited.
    SMS1->cancel();
}

void Tf::AddLogLine(const QByteArray &line)
{
    LB_Log->addItem(cp1251::toUnicode(line));
}
