#include "core/settings/inifile.h"

#include "core/text/cp1251.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSaveFile>

#include <cctype>
#include <utility>

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The blanks the old profile reader dropped around names and values; Ctrl-Z is there because DOS-era
// editors ended files with it.
bool isIniBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x1A;
}

QStringView trimmedView(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isIniBlank(s[begin]))
        ++begin;
    while (end > begin && isIniBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QString trimBlanks(QStringView s)
{
    return trimmedView(s).toString();
}

// "[Name]" gives "Name"; not a section line gives nullopt. A missing closing bracket is forgiven.
std::optional<QString> sectionName(const QString &line)
{
    // Every lookup walks the lines: most are no section, and they must cost no copy.
    qsizetype first = 0;
    while (first < line.size() && isIniBlank(line[first]))
        ++first;
    if (first == line.size() || line[first] != u'[') return std::nullopt;
    const QString t = trimBlanks(line);
    const qsizetype close = t.indexOf(u']');
    return trimBlanks(QStringView(t).sliced(1, (close < 0 ? t.size() : close) - 1));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A name as the index of setValues holds it: equal for names that sameName finds equal.
QString foldedName(const QString &name)
{
    return name.toCaseFolded();
}

// A key line with a new value; the key keeps the spelling the line gives it.
QString withValue(const QString &line, const QString &value)
{
    return trimBlanks(QStringView(line).first(line.indexOf(u'='))) + u'=' + value;
}

QString oneLineValue(const QByteArray &value)
{
    QByteArray oneLine = value;
    oneLine.replace('\r', QByteArray()).replace('\n', QByteArray());
    return cp1251::toUnicode(oneLine);
}

} // namespace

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
    if (bytes.startsWith(kUtf8Bom))
        doc.m_encoding = Encoding::Utf8WithBom;
    else if (text != cp1251::toUnicode(bytes)) // the reader took it for UTF-8
        doc.m_encoding = Encoding::Utf8;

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
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (name && sameName(*name, section)) return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype headerLine) const
{
    qsizetype i = headerLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i]))
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype headerLine, const QString &key) const
{
    const qsizetype end = sectionEnd(headerLine);
    for (qsizetype i = headerLine + 1; i < end; ++i) {
        const qsizetype eq = m_lines[i].indexOf(u'=');
        // A view, not a copy: a lookup may walk a section of many thousand lines.
        if (eq >= 0 && trimmedView(QStringView(m_lines[i]).first(eq)).compare(key, Qt::CaseInsensitive) == 0)
            return i;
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
    return parseIniInteger(*text).value_or(def);
}

void IniDocument::setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    setValues({IniEntry{section, key, value}});
}

void IniDocument::setValues(const QList<IniEntry> &entries)
{
    // The first section of each name, as findSection() sees it, with the first line of each of its keys and
    // the place where setValue() would add a key: after its last non-blank line.
    struct Section
    {
        qsizetype header = -1;
        qsizetype insertAt = -1;
        QHash<QString, qsizetype> keys;  // folded key -> line
        QHash<QString, qsizetype> added; // folded key -> index in the lines added at insertAt
    };
    QList<Section> sections;
    QHash<QString, qsizetype> sectionIndex; // folded name -> index in sections
    auto finish = [&](qsizetype current, qsizetype end) {
        if (current < 0) return;
        Section &s = sections[current];
        qsizetype at = end;
        while (at > s.header + 1 && trimBlanks(m_lines[at - 1]).isEmpty())
            --at;
        s.insertAt = at;
    };
    qsizetype current = -1; // the section whose keys the lines now are; -1 outside a first section
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        if (const auto name = sectionName(line)) {
            finish(current, i);
            current = -1;
            const QString folded = foldedName(*name);
            if (sectionIndex.contains(folded)) continue;
            sectionIndex.insert(folded, sections.size());
            current = sections.size();
            sections.append(Section{i, -1, {}, {}});
            continue;
        }
        if (current < 0) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        QHash<QString, qsizetype> &keys = sections[current].keys;
        const QString key = foldedName(trimBlanks(QStringView(line).first(eq)));
        if (!keys.contains(key)) keys.insert(key, i); // the first of equal keys is the one read
    }
    finish(current, m_lines.size());

    QMap<qsizetype, QStringList> inserted; // position -> new key lines, in the order written
    struct NewSection
    {
        QString name;
        QStringList lines;
        QHash<QString, qsizetype> keys; // folded key -> index in lines
    };
    QList<NewSection> added;
    QHash<QString, qsizetype> addedIndex;

    for (const IniEntry &entry : entries) {
        const QString sectionText = cp1251::toUnicode(entry.section);
        const QString keyText = cp1251::toUnicode(entry.key);
        const QString value = oneLineValue(entry.value);
        const QString section = foldedName(sectionText);
        const QString key = foldedName(keyText);

        if (const auto found = sectionIndex.constFind(section); found != sectionIndex.cend()) {
            Section &s = sections[*found];
            if (const auto line = s.keys.constFind(key); line != s.keys.cend()) {
                m_lines[*line] = withValue(m_lines[*line], value);
            } else if (const auto made = s.added.constFind(key); made != s.added.cend()) {
                QString &line = inserted[s.insertAt][*made];
                line = withValue(line, value);
            } else {
                QStringList &lines = inserted[s.insertAt];
                s.added.insert(key, lines.size());
                lines.append(keyText + u'=' + value);
            }
            continue;
        }
        auto made = addedIndex.constFind(section);
        if (made == addedIndex.cend()) {
            made = addedIndex.insert(section, added.size());
            added.append(NewSection{sectionText, {}, {}});
        }
        NewSection &s = added[*made];
        if (const auto line = s.keys.constFind(key); line != s.keys.cend()) {
            s.lines[*line] = withValue(s.lines[*line], value);
        } else {
            s.keys.insert(key, s.lines.size());
            s.lines.append(keyText + u'=' + value);
        }
    }

    if (!inserted.isEmpty()) {
        qsizetype extra = 0;
        for (const QStringList &lines : std::as_const(inserted))
            extra += lines.size();
        QStringList merged;
        merged.reserve(m_lines.size() + extra);
        qsizetype next = 0;
        for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
            for (; next < it.key(); ++next)
                merged.append(std::move(m_lines[next]));
            merged.append(it.value());
        }
        for (; next < m_lines.size(); ++next)
            merged.append(std::move(m_lines[next]));
        m_lines = std::move(merged);
    }
    for (const NewSection &s : std::as_const(added)) {
        m_lines.append(u'[' + s.name + u']');
        m_lines.append(s.lines);
    }
}

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

IniDocument IniFile::load() const
{
    QFile file(m_path);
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
    return writeValues({IniEntry{section, key, value}});
}

IniWriteStatus IniFile::writeInteger(const QByteArray &section, const QByteArray &key, qint32 value)
{
    return writeString(section, key, QByteArray::number(value));
}

IniWriteStatus IniFile::writeValues(const QList<IniEntry> &entries)
{
    IniDocument doc;
    QFile old(m_path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) return IniWriteStatus::Unreadable;
        const QByteArray bytes = old.readAll();
        if (old.error() != QFileDevice::NoError) return IniWriteStatus::Unreadable;
        doc = IniDocument::fromBytes(bytes);
    }
    doc.setValues(entries);

    // Unbuffered, because a buffered QSaveFile lets a short write at flush time (a full disk, a file size
    // limit) pass unnoticed and then commits the cut-off file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return IniWriteStatus::WriteFailed;
    // The file holds the gateway endpoint's secret: for its owner only, whatever the umask or the mode of
    // the file it replaces, and before a byte is written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return IniWriteStatus::WriteFailed;
    }
    const QByteArray bytes = doc.toBytes();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            file.cancelWriting(); // the half-written new file is removed; the old one stays
            return IniWriteStatus::WriteFailed;
        }
        done += n;
    }
    return file.commit() ? IniWriteStatus::Ok : IniWriteStatus::WriteFailed;
}
