#include "core/modem/at_line.h"

#include <cctype>

namespace at {

namespace {

struct FinalEntry
{
    const char *text;
    FinalKind kind;
    bool numbered; // followed by ": n"
};

// Final result codes; each ends the reply of a command.
constexpr FinalEntry Finals[] = {
    {"OK", FinalKind::Ok, false},               // OK
    {"ERROR", FinalKind::Error, false},         // ERROR
    {"+CME ERROR:", FinalKind::CmeError, true}, // +CME ERROR: 10
    {"+CMS ERROR:", FinalKind::CmsError, true}, // +CMS ERROR: 321
    {"COMMAND NOT SUPPORT", FinalKind::Error,
     false}, // COMMAND NOT SUPPORT   (some 3G modems, unknown command)
    {"TOO MANY PARAMETERS", FinalKind::Error, false}, // TOO MANY PARAMETERS   (the same modems)
};

struct NoticeEntry
{
    const char *text;
    Notice kind;
    bool whole; // the line is exactly the text (else the text starts it)
};

// Lines a phone sends on its own, between or inside replies.
constexpr NoticeEntry Notices[] = {
    {"+CMTI:", Notice::Line, false},        // +CMTI: "SM",3            a message was stored
    {"+CDSI:", Notice::Line, false},        // +CDSI: "SM",4            a status report was stored
    {"+CMT:", Notice::LineWithBody, false}, // +CMT: ,24  + PDU line    a message routed straight to us
    {"+CDS:", Notice::LineWithBody, false}, // +CDS: 25  + PDU line     a status report routed to us
    {"+CBM:", Notice::LineWithBody, false}, // +CBM: 88  + PDU line     a cell broadcast
    {"RING", Notice::Line, true},           // RING
    {"+CRING:", Notice::Line, false},       // +CRING: VOICE
    {"+CLIP:", Notice::Line, false},        // +CLIP: "+79161234567",145,,,,0
    {"+CCWA:", Notice::Line, false},        // +CCWA: "+79161234567",145,1
    {"+CREG:", Notice::Line, false},        // +CREG: 1
    {"+CGREG:", Notice::Line, false},       // +CGREG: 1
    {"+CEREG:", Notice::Line, false},       // +CEREG: 1
    {"+CUSD:", Notice::Line, false},        // +CUSD: 0,"Balance 10.00",15
    {"+CIEV:", Notice::Line, false},        // +CIEV: 2,3
    {"+CPIN:", Notice::Line, false},        // +CPIN: READY             the SIM came up after a restart
    {"+QIND:", Notice::Line, false},        // +QIND: SMS DONE
    {"+PACSP", Notice::Line, false},        // +PACSP1
    {"+STIN:", Notice::Line, false},        // +STIN: 25
    {"*EMRDY:", Notice::Line, false},       // *EMRDY: 1
    {"Call Ready", Notice::Line, true},     // Call Ready
    {"SMS Ready", Notice::Line, true},      // SMS Ready
    {"RDY", Notice::Line, true},            // RDY
    {"^", Notice::Line, false},             // ^RSSI: 15   ^BOOT:...   ^MODE: 5,4   (vendor status lines)
};

} // namespace

std::optional<FinalResult> finalResult(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    for (const FinalEntry &entry : Finals) {
        if (!entry.numbered) {
            if (text == entry.text) return FinalResult{entry.kind, -1};
            continue;
        }
        if (!text.startsWith(entry.text)) continue;
        bool ok = false;
        const int code = text.mid(qstrlen(entry.text)).trimmed().toInt(&ok);
        return FinalResult{entry.kind, ok && code >= 0 ? code : -1};
    }
    return std::nullopt;
}

Notice notice(const QByteArray &line, const QByteArray &replyPrefix)
{
    const QByteArray text = line.trimmed();
    if (!replyPrefix.isEmpty() && text.startsWith(replyPrefix)) {
        const QByteArray after = text.mid(replyPrefix.size());
        if (after.isEmpty() || after.startsWith(':')) return Notice::None;
    }
    for (const NoticeEntry &entry : Notices) {
        if (entry.whole ? text == entry.text : text.startsWith(entry.text)) return entry.kind;
    }
    return Notice::None;
}

QByteArray replyPrefix(const QByteArray &command)
{
    QByteArray text = command.trimmed();
    if (text.size() < 3 || qstrnicmp(text.constData(), "AT", 2) != 0) return {};
    const char lead = text.at(2);
    if (lead != '+' && lead != '^' && lead != '*' && lead != '$' && lead != '%') return {};
    int end = 3;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text.at(end))))
        ++end;
    return end > 3 ? text.mid(2, end - 2).toUpper() : QByteArray();
}

void LineSplitter::append(const QByteArray &bytes)
{
    m_buffer.append(bytes);
}

std::optional<QByteArray> LineSplitter::takeLine()
{
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < m_buffer.size(); ++i) {
            if (m_buffer.at(i) == '\r' || m_buffer.at(i) == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0) return std::nullopt;
        QByteArray line = m_buffer.left(end).trimmed();
        m_buffer.remove(0, end + 1);
        if (!line.isEmpty()) return line;
    }
}

bool LineSplitter::atPrompt() const
{
    return m_buffer.trimmed().startsWith('>');
}

void LineSplitter::clear()
{
    m_buffer.clear();
}

} // namespace at
