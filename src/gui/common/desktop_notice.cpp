// The desktop's notice of new messages: what it says, and the service that shows it.
#include "gui/common/desktop_notice.h"

#include "core/inbox/inbox_lines.h"
#include "gui/common/messages.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMultiHash>
#include <QThread>
#include <QVariantMap>

#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The name of the installed icon and desktop file.
const QString kProgram = QStringLiteral("palomir");
// A service that takes longer than this is taken for missing: the balloon is better late than never.
constexpr int kAnswerMs = 5000;
// How much of the newest text a notice shows; a cut text ends in an ellipsis.
constexpr int kTextStart = 120;

// The key under which equal messages meet; sameMessage decides among those that share it.
QString messageKey(const InboxMessage &m)
{
    return m.sender + QLatin1Char('\n') + QString::number(m.timestamp.toMSecsSinceEpoch()) +
           QLatin1Char('\n') + m.text;
}

QString textStart(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t = t.trimmed();
    if (t.size() > kTextStart) t = t.left(kTextStart - 1).trimmed() + QChar(0x2026);
    return t;
}

// The three characters a service that reads markup would take for it.
QString escapeMarkup(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t;
}

// Errors by which a running service turns down a question it does not know: it is there all the same.
bool serviceAnswered(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
    case QDBusError::InvalidArgs:
    case QDBusError::NotSupported:
        return true;
    default:
        return false;
    }
}

} // namespace

ArrivalNews arrivalNews(const QList<InboxMessage> &before, const QList<InboxMessage> &now,
                        const std::function<QString(const QString &)> &nameOf)
{
    QMultiHash<QString, qsizetype> listed;
    for (qsizetype i = 0; i < before.size(); ++i)
        listed.insert(messageKey(before.at(i)), i);
    QList<bool> matched(before.size(), false);

    ArrivalNews news;
    std::optional<qsizetype> newest;
    for (qsizetype k = 0; k < now.size(); ++k) {
        const InboxMessage &m = now.at(k);
        bool known = false;
        const QString key = messageKey(m);
        for (auto it = listed.constFind(key); it != listed.cend() && it.key() == key; ++it) {
            if (!matched.at(it.value()) && sameMessage(before.at(it.value()), m)) {
                matched[it.value()] = true;
                known = true;
                break;
            }
        }
        if (known) continue;
        ++news.count;
        if (!newest) {
            newest = k;
            continue;
        }
        const InboxMessage &best = now.at(*newest);
        if (!best.readable || (m.readable && m.timestamp >= best.timestamp)) newest = k;
    }
    if (newest && now.at(*newest).readable) {
        const InboxMessage &m = now.at(*newest);
        const QString name = nameOf ? nameOf(m.sender) : QString();
        news.sender = name.isEmpty() ? m.sender : name;
        news.text = m.text;
    }
    return news;
}

NoticeText noticeText(int count, const QString &sender, const QString &text)
{
    NoticeText notice;
    if (count == 1) {
        if (sender.isEmpty()) {
            notice.summary = QString::fromUtf8(msg::kNoticeNew);
            notice.body = QString::fromUtf8(msg::kNoticeUnreadable);
        } else {
            notice.summary = QString::fromUtf8(msg::kNoticeOne).arg(sender);
            notice.body = textStart(text);
        }
        return notice;
    }
    notice.summary = QString::fromUtf8(msg::kNoticeSeveral).arg(count);
    if (!sender.isEmpty()) {
        const QString start = textStart(text);
        notice.body = QString::fromUtf8(msg::kNoticeNewest).arg(sender);
        if (!start.isEmpty()) notice.body += QLatin1Char('\n') + start;
    }
    return notice;
}

DesktopNotice::DesktopNotice(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("desktopNotice"));
}

void DesktopNotice::tell(const ArrivalNews &news, const QByteArray &fallback)
{
    if (news.count <= 0) return;
    m_count += news.count;
    if (!news.sender.isEmpty()) {
        m_sender = news.sender;
        m_text = news.text;
    }
    m_fallback = fallback;
    switch (m_state) {
    case State::Unknown:
    case State::Connecting:
    case State::Asking:
        break; // the notice goes with the answer, with everything told until then
    case State::Ready:
        send();
        break;
    case State::Missing:
        emit unavailable(fallback);
        break;
    }
}

void DesktopNotice::seen()
{
    m_count = 0;
    m_sender.clear();
    m_text.clear();
}

void DesktopNotice::lookFor()
{
    if (m_state != State::Unknown) return;
    // Making the connection waits for the bus (and may start one where the desktop starts it on demand): a
    // thread of its own waits, not the window.
    m_state = State::Connecting;
    QThread *connecting = QThread::create([] { QDBusConnection::sessionBus(); });
    connect(connecting, &QThread::finished, connecting, &QObject::deleteLater);
    connect(connecting, &QThread::finished, this, &DesktopNotice::askCapabilities);
    connecting->start();
}

void DesktopNotice::askCapabilities()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        giveUp();
        return;
    }
    m_state = State::Asking;
    const QDBusMessage question =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(question, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError() && !serviceAnswered(reply.error())) {
            giveUp();
            return;
        }
        m_markup = !reply.isError() && reply.value().contains(QLatin1String("body-markup"));
        m_state = State::Ready;
        if (m_count > 0) send();
    });
}

void DesktopNotice::send()
{
    if (m_sending) {
        m_again = true;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        giveUp();
        return;
    }
    const NoticeText notice = noticeText(m_count, m_sender, m_text);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kProgram);
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    call << QString::fromLatin1(msg::kBalloonTitle) << m_id << kProgram << notice.summary
         << (m_markup ? escapeMarkup(notice.body) : notice.body) << QStringList() << hints << int(-1);
    m_sending = true;
    m_again = false;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_sending = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            giveUp();
            return;
        }
        m_id = reply.value();
        if (m_again && m_count > 0)
            send();
        else
            m_fallback.clear(); // shown: nothing left to show instead
    });
}

void DesktopNotice::giveUp()
{
    m_state = State::Missing;
    m_again = false;
    const QByteArray fallback = m_fallback;
    m_fallback.clear();
    emit unavailable(fallback);
}
