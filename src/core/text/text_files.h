#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The text files the editors load and save: lists (one entry per line) and memo texts. Files are written in
// Windows-1251 with CR LF; they are read as Windows-1251 or UTF-8 (cp1251::fromFileBytes).

// A file's content in Windows-1251.
struct DecodedText
{
    QByteArray text;
    // Characters of a UTF-8 file that Windows-1251 lacks: each became '?' in its line, which is kept.
    int replacedCharacters = 0;
};

// Decodes a file's bytes; see DecodedText.
DecodedText decodeFileText(const QByteArray &bytes);

// The lines of a text: CR LF, LF and CR each end a line; a final line break does not start another line.
// Empty lines inside the text are lines.
QList<QByteArray> splitLines(const QByteArray &text);

// Every line followed by CR LF, as list files are written.
QByteArray joinListLines(const QList<QByteArray> &lines);

// Every lone CR or LF turned into CR LF, as a memo holds its text.
QByteArray normalizeLineBreaks(const QByteArray &text);

// How far a loaded file may go. A file beyond its limits is refused whole, never loaded in part: a list or
// memo of tens of megabytes, or a line of millions of characters, would stop the window for minutes.
struct TextFileLimits
{
    qint64 maxBytes;             // the file's size on disk
    qsizetype maxLineCharacters; // the longest line, in characters
};
// Messages and the two templates: a thousand times what a long message holds.
inline constexpr TextFileLimits kMemoFileLimits{1024 * 1024, 65536};
// Mailing lists: some 200,000 entries of a number and a text.
inline constexpr TextFileLimits kListFileLimits{16 * 1024 * 1024, 65536};

// Why a file was not loaded.
enum class TextFileStatus {
    Ok,
    Unreadable,  // missing, a folder, no permission, a read error
    TooLarge,    // more bytes than maxBytes
    LineTooLong, // a line of more than maxLineCharacters
};

// A list file's lines; no lines unless the status is Ok.
struct LoadedLines
{
    TextFileStatus status = TextFileStatus::Ok;
    QList<QByteArray> lines;
    int replacedCharacters = 0;
};
LoadedLines readListFile(const QString &path, const TextFileLimits &limits = kListFileLimits);

// A memo file's text with CR LF line breaks; no text unless the status is Ok.
struct LoadedMemo
{
    TextFileStatus status = TextFileStatus::Ok;
    QByteArray text;
    int replacedCharacters = 0;
};
LoadedMemo readMemoFile(const QString &path, const TextFileLimits &limits = kMemoFileLimits);

// Writes the bytes as the whole file, or leaves any existing file untouched; true when written.
bool writeTextFile(const QString &path, const QByteArray &bytes);

// The name a save dialog's answer is saved under: ".txt" appended unless the name already ends with it
// (in any case).
QString withTxtSuffix(const QString &fileName);
