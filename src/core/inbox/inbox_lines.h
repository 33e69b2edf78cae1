#pragma once

#include "core/modem/sms_engine.h"

#include <QByteArray>
#include <QList>

// The rules behind the incoming list: which stored message a line stands for, the number a reply reads back
// from a line, how a failed delete is taken. The lines themselves are built on the window side
// (gui/inbox/inbox_texts.h). Texts are Windows-1251.

// Whether two records are the same stored message: sender, text, time stamp with its zone offset, storage,
// and every part (slot, text, PDU).
bool sameMessage(const InboxMessage &a, const InboxMessage &b);

// The position (from 1) at which the engine's inbox, as of its last read, holds the message; 0 when it holds
// it nowhere.
int findInInbox(SmsInbox &inbox, const InboxMessage &message);

// The kind of read that checks a list read with ReadMessage = kind before a delete. Phones mark the unread
// messages they list as read, so the messages a read of the unread ones showed are among the read ones by
// now; listing the read ones (rather than all) leaves the messages nobody has seen yet unread.
int checkingReadKind(int kind);

// The sender's number of a list line, grouped for the phone field: "+", the leading digits, then the last
// ten digits as 3, 3 and 4 ("+79000000001 ..." gives "+7 900 000 0001"). Empty unless the line begins with
// "+", at least eleven digits, a blank and more text. Only the line's first physical line is read, so a
// number in the message text never answers for the sender.
QByteArray replyNumber(const QByteArray &line);

// How a failed delete ended: the phone refused that one message (the next one may still go), or the engine
// lost the phone (no answer, line gone, not connected, busy), which ends the command.
enum class DeleteFailure { Refused, EngineFailed };
DeleteFailure classifyDeleteFailure(int errorCode);
