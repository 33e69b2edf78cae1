#include "gui/views/editor_support.h"

#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

namespace views {

void reportReplacedCharacters(Tf &f, int replaced)
{
    if (replaced <= 0) return;
    f.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kReplacedCharacters).arg(replaced)));
}

QByteArray refusalReason(TextFileStatus status, const TextFileLimits &limits)
{
    switch (status) {
    case TextFileStatus::TooLarge:
        return cp1251::fromUnicode(
            QString::fromUtf8(msg::kFileTooLarge).arg(limits.maxBytes / (1024 * 1024)));
    case TextFileStatus::LineTooLong:
        return cp1251::fromUnicode(QString::fromUtf8(msg::kLineTooLong).arg(limits.maxLineCharacters));
    case TextFileStatus::Ok:
    case TextFileStatus::Unreadable:
        break;
    }
    return {};
}

void reportRefusedFile(Tf &f, TextFileStatus status, const TextFileLimits &limits)
{
    const QByteArray reason = refusalReason(status, limits);
    if (reason.isEmpty()) return;
    f.warn(cp1251::fromUtf8(msg::kFileNotLoaded) + reason + '.');
}

bool saveUnderDialogName(const QString &dialogName, const QByteArray &bytes)
{
    if (dialogName.isEmpty()) return false;
    return WriteTextFile(WithTxtSuffix(dialogName), bytes);
}

} // namespace views
