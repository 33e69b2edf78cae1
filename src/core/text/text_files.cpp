/*
 * Reads and writes the program's text files as Windows-1251 bytes. readListFile and readMemoFile
 * both go through readText, which opens the file, checks the byte limit and the line-length limit,
 * and decodes with decodeFileText. The list reader then splits the text into lines, while the memo
 * reader rewrites every line break as CR LF. joinListLines and writeTextFile go the other way,
 * ending each line with CR LF and writing through QSaveFile.
 */
#include "core/text/text_files.h"

#include "core/text/cp1251.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

DecodedText decodeFileText(const QByteArray &bytes)
{
    DecodedText result;
    result.text = cp1251::fromFileBytes(bytes);
    // With no '?' in the decoded text, or a text equal to the file's bytes, nothing was lost, and
    // replacedCharacters keeps its default.
    if (!result.text.contains('?') || result.text == bytes) return result;
    // Decoded from UTF-8: every '?' the code page added stands for a character it lacks.
    const QString unicode = cp1251::fileBytesToUnicode(bytes);
    // Only the excess counts: a text with three '?' whose Unicode form already had one gives 2.
    result.replacedCharacters = int(result.text.count('?') - unicode.count(QLatin1Char('?')));
    return result;
}

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.append(text.mid(start, i - start));
        // CR LF ends one line, while a lone CR or LF ends one each; "a\r\nb\n" gives ["a","b"],
        // "a\n\n" gives ["a",""], and the empty text gives no lines.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QByteArray joinListLines(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    // Two more bytes per line for its CR LF, so the reserve is exact.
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

QByteArray normalizeLineBreaks(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.append("\r\n", 2);
            // The LF of a CR LF pair is skipped, so the pair is written once, not twice.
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

struct ReadBytes
{
    TextFileStatus status = TextFileStatus::Ok;
    DecodedText decoded;
};

qsizetype longestLine(const QByteArray &text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        // CR LF is not joined here; the LF closes an empty line of length 0, which never changes
        // the maximum.
        longest = std::max(longest, i - start);
        start = i + 1;
    }
    return std::max(longest, n - start);
}

// The file decoded, or why not. The size is checked before a byte is read, and again on what was read, since
// the file may grow in between.
ReadBytes readText(const QString &path, const TextFileLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {TextFileStatus::Unreadable, {}};
    if (file.size() > limits.maxBytes) return {TextFileStatus::TooLarge, {}};
    // Reading one byte past the limit lets the check below catch a file that grew since the size
    // check, without reading all of it.
    const QByteArray bytes = file.read(limits.maxBytes + 1);
    if (file.error() != QFileDevice::NoError) return {TextFileStatus::Unreadable, {}};
    if (bytes.size() > limits.maxBytes) return {TextFileStatus::TooLarge, {}};
    ReadBytes result{TextFileStatus::Ok, decodeFileText(bytes)};
    // Counted after decoding: a Windows-1251 byte is one character.
    if (longestLine(result.decoded.text) > limits.maxLineCharacters) return {TextFileStatus::LineTooLong, {}};
    return result;
}

} // namespace

LoadedLines readListFile(const QString &path, const TextFileLimits &limits)
{
    const ReadBytes read = readText(path, limits);
    if (read.status != TextFileStatus::Ok) return {read.status, {}, 0};
    return {TextFileStatus::Ok, splitLines(read.decoded.text), read.decoded.replacedCharacters};
}

LoadedMemo readMemoFile(const QString &path, const TextFileLimits &limits)
{
    const ReadBytes read = readText(path, limits);
    if (read.status != TextFileStatus::Ok) return {read.status, {}, 0};
    return {TextFileStatus::Ok, normalizeLineBreaks(read.decoded.text), read.decoded.replacedCharacters};
}

bool writeTextFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A folder we may not create files in can still hold a file we may overwrite.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write is cancelled, so commit is never called on partial content.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString withTxtSuffix(const QString &fileName)
{
    // The suffix test ignores case: "notes.TXT" is kept as is and "notes" becomes "notes.txt".
    if (fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) return fileName;
    return fileName + QLatin1String(".txt");
}
