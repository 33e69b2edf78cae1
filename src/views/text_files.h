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
DecodedText DecodeFileText(const QByteArray &bytes);

// The lines of a text: CR LF, LF and CR each end a line; a final line break does not start another line.
// Empty lines inside the text are lines.
QList<QByteArray> SplitLines(const QByteArray &text);

// Every line followed by CR LF, as list files are written.
QByteArray JoinListLines(const QList<QByteArray> &lines);

// Every lone CR or LF turned into CR LF, as a memo holds its text.
QByteArray NormalizeLineBreaks(const QByteArray &text);

// A list file's lines; nullopt when the file cannot be read.
struct LoadedLines
{
    QList<QByteArray> lines;
    int replacedCharacters = 0;
};
std::optional<LoadedLines> ReadListFile(const QString &path);

// A memo file's text with CR LF line breaks; nullopt when the file cannot be read.
std::optional<DecodedText> ReadMemoFile(const QString &path);

// Writes the bytes as the whole file, or leaves any existing file untouched; true when written.
bool WriteTextFile(const QString &path, const QByteArray &bytes);

// The name a save dialog's answer is saved under: ".txt" appended unless the name already ends with it
// (in any case).
QString WithTxtSuffix(const QString &fileName);
