#pragma once

#include "core/modem/sms_engine.h"

#include <QList>

class QListWidget;

// The incoming list keeps, with each line, the message the line was built from, so that a command on a line
// can make sure the phone still holds that message where the line says.

// Appends the message's line.
void addInboxLine(QListWidget *list, const InboxMessage &message, bool noDateTime);
// The messages of the lines, line by line.
QList<InboxMessage> shownMessages(const QListWidget *list);
// The message line k was built from.
InboxMessage shownMessage(const QListWidget *list, int k);
// The selected line's index; -1 when no line is selected.
int selectedLine(const QListWidget *list);
