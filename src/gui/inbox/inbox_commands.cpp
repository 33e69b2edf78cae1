// The commands of the incoming list: delete all, delete one, reply, copy one, copy all, save.
#include "core/directory/phone_book.h"
#include "core/inbox/inbox_lines.h"
#include "core/modem/sms_engine.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/directory/phone_field.h"
#include "gui/inbox/inbox_list.h"
#include "gui/inbox/inbox_texts.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// reread: whether the list was read again; when that read failed, its reason follows.
QByteArray staleNotice(const char *head, bool reread, const SmsEngine &engine)
{
    if (reread) return cp1251::fromUtf8(head) + cp1251::fromUtf8(msg::kStaleReread);
    QByteArray notice = cp1251::fromUtf8(head) + cp1251::fromUtf8(msg::kStaleKept);
    if (engine.errorCode() != 0) notice += '\r' + ReadFailureStatus(engineErrorText(engine.errorCode()));
    return notice;
}

// The engine lost the phone in the middle of a delete: the command ends and says why.
QByteArray engineFailureNotice(const char *head, const SmsEngine &engine)
{
    return cp1251::fromUtf8(head) + '\r' + cp1251::fromUnicode(engineErrorText(engine.errorCode()));
}

void clearList(QListWidget *list)
{
    const QSignalBlocker quiet(list);
    list->clear();
}

} // namespace

void Tf::N1_1_ClearClick()
{
    const BusyState &state = busy();
    // Ends before a failure's warning box, which lets events through.
    std::optional<BusyState::Guard> clearing(std::in_place, busy(), BusyState::Kind::ClearingInbox);
    QByteArray failure;
    try {
        SmsInbox &inbox = SMS1->inbox();
        // The phone's list as it is now, not as the last read left it: messages the list does not show must
        // not be deleted by positions that have moved. Held still from here on, so the positions checked are
        // the positions deleted.
        inbox.setEnabled(true);
        const bool checked = inbox.refresh(CheckingReadKind(Modem.ReadMessage));
        inbox.setEnabled(false);
        MessageCount = inbox.count();
        if (state.isSending() || state.isReading()) {
            if (state.isSending()) setTrace(cp1251::fromUtf8(msg::kAllNotDeletedSending));
            if (state.isReading()) setTrace(cp1251::fromUtf8(msg::kAllNotDeletedReading));
        } else if (!checked) {
            failure = engineFailureNotice(msg::kAllNotDeleted, *SMS1);
        } else if (lbInputMessages->count() > 0) {
            const QList<InboxMessage> shown = ShownMessages(lbInputMessages);
            // Where the phone now keeps each shown message; one it no longer keeps as shown stops the
            // command.
            QList<int> positions;
            for (const InboxMessage &message : shown) {
                const int position = FindInInbox(inbox, message);
                if (position == 0) break;
                positions.append(position);
            }
            bool stale = positions.size() != shown.size();
            bool deletedAny = false;
            bool someRefused = false;
            if (!stale) {
                // The last position first, so that the positions still to go do not move.
                QList<std::pair<int, int>> order; // (position, line)
                for (qsizetype k = 0; k < positions.size(); ++k)
                    order.append({positions.at(k), int(k)});
                std::sort(order.begin(), order.end(), std::greater<>());
                setTrace(cp1251::fromUtf8(msg::kDeletingAll));
                QCoreApplication::processEvents();
                const BusyState::Guard deleting(busy(), BusyState::Kind::Deleting);
                bool allDeleted = true;
                for (const auto &[i, k] : order) {
                    // Handlers run between the steps; the phone's list must still be the one checked.
                    const std::optional<InboxMessage> stored = inbox.item(i);
                    if (!stored || !SameMessage(*stored, shown.at(k))) {
                        stale = true;
                        break;
                    }
                    if (inbox.deleteItem(i)) {
                        deletedAny = true;
                        setTrace(QByteArray(i + 1, '.'));
                    } else if (ClassifyDeleteFailure(SMS1->errorCode()) == DeleteFailure::EngineFailed) {
                        failure = engineFailureNotice(msg::kSomeNotDeleted, *SMS1);
                        break;
                    } else {
                        setTrace(cp1251::fromUtf8(msg::kDeleteErrorAt) + QByteArray::number(i));
                        allDeleted = false;
                    }
                    QCoreApplication::processEvents();
                }
                if (failure.isEmpty() && !stale)
                    setTrace(cp1251::fromUtf8(allDeleted ? msg::kAllDeleted : msg::kSomeNotDeleted));
                someRefused = !allDeleted;
            }
            if (failure.isEmpty()) {
                const bool free = !state.isSending() && !state.isReading() && !state.isDeleting();
                bool reread = false;
                if (free) {
                    clearList(lbInputMessages);
                    inbox.setEnabled(true);
                    if (!stale) setTrace(cp1251::fromUtf8(msg::kRereading));
                    reread = ReadInboxRebuilding(*this, stale);
                    SecondsSinceCheck = 0;
                    SeenCount = 0;
                    MessageCount = 0;
                }
                if (stale)
                    setTrace(staleNotice(deletedAny ? msg::kAllStaleMidway : msg::kAllStale, reread, *SMS1));
                else if (someRefused)
                    setTrace(
                        cp1251::fromUtf8(msg::kSomeNotDeleted)); // the re-read's count would hide it at once
                QCoreApplication::processEvents();
            }
        }
    } catch (...) {
    }
    SMS1->inbox().setEnabled(true);
    SeenCount = 0;
    MessageCount = 0;
    clearing.reset();
    if (!failure.isEmpty()) {
        setTrace(failure);
        warn(failure);
    }
}

void Tf::N1_1_DeleteClick()
{
    const BusyState &state = busy();
    // Ends before the re-read, and before a failure's warning box.
    std::optional<BusyState::Guard> deleting(std::in_place, busy(), BusyState::Kind::Deleting);
    QByteArray failure;
    try {
        if (state.isClearingInbox() || state.isSending() || state.isReading() ||
            lbInputMessages->count() == 0 || MessageCount <= 0 || SelectedLine(lbInputMessages) < 0) {
            if (state.isSending()) setTrace(cp1251::fromUtf8(msg::kOneNotDeletedSending));
            if (state.isReading()) setTrace(cp1251::fromUtf8(msg::kOneNotDeletedReading));
        } else {
            setTrace(cp1251::fromUtf8(msg::kDeletingOne));
            QCoreApplication::processEvents();
            const int k = SelectedLine(lbInputMessages);
            if (k >= 0 && lbInputMessages->count() > 0) {
                SmsInbox &inbox = SMS1->inbox();
                const InboxMessage shown = ShownMessage(lbInputMessages, k);
                // The phone's list as it is now: the line's message is deleted where the phone keeps it now,
                // and only if it keeps it as shown.
                if (!inbox.refresh(CheckingReadKind(Modem.ReadMessage))) {
                    failure = engineFailureNotice(msg::kOneNotDeletedHead, *SMS1);
                } else {
                    const int position = FindInInbox(inbox, shown);
                    const bool stale = position == 0;
                    bool refused = false;
                    if (stale) {
                        // Nothing is deleted: the phone no longer keeps the message the line shows.
                    } else if (inbox.deleteItem(position)) {
                        const QSignalBlocker quiet(lbInputMessages);
                        delete lbInputMessages->takeItem(k);
                        setTrace(cp1251::fromUtf8(msg::kOneDeleted));
                    } else if (ClassifyDeleteFailure(SMS1->errorCode()) == DeleteFailure::EngineFailed) {
                        failure = engineFailureNotice(msg::kOneNotDeleted, *SMS1);
                    } else {
                        refused = true;
                        setTrace(cp1251::fromUtf8(msg::kOneNotDeleted));
                    }
                    if (failure.isEmpty()) {
                        deleting.reset();
                        const bool free = !state.isSending() && !state.isReading() && !state.isDeleting();
                        bool reread = false;
                        if (free) {
                            if (stale) clearList(lbInputMessages);
                            reread = ReadInboxRebuilding(*this, stale);
                            SecondsSinceCheck = 0;
                        }
                        if (stale)
                            setTrace(staleNotice(msg::kOneStale, reread, *SMS1));
                        else if (refused)
                            setTrace(cp1251::fromUtf8(
                                msg::kOneNotDeleted)); // the re-read's count would hide it at once
                        QCoreApplication::processEvents();
                    }
                }
            }
        }
    } catch (...) {
    }
    MessageCount = SMS1->inbox().count();
    deleting.reset();
    if (!failure.isEmpty()) {
        setTrace(failure);
        warn(failure);
    }
}

void Tf::N1_1_ReplyClick()
{
    const int k = SelectedLine(lbInputMessages);
    if (k < 0) return;
    // A message that could not be read has no sender to answer.
    if (!ShownMessage(lbInputMessages, k).readable) return;
    try {
        const QByteArray number = ReplyNumber(cp1251::fromUnicode(lbInputMessages->item(k)->text()));
        const int entry = FindInPhoneBook(number);
        QByteArray phone = number;
        if (entry >= 0) {
            cmbNames->setCurrentIndex(entry);
            phone = EntryNumber(cp1251::fromUnicode(lbPhoneStorage->item(entry)->text()));
        } else {
            cmbNames->setCurrentIndex(-1);
            cmbNames->setEditText(QString::fromUtf8(msg::kUnknownCorrespondent));
        }
        // The name just shown must survive the change of the phone field.
        KeepChosenName = true;
        ShowPhoneNumber(*this, phone);
    } catch (...) {
    }
}

void Tf::N1_1_CopyClick()
{
    const int k = SelectedLine(lbInputMessages);
    if (k < 0) return;
    QGuiApplication::clipboard()->setText(lbInputMessages->item(k)->text());
}

void Tf::N1_1_CopyAllClick()
{
    QString all;
    for (int k = 0; k < lbInputMessages->count(); ++k)
        all += lbInputMessages->item(k)->text() + QLatin1String("\r\n");
    QGuiApplication::clipboard()->setText(all);
}

void Tf::N1_1_SaveClick()
{
    try {
        const QString name = SaveDialog1 ? SaveDialog1() : QString();
        if (name.isEmpty()) return;
        QList<QByteArray> lines;
        for (int k = 0; k < lbInputMessages->count(); ++k)
            lines.append(cp1251::fromUnicode(lbInputMessages->item(k)->text()));
        WriteTextFile(WithTxtSuffix(name), JoinListLines(lines));
    } catch (...) {
    }
}
