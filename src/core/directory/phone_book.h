#pragma once

#include "core/directory/number_key.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include "core/text/text_files.h"

#include <utility>

// The phone book _phones_.txt beside the program: one correspondent a line, "number;name", written by the
// user with any editor and never by the program. In memory each line becomes an entry "name;number" (the two
// fields swapped), so that ordering the entries orders them by name. Texts are Windows-1251.

// appFolder + "_phones_.txt".
QString phoneBookPath(const QString &appFolder);

// What the phone book may hold: some 250,000 correspondents of a number and a name (8 MB). The book fills a
// list and a combo box at every start: a book of 100,000 real lines (3 MB) is one users keep, and
// bench_phonebook measures the start with it and with one near the limit; a file of millions of lines would
// hold the start up for half a minute.
inline constexpr TextFileLimits kPhoneBookLimits{8 * 1024 * 1024, 4096};

// The phone book as read: the file's lines as entries, in file order, when status is Ok; no entries when the
// file is missing, unreadable or beyond kPhoneBookLimits (then it is refused whole). The file is
// Windows-1251 or UTF-8; CR LF, LF and CR end a line.
struct PhoneBookFile
{
    TextFileStatus status = TextFileStatus::Ok;
    QList<QByteArray> entries;
};
PhoneBookFile readPhoneBook(const QString &path);

// A file line as an entry: "number;name" becomes "name;number", cut at the first semicolon that has text on
// both sides, so a name may hold semicolons ("123;Ivan;Jr" gives "Ivan;Jr;123"). Any other line (no
// semicolon, nothing before or after it) is an entry as it stands. Nothing is trimmed.
QByteArray phoneBookEntry(const QByteArray &line);

// An entry's name: the text before its last semicolon that has text on both sides; the whole entry when it
// has none.
QByteArray entryName(const QByteArray &entry);
// An entry's number, exactly as written in the file: the text after that semicolon; the whole entry when it
// has none.
QByteArray entryNumber(const QByteArray &entry);

// Russian alphabetical order without regard to case, the way a Russian user reads a list of names: blanks,
// punctuation and signs first, then digits, Latin letters, Cyrillic letters with ё right after е. Needs no
// system locale. True when a comes before b.
bool phoneBookLess(const QByteArray &a, const QByteArray &b);
// Orders entries by phoneBookLess; entries that compare equal ("anna", "Anna") keep their file order.
void sortPhoneBook(QList<QByteArray> &entries);

// The first entry whose number, stripped to digits and '+', equals the stripped number; -1 when none does.
// An empty number (nothing left after stripping) is in no phone book.
int findPhone(const QList<QByteArray> &entries, const QByteArray &number);

// A key that orders as phoneBookLess does: a < b exactly when phoneBookSortKey(a) < phoneBookSortKey(b)
// byte by byte, so a sort compares each entry's key, computed once, instead of weighing every character at
// every comparison.
QByteArray phoneBookSortKey(const QByteArray &entry);

// The phone book as the window holds it: the entries in the order shown, each cut once into name and
// number, and an index from the number stripped to digits and '+' to the first entry that has it, so that
// naming the sender of a message costs one look-up however long the book is.
class PhoneBook
{
public:
    PhoneBook() = default;
    // The entries in the order given (phoneBookEntry of each file line), or ordered by name.
    explicit PhoneBook(const QList<QByteArray> &entries, bool byName = false);

    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    // The entry "name;number", its name and its number, as entryName and entryNumber give them.
    const QByteArray &entry(qsizetype i) const { return m_records.at(i).entry; }
    QByteArray name(qsizetype i) const;
    QByteArray number(qsizetype i) const;
    // Orders the entries as sortPhoneBook does (stable).
    void sortByName();
    // findPhone over the entries in their present order.
    int find(const QByteArray &number) const;
    // The first entry, in the present order, whose number has the same normalizedNumber as number (text in
    // Windows-1251); -1 when none has.
    int findNormalized(const QByteArray &number) const;

private:
    struct Record
    {
        QByteArray entry;
        int cut = -1; // the semicolon between name and number; -1: the entry is both
    };
    void order();
    void buildIndex();
    QByteArrayView digitsOf(qsizetype i) const;

    QList<Record> m_records;
    // The index: every entry's number stripped to digits and '+', one after the other in m_digits (entry
    // i's from m_digitsAt[i] to m_digitsAt[i + 1]), and (hash of the stripped number, entry) pairs in order,
    // so that a look-up halves its way to the hash and compares the few entries that have it.
    QByteArray m_digits;
    QList<qsizetype> m_digitsAt;
    QList<std::pair<size_t, int>> m_byNumber;
    // normalizedNumber of each entry's number to the first entry that has it; made at the first
    // findNormalized, since only the history and the notices ask.
    mutable QHash<QString, int> m_byNormalized;
    mutable bool m_normalizedBuilt = false;
};
