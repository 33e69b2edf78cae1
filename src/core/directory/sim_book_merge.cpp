/*
 * Appends phone contacts to the phone book file, skipping those whose number key the book or an
 * earlier contact already has. The file's bytes are read first, both to refuse a book over
 * kPhoneBookLimits and to choose UTF-8 or Windows-1251 for new names. The book is then read
 * through readPhoneBook to collect known keys. All new lines, "number;name" ended by CR LF, go out
 * in one append.
 */
#include "core/directory/sim_book_merge.h"

#include "core/directory/phone_book.h"
#include "core/history/history.h"
#include "core/text/cp1251.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace {

// The key two spellings of one number share.
QString numberKey(const QString &number)
{
    QString digits;
    for (const QChar ch : number)
        if (ch.isDigit() || ch == '+') digits += ch;
    // The stripped digits and '+' go through history::peerOf, so spellings it maps to one peer
    // share a key.
    return history::peerOf(digits);
}

bool isUtf8Text(const QByteArray &bytes)
{
    bool nonAscii = false;
    for (const char c : bytes)
        if (uchar(c) >= 0x80) nonAscii = true;
    // Text with no byte at or above 0x80 counts as not UTF-8, so a new or ASCII-only book gets
    // Windows-1251 names.
    if (!nonAscii) return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

// One line of the file; the name keeps to its line.
QString cleanName(const QString &name, const QString &number)
{
    QString clean = name;
    for (QChar &ch : clean)
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator ||
            ch == QChar::ParagraphSeparator)
            ch = ' ';
    clean = clean.trimmed();
    // A name left empty after cleaning is replaced by the number.
    return clean.isEmpty() ? number : clean;
}

} // namespace

SimBookMerge mergeContactsIntoPhoneBook(const QString &path, const QList<PhoneContact> &contacts)
{
    SimBookMerge result;
    QByteArray existing;
    QFile file(path);
    if (file.exists()) {
        if (file.size() > kPhoneBookLimits.maxBytes) {
            result.error = QStringLiteral("the phone book is larger than the program reads");
            return result;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = file.errorString();
            return result;
        }
        existing = file.readAll();
        file.close();
    }
    const bool utf8 = isUtf8Text(existing);

    QSet<QString> known;
    const PhoneBookFile book = readPhoneBook(path);
    for (const QByteArray &entry : book.entries)
        known.insert(numberKey(cp1251::toUnicode(entryNumber(entry))));

    QByteArray lines;
    for (const PhoneContact &contact : contacts) {
        const QString key = numberKey(contact.number);
        // A contact whose key is empty is counted neither as present nor as added.
        if (key.isEmpty()) continue;
        if (known.contains(key)) {
            ++result.present;
            continue;
        }
        // Adding the key here makes a repeat later in the contact list count as present.
        known.insert(key);
        const QString name = cleanName(contact.name, contact.number);
        QByteArray encoded;
        if (utf8) {
            encoded = name.toUtf8();
        } else {
            encoded = cp1251::fromUnicode(name);
            // Counts names that Windows-1251 cannot carry unchanged.
            if (cp1251::toUnicode(encoded) != name) ++result.replaced;
        }
        lines += contact.number.toLatin1() + ';' + encoded + "\r\n";
        ++result.added;
    }
    // Nothing to add: the file is left untouched and the merge succeeds.
    if (lines.isEmpty()) {
        result.ok = true;
        return result;
    }
    if (!file.open(QIODevice::Append)) {
        result.error = file.errorString();
        // On failure the added count goes back to zero, while present and replaced keep their
        // counts.
        result.added = 0;
        return result;
    }
    // The last line of the user's file may lack its line break.
    if (!existing.isEmpty() && !existing.endsWith('\n') && !existing.endsWith('\r')) lines.prepend("\r\n");
    if (file.write(lines) != lines.size() || !file.flush()) {
        result.error = file.errorString();
        result.added = 0;
        return result;
    }
    result.ok = true;
    return result;
}
