// libFuzzer target for a status report as the phone routes it: "+CDS: <length>" and the PDU line, read with
// pdu::decodeRouted. The first input byte is the length the header gives; the rest is the PDU, tried as the
// hex text a phone sends and as raw octets turned into hex.
//
// A report that decodes must survive being built again from its fields: the simulator's encoder and the
// decoder agree on the reference, the recipient's digits and the status, so neither drifts.

#include "core/modem/pdu.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

bool isNumber(const QString &text)
{
    const QStringView digits = text.startsWith(u'+') ? QStringView(text).mid(1) : QStringView(text);
    if (digits.isEmpty() || digits.size() > 20) return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void run(const QByteArray &hex, int length)
{
    const pdu::DecodeResult r = pdu::decodeRouted(hex, length);
    if (r.error != pdu::Error::None || r.message.kind != pdu::Message::Kind::StatusReport) return;
    const pdu::Message &m = r.message;
    check(m.messageReference >= 0 && m.messageReference <= 0xFF);
    check(m.status >= 0 && m.status <= 0xFF);
    (void)pdu::deliveryStatus(m.status);
    if (!isNumber(m.address.value)) return;

    pdu::StatusReportRequest again;
    again.reference = m.messageReference;
    again.recipient = m.address.value;
    again.submitted = m.timestamp;
    again.reached = m.discharge;
    again.status = m.status;
    const QByteArray rebuilt = pdu::encodeStatusReport(again);
    const pdu::DecodeResult back = pdu::decode(rebuilt);
    check(back.error == pdu::Error::None);
    check(back.message.kind == pdu::Message::Kind::StatusReport);
    check(back.message.messageReference == m.messageReference);
    check(back.message.status == m.status);
    check(back.message.address.value == m.address.value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const int length = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    run(bytes, length);
    run(bytes.toHex().toUpper(), length);
    return 0;
}
