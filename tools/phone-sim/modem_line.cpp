#include "modem_line.h"

#include "phone.h"

#include <utility>

namespace {

constexpr char kCr = '\r'; // S3, ends a command line
constexpr char kLf = '\n'; // S4, ignored after the CR many clients add
constexpr char kTab = '\t';
constexpr char kBackspace = 0x08; // S5, edits the line
constexpr char kDelete = 0x7F;    // what terminals send for backspace
constexpr char kCtrlZ = 0x1A;     // ends the PDU after the prompt: send it
constexpr char kEscape = 0x1B;    // ends the PDU after the prompt: forget it
constexpr int kMaxLine = 4096;    // a longer line is noise, not a command

// Where "AT" starts a command; the bytes before it are line noise the phone skips.
qsizetype commandStart(const QByteArray &line)
{
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if ((line.at(i) == 'A' || line.at(i) == 'a') && (line.at(i + 1) == 'T' || line.at(i + 1) == 't'))
            return i;
    }
    return -1;
}

} // namespace

ModemLine::ModemLine(Phone *phone, QObject *parent) : QObject(parent), m_phone(phone)
{
    m_delayTimer.setSingleShot(true);
    connect(&m_delayTimer, &QTimer::timeout, this, [this] {
        const QByteArray bytes = m_delayed;
        m_delayed.clear();
        emit transmit(bytes);
        process();
    });
}

void ModemLine::receive(const QByteArray &bytes)
{
    m_input += bytes;
    if (!m_delayTimer.isActive()) process();
}

void ModemLine::reset()
{
    m_input.clear();
    m_line.clear();
    m_pdu.clear();
    m_out.clear();
    m_delayed.clear();
    m_delayTimer.stop();
    m_lineSilenced = false;
    m_phone->portClosed();
}

void ModemLine::sendUnsolicited(const QByteArray &framed)
{
    flush();
    emit transmit(framed);
}

void ModemLine::echo(char c)
{
    if (m_phone->echo() && !m_lineSilenced) m_out += c;
}

void ModemLine::flush()
{
    if (m_out.isEmpty()) return;
    const QByteArray bytes = m_out;
    m_out.clear();
    emit transmit(bytes);
}

void ModemLine::process()
{
    qsizetype pos = 0;
    while (pos < m_input.size() && !m_delayTimer.isActive()) {
        const char c = m_input.at(pos++);
        if (m_phone->awaitingPdu()) {
            if (c == kCtrlZ) {
                finishSend();
            } else if (c == kEscape) {
                m_pdu.clear();
                reply(m_phone->cancelPdu());
            } else {
                echo(c);
                if (m_pdu.size() < kMaxLine) m_pdu += c;
            }
            continue;
        }
        if (c == kLf && m_line.isEmpty()) {
            echo(c);
            continue;
        }
        if (m_line.isEmpty()) m_lineSilenced = m_silence > 0;
        echo(c);
        if (c == kCr) {
            const QByteArray line = m_line;
            const bool silenced = m_lineSilenced;
            m_line.clear();
            // A strict phone takes a line only when it starts with AT: one with ESC or noise before it is
            // ignored whole.
            const qsizetype start = commandStart(line);
            if (start >= 0 && (start == 0 || !m_phone->quirks().strictLine))
                executeLine(line.mid(start + 2), silenced);
            m_lineSilenced = false;
            continue;
        }
        if (c == kBackspace || c == kDelete) {
            m_line.chop(1);
            continue;
        }
        // Its line editor drops TAB and LF inside a line, as V.250 has control characters ignored.
        if ((c == kTab || c == kLf) && m_phone->quirks().strictLine) continue;
        if (m_line.size() < kMaxLine) m_line += c;
        // "A/" repeats the previous command line at once, without a CR (V.250 5.2.4).
        if (m_line.size() >= 2 && m_line.at(m_line.size() - 1) == '/' &&
            (m_line.at(m_line.size() - 2) == 'A' || m_line.at(m_line.size() - 2) == 'a')) {
            const bool silenced = m_lineSilenced;
            m_line.clear();
            executeLine(m_lastBody, silenced);
            m_lineSilenced = false;
        }
    }
    m_input.remove(0, pos);
    flush();
}

void ModemLine::finishSend()
{
    const QByteArray typed = m_pdu;
    m_pdu.clear();
    const QByteArray verdict = m_phone->finishPdu(typed);
    if (m_hangUpAfterSend) {
        m_hangUpAfterSend = false;
        flush();
        emit hangUpRequested();
        return;
    }
    const int late = std::exchange(m_lateVerdictMs, 0);
    reply(verdict, late > 0 ? late : -1);
}

void ModemLine::executeLine(const QByteArray &body, bool silenced)
{
    m_heard.append("AT" + body);
    if (m_heard.size() > MaxHeard) m_heard.removeFirst();
    if (silenced) {
        --m_silence;
        return;
    }
    m_lastBody = body;
    reply(m_phone->execute(body));
}

void ModemLine::reply(const QByteArray &bytes, int delayMs)
{
    if (bytes.isEmpty()) return;
    ++m_replies;
    const QByteArray out = m_garbage + bytes;
    m_garbage.clear();
    const int delay = (delayMs >= 0 ? delayMs : m_delayMs) + m_latencyMs;
    if (delay > 0) {
        flush();
        m_delayed = out;
        m_delayTimer.start(delay);
        return;
    }
    m_out += out;
}
