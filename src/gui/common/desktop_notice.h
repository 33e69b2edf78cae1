#pragma once

#include "core/modem/sms_engine.h"
#include "gui/common/shell.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The messages of a read that the read before did not list, as news: how many, and the newest of them by its
// time stamp (the later one in the list when two are equal; a message that could not be read is counted but
// named only when no other came). nameOf gives the phone book's name of a sender, empty when the book has
// none; the sender is named by its number then.
ArrivalNews arrivalNews(const QList<InboxMessage> &before, const QList<InboxMessage> &now,
                        const std::function<QString(const QString &)> &nameOf);

// What a desktop notice says: a title and a text.
struct NoticeText
{
    QString summary;
    QString body;
};
// The notice of count messages, the newest from sender (empty: it could not be read) with the text given:
// one message is named by its sender, several are counted; the text is the start of the newest message's.
NoticeText noticeText(int count, const QString &sender, const QString &text);

// Notices of new messages on the desktop, through its notification service (org.freedesktop.Notifications
// on the session bus). Nothing waits for the service: every call to it is asynchronous. The service is looked
// for once, at lookFor(); until it has answered, ready() is false and the window tells of news as it did
// without one. A service that is missing, or stops answering, is not asked again: missing() is true
// from then on, and unavailable() hands back what the notice it could not show would have replaced.
class DesktopNotice : public QObject
{
    Q_OBJECT

public:
    explicit DesktopNotice(QObject *parent = nullptr);

    // Connects to the bus (in a thread of its own) and asks the service what it can do; once only.
    void lookFor();
    bool ready() const { return m_state == State::Ready; }
    bool missing() const { return m_state == State::Missing; }
    // Tells the news together with all told since seen(), in one notice that replaces the one before.
    // fallback: what the window shows instead should the service turn out to be missing; may be empty.
    void tell(const ArrivalNews &news, const QByteArray &fallback);
    // The user has the window in front: the next news starts a count of its own.
    void seen();

signals:
    // The service is missing; fallback is what tell() was given with the notice it could not show.
    void unavailable(const QByteArray &fallback);

private:
    enum class State { Unknown, Connecting, Asking, Ready, Missing };
    void askCapabilities();
    void send();
    void giveUp();

    State m_state = State::Unknown;
    bool m_markup = false;  // the service reads the text as markup, so <, > and & are escaped
    bool m_sending = false; // a notice waits for the service's answer
    bool m_again = false;   // news came meanwhile: it goes as soon as the answer names the notice to replace
    uint m_id = 0;          // the notice shown last, replaced by the next one
    int m_count = 0;        // messages told since seen()
    QString m_sender;       // the newest of them
    QString m_text;
    QByteArray m_fallback;
};
