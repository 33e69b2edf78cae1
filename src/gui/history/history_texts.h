#pragma once

// The Russian texts of the message history, in UTF-8, in the manner of gui/common/messages.h.

#include "core/history/history.h"

#include <QByteArray>
#include <QString>

namespace msg {

inline constexpr char kHistoryTab[] = "История";
inline constexpr char kHistoryTabTip[] = "История сообщений (Ctrl+F — поиск)";
inline constexpr char kHistorySearchHint[] = "Поиск: текст или номер (Ctrl+F)";
inline constexpr char kHistorySearchCommand[] = "Поиск в истории";
inline constexpr char kHistoryReply[] = "Ответить";
inline constexpr char kHistoryExportConversation[] = "Сохранить переписку в CSV";
inline constexpr char kHistoryExportAll[] = "Сохранить всю историю в CSV";
inline constexpr char kHistoryFound[] = "Найдено сообщений: %1";
inline constexpr char kHistoryFoundMore[] = "Найдено сообщений: %1 (показаны последние)";
inline constexpr char kHistoryNothingFound[] = "Ничего не найдено";
inline constexpr char kHistoryUnavailableShort[] = "История сообщений недоступна";
inline constexpr char kHistoryExported[] = "История сохранена в файл (сообщений: %1)";
inline constexpr char kHistoryNotExported[] = "История не сохранена: не удалось записать файл\r%1";
inline constexpr char kHistoryNoConversation[] = "Выберите переписку";

// Opening the history went wrong; the program goes on.
inline constexpr char kHistoryDamaged[] =
    "Внимание!\rФайл истории сообщений повреждён.\rОн сохранён под именем\r%1\rи начата новая история.";
inline constexpr char kHistoryForeign[] =
    "Внимание!\rФайл истории сообщений принадлежит другой программе.\rОн сохранён под именем\r%1\r"
    "и начата новая история.";
inline constexpr char kHistoryNewer[] =
    "Внимание!\rФайл истории сообщений создан более новой версией программы.\rОн сохранён под именем\r%1\r"
    "и начата новая история.";
inline constexpr char kHistoryUnavailable[] =
    "Внимание!\rНе удалось открыть историю сообщений\r%1\rПрограмма работает без истории.";

// Columns, directions and states.
inline constexpr char kColTime[] = "Время";
inline constexpr char kColNumber[] = "Номер";
inline constexpr char kColName[] = "Имя";
inline constexpr char kColDirection[] = "Направление";
inline constexpr char kColText[] = "Текст";
inline constexpr char kColParts[] = "Частей";
inline constexpr char kColState[] = "Состояние";
inline constexpr char kColDelivery[] = "Доставка";
inline constexpr char kColDeliveryTime[] = "Время доставки";
inline constexpr char kColDeleted[] = "Удалено с телефона";
inline constexpr char kColCount[] = "Сообщений";
inline constexpr char kColLatest[] = "Последнее сообщение";
inline constexpr char kDirSent[] = "отправлено";
inline constexpr char kDirReceived[] = "получено";
inline constexpr char kVerdictSent[] = "отправлено";
inline constexpr char kVerdictFailed[] = "не отправлено";
inline constexpr char kVerdictUnknown[] = "статус неизвестен";
inline constexpr char kDeliveryPending[] = "ожидает доставки";
inline constexpr char kDeliveryDelivered[] = "доставлено";
inline constexpr char kDeliveryFailed[] = "не доставлено";
inline constexpr char kDeletedFromPhone[] = "удалено с телефона";
inline constexpr char kUnreadableMessage[] = "(сообщение не удалось прочитать)";
inline constexpr char kNoNumber[] = "(без номера)";
inline constexpr char kYes[] = "да";

} // namespace msg

// The warning for an opening of the history at path that did not go as planned; empty when there is nothing
// to tell.
QByteArray historyOpenNotice(const history::OpenResult &result, const QString &path);
// The state of a message in words: a sent one's verdict (with the engine's reason for a failure) and
// delivery, a received one's deletion.
QString historyStateText(const history::Message &message);
QString historyDeliveryText(history::Delivery delivery);
QString historyDirectionText(history::Direction direction);
// The time as the page and the export show it.
QString historyTimeText(const QDateTime &time);
