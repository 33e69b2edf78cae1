#pragma once

#include "core/modem/sms_engine.h"

#include <QByteArray>
#include <QList>

// The incoming list's lines and the rules that read them back. Texts are Windows-1251.

// A message's line in the incoming list: sender, " [", the time stamp as "dd.mm.yyyy hh:mm" in the
// stamp's own time zone, "] ", text; with noDateTime the sender, one blank and the text. Every CR of the
// text becomes the line-break marker "~", line feeds stay; characters Windows-1251 lacks become '?'.
// A message the engine could not decode gets a line that says so and where it is kept:
// "Не удалось прочитать сообщение (память ME, ячейка 5)"; it begins with no number, so no reply takes one.
QByteArray InboxLine(const InboxMessage &message, bool noDateTime);

// Whether two records are the same stored message: sender, text, time stamp with its zone offset, storage,
// and every part (slot, text, PDU).
bool SameMessage(const InboxMessage &a, const InboxMessage &b);

// The position (from 1) at which the engine's inbox, as of its last read, holds the message; 0 when it holds
// it nowhere.
int FindInInbox(SmsInbox &inbox, const InboxMessage &message);

// The kind of read that checks a list read with ReadMessage = kind before a delete. Phones mark the unread
// messages they list as read, so the messages a read of the unread ones showed are among the read ones by
// now; listing the read ones (rather than all) leaves the messages nobody has seen yet unread.
int CheckingReadKind(int kind);

// The status after a read: "Сообщений: n", or "Нет сообщений"; then, when the storage is full, a line that
// says so ("Память SMS заполнена (ME: 100 из 100)").
QByteArray ReadStatus(int count, const InboxStorage &storage);
// The status after a failed read: "Сообщения не прочитаны: " and the engine's error, and that the list
// shows the last successful read.
QByteArray ReadFailureStatus(const QString &errorText);

// The sender's number of a list line, grouped for the phone field: "+", the leading digits, then the last
// ten digits as 3, 3 and 4 ("+79000000001 ..." gives "+7 900 000 0001"). Empty unless the line begins with
// "+", at least eleven digits, a blank and more text. Only the line's first physical line is read, so a
// number in the message text never answers for the sender.
QByteArray ReplyNumber(const QByteArray &line);

// How a failed delete ended: the phone refused that one message (the next one may still go), or the engine
// lost the phone (no answer, line gone, not connected, busy), which ends the command.
enum class DeleteFailure { Refused, EngineFailed };
DeleteFailure ClassifyDeleteFailure(int errorCode);
