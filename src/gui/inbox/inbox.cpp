// The incoming list: reading the phone's messages into it, its commands, and the automatic check.
#include "gui/inbox/inbox.h"

#include "core/history/history.h"
#include "core/inbox/inbox_lines.h"
#include "core/modem/sms_engine.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/common/busy_state.h"
#include "gui/common/desktop_notice.h"
#include "gui/common/engine_texts.h"
#include "gui/common/messages.h"
#include "gui/common/number_field.h"
#include "gui/common/shell.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/inbox/inbox_list.h"
#include "gui/inbox/inbox_texts.h"
#include "gui/views/editor_support.h"
#include "gui/views/widget_kit.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>

using views::named;

namespace {

// The message a line was built from, kept with the line.
constexpr int kRecord = Qt::UserRole;

QByteArray newMessagesNotice(int newMessages)
{
    if (newMessages == 1) return cp1251::fromUtf8(msg::kOneNew);
    return cp1251::fromUtf8(msg::kSeveralNew) + QByteArray::number(newMessages) + ')';
}

// reread: whether the list was read again; when that read failed, its reason follows.
QByteArray staleNotice(const char *head, bool reread, const SmsEngine &engine)
{
    if (reread) return cp1251::fromUtf8(head) + cp1251::fromUtf8(msg::kStaleReread);
    QByteArray notice = cp1251::fromUtf8(head) + cp1251::fromUtf8(msg::kStaleKept);
    if (engine.errorCode() != 0) notice += '\r' + readFailureStatus(engineErrorText(engine));
    return notice;
}

// The engine lost the phone in the middle of a delete: the command ends and says why.
QByteArray engineFailureNotice(const char *head, const SmsEngine &engine)
{
    return cp1251::fromUtf8(head) + '\r' + cp1251::fromUnicode(engineErrorText(engine));
}

void clearList(QListWidget *list)
{
    const QSignalBlocker quiet(list);
    list->clear();
}

} // namespace

Q_DECLARE_METATYPE(InboxMessage)

void addInboxLine(QListWidget *list, const InboxMessage &message, bool noDateTime)
{
    auto *item = new QListWidgetItem(cp1251::toUnicode(inboxLine(message, noDateTime)));
    item->setData(kRecord, QVariant::fromValue(message));
    // The line is in the code page, which turns an emoji or a Georgian letter into '?': the whole text, as
    // the phone gave it, is a pointer's rest away.
    if (cp1251::toUnicode(cp1251::fromUnicode(message.text)) != message.text) item->setToolTip(message.text);
    list->addItem(item);
}

InboxMessage shownMessage(const QListWidget *list, int k)
{
    const QListWidgetItem *item = list->item(k);
    if (!item) return {};
    return item->data(kRecord).value<InboxMessage>();
}

QList<InboxMessage> shownMessages(const QListWidget *list)
{
    QList<InboxMessage> shown;
    for (int k = 0; k < list->count(); ++k)
        shown.append(shownMessage(list, k));
    return shown;
}

int selectedLine(const QListWidget *list)
{
    const int k = list->currentRow();
    if (k < 0 || !list->item(k)->isSelected()) return -1;
    return k;
}

Inbox::Inbox(Shell &shell, PhoneBookPanel &phoneBook, QWidget *page, QVBoxLayout *col,
             QHBoxLayout *intervalRow)
    : QObject(page), m_shell(shell), m_phoneBook(phoneBook)
{
    lbInputMessages = views::makeList(page, "lbInputMessages");
    lbInputMessages->setMinimumHeight(100);
    col->addWidget(lbInputMessages, 2);
    pmTS1_1 = views::makeMenu(lbInputMessages, "pmTS1_1",
                              {{"N1_1_Check", "Получить входящие сообщения"},
                               {"N1_1_Operator", "Определить оператора"},
                               {"N7", "-"},
                               {"N1_1_Copy", "Копировать выделенное сообщение в буфер"},
                               {"N1_1_CopyAll", "Копировать все сообщения в буфер"},
                               {"N1_1_Save", "Сохранить все сообщения в файл"},
                               {"N14", "-"},
                               {"N1_1_Delete", "Удалить выбранное сообщение"},
                               {"N1_1_Clear", "Удалить все сообщения"}});
    views::attachMenu(lbInputMessages, pmTS1_1);

    edtInterval = named(new QLineEdit(page), "edtInterval");
    // The settings file may give any 32-bit interval up to the longest check (one below the shortest is
    // raised at the next check): room for all of them, so none is shown cut, and a sign may be typed so that
    // every value the field can show can also be edited.
    edtInterval->setMaxLength(kWholeNumberMaxLength);
    edtInterval->setMaximumWidth(90);
    edtInterval->setValidator(newWholeNumberValidator(edtInterval));
    intervalRow->addWidget(edtInterval);

    tmrCheckInputSMS = named(new QTimer(this), "tmrCheckInputSMS");
    tmrCheckInputSMS->setInterval(1000);
    // A send holds the phone: the check waits, its count of seconds included, and goes on once the send is
    // over.
    connect(&m_shell.busy(), &BusyState::changed, this, [this](BusyState::Kind kind, bool busy) {
        if (kind != BusyState::Kind::Sending) return;
        if (busy)
            pauseCheck();
        else
            resumeCheck();
    });

    auto action = [this](const char *name) { return pmTS1_1->findChild<QAction *>(QLatin1String(name)); };
    // F5 reads wherever the list is on the screen; Delete deletes only while the list has the keyboard, so
    // that it still deletes characters in the text fields. The menu shows both keys.
    QAction *check = action("N1_1_Check");
    check->setShortcut(QKeySequence(Qt::Key_F5));
    check->setShortcutContext(Qt::WindowShortcut);
    QAction *deleteOne = action("N1_1_Delete");
    deleteOne->setShortcut(QKeySequence(Qt::Key_Delete));
    deleteOne->setShortcutContext(Qt::WidgetShortcut);
    for (QAction *a : {check, deleteOne}) {
        a->setShortcutVisibleInContextMenu(true);
        lbInputMessages->addAction(a);
    }
    connect(action("N1_1_Check"), &QAction::triggered, this, &Inbox::N1_1_CheckClick);
    connect(action("N1_1_Operator"), &QAction::triggered, this, &Inbox::lookupRequested);
    connect(action("N1_1_Copy"), &QAction::triggered, this, &Inbox::N1_1_CopyClick);
    connect(action("N1_1_CopyAll"), &QAction::triggered, this, &Inbox::N1_1_CopyAllClick);
    connect(action("N1_1_Save"), &QAction::triggered, this, &Inbox::N1_1_SaveClick);
    connect(action("N1_1_Delete"), &QAction::triggered, this, &Inbox::N1_1_DeleteClick);
    connect(action("N1_1_Clear"), &QAction::triggered, this, &Inbox::N1_1_ClearClick);
    connect(lbInputMessages, &QListWidget::itemDoubleClicked, this, &Inbox::N1_1_DeleteClick);
    connect(lbInputMessages, &QListWidget::itemClicked, this, &Inbox::N1_1_ReplyClick);
    // The keyboard moves the selection without a click; the program's own changes block these signals.
    connect(lbInputMessages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) N1_1_ReplyClick();
    });
    connect(tmrCheckInputSMS, &QTimer::timeout, this, &Inbox::tmrCheckInputSMSTimer);
    // Loading the settings writes the field, and must act as the user's change would.
    connect(edtInterval, &QLineEdit::textChanged, this, &Inbox::edtIntervalChange);
}

void Inbox::setCheckInterval(int seconds)
{
    CheckInterval = seconds;
    const QString text = QString::number(seconds);
    if (edtInterval->text() != text) edtInterval->setText(text);
}

int Inbox::intervalToSave() const
{
    bool ok = false;
    const int seconds = edtInterval->text().toInt(&ok);
    // An emptied interval field must not stop a save half-way: the interval in force is saved instead.
    return ok ? seconds : CheckInterval;
}

void Inbox::raiseIntervalToMinimum()
{
    if (CheckInterval >= kMinCheckInterval) return;
    CheckInterval = kMinCheckInterval;
    edtInterval->setText(QString::number(kMinCheckInterval));
}

void Inbox::pauseCheck()
{
    tmrCheckInputSMS->stop();
}

void Inbox::resumeCheck()
{
    if (m_shell.options().AutoReceive) tmrCheckInputSMS->start();
}

void Inbox::startCheckingNow()
{
    SecondsSinceCheck = CheckInterval;
    tmrCheckInputSMS->start();
}

void Inbox::trayMinimized()
{
    SeenCount = m_shell.engine().inbox().count();
}

void Inbox::allSeen()
{
    SeenCount = MessageCount;
}

bool Inbox::readInboxRebuilding(bool rebuildAnyway)
{
    const BusyState::Guard reading(m_shell.busy(), BusyState::Kind::Reading);
    bool read = false;
    try {
        SmsInbox &inbox = m_shell.engine().inbox();
        if (!inbox.refresh(m_readKind)) {
            // The engine's list is still the last read's: counting it again would pass it off as the phone's.
            m_shell.setTrace(readFailureStatus(engineErrorText(m_shell.engine())));
        } else if (!inbox.hasMessages()) {
            read = true;
            m_shell.setTrace(readStatus(0, inbox.storage()));
        } else {
            read = true;
            MessageCount = inbox.count();
            const bool balloonDue =
                MessageCount > SeenCount && m_shell.inTray() && m_shell.options().InfoAboutReceivedSMS;
            m_shell.setTrace(readStatus(MessageCount, inbox.storage()));
            QList<InboxMessage> read;
            read.reserve(MessageCount);
            for (int i = 1; i <= MessageCount; ++i) {
                std::optional<InboxMessage> message = inbox.item(i);
                if (!message) break;
                read.append(std::move(*message));
            }
            // Every read goes into the history, whether or not the list shows more than was seen: a message
            // it holds already adds nothing.
            history::RecordResult recorded;
            if (history::History *records = m_shell.history()) recorded = records->recordRead(read);
            emit messagesRead(read);
            ArrivalNews news;
            if (MessageCount > SeenCount || rebuildAnyway) {
                QListWidget *list = lbInputMessages;
                // Rebuilding is no click on a line: it must not start a reply.
                const QSignalBlocker quiet(list);
                list->setUpdatesEnabled(false);
                list->clear();
                for (const InboxMessage &message : std::as_const(read))
                    addInboxLine(list, message, NoDateTime);
                list->setUpdatesEnabled(true);
                // The desktop's notice tells only of what the history never saw, so that the messages waiting
                // on the phone at every start are not announced again; without a history, of what the list
                // did not show before.
                QList<InboxMessage> known;
                if (recorded.ok) {
                    for (qsizetype i = 0; i < read.size(); ++i)
                        if (!recorded.isNew.value(i)) known.append(read.at(i));
                }
                if (m_shell.options().DesktopNotice)
                    news = arrivalNews(recorded.ok ? known : m_listed, read, [this](const QString &number) {
                        return cp1251::toUnicode(m_phoneBook.nameOf(cp1251::fromUnicode(number)));
                    });
                m_listed = read;
            }
            if (balloonDue || news.count > 0)
                m_shell.tellArrival(news,
                                    balloonDue ? newMessagesNotice(MessageCount - SeenCount) : QByteArray());
        }
    } catch (...) {
        lbInputMessages->setUpdatesEnabled(true);
        read = false;
    }
    if (read) emit listRead(m_shell.engine().inbox().storage());
    return read;
}

void Inbox::rereadList(int removedSeen)
{
    // The messages taken off the phone had been seen: the count of those seen goes down with them, so that
    // the next arrivals are still told of.
    SeenCount = std::max(0, SeenCount - removedSeen);
    const BusyState::Guard reading(m_shell.busy(), BusyState::Kind::Reading);
    readInboxRebuilding(true);
    SecondsSinceCheck = 0;
}

void Inbox::ReadInbox()
{
    readInboxRebuilding(false);
}

void Inbox::N1_1_CheckClick()
{
    const BusyState &state = m_shell.busy();
    if (state.isTyping() || m_shell.currentPage() != Page::Client || state.isSending() || state.isReading() ||
        state.isClearingInbox())
        return;
    const BusyState::Guard reading(m_shell.busy(), BusyState::Kind::Reading);
    m_shell.setTrace(cp1251::fromUtf8(msg::kChecking));
    ReadInbox();
    SecondsSinceCheck = 0;
}

void Inbox::tmrCheckInputSMSTimer()
{
    ++SecondsSinceCheck;
    // A check held back goes on counting, and comes at the first tick nothing holds it back.
    const BusyState &state = m_shell.busy();
    if (SecondsSinceCheck < CheckInterval || state.isTyping() || m_shell.currentPage() != Page::Client ||
        state.isSending() || state.isReading() || state.isClearingInbox())
        return;
    if (CheckInterval < kMinCheckInterval) {
        CheckInterval = kMinCheckInterval;
        edtInterval->setText(QString::number(kMinCheckInterval));
    }
    const BusyState::Guard reading(m_shell.busy(), BusyState::Kind::Reading);
    SecondsSinceCheck = 0;
    ReadInbox();
}

void Inbox::cbAutoReceiveClick()
{
    if (m_shell.options().AutoReceive) {
        tmrCheckInputSMS->start();
        SecondsSinceCheck = CheckInterval;
    } else {
        m_shell.setOption(&Options::InfoAboutReceivedSMS, false);
        tmrCheckInputSMS->stop();
    }
}

void Inbox::cbReceivedSMSClick()
{
    // The balloon tells of what the automatic check found: without the check there is nothing to tell.
    if (m_shell.options().InfoAboutReceivedSMS && !m_shell.options().AutoReceive)
        m_shell.setOption(&Options::InfoAboutReceivedSMS, false);
}

void Inbox::edtIntervalChange()
{
    const QString text = edtInterval->text().trimmed();
    if (text.isEmpty()) return;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok) return;
    CheckInterval = seconds;
    if (CheckInterval > kMaxCheckInterval) {
        CheckInterval = kMaxCheckInterval;
        edtInterval->setText(QString::number(kMaxCheckInterval));
    }
    m_shell.setTrace(cp1251::fromUtf8(msg::kIntervalChanged) + QByteArray::number(CheckInterval) +
                     cp1251::fromUtf8(msg::kSeconds));
}

void Inbox::N1_1_ClearClick()
{
    const BusyState &state = m_shell.busy();
    // Ends before a failure's warning box, which lets events through.
    std::optional<BusyState::Guard> clearing(std::in_place, m_shell.busy(), BusyState::Kind::ClearingInbox);
    QByteArray failure;
    views::guarded([&] {
        SmsInbox &inbox = m_shell.engine().inbox();
        // The phone's list as it is now, not as the last read left it: messages the list does not show must
        // not be deleted by positions that have moved. Held still from here on, so the positions checked are
        // the positions deleted.
        inbox.setEnabled(true);
        const bool checked = inbox.refresh(checkingReadKind(m_readKind));
        inbox.setEnabled(false);
        MessageCount = inbox.count();
        if (state.isSending() || state.isReading()) {
            if (state.isSending()) m_shell.setTrace(cp1251::fromUtf8(msg::kAllNotDeletedSending));
            if (state.isReading()) m_shell.setTrace(cp1251::fromUtf8(msg::kAllNotDeletedReading));
        } else if (!checked) {
            failure = engineFailureNotice(msg::kAllNotDeleted, m_shell.engine());
        } else if (lbInputMessages->count() > 0) {
            const QList<InboxMessage> shown = shownMessages(lbInputMessages);
            // Where the phone now keeps each shown message; one it no longer keeps as shown stops the
            // command.
            QList<int> positions;
            for (const InboxMessage &message : shown) {
                const int position = findInInbox(inbox, message);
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
                m_shell.setTrace(cp1251::fromUtf8(msg::kDeletingAll));
                QCoreApplication::processEvents();
                const BusyState::Guard deleting(m_shell.busy(), BusyState::Kind::Deleting);
                bool allDeleted = true;
                for (const auto &[i, k] : order) {
                    // Handlers run between the steps; the phone's list must still be the one checked.
                    const std::optional<InboxMessage> stored = inbox.item(i);
                    if (!stored || !sameMessage(*stored, shown.at(k))) {
                        stale = true;
                        break;
                    }
                    if (inbox.deleteItem(i)) {
                        deletedAny = true;
                        if (history::History *records = m_shell.history()) records->markDeleted(shown.at(k));
                        m_shell.setTrace(QByteArray(i + 1, '.'));
                    } else if (classifyDeleteFailure(m_shell.engine().errorCode()) ==
                               DeleteFailure::EngineFailed) {
                        failure = engineFailureNotice(msg::kSomeNotDeleted, m_shell.engine());
                        break;
                    } else {
                        m_shell.setTrace(cp1251::fromUtf8(msg::kDeleteErrorAt) + QByteArray::number(i));
                        allDeleted = false;
                    }
                    QCoreApplication::processEvents();
                }
                if (failure.isEmpty() && !stale)
                    m_shell.setTrace(cp1251::fromUtf8(allDeleted ? msg::kAllDeleted : msg::kSomeNotDeleted));
                someRefused = !allDeleted;
            }
            if (failure.isEmpty()) {
                const bool free = !state.isSending() && !state.isReading() && !state.isDeleting();
                bool reread = false;
                if (free) {
                    clearList(lbInputMessages);
                    inbox.setEnabled(true);
                    if (!stale) m_shell.setTrace(cp1251::fromUtf8(msg::kRereading));
                    // The list was emptied: it must show what the phone still keeps, a refused message too,
                    // even when that is no more than the user had seen.
                    reread = readInboxRebuilding(true);
                    SecondsSinceCheck = 0;
                    SeenCount = 0;
                }
                if (stale)
                    m_shell.setTrace(staleNotice(deletedAny ? msg::kAllStaleMidway : msg::kAllStale, reread,
                                                 m_shell.engine()));
                else if (someRefused)
                    m_shell.setTrace(
                        cp1251::fromUtf8(msg::kSomeNotDeleted)); // the re-read's count would hide it at once
                QCoreApplication::processEvents();
            }
        }
    });
    m_shell.engine().inbox().setEnabled(true);
    SeenCount = 0;
    // The lines still shown (a refused message, a list left as it was) can each be deleted: a count of none
    // would make the delete of a shown line do nothing at all.
    MessageCount = lbInputMessages->count();
    clearing.reset();
    if (!failure.isEmpty()) {
        m_shell.setTrace(failure);
        m_shell.warn(failure);
    }
}

void Inbox::N1_1_DeleteClick()
{
    const BusyState &state = m_shell.busy();
    // Ends before the re-read, and before a failure's warning box.
    std::optional<BusyState::Guard> deleting(std::in_place, m_shell.busy(), BusyState::Kind::Deleting);
    QByteArray failure;
    views::guarded([&] {
        if (state.isClearingInbox() || state.isSending() || state.isReading() ||
            lbInputMessages->count() == 0 || MessageCount <= 0 || selectedLine(lbInputMessages) < 0) {
            if (state.isSending()) m_shell.setTrace(cp1251::fromUtf8(msg::kOneNotDeletedSending));
            if (state.isReading()) m_shell.setTrace(cp1251::fromUtf8(msg::kOneNotDeletedReading));
        } else {
            m_shell.setTrace(cp1251::fromUtf8(msg::kDeletingOne));
            QCoreApplication::processEvents();
            const int k = selectedLine(lbInputMessages);
            if (k >= 0 && lbInputMessages->count() > 0) {
                SmsInbox &inbox = m_shell.engine().inbox();
                const InboxMessage shown = shownMessage(lbInputMessages, k);
                // The phone's list as it is now: the line's message is deleted where the phone keeps it now,
                // and only if it keeps it as shown.
                if (!inbox.refresh(checkingReadKind(m_readKind))) {
                    failure = engineFailureNotice(msg::kOneNotDeletedHead, m_shell.engine());
                } else {
                    const int position = findInInbox(inbox, shown);
                    const bool stale = position == 0;
                    bool refused = false;
                    if (stale) {
                        // Nothing is deleted: the phone no longer keeps the message the line shows.
                    } else if (inbox.deleteItem(position)) {
                        // Gone from the phone, kept in the history.
                        if (history::History *records = m_shell.history()) records->markDeleted(shown);
                        const QSignalBlocker quiet(lbInputMessages);
                        delete lbInputMessages->takeItem(k);
                        m_shell.setTrace(cp1251::fromUtf8(msg::kOneDeleted));
                    } else if (classifyDeleteFailure(m_shell.engine().errorCode()) ==
                               DeleteFailure::EngineFailed) {
                        failure = engineFailureNotice(msg::kOneNotDeleted, m_shell.engine());
                    } else {
                        refused = true;
                        m_shell.setTrace(cp1251::fromUtf8(msg::kOneNotDeleted));
                    }
                    if (failure.isEmpty()) {
                        deleting.reset();
                        const bool free = !state.isSending() && !state.isReading() && !state.isDeleting();
                        bool reread = false;
                        if (free) {
                            if (stale) clearList(lbInputMessages);
                            reread = readInboxRebuilding(stale);
                            SecondsSinceCheck = 0;
                        }
                        if (stale)
                            m_shell.setTrace(staleNotice(msg::kOneStale, reread, m_shell.engine()));
                        else if (refused)
                            m_shell.setTrace(cp1251::fromUtf8(
                                msg::kOneNotDeleted)); // the re-read's count would hide it at once
                        QCoreApplication::processEvents();
                    }
                }
            }
        }
    });
    // What the list shows, not the engine's count: a read of an empty phone leaves the list's lines, and each
    // of them must stay open to a delete, which then finds the list out of date and says so.
    MessageCount = lbInputMessages->count();
    deleting.reset();
    if (!failure.isEmpty()) {
        m_shell.setTrace(failure);
        m_shell.warn(failure);
    }
}

std::optional<InboxMessage> Inbox::selectedMessage() const
{
    const int k = selectedLine(lbInputMessages);
    if (k < 0) return std::nullopt;
    return shownMessage(lbInputMessages, k);
}

void Inbox::N1_1_ReplyClick()
{
    const int k = selectedLine(lbInputMessages);
    if (k < 0) return;
    // A message that could not be read has no sender to answer.
    if (!shownMessage(lbInputMessages, k).readable) return;
    views::guarded([&] {
        const QByteArray number = replyNumber(cp1251::fromUnicode(lbInputMessages->item(k)->text()));
        m_phoneBook.showCorrespondent(number);
    });
}

void Inbox::N1_1_CopyClick()
{
    const int k = selectedLine(lbInputMessages);
    if (k < 0) return;
    QGuiApplication::clipboard()->setText(lbInputMessages->item(k)->text());
}

void Inbox::N1_1_CopyAllClick()
{
    QString all;
    for (int k = 0; k < lbInputMessages->count(); ++k)
        all += lbInputMessages->item(k)->text() + QLatin1String("\r\n");
    QGuiApplication::clipboard()->setText(all);
}

void Inbox::N1_1_SaveClick()
{
    views::guarded([&] {
        const QString name = m_shell.askSaveFileName();
        if (name.isEmpty()) return;
        QList<QByteArray> lines;
        for (int k = 0; k < lbInputMessages->count(); ++k)
            lines.append(cp1251::fromUnicode(lbInputMessages->item(k)->text()));
        writeTextFile(withTxtSuffix(name), joinListLines(lines));
    });
}
