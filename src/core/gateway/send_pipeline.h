#pragma once

#include <QList>
#include <QString>

// What became of one message started through a SendPipeline.
struct PipelineVerdict
{
    int ticket = 0;
    int errorCode = 0;     // 0: accepted; else as SmsEngine::errorCode()
    int parts = 0;         // the SMS accepted (0 unless errorCode is 0)
    QList<int> references; // as SmsEngine::sentReferences() would give them
    QString answer;        // the engine's own words on a failure (a gateway's answer text); may be empty
};

// An engine that can keep several messages in flight: a mailing starts messages while earlier ones still
// await their verdict, so it runs at the engine's pace, not at one round trip per message. The rules stay
// those of sendMessage(): every started message gets exactly one verdict; a message whose request was
// written and whose answer was lost is of unknown fate and is never sent again by the engine.
// Found on an engine by dynamic_cast; engines without it send one message per sendMessage().
class SendPipeline
{
public:
    virtual ~SendPipeline() = default;

    // How many messages a mailing should keep in flight.
    virtual int pipelineDepth() const = 0;
    // Starts sending the text to the number with the engine's current message settings. Its verdict comes
    // from takeVerdicts(), also when it fails at once.
    virtual void startMessage(int ticket, const QString &number, const QString &text) = 0;
    // Messages started whose verdict was not yet taken.
    virtual int outstanding() const = 0;
    // Waits, with the event loop turning, until at least one verdict is there (at once when one is, or when
    // nothing is outstanding) and hands over all there are, in the order they came.
    virtual QList<PipelineVerdict> takeVerdicts() = 0;

protected:
    SendPipeline() = default;
};
