#pragma once

// The phone books of the simulated phone (3GPP TS 27.007 +CPBS, +CPBR, +CPBW): the SIM's, the phone's, the
// own numbers ("ON", empty, as on most phones) and the fixed dialling list ("FD").

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct BookContact
{
    QString number;
    QString name;
};

class BookStorage
{
public:
    BookStorage(const QString &name, int capacity, int nameLength)
        : m_name(name), m_capacity(capacity), m_nameLength(nameLength)
    {}
    QString name() const { return m_name; }
    int capacity() const { return m_capacity; }
    int nameLength() const { return m_nameLength; }
    int used() const { return int(m_entries.size()); }
    // At the index, or at the lowest free one (index 0); the index taken, -1 when full or out of range.
    int write(int index, const BookContact &contact);
    bool erase(int index);
    const BookContact *at(int index) const;
    QList<int> indexes() const { return m_entries.keys(); }
    void clear() { m_entries.clear(); }

private:
    QString m_name;
    int m_capacity;
    int m_nameLength;
    QMap<int, BookContact> m_entries;
};

class PhoneBooks
{
public:
    PhoneBooks();
    // "SM", "ME", "ON", "FD"; nullptr for another name.
    BookStorage *storage(const QString &name);
    QStringList names() const;
    BookStorage *selected() { return storage(m_selected); }
    bool select(const QString &name);

    // The control interface: "add SM +79161234567 <name as hex of UTF-8>", "clear [SM]", "list SM",
    // "size SM 10"; the reply line.
    QByteArray control(const QStringList &args);

private:
    QList<BookStorage> m_storages;
    QString m_selected = "SM";
};
