#pragma once

#include "core/modem/sms_engine.h"

#include <QList>

class QListWidget;
class Tf;

// The incoming list keeps, with each line, the message the line was built from, so that a command on a line
// can make sure the phone still holds that message where the line says.

// Appends the message's line.
void AddInboxLine(QListWidget *list, const InboxMessage &message, bool noDateTime);
// The messages of the lines, line by line.
QList<InboxMessage> ShownMessages(const QListWidget *list);
// The message line k was built from.
InboxMessage ShownMessage(const QListWidget *list, int k);
// The selected line's index; -1 when no line is selected.
int SelectedLine(const QListWidget *list);

// ReadInbox, with the list rebuilt even when the phone holds no more messages than were seen: for a list
// found out of date. False when the phone could not be read (the status then says so and the list stays).
bool ReadInboxRebuilding(Tf &f, bool rebuildAnyway);

// Wires the check timer's neighbours that are not list commands: the tray, its menu and the balloon.
void ConnectTray(Tf &f);
// Undoes what ConnectTray hooked into the window's events; ~Tf calls it before anything of the window goes.
void DisconnectTray(Tf &f);
