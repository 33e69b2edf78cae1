// The "История" page.
#include "gui/history/history_page.h"

#include "core/text/cp1251.h"
#include "gui/common/shell.h"
#include "gui/directory/phone_book_panel.h"
#include "gui/history/history_texts.h"
#include "gui/views/widget_kit.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

using history::Conversation;
using history::Message;
using views::named;

namespace {

// How many search results the page lists: the newest ones; enough to find a message, few enough to answer
// as the user types.
constexpr int kSearchLimit = 500;

// Turns every line break into one space so a message fits a single table row; "\r\n" goes first so
// that "a\r\nb" becomes "a b" and not "a  b", which replacing '\r' and '\n' apart would give.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The text for a list cell: a readable message on one line, else the notice that it could not be
// read, since its raw form is no text to show in a row.
QString shownText(const Message &m)
{
    return m.readable ? oneLine(m.text) : QString::fromUtf8(msg::kUnreadableMessage);
}

// Shows the no-number notice in place of a blank cell when a message has no number.
QString shownNumber(const QString &number)
{
    return number.isEmpty() ? QString::fromUtf8(msg::kNoNumber) : number;
}

} // namespace

namespace history_view {

// One row per conversation in four columns: number, name, message count and latest message. Names
// come from the function handed in and are kept per peer until the next set().
class ConversationModel : public QAbstractTableModel
{
public:
    ConversationModel(std::function<QString(const QString &)> nameOf, QObject *parent)
        : QAbstractTableModel(parent), m_nameOf(std::move(nameOf))
    {}
    // The name cache is cleared with the rows, so a name the phone book changed shows at the next
    // reload.
    void set(QList<Conversation> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_names.clear();
        endResetModel();
    }
    const Conversation &at(int row) const { return m_rows.at(row); }
    // Finds a conversation by peer by walking the rows; -1 when the new list no longer holds it.
    // reload and the end of a search use it to keep the same conversation chosen.
    int rowOf(const QString &peer) const
    {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).peer == peer) return i;
        return -1;
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    // The section indexes the title array directly, so it must lie within columnCount(): one title
    // per column.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char *const names[] = {msg::kColNumber, msg::kColName, msg::kColCount, msg::kColLatest};
        return QString::fromUtf8(names[section]);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const Conversation &c = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            return shownNumber(c.number);
        case 1: {
            // Named on first showing: a long list asks the phone book only for the rows in sight.
            auto it = m_names.find(c.peer);
            // m_names is mutable so that const data() can fill it. The key is the peer, while the
            // phone book is asked by the conversation's number.
            if (it == m_names.end()) it = m_names.insert(c.peer, m_nameOf(c.number));
            return *it;
        }
        case 2:
            return c.count;
        case 3:
            // Time, an arrow for the direction ("→ " sent, "← " received), then the message on one
            // line.
            return historyTimeText(c.latest.time) + QStringLiteral("  ") +
                   (c.latest.direction == history::Direction::Sent ? QStringLiteral("→ ")
                                                                   : QStringLiteral("← ")) +
                   shownText(c.latest);
        }
        return {};
    }

private:
    std::function<QString(const QString &)> m_nameOf;
    QList<Conversation> m_rows;
    mutable QHash<QString, QString> m_names;
};

// One row per message in five columns: time, number, direction, state and text. The text column's
// tool tip holds the whole message, or the raw PDU when it could not be read.
class MessageModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    void set(QList<Message> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const Message &at(int row) const { return m_rows.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char *const names[] = {msg::kColTime, msg::kColNumber, msg::kColDirection,
                                            msg::kColState, msg::kColText};
        return QString::fromUtf8(names[section]);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid()) return {};
        const Message &m = m_rows.at(index.row());
        // The tool tip is answered before the display-role check, as the only other role this
        // model serves.
        if (role == Qt::ToolTipRole && index.column() == 4)
            return m.readable ? m.text : QString::fromLatin1(m.pdu);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
        case 0:
            return historyTimeText(m.time);
        case 1:
            return shownNumber(m.number);
        case 2:
            return historyDirectionText(m.direction);
        case 3:
            return historyStateText(m);
        case 4:
            return shownText(m);
        }
        return {};
    }

private:
    QList<Message> m_rows;
};

} // namespace history_view

namespace {

// A flat, read-only list of whole rows, one chosen at a time, whose last column takes the space
// left.
QTreeView *makeTable(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *view = named(new QTreeView(parent), name);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
    view->header()->setStretchLastSection(true);
    return view;
}

} // namespace

// Builds nothing: the widgets are made by build() on the first pageEntered, reload or focusSearch.
HistoryPage::HistoryPage(Shell &shell, PhoneBookPanel &phoneBook, QWidget *page)
    : QObject(page), m_shell(shell), m_phoneBook(phoneBook), m_page(page)
{}

void HistoryPage::build()
{
    // build() runs once: a set search field means the page is built. Each entry point calls it, so
    // they can come in any order.
    if (edtHistorySearch) return;
    QWidget *page = views::pageBody(m_page);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(4);

    edtHistorySearch = named(new QLineEdit(page), "edtHistorySearch");
    edtHistorySearch->setPlaceholderText(QString::fromUtf8(msg::kHistorySearchHint));
    edtHistorySearch->setToolTip(QString::fromUtf8(msg::kHistorySearchHint));
    edtHistorySearch->setClearButtonEnabled(true);
    col->addWidget(edtHistorySearch);

    m_conversations =
        new history_view::ConversationModel([this](const QString &n) { return nameOf(n); }, this);
    m_messages = new history_view::MessageModel(this);
    auto *split = new QSplitter(Qt::Vertical, page);
    lvConversations = makeTable(split, "lvConversations", m_conversations);
    lvHistory = makeTable(split, "lvHistory", m_messages);
    // Columns as wide as what they hold, so a time or a number is never shown cut; measuring every row
    // instead would cost a look at each of thousands of messages.
    const QFontMetrics fm(lvHistory->font());
    // The width of a sample of the widest content plus 16 pixels of room.
    const auto width = [&](const char *widest) {
        return fm.horizontalAdvance(QString::fromUtf8(widest)) + 16;
    };
    lvConversations->header()->resizeSection(0, width("+000000000000"));
    // The name and state columns get fixed widths.
    lvConversations->header()->resizeSection(1, 120);
    lvConversations->header()->resizeSection(2, width(msg::kColCount));
    lvHistory->header()->resizeSection(0, width("00.00.0000 00:00:00"));
    lvHistory->header()->resizeSection(1, width("+000000000000"));
    lvHistory->header()->resizeSection(2, width(msg::kColDirection));
    lvHistory->header()->resizeSection(3, 130);
    // The chosen message whole: the list shows one line of each.
    memHistoryText = named(new QPlainTextEdit(split), "memHistoryText");
    memHistoryText->setReadOnly(true);
    split->addWidget(lvConversations);
    split->addWidget(lvHistory);
    split->addWidget(memHistoryText);
    // Of the splitter's height, conversations take 2 parts, messages 3 and the whole text 1.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);
    col->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    btnHistoryReply = named(new QPushButton(QString::fromUtf8(msg::kHistoryReply), page), "btnHistoryReply");
    btnExportConversation = named(new QPushButton(QString::fromUtf8(msg::kHistoryExportConversation), page),
                                  "btnExportConversation");
    btnExportAll = named(new QPushButton(QString::fromUtf8(msg::kHistoryExportAll), page), "btnExportAll");
    buttons->addWidget(btnHistoryReply);
    buttons->addStretch();
    buttons->addWidget(btnExportConversation);
    buttons->addWidget(btnExportAll);
    col->addLayout(buttons);
    lblHistoryInfo = named(new QLabel(page), "lblHistoryInfo");
    lblHistoryInfo->setWordWrap(true);
    col->addWidget(lblHistoryInfo);

    pmHistory = named(new QMenu(page), "pmHistory");
    // Both lists open the same menu, so the reply in it works from either.
    for (QTreeView *view : {lvConversations, lvHistory}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { pmHistory->popup(view->viewport()->mapToGlobal(at)); });
    }
    QAction *reply = pmHistory->addAction(QString::fromUtf8(msg::kHistoryReply));
    reply->setObjectName(QStringLiteral("N_HistoryReply"));
    connect(reply, &QAction::triggered, this, &HistoryPage::btnHistoryReplyClick);

    connect(edtHistorySearch, &QLineEdit::textChanged, this, &HistoryPage::edtHistorySearchChange);
    connect(lvConversations->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryPage::lvConversationsClick);
    connect(lvHistory, &QTreeView::doubleClicked, this, &HistoryPage::btnHistoryReplyClick);
    connect(lvHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryPage::showChosenMessage);
    // A new message list drops the current row; without this the text pane would keep the message
    // of the old list.
    connect(m_messages, &QAbstractItemModel::modelReset, this, &HistoryPage::showChosenMessage);
    connect(btnHistoryReply, &QPushButton::clicked, this, &HistoryPage::btnHistoryReplyClick);
    connect(btnExportConversation, &QPushButton::clicked, this, &HistoryPage::btnExportConversationClick);
    connect(btnExportAll, &QPushButton::clicked, this, &HistoryPage::btnExportAllClick);
    // Actions given before the page was built were only stored; they join the menu here, in the
    // same groups setSearchAction and addCommand make once it exists.
    if (m_searchAction) {
        pmHistory->addSeparator();
        pmHistory->addAction(m_searchAction);
    }
    if (!m_commands.isEmpty()) pmHistory->addSeparator();
    pmHistory->addActions(m_commands);
    views::showBody(page);
}

HistoryPage::~HistoryPage() = default;

// Before build() the action is kept for build() to add; after it, it goes into the menu at once.
void HistoryPage::setSearchAction(QAction *action)
{
    m_searchAction = action;
    if (pmHistory) {
        pmHistory->addSeparator();
        pmHistory->addAction(action);
    }
}

void HistoryPage::addCommand(QAction *action)
{
    m_commands.append(action);
    if (pmHistory) {
        // A separator only before the first command, so the commands form one group after the
        // search action.
        if (m_commands.size() == 1) pmHistory->addSeparator();
        pmHistory->addAction(action);
    }
}

// Each entry into the page reads the history again, so it shows what changed while another page
// was open.
void HistoryPage::pageEntered()
{
    build();
    reload();
}

// An empty number gets an empty name without asking the phone book. The number goes over in
// Windows-1251, as the phone book holds it.
QString HistoryPage::nameOf(const QString &number) const
{
    if (number.isEmpty()) return {};
    return cp1251::toUnicode(m_phoneBook.nameOf(cp1251::fromUnicode(number)));
}

// A change seen while another page is shown waits for pageEntered, which reloads anyway.
void HistoryPage::historyChanged()
{
    if (m_shell.currentPage() == Page::History) reload();
}

// Reads the conversations again and keeps the one chosen by peer, or takes the first when it is
// gone: a kept "X" that was deleted gives row -1 and so row 0. An active search is run again
// instead of showing a conversation.
void HistoryPage::reload()
{
    build();
    history::History *h = m_shell.history();
    if (!h) {
        m_conversations->set({});
        m_messages->set({});
        lblHistoryInfo->setText(QString::fromUtf8(msg::kHistoryUnavailableShort));
        return;
    }
    const QString keep = m_peer;
    {
        // The reset would move the current row and call lvConversationsClick, which clears the
        // search text and shows a conversation of its own.
        const QSignalBlocker quiet(lvConversations->selectionModel());
        m_conversations->set(h->conversations());
    }
    int row = keep.isNull() ? -1 : m_conversations->rowOf(keep);
    if (row < 0 && m_conversations->rowCount() > 0) row = 0;
    // The search's own results replace the conversation; m_peer stays so clearing the search can
    // return to it.
    if (!edtHistorySearch->text().trimmed().isEmpty()) {
        edtHistorySearchChange();
        return;
    }
    // Only when there are no conversations at all, since an empty keep falls back to row 0.
    if (row < 0) {
        m_peer = QString();
        m_messages->set({});
        lblHistoryInfo->clear();
        return;
    }
    {
        // Blocked so that lvConversationsClick does not run as well; showConversation is called
        // once, below.
        const QSignalBlocker quiet(lvConversations->selectionModel());
        lvConversations->setCurrentIndex(m_conversations->index(row, 0));
    }
    showConversation(m_conversations->at(row).peer);
}

// m_peer records the conversation for export and for coming back after a search. With no history
// the list is emptied.
void HistoryPage::showConversation(const QString &peer)
{
    m_peer = peer;
    history::History *h = m_shell.history();
    m_messages->set(h ? h->messagesOf(peer) : QList<Message>{});
    lblHistoryInfo->clear();
    // The newest message is the one an answer follows: chosen, and shown whole.
    if (m_messages->rowCount() > 0) {
        // Making it current also fills the text pane, through the currentRowChanged connection.
        lvHistory->setCurrentIndex(m_messages->index(m_messages->rowCount() - 1, 0));
        lvHistory->scrollToBottom();
    }
}

// Choosing a conversation ends a search. The field is cleared with its signals blocked, or
// edtHistorySearchChange would show the earlier conversation first.
void HistoryPage::lvConversationsClick()
{
    const QModelIndex current = lvConversations->currentIndex();
    if (!current.isValid()) return;
    if (!edtHistorySearch->text().isEmpty()) {
        const QSignalBlocker quiet(edtHistorySearch);
        edtHistorySearch->clear();
    }
    showConversation(m_conversations->at(current.row()).peer);
}

// The row check covers an index left from a longer list. The head is time, number and direction,
// with the state in brackets when there is one; an unreadable message shows its notice and then
// the raw PDU.
void HistoryPage::showChosenMessage()
{
    const QModelIndex current = lvHistory->currentIndex();
    if (!current.isValid() || current.row() >= m_messages->rowCount()) {
        memHistoryText->clear();
        return;
    }
    const Message &m = m_messages->at(current.row());
    QString state = historyStateText(m);
    QString head = historyTimeText(m.time) + QStringLiteral("  ") + shownNumber(m.number) +
                   QStringLiteral("  ") + historyDirectionText(m.direction);
    if (!state.isEmpty()) head += QStringLiteral(" (") + state + QLatin1Char(')');
    memHistoryText->setPlainText(head + QLatin1Char('\n') +
                                 (m.readable ? m.text
                                             : QString::fromUtf8(msg::kUnreadableMessage) +
                                                   QLatin1Char('\n') + QString::fromLatin1(m.pdu)));
}

// Builds first, so the search can be focused before the page was ever entered.
void HistoryPage::focusSearch()
{
    build();
    edtHistorySearch->setFocus(Qt::ShortcutFocusReason);
    edtHistorySearch->selectAll();
}

// The query is trimmed: a field of blanks alone counts as empty and goes back to the conversation.
void HistoryPage::edtHistorySearchChange()
{
    const QString query = edtHistorySearch->text().trimmed();
    if (query.isEmpty()) {
        // Back to the conversation chosen before the search.
        const int row = m_peer.isNull() ? -1 : m_conversations->rowOf(m_peer);
        if (row >= 0)
            showConversation(m_peer);
        else
            m_messages->set({});
        lblHistoryInfo->clear();
        return;
    }
    history::History *h = m_shell.history();
    if (!h) return;
    // One more than the limit is asked for, to learn whether there are more without counting them
    // all: 501 found sets more, keeps 500 and says there are more.
    QList<Message> found = h->search(query, kSearchLimit + 1);
    const bool more = found.size() > kSearchLimit;
    if (more) found.resize(kSearchLimit);
    const qsizetype count = found.size();
    m_messages->set(std::move(found));
    lblHistoryInfo->setText(
        count == 0 ? QString::fromUtf8(msg::kHistoryNothingFound)
                   : QString::fromUtf8(more ? msg::kHistoryFoundMore : msg::kHistoryFound).arg(count));
}

// The chosen message's number comes first; with no message row selected, the number of the current
// conversation. The panel then shows the phone book's name for it before replyRequested is sent.
void HistoryPage::btnHistoryReplyClick()
{
    QString number;
    const QModelIndex message = lvHistory->currentIndex();
    if (message.isValid() && lvHistory->selectionModel()->isRowSelected(message.row(), {}))
        number = m_messages->at(message.row()).number;
    else if (lvConversations->currentIndex().isValid())
        number = m_conversations->at(lvConversations->currentIndex().row()).number;
    // A message that could not be read has no sender to answer.
    if (number.isEmpty()) return;
    m_phoneBook.showCorrespondent(cp1251::fromUnicode(number));
    emit replyRequested();
}

// A null m_peer means no conversation was ever chosen, so there is nothing to export.
void HistoryPage::btnExportConversationClick()
{
    if (m_peer.isNull()) {
        m_shell.setTrace(cp1251::fromUtf8(msg::kHistoryNoConversation));
        return;
    }
    exportMessages(m_peer);
}

// A null peer is what tells this export from a single conversation's, whose m_peer is never null.
void HistoryPage::btnExportAllClick()
{
    exportMessages(QString());
}

void HistoryPage::exportMessages(const QString &peer)
{
    history::History *h = m_shell.history();
    if (!h) {
        m_shell.setTrace(cp1251::fromUtf8(msg::kHistoryUnavailableShort));
        return;
    }
    QString name = m_shell.askSaveFileName();
    if (name.isEmpty()) return;
    // A name without suffix gets ".csv": "report" becomes "report.csv", while "report.txt" stays
    // as chosen.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".csv");
    // Written whole or not at all: a failed export never leaves half a file under the chosen name.
    QSaveFile file(name);
    bool ok = file.open(QIODevice::WriteOnly);
    int count = 0;
    if (ok) {
        const auto col = [](const char *t) { return QString::fromUtf8(t); };
        file.write(history::csvLine({col(msg::kColTime), col(msg::kColNumber), col(msg::kColName),
                                     col(msg::kColDirection), col(msg::kColText), col(msg::kColParts),
                                     col(msg::kColState), col(msg::kColDelivery), col(msg::kColDeliveryTime),
                                     col(msg::kColDeleted)}));
        // Names cached per peer for this export only, so each conversation asks the phone book
        // once.
        QHash<QString, QString> names;
        ok = h->forEachMessage(peer, [&](const Message &m) {
            auto it = names.find(m.peer);
            if (it == names.end()) it = names.insert(m.peer, nameOf(m.number));
            QString state;
            // The state of a sent message is written without its delivery, which has its own
            // columns; a received message gets an empty state.
            if (m.direction == history::Direction::Sent) {
                history::Message bare = m;
                bare.delivery = history::Delivery::None;
                state = historyStateText(bare);
            }
            const QByteArray line = history::csvLine(
                {m.time.toString(Qt::ISODate), m.number, *it, historyDirectionText(m.direction),
                 m.readable ? m.text : QString::fromUtf8(msg::kUnreadableMessage), QString::number(m.parts),
                 state, historyDeliveryText(m.delivery),
                 m.deliveryTime.isValid() ? m.deliveryTime.toString(Qt::ISODate) : QString(),
                 m.deleted ? col(msg::kYes) : QString()});
            // A short write returns false, and forEachMessage's answer becomes ok, so the count
            // stops at the last line written.
            if (file.write(line) != line.size()) return false;
            ++count;
            return true;
        });
        // commit() only after the walk and every write succeeded; a QSaveFile never committed is
        // discarded and leaves the chosen name as it was.
        ok = ok && file.error() == QFileDevice::NoError && file.commit();
    }
    // The status gives the number of messages written, or the file name that could not be written.
    if (ok)
        m_shell.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kHistoryExported).arg(count)));
    else
        m_shell.setTrace(cp1251::fromUnicode(QString::fromUtf8(msg::kHistoryNotExported).arg(name)));
}
