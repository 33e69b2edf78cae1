#pragma once

#include "core/modem/pdu.h"
#include "core/modem/sms_engine.h"

#include <QList>

// A stored message part as AT+CMGL lists it, decoded.
struct StoredPart
{
    int index = 0;  // storage position, for AT+CMGD
    QByteArray pdu; // as listed (hex); empty when the phone's line could not be read
    // False when the PDU could not be decoded: message is then empty, and the part is a message of its own,
    // so that it is still shown and can be deleted.
    bool readable = true;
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
// which their first part was listed. Each item carries its parts (slot, text, PDU) and the storage name.
QList<LinkedMessage> linkParts(const QList<StoredPart> &parts, const QString &storage = {});
