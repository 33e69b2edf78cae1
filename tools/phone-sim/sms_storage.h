#pragma once

// One message storage of the phone ("ME" phone memory, "SM" SIM card), numbered from 1 like +CMGL shows it.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// <stat> of +CMGL / +CMGR in PDU mode (3GPP TS 27.005, 3.1).
enum class SmsStat { ReceivedUnread = 0, ReceivedRead = 1, StoredUnsent = 2, StoredSent = 3 };

struct StoredSms
{
    int index = 0;
    SmsStat stat = SmsStat::ReceivedUnread;
    QByteArray pdu; // upper-case hex with the SMSC field, as +CMGR shows it
};

class SmsStorage
{
public:
    SmsStorage(const QString &name, int capacity) : m_name(name), m_capacity(capacity) {}

    QString name() const { return m_name; }
    int capacity() const { return m_capacity; }
    // A smaller storage keeps the messages it already holds beyond its new size until they are deleted.
    void setCapacity(int capacity) { m_capacity = capacity; }
    int used() const { return int(m_messages.size()); }
    int freeSlots() const { return m_capacity - used(); }

    // Puts the message at the lowest free index and returns it; -1 when the storage is full.
    int store(SmsStat stat, const QByteArray &pdu);
    // nullptr for an empty or out-of-range index.
    StoredSms *at(int index);
    bool remove(int index);
    bool validIndex(int index) const { return index >= 1 && index <= m_capacity; }
    QList<StoredSms> all() const { return m_messages.values(); }
    void clear() { m_messages.clear(); }

private:
    QString m_name;
    int m_capacity;
    QMap<int, StoredSms> m_messages;
};

// Octets of the TPDU in a stored PDU, the <length> of +CMGL / +CMGR / +CMGS: the SMSC field is not counted.
// -1 when the hex is malformed.
int tpduLength(const QByteArray &pduHex);
