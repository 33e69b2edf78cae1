// libFuzzer target: the phone's bytes through the line splitter, the final-result and notice tables and
// every reply parser. None of them may crash, hang or read out of bounds, whatever a phone sends.

#include "core/modem/at_line.h"
#include "core/modem/at_parsers.h"
#include "core/modem/phonebook_parsers.h"
#include "core/modem/ussd.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // The first byte cuts the rest into pieces of varying size, as a serial port delivers them.
    const int piece = input.isEmpty() ? 1 : 1 + static_cast<unsigned char>(input.at(0)) % 17;
    at::LineSplitter splitter;
    QList<QByteArray> lines;
    for (qsizetype at = 1; at < input.size(); at += piece) {
        splitter.append(input.mid(at, piece));
        while (const std::optional<QByteArray> line = splitter.takeLine())
            lines.append(*line);
        (void)splitter.atPrompt();
    }

    for (const QByteArray &line : lines) {
        (void)at::finalResult(line);
        (void)at::notice(line);
        (void)at::notice(line, "+CPIN");
        (void)at::replyPrefix(line);
        (void)at::parse::cdsLength(line);
        (void)at::parse::storedNotice(line);
        // A USSD answer's text in every coding, as each form of the phone would have it.
        if (const std::optional<ussd::Result> answer = ussd::cusd(line)) {
            (void)ussd::decodeText(answer->str, answer->dcs, ussd::TextForm::Plain);
            (void)ussd::decodeText(answer->str, answer->dcs, ussd::TextForm::PackedHex);
        }
    }

    (void)at::parse::cpmsRead(lines);
    (void)at::parse::cpmsTest(lines);
    (void)at::parse::cmgl(lines);
    (void)at::parse::copsRead(lines);
    (void)at::parse::cbc(lines);
    (void)at::parse::cgsn(lines);
    (void)at::parse::cimi(lines);
    (void)at::parse::cgmm(lines);
    (void)at::parse::cgmi(lines);
    (void)at::parse::cpin(lines);
    (void)at::parse::cmgs(lines);
    (void)at::parse::cmgr(lines);
    (void)at::parse::cnmiTest(lines);
    (void)at::parse::cpbsTest(lines);
    (void)at::parse::cpbrTest(lines);
    (void)at::parse::cscsRead(lines);
    for (const at::parse::BookEntry &entry : at::parse::cpbr(lines)) {
        (void)at::parse::phoneText(entry.number, true);
        (void)at::parse::phoneText(entry.text, true);
    }
    return 0;
}
