/*
 * Converts between Qt's Unicode widgets and the Windows-1251 bytes the rest of the program works
 * with, and reports the outcome of loading a file through the shell's status panel or a warning.
 * Memo text leaves with CR LF line ends and comes back with CR LF, LF or a lone CR all turned into
 * LF. Lists map one entry to one byte line. The report helpers stay silent when there is nothing
 * to tell, so a caller can call them after every load.
 */
#include "gui/views/editor_support.h"

#include "core/text/cp1251.h"
#include "core/text/text_files.h"
#include "gui/common/messages.h"
#include "gui/common/shell.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace views {

void reportReplacedCharacters(Shell &shell, int replaced)
{
    // Zero or a negative count says nothing; a count of 3 puts a message naming 3 into the status
    // panel.
    if (replaced <= 0) return;
    shell.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kReplacedCharacters).arg(replaced)));
}

QByteArray refusalReason(TextFileStatus status, const TextFileLimits &limits)
{
    switch (status) {
    case TextFileStatus::TooLarge:
        // The byte limit is shown in whole megabytes by integer division: a maxBytes of 16777216
        // gives 16.
        return cp1251::fromUnicode(
            QString::fromUtf8(msg::kFileTooLarge).arg(limits.maxBytes / (1024 * 1024)));
    case TextFileStatus::LineTooLong:
        return cp1251::fromUnicode(QString::fromUtf8(msg::kLineTooLong).arg(limits.maxLineCharacters));
    // Ok and Unreadable both end in an empty result, which reportRefusedFile takes as nothing to
    // report.
    case TextFileStatus::Ok:
    case TextFileStatus::Unreadable:
        break;
    }
    return {};
}

void reportRefusedFile(Shell &shell, TextFileStatus status, const TextFileLimits &limits)
{
    const QByteArray reason = refusalReason(status, limits);
    if (reason.isEmpty()) return;
    shell.warn(cp1251::fromUtf8(msg::kFileNotLoaded) + reason + '.');
}

bool saveUnderDialogName(const QString &dialogName, const QByteArray &bytes)
{
    // An empty name writes nothing and returns false.
    if (dialogName.isEmpty()) return false;
    return writeTextFile(withTxtSuffix(dialogName), bytes);
}

QList<QByteArray> memoLines(const QPlainTextEdit *memo)
{
    QList<QByteArray> lines;
    const QTextDocument *doc = memo->document();
    lines.reserve(doc->blockCount());
    // Each text block gives one line: a memo holding "a\nb\n" has the blocks "a", "b" and "", and
    // the last one is dropped below.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.append(cp1251::fromUnicode(b.text()));
    // A memo ending in a line break has no final empty line of its own.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray memoText(const QPlainTextEdit *memo)
{
    QByteArray text = cp1251::fromUnicode(memo->toPlainText());
    // "a\nb" leaves as "a\r\nb".
    text.replace("\n", "\r\n");
    return text;
}

void setMemoText(QPlainTextEdit *memo, const QByteArray &text)
{
    QByteArray t = text;
    // CR LF has to become LF before lone CRs are replaced: done the other way round, "a\r\nb"
    // would turn into "a\n\nb", with an empty line added.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    memo->setPlainText(cp1251::toUnicode(t));
}

void setMemoLines(QPlainTextEdit *memo, const QList<QByteArray> &lines)
{
    // This is the inverse of memoLines, except for the final empty line that memoLines drops.
    setMemoText(memo, lines.join("\r\n"));
}

QList<QByteArray> listLines(const QListWidget *list)
{
    QList<QByteArray> lines;
    const int n = list->count();
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines.append(cp1251::fromUnicode(list->item(i)->text()));
    return lines;
}

void setListLines(QListWidget *list, const QList<QByteArray> &lines)
{
    QStringList shown;
    shown.reserve(lines.size());
    for (const QByteArray &line : lines)
        shown.append(cp1251::toUnicode(line));
    list->clear();
    list->addItems(shown);
}

} // namespace views
