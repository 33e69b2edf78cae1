// Sending a message: its parts, the pauses between them, and the retries that keep it going out once.
#include "core/modem/modem_engine_p.h"

#include "core/modem/at_parsers.h"

#include <QRegularExpression>
#include <algorithm>

using engine_error::EngineError;

bool ModemEngine::Impl::sendMessage(const QString &number, const QString &text)
{
    Call call(*this);
    if (!call) return fail(EngineError::Busy);
    static const QRegularExpression numberForm(QStringLiteral("^\\+?[0-9]{1,20}$"));
    if (!numberForm.match(number).hasMatch()) return fail(EngineError::InvalidNumber);
    if (state != ConnectionState::Connected || !m_transport.isOpen()) return refuseUnlessConnected();

    pdu::SubmitRequest request;
    request.destination = number;
    request.text = text;
    // The same rule the window counts parts by.
    request.coding = pdu::submitCoding(text, settings.character == character_set::Ucs2);
    request.flash = settings.flash;
    request.statusReport = settings.statusReportRequest;
    request.validity = pdu::relativeValidity(settings.validity);
    request.concatReference = m_nextReference;
    request.concatenate = settings.longMessage != long_message::SeparateParts;
    if (settings.longMessage == long_message::SinglePart && pdu::partCount(text, request.coding) > 1)
        return fail(EngineError::MessageTooLong);
    const pdu::SubmitResult encoded = pdu::encodeSubmit(request);
    switch (encoded.error) {
    case pdu::Error::None:
        break;
    case pdu::Error::BadNumber:
    case pdu::Error::EmptyNumber:
        return fail(EngineError::InvalidNumber);
    case pdu::Error::TooLong:
        return fail(EngineError::MessageTooLong);
    default:
        return fail(EngineError::EncodingFailed);
    }
    if (encoded.parts.isEmpty()) return fail(EngineError::EncodingFailed);
    if (encoded.parts.size() > 1) m_nextReference = (m_nextReference + 1) % 256;

    // SendDelay also keeps apart two messages sent one after the other.
    m_sentParts = 0;
    m_sentReferences.clear();
    // Switched on since the connection: the phone is asked to hand the reports over before they come.
    if (settings.statusReportRequest && !m_routeAsked) {
        const at::Reply routed = routeReports();
        if (!routed.ok()) return failWith(routed);
    }
    if (m_sinceLastSend.isValid() && m_sinceLastSend.elapsed() < settings.sendDelay &&
        !pause(int(settings.sendDelay - m_sinceLastSend.elapsed())))
        return fail(pauseFailure());

    // Exactly once: a part is tried again only after a verdict that it was refused, or when its PDU never
    // reached the phone. A part whose PDU was written and whose verdict never came may have gone: nothing
    // of the message is sent any more, and it is reported as of unknown fate, even when earlier parts were
    // confirmed.
    const int unknownFate = engine_error::code(EngineError::UnknownFate);
    const int cancelled = engine_error::code(EngineError::Cancelled);
    int failure = 0;
    for (qsizetype i = 0; i < encoded.parts.size() && failure == 0; ++i) {
        if (i > 0 && !pause(settings.sendDelay)) {
            failure = pauseFailure();
            break;
        }
        for (int attempt = 0; attempt <= std::max(0, settings.sendRetry); ++attempt) {
            if (attempt > 0 && !pause(settings.sendDelay)) {
                failure = pauseFailure();
                break;
            }
            const PartOutcome outcome = submitPart(encoded.parts.at(i));
            failure = outcome.code;
            if (failure == 0) {
                ++m_sentParts;
                m_sentReferences.append(outcome.reference);
                break;
            }
            // No retry of a part that may have gone, after cancel(), or on a line that is gone.
            if (failure == unknownFate || failure == cancelled || !m_transport.isOpen()) break;
        }
    }
    m_sinceLastSend.start();
    // Sending the message again would repeat the parts the recipient already has.
    if (failure != 0 && failure != unknownFate && m_sentParts > 0)
        failure = engine_error::code(EngineError::PartlySent);
    if (failure != 0) return fail(failure);
    // After a failure the phone may need bringing back in step first: the next refresh reads them.
    readStoredReports();
    return succeed();
}

ModemEngine::Impl::PartOutcome ModemEngine::Impl::submitPart(const pdu::EncodedPart &part)
{
    if (m_cancelled) return {engine_error::code(EngineError::Cancelled), false};
    // The channel resynchronises first when anything earlier left the phone's state uncertain, and sends
    // ESC itself when the prompt does not come.
    const at::Reply prompt = m_channel.commandForPrompt("AT+CMGS=" + QByteArray::number(part.tpduLength));
    if (prompt.status != at::Status::Prompt) return {codeFor(prompt), false};
    if (m_cancelled) {
        m_channel.cancelInput();
        m_channel.markUnsynced();
        return {engine_error::code(EngineError::Cancelled), false};
    }
    const at::Reply submitted = m_channel.submitPdu(part.hex);
    if (!submitted.written) return {codeFor(submitted), false};
    switch (submitted.status) {
    case at::Status::Ok:
        return {0, true, at::parse::cmgs(submitted.lines).value_or(-1)};
    case at::Status::Error:
    case at::Status::CmeError:
    case at::Status::CmsError:
        // The phone's verdict: refused, not sent.
        return {codeFor(submitted), true};
    default:
        // Written, and no verdict: time-out, line lost.
        return {engine_error::code(EngineError::UnknownFate), true};
    }
}
