#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Why a write did not reach the disk. On any failure the file on disk is left as it was.
enum class IniWriteStatus {
    Ok,
    Unreadable,  // the file exists but could not be read; rewriting it would lose its other lines
    WriteFailed, // the new file could not be written or put in place (no space, no permission)
};

// Values longer than this are cut when read, as the private-profile functions of the old platform did.
inline constexpr qsizetype kIniMaxValueLength = 2047;

// An integer as the settings file holds it: decimal with an optional sign, or "0x" and hexadecimal digits
// read as 32 bits (0xFFFFFFFF is -1). Anything else, or a decimal outside 32 bits, is not an integer.
std::optional<qint32> parseIniInteger(const QByteArray &text);

// One key to set: section, key and value, Windows-1251.
struct IniEntry
{
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// The text of an INI file, line by line. Section and key names match without regard to case; lines the
// program does not change (comments, unknown keys, blank lines) are kept as they were, in their encoding.
class IniDocument
{
public:
    IniDocument() = default;

    // Reads Windows-1251, or UTF-8 when the bytes carry a byte-order mark or are UTF-8 with non-ASCII text;
    // CR LF, LF and CR all end a line.
    static IniDocument fromBytes(const QByteArray &bytes);
    // The file's bytes, in the encoding and with the line ends it was read with (new text: Windows-1251 and
    // CR LF).
    QByteArray toBytes() const;

    // The value of the first such key in the first such section, Windows-1251, blanks around it removed and
    // cut to kIniMaxValueLength; nullopt when the section or key is missing.
    std::optional<QByteArray> value(const QByteArray &section, const QByteArray &key) const;
    QByteArray readString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const;
    // The value read by parseIniInteger; the default when it is missing or not an integer.
    qint32 readInteger(const QByteArray &section, const QByteArray &key, qint32 def) const;

    // Sets the key, creating the section (at the end) or the key (after the section's last line) as needed.
    // Line breaks in the value are dropped: a value always stays on its one line.
    void setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    // Sets every entry, in order, with the result of one setValue after another (new sections in the order
    // first named, a key named twice holds the later value), but in one pass over the text: a large file
    // costs one scan, not one per key.
    void setValues(const QList<IniEntry> &entries);

private:
    enum class Encoding { Cp1251, Utf8, Utf8WithBom };

    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype headerLine) const;
    qsizetype findKey(qsizetype headerLine, const QString &key) const;

    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\r\n");
    Encoding m_encoding = Encoding::Cp1251;
};

// The settings file on disk. Nothing is held open: every read opens and reads the file, every write reads
// it once, changes its keys and puts the whole new file in place of the old one (written beside it, then
// renamed), so a crash or a full disk in the middle of a save never leaves it cut short or half saved.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // The whole file at once, for loading many keys; a missing or unreadable file reads as empty.
    IniDocument load() const;

    QByteArray readString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const;
    qint32 readInteger(const QByteArray &section, const QByteArray &key, qint32 def) const;

    IniWriteStatus writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    // Written in decimal.
    IniWriteStatus writeInteger(const QByteArray &section, const QByteArray &key, qint32 value);
    // All the entries in one read and one replacement of the file: either every key is saved or, on
    // failure, none is.
    IniWriteStatus writeValues(const QList<IniEntry> &entries);

private:
    QString m_path;
};
