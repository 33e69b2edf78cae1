#pragma once

#include "core/history/history.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class QWidget;
class Shell;
class PhoneBookPanel;

namespace history_view {
class ConversationModel;
class MessageModel;
} // namespace history_view

// The "История" page: the conversations by number with the phone book's name and the latest message, the
// chosen conversation's messages in time order, a search as the user types, the export to CSV and the reply.
// It reads the history the shell hands out; without one it says so and stays empty. Its controls are made
// when the page first comes to the front: the first picture of the window does not show them.
class HistoryPage : public QObject
{
    Q_OBJECT

public:
    HistoryPage(Shell &shell, PhoneBookPanel &phoneBook, QWidget *page);
    ~HistoryPage() override;

    // Reads the conversations again, keeping the chosen one (the first when none was chosen).
    void reload();
    // The page came to the front: it shows the history as it is now.
    void pageEntered();
    // The history changed (a delivery report): the page follows at once when it is in front.
    void historyChanged();
    // Puts the cursor into the search box, its text selected.
    void focusSearch();
    // The command that brings the page forward with the search (Ctrl+F); the window adds it to itself.
    void setSearchAction(QAction *action);
    // Another command of the page's pop-up menu (the stop-list's), after the page's own.
    void addCommand(QAction *action);
    // The number of the conversation shown; empty when none.
    QString conversationNumber() const { return m_peer.isNull() ? QString() : m_peer; }

    void edtHistorySearchChange();
    void lvConversationsClick();
    void btnHistoryReplyClick();
    void btnExportConversationClick();
    void btnExportAllClick();

signals:
    // "Ответить" filled the phone field: the composer's page should come forward.
    void replyRequested();

private:
    void build();
    void showConversation(const QString &peer);
    // Shows the chosen message whole under the list.
    void showChosenMessage();
    // Writes the messages of one conversation (peer null: of all) to a file the user chooses.
    void exportMessages(const QString &peer);
    QString nameOf(const QString &number) const;

    Shell &m_shell;
    PhoneBookPanel &m_phoneBook;
    QWidget *m_page;
    QLineEdit *edtHistorySearch = nullptr;
    QTreeView *lvConversations = nullptr;
    QTreeView *lvHistory = nullptr;
    QLabel *lblHistoryInfo = nullptr;
    QPlainTextEdit *memHistoryText = nullptr;
    QPushButton *btnHistoryReply = nullptr;
    QPushButton *btnExportConversation = nullptr;
    QPushButton *btnExportAll = nullptr;
    QMenu *pmHistory = nullptr;
    QAction *m_searchAction = nullptr;
    QList<QAction *> m_commands;
    history_view::ConversationModel *m_conversations = nullptr;
    history_view::MessageModel *m_messages = nullptr;
    QString m_peer; // the conversation shown; null when none
};
