#pragma once

#include <QByteArray>

// Every text rule of the program (trimming, counting, list-line parsing, number cleaning, placeholder
// filling, compression) is a Perl-compatible pattern run through these routines. Texts, patterns and
// templates are Windows-1251 bytes. In every routine:
// - letters fold case in Windows-1251 (а-я with А-Я, ё with Ё); Cyrillic letters are \w; \d is 0-9 only;
// - CR, LF and the pair CR LF each end a line, the pair as one;
// - a match of length zero never counts: where only an empty match is possible, the search moves on.
// Compiled patterns are cached per thread, so the fixed patterns called in loops compile once.
//
// Replacement templates: "\n" or "$n" (n a digit) inserts group n, and a second digit is taken too when that
// two-digit group exists; "\\", "\$" and "$$" insert one backslash, dollar, dollar; a group that does not
// exist or matched nothing inserts nothing; a backslash or dollar at the template's end is itself; every
// other character is literal.

// True when the pattern matches somewhere in the text. Case-insensitive, multi-line, dot matches line ends.
// Its patterns are the program's own fixed texts, so a malformed one is a programming error: it asserts in a
// debug build and gives false in a release build.
bool RegexMatches(const QByteArray &text, const QByteArray &pattern);

// The subject with every non-overlapping match, left to right, replaced by the template's expansion.
// Case-insensitive, multi-line, dot matches line ends. The subject comes back unchanged when nothing matches;
// the empty text when the pattern is malformed or the matcher fails (a resource limit).
QByteArray RegexReplaceAll(const QByteArray &subject, const QByteArray &pattern, const QByteArray &templ);

// The template expanded for the last match of the pattern in the subject, with the characters of codes 0-32
// trimmed from both ends; the empty text when nothing matches, the pattern is malformed or the matcher fails.
// Case-insensitive and multi-line; dot does not match line ends.
QByteArray RegexExtract(const QByteArray &pattern, const QByteArray &templ, const QByteArray &subject);

// A template that inserts the text exactly as it is (its backslashes and dollars escaped), for replacing with
// outside text such as a recipient's name.
QByteArray regexLiteralTemplate(const QByteArray &text);
