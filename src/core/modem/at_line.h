#pragma once

#include <QByteArray>
#include <optional>

// The line level of the AT protocol: cutting the phone's bytes into lines and telling final results and
// unsolicited notices from the information lines of a reply.
namespace at {

enum class FinalKind { Ok, Error, CmeError, CmsError };

struct FinalResult
{
    FinalKind kind = FinalKind::Ok;
    int code = -1; // +CME / +CMS error number; -1 when the phone gave none or gave it in words
};

// The final result a line stands for, or nothing when the line is not one.
std::optional<FinalResult> finalResult(const QByteArray &line);

enum class Notice {
    None,         // part of a reply
    Line,         // a notice of one line
    LineWithBody, // a notice whose next line belongs to it (the PDU after +CMT: / +CDS:)
};

// Whether the line is a notice the phone sends on its own. `replyPrefix` is the prefix of the information
// lines the pending command expects ("+CPIN" while AT+CPIN? waits): such a line is part of the reply even
// when the same line can also arrive unasked.
Notice notice(const QByteArray &line, const QByteArray &replyPrefix = {});

// The prefix of the information lines a command answers with: "AT+CPMS?" -> "+CPMS", "AT&F" -> "".
QByteArray replyPrefix(const QByteArray &command);

// Cuts received bytes into lines. CR, LF and CR LF each end a line; empty lines are dropped; surrounding
// blanks are trimmed. The unterminated rest is kept for the next bytes.
class LineSplitter
{
public:
    void append(const QByteArray &bytes);
    // The next complete line, or nothing.
    std::optional<QByteArray> takeLine();
    // Whether the unterminated rest is the text-input prompt "> " of AT+CMGS.
    bool atPrompt() const;
    // Whether an unterminated rest other than blanks is waiting for its line end.
    bool hasPartialLine() const { return !m_buffer.trimmed().isEmpty(); }
    void clear();

private:
    QByteArray m_buffer;
};

} // namespace at
