#include "core/text/compress.h"

#include "core/text/regex.h"

namespace {

// The fifteen characters that shed the spaces around them.
const char kSpacedPunctuation[] = R"( *([-+=/\\,!?:;\."'()]) *)";
// Characters followed by a word character get a space after them ...
const char kSpaceAfter[] = R"(([-,:;!}\?\.\)\]])(\w))";
// ... and characters preceded by one get a space before them.
const char kSpaceBefore[] = R"((\w)([-\(\[{]))";

} // namespace

QByteArray CompressText(const QByteArray &text)
{
    return RegexReplaceAll(text, kSpacedPunctuation, "\\1");
}

QByteArray DeCompressText(const QByteArray &text)
{
    return RegexReplaceAll(RegexReplaceAll(text, kSpaceAfter, "\\1 \\2"), kSpaceBefore, "\\1 \\2");
}
