/*
 * Folds CRLF, then lone CR, into LF before decoding Windows-1251 bytes.
 */
#include "gui/common/display_text.h"

#include "core/text/cp1251.h"

QString displayText(const QByteArray &cp1251Text)
{
    QByteArray t = cp1251Text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return cp1251::toUnicode(t);
}
