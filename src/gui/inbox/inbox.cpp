// Reading the phone's messages into the incoming list, and the wiring of everything that receives.
#include "core/modem/sms_engine.h"
#include "core/text/cp1251.h"
#include "gui/inbox/inbox_list.h"
#include "gui/inbox/inbox_texts.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>

namespace {

// The message a line was built from, kept with the line.
constexpr int kRecord = Qt::UserRole;

QByteArray newMessagesNotice(int newMessages)
{
    if (newMessages == 1) return cp1251::fromUtf8(msg::kOneNew);
    return cp1251::fromUtf8(msg::kSeveralNew) + QByteArray::number(newMessages) + ')';
}

} // namespace

Q_DECLARE_METATYPE(InboxMessage)

void AddInboxLine(QListWidget *list, const InboxMessage &message, bool noDateTime)
{
    auto *item = new QListWidgetItem(cp1251::toUnicode(InboxLine(message, noDateTime)));
    item->setData(kRecord, QVariant::fromValue(message));
    list->addItem(item);
}

InboxMessage ShownMessage(const QListWidget *list, int k)
{
    const QListWidgetItem *item = list->item(k);
    if (!item) return {};
    return item->data(kRecord).value<InboxMessage>();
}

QList<InboxMessage> ShownMessages(const QListWidget *list)
{
    QList<InboxMessage> shown;
    for (int k = 0; k < list->count(); ++k)
        shown.append(ShownMessage(list, k));
    return shown;
}

int SelectedLine(const QListWidget *list)
{
    const int k = list->currentRow();
    if (k < 0 || !list->item(k)->isSelected()) return -1;
    return k;
}

bool ReadInboxRebuilding(Tf &f, bool rebuildAnyway)
{
    const BusyState::Guard reading(f.busy(), BusyState::Kind::Reading);
    bool read = false;
    try {
        SmsInbox &inbox = f.SMS1->inbox();
        if (!inbox.refresh(f.Modem.ReadMessage)) {
            // The engine's list is still the last read's: counting it again would pass it off as the phone's.
            f.setTrace(ReadFailureStatus(engineErrorText(f.SMS1->errorCode())));
        } else if (!inbox.hasMessages()) {
            read = true;
            f.setTrace(ReadStatus(0, inbox.storage()));
        } else {
            read = true;
            f.MessageCount = inbox.count();
            if (f.MessageCount > f.SeenCount && f.InTray && f.options().InfoAboutReceivedSMS)
                f.ShowTrayBalloon(newMessagesNotice(f.MessageCount - f.SeenCount));
            f.setTrace(ReadStatus(f.MessageCount, inbox.storage()));
            if (f.MessageCount > f.SeenCount || rebuildAnyway) {
                QListWidget *list = f.lbInputMessages;
                // Rebuilding is no click on a line: it must not start a reply.
                const QSignalBlocker quiet(list);
                list->setUpdatesEnabled(false);
                list->clear();
                const int n = inbox.count();
                for (int i = 1; i <= n; ++i) {
                    const std::optional<InboxMessage> message = inbox.item(i);
                    if (!message) break;
                    AddInboxLine(list, *message, f.NoDateTime);
                }
                list->setUpdatesEnabled(true);
            }
        }
    } catch (...) {
        f.lbInputMessages->setUpdatesEnabled(true);
        read = false;
    }
    return read;
}

void Tf::ReadInbox()
{
    ReadInboxRebuilding(*this, false);
}

void Tf::N1_1_CheckClick()
{
    const BusyState &state = busy();
    if (state.isTyping() || PC->currentWidget() != TS1 || state.isSending() || state.isReading() ||
        state.isClearingInbox())
        return;
    const BusyState::Guard reading(busy(), BusyState::Kind::Reading);
    setTrace(cp1251::fromUtf8(msg::kChecking));
    ReadInbox();
    SecondsSinceCheck = 0;
}

void Tf::connectReceiving()
{
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    connect(action("N1_1_Check"), &QAction::triggered, this, &Tf::N1_1_CheckClick);
    connect(action("N1_1_Copy"), &QAction::triggered, this, &Tf::N1_1_CopyClick);
    connect(action("N1_1_CopyAll"), &QAction::triggered, this, &Tf::N1_1_CopyAllClick);
    connect(action("N1_1_Save"), &QAction::triggered, this, &Tf::N1_1_SaveClick);
    connect(action("N1_1_Delete"), &QAction::triggered, this, &Tf::N1_1_DeleteClick);
    connect(action("N1_1_Clear"), &QAction::triggered, this, &Tf::N1_1_ClearClick);
    connect(lbInputMessages, &QListWidget::itemDoubleClicked, this, &Tf::N1_1_DeleteClick);
    connect(lbInputMessages, &QListWidget::itemClicked, this, &Tf::N1_1_ReplyClick);
    // The keyboard moves the selection without a click; the program's own changes block these signals.
    connect(lbInputMessages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) N1_1_ReplyClick();
    });

    connect(tmrCheckInputSMS, &QTimer::timeout, this, &Tf::tmrCheckInputSMSTimer);
    // Loading the settings writes these controls, and must act as the user's change would.
    connect(cbAutoReceive, &QCheckBox::toggled, this, &Tf::cbAutoReceiveClick);
    connect(cbReceivedSMS, &QCheckBox::toggled, this, &Tf::cbReceivedSMSClick);
    connect(edtInterval, &QLineEdit::textChanged, this, &Tf::edtIntervalChange);
    ConnectTray(*this);
    connectPhoneBook();
}
