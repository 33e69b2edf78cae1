/*
 * Keeps messages in a map keyed by index and reuses the lowest free index first; tpduLength
 * measures the TPDU inside a stored hex PDU.
 */
#include "sms_storage.h"

int SmsStorage::store(SmsStat stat, const QByteArray &pdu)
{
    for (int index = 1; index <= m_capacity; ++index) {
        if (!m_messages.contains(index)) {
            m_messages.insert(index, StoredSms{index, stat, pdu});
            return index;
        }
    }
    return -1;
}

StoredSms *SmsStorage::at(int index)
{
    auto it = m_messages.find(index);
    return it == m_messages.end() ? nullptr : &it.value();
}

bool SmsStorage::remove(int index)
{
    return m_messages.remove(index) > 0;
}

int tpduLength(const QByteArray &pduHex)
{
    if (pduHex.size() < 2 || pduHex.size() % 2 != 0) return -1;
    bool ok = false;
    const int smscOctets = pduHex.left(2).toInt(&ok, 16);
    const int total = int(pduHex.size() / 2);
    if (!ok || total < 1 + smscOctets) return -1;
    // For example, 40 hex digits beginning "07" are 20 octets; less the length octet and 7 SMSC
    // octets, 12 remain.
    return total - 1 - smscOctets;
}
