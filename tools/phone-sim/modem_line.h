#pragma once

// The serial side of the phone: assembles command lines from the bytes the client writes, echoes them,
// collects the PDU after a "> " prompt, and passes the phone's replies back, through the faults a test asked
// for.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class Phone;

class ModemLine : public QObject
{
    Q_OBJECT
public:
    explicit ModemLine(Phone *phone, QObject *parent = nullptr);

    // Bytes the client wrote to the port.
    void receive(const QByteArray &bytes);
    // The client closed the port: a half-typed line, an open prompt and replies not yet sent are dropped.
    void reset();

    // Faults.
    // The next `commands` command lines get neither echo nor reply, as from a phone that hangs.
    void silence(int commands) { m_silence = commands; }
    // Every reply leaves this many milliseconds after its command; the phone reads no input meanwhile.
    void setDelay(int ms) { m_delayMs = ms; }
    // The phone's own time to answer: each final result, a send's verdict and the "> " prompt leave this many
    // milliseconds after their command, on top of any delay above; the phone reads no input meanwhile.
    void setLatency(int ms) { m_latencyMs = ms; }
    int latency() const { return m_latencyMs; }
    // Bytes sent just before the next reply.
    void injectGarbage(const QByteArray &bytes) { m_garbage += bytes; }
    // An unsolicited result code, already framed, sent at once (between replies).
    void sendUnsolicited(const QByteArray &framed);
    // The next PDU sent after a prompt is taken (and logged as submitted) at once, but its verdict leaves
    // ms later; the phone reads no input meanwhile, as one busy with the network.
    void answerNextSendAfter(int ms) { m_lateVerdictMs = ms; }
    // The next PDU sent after a prompt is taken, then the line is hung up before any verdict.
    void hangUpAfterNextSend() { m_hangUpAfterSend = true; }

    int silencedCommandsLeft() const { return m_silence; }

    // Answers given (command lines, prompts, verdicts on a PDU) since the last clearCounts().
    qint64 replies() const { return m_replies; }
    void clearCounts() { m_replies = 0; }
    // The command lines the phone took, as typed after "AT" (with "AT" put back), oldest first: at most the
    // last MaxHeard.
    static constexpr int MaxHeard = 10000;
    const QList<QByteArray> &heard() const { return m_heard; }
    void clearHeard() { m_heard.clear(); }

signals:
    void transmit(const QByteArray &bytes);
    // hangUpAfterNextSend() came true: the terminal is to be hung up.
    void hangUpRequested();

private:
    void process();
    void executeLine(const QByteArray &body, bool silenced);
    void reply(const QByteArray &bytes, int delayMs = -1);
    void finishSend();
    void echo(char c);
    void flush();

    Phone *m_phone;
    QByteArray m_input;    // received, not yet processed (while a slow reply is pending)
    QByteArray m_line;     // the command line being typed
    QByteArray m_pdu;      // the PDU being typed after the prompt
    QByteArray m_lastBody; // for "A/"
    QByteArray m_out;      // echo and replies of this round, sent together
    bool m_lineSilenced = false;
    int m_silence = 0;
    int m_delayMs = 0;
    int m_latencyMs = 0;
    qint64 m_replies = 0;
    QList<QByteArray> m_heard;
    int m_lateVerdictMs = 0;
    bool m_hangUpAfterSend = false;
    QByteArray m_garbage;
    QByteArray m_delayed;
    QTimer m_delayTimer;
};
