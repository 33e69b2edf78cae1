/*
 * Turns decoded storage parts into inbox items in two passes. The first pass puts each part into a
 * group: a readable part of a multi-part message joins the first group that matches its sender,
 * reference and total and still lacks its sequence number, and any other part starts a group of
 * its own. The second pass sorts each group by sequence number and joins it into one
 * LinkedMessage.
 */
#include "core/modem/inbox_parts.h"

#include <algorithm>

QList<LinkedMessage> linkParts(const QList<StoredPart> &parts, const QString &storage)
{
    QList<QList<StoredPart>> groups;
    for (const StoredPart &part : parts) {
        const pdu::Concat &concat = part.message.concat;
        QList<StoredPart> *home = nullptr;
        // Unreadable parts, and parts with a total of 0 or 1, never join a group, so each becomes
        // an item of its own.
        if (part.readable && concat.total > 1) {
            for (QList<StoredPart> &group : groups) {
                const pdu::Message &first = group.first().message;
                if (!group.first().readable || first.concat.total != concat.total ||
                    first.concat.reference != concat.reference ||
                    first.address.value != part.message.address.value)
                    continue;
                // Example: two long messages with reference 7 listed as parts 1,2,1,2. The second
                // part 1 finds 1 taken and opens a new group, and the second part 2 skips the full
                // first group and joins that new one.
                const bool taken = std::any_of(group.begin(), group.end(), [&](const StoredPart &other) {
                    return other.message.concat.sequence == concat.sequence;
                });
                if (!taken) {
                    home = &group;
                    break;
                }
            }
        }
        if (home)
            home->append(part);
        else
            groups.append({part});
    }

    QList<LinkedMessage> items;
    for (QList<StoredPart> &group : groups) {
        // Example: parts listed 3,1,2 are joined as 1,2,3, so the text reads in order.
        std::stable_sort(group.begin(), group.end(), [](const StoredPart &a, const StoredPart &b) {
            return a.message.concat.sequence < b.message.concat.sequence;
        });
        LinkedMessage item;
        // After sorting, the sender, time and readability come from the lowest-numbered part.
        item.message.sender = group.first().message.address.value;
        item.message.timestamp = group.first().message.timestamp;
        item.message.storage = storage;
        item.message.readable = group.first().readable;
        for (const StoredPart &part : group) {
            item.message.text += part.message.text;
            item.message.parts.append({part.index, part.message.text, part.pdu});
            item.indexes.append(part.index);
        }
        items.append(item);
    }
    return items;
}
