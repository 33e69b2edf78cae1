// The stop-list's commands on the incoming list and the "История" page.
#include "gui/history/stop_list_commands.h"
#include "core/directory/number_key.h"
#include "core/history/history.h"
#include "core/text/cp1251.h"
#include "core/text/text_files.h"

#include "gui/common/messages.h"
#include "gui/common/shell.h"
#include "gui/history/history_page.h"
#include "gui/inbox/inbox.h"
#include "gui/views/log_view.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

namespace {

// The action belongs to parent, its caption is decoded from UTF-8, and its object name lets a
// menu's action be found by name.
QAction *command(QObject *parent, const char *name, const char *caption)
{
    auto *action = new QAction(QString::fromUtf8(caption), parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// A line of an imported file names a number when, blanks, brackets and dashes dropped, it is an optional
// '+' and 5 to 15 digits, maybe followed by a separator and anything (a list file's entry).
QString numberOfLine(const QString &line)
{
    // Only the text before the first ';', '|', ',' or tab is checked, so "+7 (912) 555-12-34;Name"
    // is judged by its number part; a line with no separator is taken whole.
    const QString first = line.section(QRegularExpression(QStringLiteral("[;|,\\t]")), 0, 0);
    const QString key = normalizedNumber(first.trimmed());
    static const QRegularExpression number(QStringLiteral("^\\+?\\d{5,15}$"));
    // Anything that fails the pattern gives an empty string, which the import counts as a line
    // that is not a number.
    return number.match(key).hasMatch() ? key : QString();
}

} // namespace

// The sender command goes onto the incoming list's menu, after a separator, only when that menu
// exists, yet it is connected either way; the two history commands go to the page's menu in this
// order, the conversation's first.
StopListCommands::StopListCommands(Shell &shell, Inbox &inbox, HistoryPage &historyPage, LogView &log,
                                   QObject *parent)
    : QObject(parent), m_shell(shell), m_inbox(inbox), m_historyPage(historyPage), m_log(log)
{
    QAction *sender = command(this, "N1_1_StopList", msg::kStopListSenderCommand);
    if (QMenu *menu = m_inbox.menu()) {
        menu->addSeparator();
        menu->addAction(sender);
    }
    connect(sender, &QAction::triggered, this, &StopListCommands::stopListSenderClick);
    QAction *conversation = command(this, "N_HistoryStopList", msg::kStopListAddCommand);
    QAction *import = command(this, "N_HistoryStopImport", msg::kStopListImportCommand);
    m_historyPage.addCommand(conversation);
    m_historyPage.addCommand(import);
    connect(conversation, &QAction::triggered, this, &StopListCommands::historyStopListClick);
    connect(import, &QAction::triggered, this, &StopListCommands::historyStopImportClick);
}

// An empty number (no conversation shown) does nothing. The number is normalized before the
// lookup, so two spellings of one number match one entry; one already listed is only reported, not
// logged.
void StopListCommands::add(const QString &number)
{
    if (number.isEmpty()) return;
    history::History *h = m_shell.history();
    if (!h) {
        m_shell.setTrace(cp1251::fromUtf8(msg::kStopListNoHistory));
        return;
    }
    const QString key = normalizedNumber(number);
    if (h->isStopListed(key)) {
        m_shell.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kStopListAlready).arg(key)));
        return;
    }
    // A failed add returns silently: only a real addition reaches the log and the status line.
    if (!h->addToStopList(key, history::StopReason::Manual, QString(), QDateTime::currentDateTime())) return;
    const QByteArray line = cp1251::fromUnicode(QString::fromUtf8(msg::kStopListAdded).arg(key));
    m_log.addLogLine(line);
    m_shell.setTrace(line);
}

void StopListCommands::stopListSenderClick()
{
    const std::optional<InboxMessage> message = m_inbox.selectedMessage();
    // An unreadable message has no sender to list.
    if (message && message->readable) add(message->sender);
}

void StopListCommands::historyStopListClick()
{
    add(m_historyPage.conversationNumber());
}

void StopListCommands::historyStopImportClick()
{
    history::History *h = m_shell.history();
    if (!h) {
        m_shell.setTrace(cp1251::fromUtf8(msg::kStopListNoHistory));
        return;
    }
    const QString path = m_shell.askOpenFileName();
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const DecodedText decoded = decodeFileText(file.readAll());
    QStringList numbers;
    int notNumbers = 0;
    for (const QByteArray &line : splitLines(decoded.text)) {
        // Blank lines count neither as numbers nor as non-numbers.
        if (line.trimmed().isEmpty()) continue;
        const QString key = numberOfLine(cp1251::toUnicode(line));
        if (key.isEmpty())
            ++notNumbers;
        else
            numbers << key;
    }
    // The history answers with how many it added, negative on failure. With 10 numbers read, 7
    // added and 2 lines that were not numbers, the notice gets 7, 10 - 7 = 3 and 2.
    const int added = h->addToStopList(numbers, history::StopReason::Imported, QFileInfo(path).fileName(),
                                       QDateTime::currentDateTime());
    // On failure nothing is logged or shown.
    if (added < 0) return;
    const QByteArray line = cp1251::fromUnicode(
        QString::fromUtf8(msg::kStopListImported).arg(added).arg(numbers.size() - added).arg(notNumbers));
    m_log.addLogLine(line);
    m_shell.setTrace(line);
}
