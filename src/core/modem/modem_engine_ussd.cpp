// USSD: a request, the network's answer that comes as a notice, and the session's end.
#include "core/modem/modem_engine_p.h"

#include "core/modem/ussd.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

using engine_error::EngineError;

namespace {

Q_LOGGING_CATEGORY(lcUssd, "palomir.ussd")

// The wait when none usable is given: what phones that answer late need.
constexpr int kDefaultWait = 30000;
// Answers kept until a call takes them: a network that floods the line must not fill the memory.
constexpr int kMaxKept = 16;

ussd::Form otherForm(ussd::Form form)
{
    return form == ussd::Form::PackedHex ? ussd::Form::Text : ussd::Form::PackedHex;
}

UssdReply::Kind kindOf(int status)
{
    switch (status) {
    case 0:
        return UssdReply::Kind::Answer;
    case 1:
        return UssdReply::Kind::Menu;
    case 2:
        return UssdReply::Kind::Ended;
    case 3:
        return UssdReply::Kind::OtherClient;
    case 4:
        return UssdReply::Kind::NotSupported;
    default:
        return UssdReply::Kind::NetworkTimeout;
    }
}

} // namespace

void ModemEngine::Impl::onUssdNotice(const QByteArray &line)
{
    if (!line.startsWith("+CUSD:")) return;
    if (m_ussdNotices.size() < kMaxKept) m_ussdNotices.append(line);
    // A waiting call goes on at once.
    if (m_busy && m_pause) m_pause->quit();
}

std::optional<ussd::Result> ModemEngine::Impl::awaitUssd(int ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        while (!m_ussdNotices.isEmpty()) {
            const QByteArray line = m_ussdNotices.takeFirst();
            const std::optional<ussd::Result> result = ussd::cusd(line);
            if (!result) {
                qCWarning(lcUssd) << "unreadable answer:" << line;
                continue;
            }
            // Some phones first say "done" with no text, and the text follows.
            if (result->status == 0 && result->str.isEmpty()) continue;
            return result;
        }
        const qint64 left = ms - waited.elapsed();
        if (left <= 0 || !pause(int(left))) return std::nullopt;
    }
}

void ModemEngine::Impl::closeUssd()
{
    m_ussdOpen = false;
    if (!m_transport.isOpen()) return;
    // The phone is told even when it has nothing open: an answer still on its way must not hold it.
    const at::Reply reply = m_channel.command("AT+CUSD=2");
    if (!reply.ok()) qCInfo(lcUssd) << "AT+CUSD=2 not taken:" << int(reply.status) << reply.code;
    m_ussdNotices.clear();
}

UssdReply ModemEngine::Impl::ussd(const QString &text, int waitMs)
{
    Call call(*this);
    if (!call) return ussdFailure(engine_error::code(EngineError::Busy));
    if (state != ConnectionState::Connected || !m_transport.isOpen()) {
        refuseUnlessConnected();
        return {UssdReply::Kind::Failed, {}, error};
    }
    const int wait = waitMs > 0 && waitMs <= at::MaxTimeout ? waitMs : kDefaultWait;

    int refusal = 0; // the phone's refusal of the last form tried
    bool notSupported = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ussd::Form form = attempt == 0 ? m_ussdForm : otherForm(m_ussdForm);
        const std::optional<QByteArray> str = ussd::requestString(text, form);
        if (!str) continue;
        m_ussdNotices.clear();
        const at::Reply reply =
            m_channel.command("AT+CUSD=1,\"" + *str + "\"," + QByteArray::number(ussd::kRequestCoding));
        if (reply.status == at::Status::Timeout || reply.status == at::Status::Closed ||
            reply.status == at::Status::Cancelled || reply.status == at::Status::Busy) {
            const int code = codeFor(reply);
            if (reply.status != at::Status::Closed) closeUssd();
            if (reply.status == at::Status::Cancelled) {
                fail(code);
                return {UssdReply::Kind::Cancelled, {}, code};
            }
            return ussdFailure(code);
        }
        if (!reply.ok()) {
            refusal = codeFor(reply);
            continue;
        }
        // A phone that answers before its OK puts the answer in the reply.
        for (qsizetype i = reply.lines.size() - 1; i >= 0; --i)
            if (reply.lines.at(i).startsWith("+CUSD:")) m_ussdNotices.prepend(reply.lines.at(i));

        const std::optional<ussd::Result> answer = awaitUssd(wait);
        if (!answer) {
            if (!m_transport.isOpen()) {
                m_ussdOpen = false;
                return ussdFailure(
                    engine_error::code(m_lostLine ? EngineError::LineHungUp : EngineError::NotConnected));
            }
            const bool cancelled = m_cancelled;
            closeUssd();
            fail(cancelled ? EngineError::Cancelled : EngineError::NoAnswer);
            return {cancelled ? UssdReply::Kind::Cancelled : UssdReply::Kind::NoAnswer, {}, error};
        }
        if (answer->status == 4) {
            // The phone may not have understood the form: the other one is worth its try.
            notSupported = true;
            refusal = 0;
            continue;
        }
        m_ussdForm = form;
        m_ussdOpen = answer->status == 1;
        const std::optional<QString> decoded = ussd::decodeText(
            answer->str, answer->dcs,
            form == ussd::Form::PackedHex ? ussd::TextForm::PackedHex : ussd::TextForm::Plain);
        succeed();
        if (!decoded) return {UssdReply::Kind::Undecodable, {}, 0};
        return {kindOf(answer->status), *decoded, 0};
    }
    m_ussdOpen = false;
    if (refusal != 0 && !notSupported) return ussdFailure(refusal);
    if (!notSupported) return ussdFailure(engine_error::code(EngineError::EncodingFailed));
    succeed();
    return {UssdReply::Kind::NotSupported, {}, 0};
}

void ModemEngine::Impl::endUssd()
{
    if (!m_ussdOpen) return;
    Call call(*this);
    if (!call) return;
    if (state != ConnectionState::Connected) {
        m_ussdOpen = false;
        return;
    }
    closeUssd();
}

UssdReply ModemEngine::ussd(const QString &text, int waitMs)
{
    const std::shared_ptr<Impl> d = m_d;
    return d->ussd(text, waitMs);
}

void ModemEngine::endUssd()
{
    const std::shared_ptr<Impl> d = m_d;
    d->endUssd();
}
