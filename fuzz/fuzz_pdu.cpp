// libFuzzer target for pdu::decode. The input is tried twice: as the hex text a phone would send (so broken
// hex is exercised) and as raw octets turned into hex (so the fuzzer mutates PDU fields directly).
//
// Whatever decodes is also sent back through the encoders, which must accept it and give the same text back:
// a decoded text always fits its own coding, and partCount must agree with the parts encodeSubmit makes.

#include "core/modem/pdu.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void reencode(const pdu::Message &m)
{
    pdu::SubmitRequest request;
    request.destination = "+79161234567";
    request.text = m.text;
    request.coding = m.coding;
    request.validity = m.validity;
    request.concatReference = m.concat.reference & 0xFF;
    const pdu::SubmitResult result = pdu::encodeSubmit(request);
    check(result.error == pdu::Error::None);
    check(result.parts.size() == pdu::partCount(m.text, m.coding));

    QString joined;
    for (const pdu::EncodedPart &part : result.parts) {
        check(part.tpduLength == (part.hex.size() - 2) / 2);
        const pdu::DecodeResult back = pdu::decode(part.hex);
        check(back.error == pdu::Error::None);
        check(back.message.kind == pdu::Message::Kind::Submit);
        check(back.message.coding == m.coding);
        joined += back.message.text;
    }
    check(joined == m.text);
}

void run(const QByteArray &hex)
{
    const pdu::DecodeResult r = pdu::decode(hex);
    if (r.error == pdu::Error::None) reencode(r.message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    run(bytes);
    run(bytes.toHex().toUpper());
    return 0;
}
