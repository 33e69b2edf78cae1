/*
 * Parses the part of an AT command line that follows "AT" into a Line of Commands. parse walks the
 * text once. It skips spaces and ';' between commands, reads each extended command ('+', '^', '$',
 * '*' or '%' and a name) with its ?, =? or = form, and reads basic commands (a letter or '&' and a
 * letter) with their digits. Set parameters are cut out up to the next unquoted ';' by
 * takeUntilSemicolon and then split by splitParams. On the first syntax error parse sets ok to
 * false and returns the commands it has read so far.
 */
#include "at_syntax.h"

namespace at {

namespace {

bool isExtendedNameChar(char c)
{
    // V.250 5.4.1: letters, digits and ! % - . / : _
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '%' || c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips only the ' ' character; a tab is not skipped and makes parse reject the line.
void skipSpaces(const QByteArray &s, qsizetype *pos)
{
    while (*pos < s.size() && s.at(*pos) == ' ')
        ++*pos;
}

// The parameter text of a Set form: up to the first ';' outside quotes. Returns false on an open quote.
bool takeUntilSemicolon(const QByteArray &s, qsizetype *pos, QByteArray *out)
{
    bool inQuotes = false;
    const qsizetype start = *pos;
    // pos is left on the ';' or at the end of the text, where parse then checks what follows.
    for (; *pos < s.size(); ++*pos) {
        const char c = s.at(*pos);
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ';' && !inQuotes)
            break;
    }
    *out = s.mid(start, *pos - start);
    return !inQuotes;
}

} // namespace

// Returns false on a stray quote or on text after a closing quote. Blank text gives no parameters,
// and a trailing comma gives a final omitted one. For example, "1,\"SM\",,4" gives "1", quoted
// "SM", an omitted parameter, and "4".
bool splitParams(const QByteArray &text, QList<Param> *params)
{
    params->clear();
    if (text.trimmed().isEmpty()) return true;
    Param current;
    bool inQuotes = false;
    bool afterQuote = false;
    // Spaces outside quotes are never appended, so an unquoted "1 2" becomes "12". Inside quotes,
    // spaces and commas are kept.
    for (const char c : text) {
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
                afterQuote = true;
            } else {
                current.value.append(c);
            }
        } else if (c == '"') {
            // A quote may only open a value that is still blank; "a\"b\"" and "\"a\"\"b\"" are
            // both rejected.
            if (afterQuote || !current.value.trimmed().isEmpty()) return false;
            inQuotes = true;
            current.quoted = true;
            current.value.clear();
        } else if (c == ',') {
            // Quoted values keep their content as written; unquoted ones lose any other
            // surrounding whitespace, such as tabs.
            if (!current.quoted) current.value = current.value.trimmed();
            params->append(current);
            // A fresh Param resets quoted, so "\"\"" stays a quoted empty value and is not counted
            // as omitted.
            current = Param();
            afterQuote = false;
        } else if (c != ' ') {
            if (afterQuote) return false;
            current.value.append(c);
        }
    }
    if (inQuotes) return false;
    // The last parameter has no comma after it and is appended here.
    params->append(current);
    return true;
}

Line parse(const QByteArray &body)
{
    Line line;
    qsizetype pos = 0;
    const qsizetype n = body.size();
    while (true) {
        skipSpaces(body, &pos);
        if (pos >= n) break;
        const char c = body.at(pos);
        Command cmd;
        if (c == ';') {
            ++pos;
            continue;
        }
        if (c == '+' || c == '^' || c == '$' || c == '*' || c == '%') {
            qsizetype end = pos + 1;
            while (end < n && isExtendedNameChar(body.at(end)))
                ++end;
            // A prefix with no name characters after it, such as a lone "+", is a syntax error.
            if (end == pos + 1) {
                line.ok = false;
                return line;
            }
            // Names are upper-cased so "+cpms" and "+CPMS" compare equal.
            cmd.name = body.mid(pos, end - pos).toUpper();
            pos = end;
            skipSpaces(body, &pos);
            if (pos < n && body.at(pos) == '?') {
                cmd.form = Form::Read;
                ++pos;
            } else if (pos < n && body.at(pos) == '=') {
                ++pos;
                skipSpaces(body, &pos);
                if (pos < n && body.at(pos) == '?') {
                    cmd.form = Form::Test;
                    ++pos;
                } else {
                    cmd.form = Form::Set;
                    QByteArray text;
                    // An open quote or a bad parameter list rejects the whole line, not just this
                    // command.
                    if (!takeUntilSemicolon(body, &pos, &text) || !splitParams(text, &cmd.params)) {
                        line.ok = false;
                        return line;
                    }
                }
            }
            skipSpaces(body, &pos);
            // An extended command must end at ';' or at the end of the line; "+CMEE=1E0" fails
            // here.
            if (pos < n && body.at(pos) != ';') {
                line.ok = false;
                return line;
            }
        } else if (c == '&' || isLetter(c)) {
            qsizetype end = pos + 1;
            if (c == '&') {
                if (end >= n || !isLetter(body.at(end))) {
                    line.ok = false;
                    return line;
                }
                ++end;
            }
            // Only the letter, or '&' and its letter, forms the name. Digits are read below, so
            // "E0V1" gives two commands.
            cmd.name = body.mid(pos, end - pos).toUpper();
            pos = end;
            // Upper-casing happens first, so "s3=13" is read as S3 as well.
            if (cmd.name == "S") {
                // S-parameters: "S3=13", "S3?"
                qsizetype digitsEnd = pos;
                while (digitsEnd < n && isDigit(body.at(digitsEnd)))
                    ++digitsEnd;
                if (digitsEnd == pos) {
                    line.ok = false;
                    return line;
                }
                cmd.name += body.mid(pos, digitsEnd - pos);
                pos = digitsEnd;
                if (pos < n && body.at(pos) == '?') {
                    cmd.form = Form::Read;
                    ++pos;
                } else if (pos < n && body.at(pos) == '=') {
                    ++pos;
                    qsizetype valueEnd = pos;
                    // A value with no digits ("S3=") still gives the Set form, with one omitted
                    // parameter.
                    while (valueEnd < n && isDigit(body.at(valueEnd)))
                        ++valueEnd;
                    cmd.form = Form::Set;
                    cmd.params.append(Param{body.mid(pos, valueEnd - pos), false});
                    pos = valueEnd;
                }
            } else if (cmd.name == "D") {
                // Dialling takes the rest of the line.
                cmd.form = Form::Set;
                // The dial string may hold ';' and anything else. pos jumps to the end, so no
                // command can follow it.
                cmd.params.append(Param{body.mid(pos), false});
                pos = n;
            } else {
                qsizetype digitsEnd = pos;
                while (digitsEnd < n && isDigit(body.at(digitsEnd)))
                    ++digitsEnd;
                // Without digits the number stays -1, so "E" and "E0" can be told apart.
                if (digitsEnd > pos) cmd.number = body.mid(pos, digitsEnd - pos).toInt();
                pos = digitsEnd;
            }
        } else {
            line.ok = false;
            return line;
        }
        // Basic commands need no ';' after them; the loop goes straight on to the next character.
        line.commands.append(cmd);
    }
    return line;
}

} // namespace at
