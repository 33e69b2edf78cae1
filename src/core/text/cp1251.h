#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251 is the program's text encoding: every text inside the program is a byte string in it.
// Conversion to and from Unicode happens only at the edges (widgets, clipboard, file names, engine).
namespace cp1251 {

// Unicode to Windows-1251; a character the code page lacks becomes '?'.
QByteArray fromUnicode(const QString &text);
// Windows-1251 to Unicode; every byte has a character (0x98, unassigned, maps to U+0098).
QString toUnicode(const QByteArray &bytes);
// A UTF-8 text written in the source (the program's own messages) to Windows-1251.
QByteArray fromUtf8(const char *utf8);

// A text file's bytes to Windows-1251: files are Windows-1251, except that a file which starts with a UTF-8
// byte-order mark, or is valid UTF-8 holding non-ASCII characters, is read as UTF-8 (what Linux editors
// write).
QByteArray fromFileBytes(const QByteArray &bytes);
// Same rule, to Unicode.
QString fileBytesToUnicode(const QByteArray &bytes);

} // namespace cp1251
