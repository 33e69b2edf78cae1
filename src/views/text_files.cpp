/*
 * Reads and writes the editors' text files. A read goes through readAll, then DecodeFileText,
 * which brings the bytes into Windows-1251 and counts the characters of a UTF-8 file that the code
 * page lacks. List files are then split into lines, and memo files get CR LF throughout. Writes go
 * through QSaveFile, so a failed write is not committed, and WithTxtSuffix settles the name a save
 * goes under.
 */
#include "views/text_files.h"

#include "text/cp1251.h"

#include <QFile>
#include <QSaveFile>

DecodedText DecodeFileText(const QByteArray &bytes)
{
    DecodedText result;
    result.text = cp1251::fromFileBytes(bytes);
    // No '?' means nothing was replaced. Text equal to the input bytes means no conversion
    // happened, so any '?' was already in the file.
    if (!result.text.contains('?') || result.text == bytes) return result;
    // Decoded from UTF-8: every '?' the code page added stands for a character it lacks.
    const QString unicode = cp1251::fileBytesToUnicode(bytes);
    // The '?' already present in the Unicode text are subtracted, leaving only those the code page
    // added. For example, one real '?' plus two characters outside Windows-1251 gives 3 − 1 = 2.
    result.replacedCharacters = int(result.text.count('?') - unicode.count(QLatin1Char('?')));
    return result;
}

QList<QByteArray> SplitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is a single line end; skipping the LF keeps it from ending
        // an extra empty line. LF followed by CR still counts as two ends.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last break is a final line. A trailing break adds none, so "a\r\n" gives one
    // line and empty text gives none.
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QByteArray JoinListLines(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &line : lines) {
        out.append(line);
        out.append("\r\n", 2);
    }
    return out;
}

QByteArray NormalizeLineBreaks(const QByteArray &text)
{
    QByteArray out;
    // Reserves room for about one extra byte per 16 bytes of input, for LFs that gain a CR. The
    // output can still grow past this.
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.append("\r\n", 2);
            // The LF of a CR LF pair is consumed here, so the pair is not doubled into two line
            // ends.
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out.append("\r\n", 2);
        } else {
            out.append(c);
        }
    }
    return out;
}

namespace {

std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // An error during the read, even after a successful open, counts as an unreadable file rather
    // than returning partial text.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<LoadedLines> ReadListFile(const QString &path)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes) return std::nullopt;
    const DecodedText decoded = DecodeFileText(*bytes);
    return LoadedLines{SplitLines(decoded.text), decoded.replacedCharacters};
}

std::optional<DecodedText> ReadMemoFile(const QString &path)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes) return std::nullopt;
    DecodedText decoded = DecodeFileText(*bytes);
    decoded.text = NormalizeLineBreaks(decoded.text);
    return decoded;
}

bool WriteTextFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A folder we may not create files in can still hold a file we may overwrite.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        // A short write is cancelled instead of committed.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString WithTxtSuffix(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) return fileName;
    return fileName + QLatin1String(".txt");
}
