// The phone's message storage: how full it is, and making room in it without losing a message.
#include "gui/inbox/phone_memory.h"

#include "core/history/history.h"
#include "core/inbox/inbox_lines.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "gui/common/busy_state.h"
#include "gui/common/engine_texts.h"
#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/inbox/inbox.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using views::named;

namespace {

// The read messages of the phone: a message that came after the last read is still unread there.
constexpr int kReadOnly = 1;

} // namespace

PhoneMemory::PhoneMemory(Shell &shell, Inbox &inbox, QWidget *page, QVBoxLayout *column)
    : QObject(page), m_shell(shell), m_inbox(inbox)
{
    lblMemory = named(new QLabel(QString::fromUtf8(msg::kMemoryUnknown), page), "lblMemory");
    column->addWidget(lblMemory);
    if (auto *menu = page->findChild<QMenu *>(QStringLiteral("pmTS1_1"))) {
        auto *move = new QAction(QString::fromUtf8(msg::kMoveReadCommand), menu);
        move->setObjectName(QStringLiteral("N1_1_MoveRead"));
        menu->addAction(move);
        connect(move, &QAction::triggered, this, &PhoneMemory::moveReadClick);
    }
    connect(&inbox, &Inbox::listRead, this, &PhoneMemory::showUsage);
}

void PhoneMemory::showUsage(const InboxStorage &storage)
{
    if (storage.used < 0 || storage.total <= 0)
        lblMemory->setText(QString::fromUtf8(msg::kMemoryUnknown));
    else
        lblMemory->setText(QString::fromUtf8(msg::kMemoryUsage).arg(storage.used).arg(storage.total));
    if (!storage.isFull()) {
        m_triedWhileFull = false;
        return;
    }
    if (!m_shell.options().MoveReadWhenFull || m_moving || m_triedWhileFull) return;
    m_triedWhileFull = true;
    // After the read that found it full has ended, so that the list it rebuilds afterwards is the last word.
    QTimer::singleShot(0, this, [this] { moveRecorded(true); });
}

void PhoneMemory::moveReadClick()
{
    if (m_moving) return;
    moveRecorded(false);
}

void PhoneMemory::moveRecorded(bool automatic)
{
    const BusyState &state = m_shell.busy();
    if (m_moving || state.isSending() || state.isReading() || state.isDeleting() || state.isClearingInbox()) {
        // The automatic move comes again with the next read that finds the storage full.
        if (automatic)
            m_triedWhileFull = false;
        else
            m_shell.setTrace(cp1251::fromUtf8(msg::kMoveBusy));
        return;
    }
    history::History *records = m_shell.history();
    if (!records) {
        m_shell.setTrace(cp1251::fromUtf8(msg::kMoveNoHistory));
        return;
    }
    m_moving = true;
    m_inbox.pauseCheck();
    int moved = 0;
    QByteArray failure;
    {
        const BusyState::Guard deleting(m_shell.busy(), BusyState::Kind::Deleting);
        SmsInbox &inbox = m_shell.engine().inbox();
        inbox.setEnabled(true);
        if (!inbox.refresh(kReadOnly)) {
            failure = cp1251::fromUnicode(engineErrorText(m_shell.engine().errorCode()));
        } else {
            // Only what the history holds leaves the phone: the history keeps it, so nothing is lost.
            QList<std::pair<int, InboxMessage>> held;
            for (int position = 1; position <= inbox.count(); ++position) {
                const std::optional<InboxMessage> message = inbox.item(position);
                if (message && message->readable && records->holdsReceived(*message))
                    held.append({position, *message});
            }
            // The last first, so that the positions still to go do not move.
            std::reverse(held.begin(), held.end());
            for (const auto &[position, message] : std::as_const(held)) {
                // Handlers run while the phone works: the position must still name the message checked.
                const std::optional<InboxMessage> stored = inbox.item(position);
                if (!stored || !sameMessage(*stored, message)) break;
                if (!inbox.deleteItem(position)) {
                    failure = cp1251::fromUnicode(engineErrorText(m_shell.engine().errorCode()));
                    break;
                }
                records->markDeleted(message);
                ++moved;
            }
        }
    }
    m_inbox.resumeCheck();
    QByteArray said;
    if (!failure.isEmpty())
        said = cp1251::fromUnicode(QString::fromUtf8(msg::kMoveFailed).arg(moved)) + failure;
    else if (moved == 0)
        said = cp1251::fromUtf8(msg::kMoveNone);
    else
        said = cp1251::fromUnicode(QString::fromUtf8(msg::kMoveDone).arg(moved));
    // The list shows what the phone keeps now, and the storage's count with it.
    m_inbox.rereadList(moved);
    m_moving = false;
    m_shell.setTrace(said);
}
