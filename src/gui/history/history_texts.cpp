/*
 * Turns history states into the words the user sees: an opening's outcome into a cp1251 warning, a
 * delivery, a direction or a sent message's verdict into text, and a time into "dd.MM.yyyy
 * hh:mm:ss". historyStateText builds on historyDeliveryText and historyTimeText, so one state line
 * can join a verdict, an engine reason, a delivery and its time.
 */
#include "gui/history/history_texts.h"

#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"

#include <QDir>

using history::Delivery;
using history::Direction;
using history::OpenResult;
using history::Verdict;

// Opened and Created give an empty array, meaning nothing to tell; a set-aside file's warning
// names the path it was moved to, with the text chosen by reason and any reason but Foreign or
// Newer read as damage.
QByteArray historyOpenNotice(const OpenResult &result, const QString &path)
{
    switch (result.status) {
    case OpenResult::Status::Opened:
    case OpenResult::Status::Created:
        return {};
    case OpenResult::Status::SetAside: {
        const char *text = result.reason == OpenResult::Reason::Foreign ? msg::kHistoryForeign
                           : result.reason == OpenResult::Reason::Newer ? msg::kHistoryNewer
                                                                        : msg::kHistoryDamaged;
        return cp1251::fromUnicode(
            QString::fromUtf8(text).arg(QDir::toNativeSeparators(result.setAsidePath)));
    }
    // Failed leaves the switch to reach the unavailable notice below, which names the history's
    // own path rather than a set-aside one.
    case OpenResult::Status::Failed:
        break;
    }
    // The database's own words are for a developer; the user is told which file it is.
    return cp1251::fromUnicode(
        QString::fromUtf8(msg::kHistoryUnavailable).arg(QDir::toNativeSeparators(path)));
}

// None gives an empty string, which historyStateText takes as "no delivery to show" and then adds
// neither delivery nor its time.
QString historyDeliveryText(Delivery delivery)
{
    switch (delivery) {
    case Delivery::Pending:
        return QString::fromUtf8(msg::kDeliveryPending);
    case Delivery::Delivered:
        return QString::fromUtf8(msg::kDeliveryDelivered);
    case Delivery::Failed:
        return QString::fromUtf8(msg::kDeliveryFailed);
    case Delivery::None:
        break;
    }
    return {};
}

QString historyDirectionText(Direction direction)
{
    return QString::fromUtf8(direction == Direction::Sent ? msg::kDirSent : msg::kDirReceived);
}

// A received message shows only "удалено с телефона" or nothing. For a sent one, e.g. verdict
// Failed, error non-zero, delivery Pending and a valid delivery time, the result is "не
// отправлено: <engine reason>, ожидает доставки 01.02.2024 10:00:00".
QString historyStateText(const history::Message &m)
{
    if (m.direction == Direction::Received)
        return m.deleted ? QString::fromUtf8(msg::kDeletedFromPhone) : QString();
    QString state;
    switch (m.verdict) {
    case Verdict::Sent:
        state = QString::fromUtf8(msg::kVerdictSent);
        break;
    case Verdict::Failed:
        state = QString::fromUtf8(msg::kVerdictFailed);
        break;
    case Verdict::Unknown:
        state = QString::fromUtf8(msg::kVerdictUnknown);
        break;
    }
    // A Sent verdict never carries a reason, and a zero error code has none to give.
    if (m.verdict != Verdict::Sent && m.error != 0) state += QStringLiteral(": ") + engineErrorText(m.error);
    const QString delivery = historyDeliveryText(m.delivery);
    if (!delivery.isEmpty()) {
        state += QStringLiteral(", ") + delivery;
        // The delivery time follows only a delivery text, and only when it is valid.
        if (m.deliveryTime.isValid()) state += QLatin1Char(' ') + historyTimeText(m.deliveryTime);
    }
    return state;
}

QString historyTimeText(const QDateTime &time)
{
    // An invalid time gives an empty string, so an unset time shows as a blank cell.
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}
