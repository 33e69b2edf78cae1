#pragma once

#include "core/modem/sms_engine.h"

#include <QByteArray>
#include <QString>

// The incoming list's lines and the status texts of a read. Texts are Windows-1251.

// A message's line in the incoming list: sender, " [", the time stamp as "dd.mm.yyyy hh:mm" in the
// stamp's own time zone, "] ", text; with noDateTime the sender, one blank and the text. Every CR of the
// text becomes the line-break marker "~", line feeds stay; characters Windows-1251 lacks become '?'.
// A message the engine could not decode gets a line that says so and where it is kept:
// "Не удалось прочитать сообщение (память ME, ячейка 5)"; it begins with no number, so no reply takes one.
QByteArray inboxLine(const InboxMessage &message, bool noDateTime);

// The status after a read: "Сообщений: n", or "Нет сообщений"; then, when the storage is full, a line that
// says so ("Память SMS заполнена (ME: 100 из 100)").
QByteArray readStatus(int count, const InboxStorage &storage);
// The status after a failed read: "Сообщения не прочитаны: " and the engine's error, and that the list
// shows the last successful read.
QByteArray readFailureStatus(const QString &errorText);
