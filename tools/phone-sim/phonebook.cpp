/*
 * Keeps the phone books (SM, ME, ON, FD) as sparse maps from place number to contact, answers the
 * control side's text commands on them, and serves AT+CPBS, AT+CPBR and AT+CPBW. The AT handlers
 * act on whichever book PhoneBooks holds as selected. They share the dialable check and the
 * 20-character number limit with the control side. Names go through the phone's fromTe and
 * teString on the AT side only.
 */
#include "phonebook.h"

#include "phone.h"

namespace {

// Longest number any book takes; the test forms of AT+CPBR and AT+CPBW also report it as the
// number length.
constexpr int kNumberLength = 20;
// +CME ERROR codes of TS 27.007 9.2.1.
constexpr int kNotFound = 22;
constexpr int kInvalidIndex = 21;
constexpr int kMemoryFull = 20;
constexpr int kTextTooLong = 24;
constexpr int kNotSupported = 4;

QByteArray quoted(const QByteArray &text)
{
    return '"' + text + '"';
}

// Accepts 1 to 20 characters of digits, '*' and '#', with '+' allowed only first: "+7926" passes,
// while "79+26" and the empty string fail.
bool dialable(const QString &number)
{
    if (number.isEmpty() || number.size() > kNumberLength) return false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar ch = number.at(i);
        if (!(ch.isDigit() || ch == '*' || ch == '#' || (ch == '+' && i == 0))) return false;
    }
    return true;
}

} // namespace

// Index 0 picks the lowest free place: with 1 and 2 used and capacity 5 it returns 3, and a full
// book gives -1. An explicit index in range overwrites any contact already there.
int BookStorage::write(int index, const BookContact &contact)
{
    if (index == 0) {
        for (int i = 1; i <= m_capacity; ++i) {
            if (!m_entries.contains(i)) {
                index = i;
                break;
            }
        }
        if (index == 0) return -1;
    }
    // A place chosen above is always in range, so this only rejects explicit indexes, negative
    // ones included.
    if (index < 1 || index > m_capacity) return -1;
    m_entries.insert(index, contact);
    return index;
}

bool BookStorage::erase(int index)
{
    // False when the place was already empty.
    return m_entries.remove(index) > 0;
}

const BookContact *BookStorage::at(int index) const
{
    const auto it = m_entries.constFind(index);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

PhoneBooks::PhoneBooks()
{
    m_storages.append(BookStorage("SM", 50, 14));
    m_storages.append(BookStorage("ME", 100, 20));
    m_storages.append(BookStorage("ON", 2, 14));
    m_storages.append(BookStorage("FD", 10, 14));
}

BookStorage *PhoneBooks::storage(const QString &name)
{
    // The asked name is upper-cased before comparing, so "sm" finds "SM".
    for (BookStorage &storage : m_storages)
        if (storage.name() == name.toUpper()) return &storage;
    return nullptr;
}

QStringList PhoneBooks::names() const
{
    QStringList names;
    for (const BookStorage &storage : m_storages)
        names.append(storage.name());
    return names;
}

bool PhoneBooks::select(const QString &name)
{
    if (!storage(name)) return false;
    // Stored upper-cased so that later lookups by this name match whatever case the caller used.
    m_selected = name.toUpper();
    return true;
}

QByteArray PhoneBooks::control(const QStringList &args)
{
    // "clear" without a name empties every book, otherwise only the named one; every other word
    // needs a book name as its second argument.
    const QString what = args.value(0);
    if (what == "clear") {
        for (BookStorage &storage : m_storages)
            if (args.size() < 2 || storage.name() == args.at(1).toUpper()) storage.clear();
        return "OK";
    }
    BookStorage *target = storage(args.value(1));
    if (!target) return "ERR SM, ME, ON or FD";
    if (what == "add") {
        if (args.size() < 4) return "ERR add <storage> <number> <name as hex of UTF-8>";
        // The name comes as hex of UTF-8 so that it can hold spaces and any script inside the
        // space-separated arguments.
        const QString name = QString::fromUtf8(QByteArray::fromHex(args.at(3).toLatin1()));
        if (!dialable(args.at(2))) return "ERR number";
        // Always stores at the lowest free place and reports that index.
        const int index = target->write(0, {args.at(2), name});
        if (index < 0) return "ERR storage full";
        return "OK " + QByteArray::number(index);
    }
    if (what == "list") {
        // The reply is "OK <used>" followed by one "index:number:name-as-hex" item per contact, in
        // the order indexes() gives.
        QByteArray out = "OK " + QByteArray::number(target->used());
        for (int index : target->indexes()) {
            const BookContact *c = target->at(index);
            out +=
                ' ' + QByteArray::number(index) + ':' + c->number.toLatin1() + ':' + c->name.toUtf8().toHex();
        }
        return out;
    }
    if (what == "size") {
        bool ok = false;
        const int size = args.value(2).toInt(&ok);
        if (!ok || size < 0 || size > 1000) return "ERR size 0 to 1000";
        *target = BookStorage(target->name(), size, target->nameLength());
        return "OK";
    }
    return "ERR add, clear, list or size";
}

// ---- AT commands ----

AtReply Phone::cmdBookStorage(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Test: {
        QList<QByteArray> names;
        for (const QString &name : m_books.names())
            names.append(quoted(name.toLatin1()));
        // Lists every book quoted, e.g. +CPBS: ("SM","ME","ON","FD").
        return AtReply::ok({"+CPBS: (" + names.join(',') + ')'});
    }
    case at::Form::Read: {
        const BookStorage *s = m_books.selected();
        return AtReply::ok({"+CPBS: " + quoted(s->name().toLatin1()) + ',' + QByteArray::number(s->used()) +
                            ',' + QByteArray::number(s->capacity())});
    }
    case at::Form::Set:
        // A wrong parameter count and an unknown book both answer +CME ERROR: 4.
        if (c.params.size() != 1 || !m_books.select(fromTe(c.params.at(0))))
            return AtReply::cme(kNotSupported);
        return AtReply::ok();
    case at::Form::Exec:
        break;
    }
    return AtReply::error();
}

AtReply Phone::cmdBookRead(const at::Command &c)
{
    const BookStorage *s = m_books.selected();
    if (c.form == at::Form::Test) {
        // The own numbers exist on paper only, as on many phones: no places at all.
        if (s->capacity() == 0)
            return AtReply::ok({"+CPBR: (0-0)," + QByteArray::number(kNumberLength) + ',' +
                                QByteArray::number(s->nameLength())});
        return AtReply::ok({"+CPBR: (1-" + QByteArray::number(s->capacity()) + ")," +
                            QByteArray::number(kNumberLength) + ',' + QByteArray::number(s->nameLength())});
    }
    // Only the set form with one or two indexes reads; a single index reads just that place.
    if (c.form != at::Form::Set || c.params.isEmpty() || c.params.size() > 2) return AtReply::error();
    bool ok = false;
    const int first = c.params.at(0).value.toInt(&ok);
    if (!ok) return AtReply::error();
    int last = first;
    if (c.params.size() == 2) {
        last = c.params.at(1).value.toInt(&ok);
        if (!ok) return AtReply::error();
    }
    // Out-of-range indexes answer +CME ERROR: 21; on a book of size 0 every read does.
    if (first < 1 || last < first || last > s->capacity()) return AtReply::cme(kInvalidIndex);
    QList<QByteArray> lines;
    for (int index = first; index <= last; ++index) {
        const BookContact *contact = s->at(index);
        if (!contact) continue;
        // 145 marks an international number starting with '+', 129 any other.
        const int type = contact->number.startsWith('+') ? 145 : 129;
        lines.append("+CPBR: " + QByteArray::number(index) + ',' + quoted(contact->number.toLatin1()) + ',' +
                     QByteArray::number(type) + ',' + quoted(teString(contact->name)));
    }
    // A valid range holding no contacts answers +CME ERROR: 22 rather than a bare OK.
    if (lines.isEmpty()) return AtReply::cme(kNotFound);
    return AtReply::ok(lines);
}

AtReply Phone::cmdBookWrite(const at::Command &c)
{
    BookStorage *s = m_books.selected();
    if (c.form == at::Form::Test)
        return AtReply::ok({"+CPBW: (1-" + QByteArray::number(s->capacity()) + ")," +
                            QByteArray::number(kNumberLength) + ",(129,145)," +
                            QByteArray::number(s->nameLength())});
    if (c.form != at::Form::Set || c.params.isEmpty()) return AtReply::error();
    bool ok = true;
    // An omitted index means 0, the first free place; ok stays true in that case.
    const int index = c.params.at(0).omitted() ? 0 : c.params.at(0).value.toInt(&ok);
    if (!ok || index < 0 || index > s->capacity()) return AtReply::cme(kInvalidIndex);
    // Only an index given deletes that place, answering OK even if it was empty; index 0 cannot be
    // deleted.
    if (c.params.size() == 1) {
        if (index == 0) return AtReply::cme(kInvalidIndex);
        s->erase(index);
        return AtReply::ok();
    }
    const QString number = QString::fromLatin1(c.params.at(1).value);
    // The third parameter (the type) is not checked; without a fourth the contact is stored with
    // an empty name.
    const QString name = c.params.size() > 3 ? fromTe(c.params.at(3)) : QString();
    if (!dialable(number)) return AtReply::cme(kInvalidIndex);
    // The length is counted in characters after conversion from the TE text.
    if (name.size() > s->nameLength()) return AtReply::cme(kTextTooLong);
    // Explicit indexes were range-checked above, so -1 here means index 0 found no free place.
    if (s->write(index, {number, name}) < 0) return AtReply::cme(kMemoryFull);
    return AtReply::ok();
}
