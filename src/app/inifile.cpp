/*
 * Reads and edits INI-style settings files line by line, leaving every line it does not change as
 * it was. IniDocument splits the decoded text into lines and records the file's encoding and first
 * line ending, so toBytes writes the text back in the same form. Section and key names match
 * case-insensitively with blanks trimmed. IniFile wraps a path: every read loads and parses the
 * whole file again, and every write loads it, changes one value and replaces the file through
 * QSaveFile.
 */
#include "app/inifile.h"

#include "text/cp1251.h"

#include <QFile>
#include <QSaveFile>

#include <cctype>
#include <utility>

namespace {

// When a file starts with this mark its encoding becomes Utf8WithBom, and toBytes writes the mark
// again.
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The blanks the old profile reader dropped around names and values; Ctrl-Z is there because DOS-era
// editors ended files with it.
bool isIniBlank(QChar c)
{
    const char16_t u = c.unicode();
    // '\t' to '\r' covers tab, LF, VT, FF and CR.
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x1A;
}

QString trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isIniBlank(s[begin]))
        ++begin;
    while (end > begin && isIniBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin).toString();
}

// "[Name]" gives "Name"; not a section line gives nullopt. A missing closing bracket is forgiven.
std::optional<QString> sectionName(const QString &line)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    // Examples: "  [ Modem ]" gives "Modem"; "[Modem" has no ']', so close is -1, the full size is
    // used, and the result is "Modem"; "[]" gives "". "x[y]" is not a section line.
    return trimBlanks(QStringView(t).sliced(1, (close < 0 ? t.size() : close) - 1));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Hex needs more than "0x": every following character must be a hex digit and the value must fit
// in 32 bits, so "0xFFFFFFFF" gives -1. Decimal takes an optional sign and then at least one
// digit, so "-" alone and " 5" give nullopt, and values outside int range fail in toInt.
std::optional<qint32> parseIniInteger(const QByteArray &text)
{
    // QByteArray's own conversions accept blanks and signs where the file format has none, so every
    // character is checked first.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const QByteArray digits = text.mid(2);
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        bool ok = false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<qint32>(static_cast<quint32>(v));
    }
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

IniDocument IniDocument::fromBytes(const QByteArray &bytes)
{
    IniDocument doc;
    const QString text = cp1251::fileBytesToUnicode(bytes);
    // With no BOM, the text is compared with a plain cp1251 decoding. Pure ASCII decodes the same
    // both ways, so it keeps the document's default encoding.
    if (bytes.startsWith(kUtf8Bom))
        doc.m_encoding = Encoding::Utf8WithBom;
    else if (text != cp1251::toUnicode(bytes)) // the reader took it for UTF-8
        doc.m_encoding = Encoding::Utf8;

    // CRLF, a lone CR and a lone LF each end a line, and the first ending seen is used for every
    // line on writing. A final line ending adds no empty line, so "a\r\nb" gives "a" and "b".
    bool lineEndSeen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (!lineEndSeen) {
            doc.m_lineEnd = crlf ? QStringLiteral("\r\n") : QString(c);
            lineEndSeen = true;
        }
        doc.m_lines.append(text.sliced(start, i - start));
        if (crlf) ++i;
        start = i + 1;
    }
    if (start < text.size()) doc.m_lines.append(text.sliced(start));
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    QString text;
    // Every line, the last included, is followed by the line end, so "a\r\nb" is written back as
    // "a\r\nb\r\n".
    for (const QString &line : m_lines) {
        text += line;
        text += m_lineEnd;
    }
    switch (m_encoding) {
    case Encoding::Utf8WithBom:
        return kUtf8Bom + text.toUtf8();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Cp1251:
        break;
    }
    return cp1251::fromUnicode(text);
}

qsizetype IniDocument::findSection(const QString &section) const
{
    // The first matching header wins, so keys under a later duplicate section are never found.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (name && sameName(*name, section)) return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype headerLine) const
{
    qsizetype i = headerLine + 1;
    // Returns the index just past the section: the next header line or the end of the lines.
    while (i < m_lines.size() && !sectionName(m_lines[i]))
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype headerLine, const QString &key) const
{
    const qsizetype end = sectionEnd(headerLine);
    for (qsizetype i = headerLine + 1; i < end; ++i) {
        // Lines without '=' are skipped. The name is the trimmed text before the first '=', and
        // the first match wins.
        const qsizetype eq = m_lines[i].indexOf(u'=');
        if (eq >= 0 && sameName(trimBlanks(QStringView(m_lines[i]).first(eq)), key)) return i;
    }
    return -1;
}

std::optional<QByteArray> IniDocument::value(const QByteArray &section, const QByteArray &key) const
{
    const qsizetype header = findSection(cp1251::toUnicode(section));
    if (header < 0) return std::nullopt;
    const qsizetype line = findKey(header, cp1251::toUnicode(key));
    if (line < 0) return std::nullopt;
    const QString &text = m_lines[line];
    // The trimmed text after the first '=' is encoded back with cp1251::fromUnicode and cut to
    // kIniMaxValueLength bytes; "Port = COM3 " gives "COM3".
    const QString v = trimBlanks(QStringView(text).sliced(text.indexOf(u'=') + 1));
    return cp1251::fromUnicode(v).left(kIniMaxValueLength);
}

QByteArray IniDocument::readString(const QByteArray &section, const QByteArray &key,
                                   const QByteArray &def) const
{
    return value(section, key).value_or(def);
}

qint32 IniDocument::readInteger(const QByteArray &section, const QByteArray &key, qint32 def) const
{
    const auto text = value(section, key);
    if (!text) return def;
    // A value that is present but malformed also gives def.
    return parseIniInteger(*text).value_or(def);
}

void IniDocument::setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    QByteArray oneLine = value;
    // CR and LF are removed so a value cannot spill onto further lines: "a\r\nb" is stored as
    // "ab".
    oneLine.replace('\r', QByteArray()).replace('\n', QByteArray());
    const QString sectionText = cp1251::toUnicode(section);
    const QString keyText = cp1251::toUnicode(key);
    const QString newLine = keyText + u'=' + cp1251::toUnicode(oneLine);

    const qsizetype header = findSection(sectionText);
    // A missing section is appended at the end with this one key.
    if (header < 0) {
        m_lines.append(u'[' + sectionText + u']');
        m_lines.append(newLine);
        return;
    }
    const qsizetype line = findKey(header, keyText);
    if (line >= 0) {
        // Keep the spelling the file already uses for the key.
        const QString &old = m_lines[line];
        // " PORT = 1" set to 2 becomes "PORT=2"; blanks around the key are dropped.
        m_lines[line] =
            trimBlanks(QStringView(old).first(old.indexOf(u'='))) + u'=' + cp1251::toUnicode(oneLine);
        return;
    }
    // After the section's last non-blank line, so a blank line before the next section stays where it is.
    qsizetype at = sectionEnd(header);
    // For [A], x=1, blank, [B], sectionEnd gives 3, and the blank line moves it to 2, so y=2 lands
    // after x=1. The lower bound keeps the new line below the header.
    while (at > header + 1 && trimBlanks(m_lines[at - 1]).isEmpty())
        --at;
    m_lines.insert(at, newLine);
}

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

IniDocument IniFile::load() const
{
    QFile file(m_path);
    // A missing or unreadable file gives an empty document, so reads return their defaults.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    return IniDocument::fromBytes(bytes);
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const
{
    return load().readString(section, key, def);
}

qint32 IniFile::readInteger(const QByteArray &section, const QByteArray &key, qint32 def) const
{
    return load().readInteger(section, key, def);
}

IniWriteStatus IniFile::writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    IniDocument doc;
    QFile old(m_path);
    if (old.exists()) {
        // A file that exists but cannot be read is reported and never overwritten with a document
        // that lost its other lines.
        if (!old.open(QIODevice::ReadOnly)) return IniWriteStatus::Unreadable;
        const QByteArray bytes = old.readAll();
        if (old.error() != QFileDevice::NoError) return IniWriteStatus::Unreadable;
        doc = IniDocument::fromBytes(bytes);
    }
    doc.setValue(section, key, value);

    // Unbuffered, because a buffered QSaveFile lets a short write at flush time (a full disk, a file size
    // limit) pass unnoticed and then commits the cut-off file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return IniWriteStatus::WriteFailed;
    const QByteArray bytes = doc.toBytes();
    // write may take fewer bytes than offered, so the loop continues from where the last write
    // stopped.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            file.cancelWriting(); // the half-written new file is removed; the old one stays
            return IniWriteStatus::WriteFailed;
        }
        done += n;
    }
    // The target file is replaced only when commit succeeds.
    return file.commit() ? IniWriteStatus::Ok : IniWriteStatus::WriteFailed;
}

IniWriteStatus IniFile::writeInteger(const QByteArray &section, const QByteArray &key, qint32 value)
{
    // Stored as decimal text, so -5 is written as "-5".
    return writeString(section, key, QByteArray::number(value));
}
