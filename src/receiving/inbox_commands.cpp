// The commands of the incoming list: delete all, delete one, reply, copy one, copy all, save.
#include "app/mainwindow.h"
#include "directory/phone_book.h"
#include "modem/sms_engine.h"
#include "receiving/inbox_lines.h"
#include "receiving/inbox_list.h"
#include "text/cp1251.h"
#include "views/text_files.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// Converts a UTF-8 literal to the CP1251 bytes that setTrace and warn take.
QByteArray w(const char *utf8)
{
    return cp1251::fromUnicode(QString::fromUtf8(utf8));
}

const char kAllNotDeletedSending[] = "Сообщения не удалены\r(выполняется отправка SMS, дождитесь завершения)";
const char kAllNotDeletedReading[] = "Сообщения не удалены\r(выполняется чтение SMS, дождитесь завершения)";
const char kDeletingAll[] = "Удаляем все сообщения...";
const char kDeleteErrorAt[] = "Ошибка при удалении сообщения ";
const char kAllDeleted[] = "Сообщения удалены";
const char kSomeNotDeleted[] = "Ошибка при удалении сообщений";
const char kRereading[] = "Читаем входящие сообщения...";
const char kOneNotDeletedSending[] = "Сообщение не удалено\r(выполняется отправка SMS, дождитесь завершения)";
const char kOneNotDeletedReading[] = "Сообщение не удалено\r(выполняется чтение SMS, дождитесь завершения)";
const char kDeletingOne[] = "Удаляем сообщение...";
const char kOneDeleted[] = "Сообщение удалено";
const char kOneNotDeleted[] = "Ошибка при удалении сообщения";
const char kUnknownCorrespondent[] = "== НЕИЗВЕСТНЫЙ АБОНЕНТ ==";
// A list that no longer matches the phone: deleting by its positions could remove a message nobody saw.
const char kAllStale[] = "Сообщения не удалены\r(список сообщений устарел";
const char kAllStaleMidway[] = "Удаление сообщений прервано\r(список сообщений устарел";
const char kOneStale[] = "Сообщение не удалено\r(список сообщений устарел";
const char kStaleReread[] = " и прочитан заново)";
const char kStaleKept[] = ")";

// Closes the stale head with either the re-read tail or a bare ")", depending on whether the list
// was read again.
QByteArray staleNotice(const char *head, bool reread)
{
    return w(head) + w(reread ? kStaleReread : kStaleKept);
}

// The engine lost the phone in the middle of a delete: the command ends and says why.
QByteArray engineFailureNotice(const char *head, const SmsEngine &engine)
{
    return w(head) + '\r' + cp1251::fromUnicode(engine.errorText());
}

// Blocking signals keeps clearing the list from running the selection handlers.
void clearList(QListWidget *list)
{
    const QSignalBlocker quiet(list);
    list->clear();
}

} // namespace

// Deletes every message on the phone, but only while the list shown still matches the phone item
// by item. Deleting from the highest position down keeps the lower positions pointing at the same
// items.
void Tf::N1_1_ClearClick()
{
    // N1_1_DeleteClick checks this flag and refuses to run while the whole inbox is being cleared.
    IsClearingInbox = true;
    QByteArray failure;
    try {
        SmsInbox &inbox = SMS1->inbox();
        inbox.setEnabled(false);
        inbox.refresh(Modem.ReadMessage);
        MessageCount = inbox.count();
        // While sending or reading, nothing is deleted. Both reasons may be traced; the reading
        // one comes last and stays visible.
        if (IsSending || IsReading) {
            if (IsSending) setTrace(w(kAllNotDeletedSending));
            if (IsReading) setTrace(w(kAllNotDeletedReading));
        } else if (MessageCount > 0 && lbInputMessages->count() > 0) {
            const QList<InboxMessage> shown = ShownMessages(lbInputMessages);
            bool stale = !InboxStillShows(inbox, shown);
            bool deletedAny = false;
            bool someRefused = false;
            if (!stale) {
                setTrace(w(kDeletingAll));
                QCoreApplication::processEvents();
                IsDeleting = true;
                bool allDeleted = true;
                for (int i = MessageCount; i >= 1; --i) {
                    // Handlers run between the steps; the phone's list must still be the one shown.
                    const std::optional<InboxMessage> stored = inbox.item(i);
                    // The guard on shown.size() keeps shown.at from reading past the list when the
                    // phone holds more items than were shown.
                    if (!stored || i > shown.size() || !SameMessage(*stored, shown.at(i - 1))) {
                        stale = true;
                        break;
                    }
                    if (inbox.deleteItem(i)) {
                        deletedAny = true;
                        // Progress is i + 1 dots, so it shrinks as positions go down. For three
                        // messages the traces are 4, 3, then 2 dots.
                        setTrace(QByteArray(i + 1, '.'));
                    } else if (ClassifyDeleteFailure(SMS1->errorCode()) == DeleteFailure::EngineFailed) {
                        failure = engineFailureNotice(kSomeNotDeleted, *SMS1);
                        break;
                    } else {
                        setTrace(w(kDeleteErrorAt) + QByteArray::number(i));
                        allDeleted = false;
                    }
                    QCoreApplication::processEvents();
                }
                // The final summary is written only when the loop ran to its end.
                if (failure.isEmpty() && !stale) setTrace(w(allDeleted ? kAllDeleted : kSomeNotDeleted));
                someRefused = !allDeleted;
                IsDeleting = false;
            }
            if (failure.isEmpty()) {
                // processEvents may have let a send or read start. In that case the list is
                // neither cleared nor read again.
                const bool free = !IsSending && !IsReading && !IsDeleting;
                if (free) {
                    clearList(lbInputMessages);
                    inbox.setEnabled(true);
                    if (!stale) setTrace(w(kRereading));
                    ReadInboxRebuilding(*this, stale);
                    SecondsSinceCheck = 0;
                    SeenCount = 0;
                    MessageCount = 0;
                }
                // The stale notice says whether some messages were already deleted and whether the
                // list was read again.
                if (stale)
                    setTrace(staleNotice(deletedAny ? kAllStaleMidway : kAllStale, free));
                else if (someRefused)
                    setTrace(w(kSomeNotDeleted)); // the re-read's count would hide it at once
                QCoreApplication::processEvents();
            }
        }
    } catch (...) {
    }
    // This cleanup runs after every path, including an exception swallowed above. The failure is
    // shown only after the flags are cleared.
    SMS1->inbox().setEnabled(true);
    SeenCount = 0;
    MessageCount = 0;
    IsDeleting = false;
    IsClearingInbox = false;
    if (!failure.isEmpty()) {
        setTrace(failure);
        warn(failure);
    }
}

// Deletes the message on the selected line. List row k is inbox position k + 1, and the stored
// message must still equal the shown one.
void Tf::N1_1_DeleteClick()
{
    IsDeleting = true;
    QByteArray failure;
    try {
        // Of these refusals, only sending and reading are traced; the others return silently.
        if (IsClearingInbox || IsSending || IsReading || lbInputMessages->count() == 0 || MessageCount <= 0 ||
            SelectedLine(lbInputMessages) < 0) {
            if (IsSending) setTrace(w(kOneNotDeletedSending));
            if (IsReading) setTrace(w(kOneNotDeletedReading));
        } else {
            setTrace(w(kDeletingOne));
            QCoreApplication::processEvents();
            // The selection is read again because processEvents above may have changed it.
            const int k = SelectedLine(lbInputMessages);
            if (k >= 0 && lbInputMessages->count() > 0) {
                SmsInbox &inbox = SMS1->inbox();
                const std::optional<InboxMessage> stored = inbox.item(k + 1);
                const bool stale = !stored || !SameMessage(*stored, ShownMessage(lbInputMessages, k));
                bool refused = false;
                if (stale) {
                    // Nothing is deleted: the message at that position is not the one the line shows.
                } else if (inbox.deleteItem(k + 1)) {
                    const QSignalBlocker quiet(lbInputMessages);
                    delete lbInputMessages->takeItem(k);
                    setTrace(w(kOneDeleted));
                } else if (ClassifyDeleteFailure(SMS1->errorCode()) == DeleteFailure::EngineFailed) {
                    failure = engineFailureNotice(kOneNotDeleted, *SMS1);
                } else {
                    refused = true;
                    setTrace(w(kOneNotDeleted));
                }
                if (failure.isEmpty()) {
                    IsDeleting = false;
                    const bool free = !IsSending && !IsReading && !IsDeleting;
                    if (free) {
                        // After a stale check the whole list is cleared before the re-read. After
                        // a deletion or a refusal the rows stay, and the re-read rebuilds from
                        // them.
                        if (stale) clearList(lbInputMessages);
                        ReadInboxRebuilding(*this, stale);
                        SecondsSinceCheck = 0;
                    }
                    if (stale)
                        setTrace(staleNotice(kOneStale, free));
                    else if (refused)
                        setTrace(w(kOneNotDeleted)); // the re-read's count would hide it at once
                    QCoreApplication::processEvents();
                }
            }
        }
    } catch (...) {
    }
    // The count is taken from the inbox whatever happened, even after an exception.
    MessageCount = SMS1->inbox().count();
    IsDeleting = false;
    if (!failure.isEmpty()) {
        setTrace(failure);
        warn(failure);
    }
}

void Tf::N1_1_ReplyClick()
{
    // Takes the number from the selected line. A phone-book match selects that name and uses the
    // book's own form of the number; otherwise the unknown-correspondent label is shown.
    const int k = SelectedLine(lbInputMessages);
    if (k < 0) return;
    try {
        const QByteArray number = ReplyNumber(cp1251::fromUnicode(lbInputMessages->item(k)->text()));
        const int entry = FindInPhoneBook(number);
        QByteArray phone = number;
        if (entry >= 0) {
            cmbNames->setCurrentIndex(entry);
            phone = EntryNumber(cp1251::fromUnicode(lbPhoneStorage->item(entry)->text()));
        } else {
            cmbNames->setCurrentIndex(-1);
            cmbNames->setEditText(cp1251::toUnicode(w(kUnknownCorrespondent)));
        }
        // The name just shown must survive the change of the phone field.
        KeepChosenName = true;
        const QString text = cp1251::toUnicode(phone);
        // Setting the same text would not change the field, so the flag is cleared here rather
        // than left set.
        if (edtPhone->text() == text)
            KeepChosenName = false;
        else
            edtPhone->setText(text);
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
        // An unset dialog or an empty name (a cancelled dialog) saves nothing. The lines are
        // written in CP1251 under a name with the .txt suffix.
        const QString name = SaveDialog1 ? SaveDialog1() : QString();
        if (name.isEmpty()) return;
        QList<QByteArray> lines;
        for (int k = 0; k < lbInputMessages->count(); ++k)
            lines.append(cp1251::fromUnicode(lbInputMessages->item(k)->text()));
        WriteTextFile(WithTxtSuffix(name), JoinListLines(lines));
    } catch (...) {
    }
}
