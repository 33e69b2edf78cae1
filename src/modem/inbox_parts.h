#pragma once

#include "modem/pdu.h"
#include "modem/sms_engine.h"

#include <QList>

// A stored message part as AT+CMGL lists it, decoded.
struct StoredPart
{
    int index = 0; // storage position, for AT+CMGD
    pdu::Message message;
};

// One inbox item: a message, or the parts of a concatenated one joined.
struct LinkedMessage
{
    InboxMessage message;
    QList<int> indexes; // storage positions of its parts, in sequence order
};

// Joins the parts of concatenated messages. Parts belong together when sender, reference and part count
// agree; a repeated sequence number starts another message (two long messages that happen to share a
// reference). Parts are put in sequence order; the time stamp is the first part's. Items keep the order in
// which their first part was listed.
QList<LinkedMessage> linkParts(const QList<StoredPart> &parts);
