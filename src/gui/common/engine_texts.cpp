/*
 * Maps the engine's numeric error codes to the Russian texts the window shows. One constexpr table
 * holds the phone's +CMS codes, the +CME codes offset by CmeBase, and the modem and gateway
 * engines' own codes. A second, shorter table holds gateway wordings for codes whose usual text
 * names the phone. engineErrorText(int) scans the main table and, failing that, builds a text from
 * the code's range. gatewayErrorText checks the gateway table first, falls back to engineErrorText
 * and adds the gateway's answer; the SmsEngine overload picks between the two by the engine's
 * run-time type.
 */
#include "gui/common/engine_texts.h"

#include "core/gateway/gateway_engine.h"
#include "core/gateway/gateway_error.h"
#include "core/modem/engine_error.h"

using engine_error::CmeBase;
using engine_error::code;
using engine_error::EngineError;
using engine_error::OwnBase;
using gateway_error::GatewayError;

namespace {

// One table row. A plain pointer keeps both arrays constexpr, and the text becomes a QString only
// when its row is matched.
struct Entry
{
    // All codes share one number space: +CMS codes as the phone sends them, +CME codes offset by
    // CmeBase, and the engines' own codes from engine_error::code and gateway_error::code.
    int code;
    // Decoded with QString::fromUtf8 on each match, so a new row may hold any text saved as UTF-8.
    const char *text; // UTF-8
};

// One table for every code the engine reports. The phone's codes follow TS 27.005 §3.2.5 (+CMS, codes 1..511)
// and TS 27.007 §9.2 (+CME, stored as 1000 + n); the engine's own follow EngineError.
constexpr Entry Texts[] = {
    // +CMS ERROR 1..127: RP causes from the network (TS 24.011 Annex E-2)
    {1, "Номер получателя не существует"},
    {8, "Отправка запрещена оператором"},
    {10, "Вызов запрещён"},
    {21, "Сеть отклонила сообщение"},
    {27, "Телефон получателя недоступен"},
    {28, "Неизвестный абонент"},
    {29, "Сеть отклонила запрос"},
    {30, "Абонент не зарегистрирован в сети"},
    {38, "Сеть не работает"},
    {41, "Временная ошибка сети"},
    {42, "Сеть перегружена"},
    {47, "Ресурсы сети недоступны"},
    {50, "Услуга не подключена"},
    {69, "Услуга не поддерживается сетью"},
    {81, "Неверная ссылка на сообщение"},
    {95, "Неверное сообщение"},
    {96, "Отсутствуют обязательные данные сообщения"},
    {97, "Неизвестный тип сообщения"},
    {98, "Сообщение не соответствует состоянию протокола"},
    {99, "Неизвестный элемент сообщения"},
    {111, "Ошибка протокола"},
    {127, "Ошибка взаимодействия сетей"},
    // +CMS ERROR 128..255: TP failure causes (TS 23.040 §9.2.3.22)
    {128, "Телематический обмен не поддерживается"},
    {129, "Сообщения типа 0 не поддерживаются"},
    {130, "Невозможно заменить сообщение"},
    {143, "Ошибка идентификатора протокола (TP-PID)"},
    {144, "Кодировка сообщения не поддерживается"},
    {145, "Класс сообщения не поддерживается"},
    {159, "Ошибка схемы кодирования (TP-DCS)"},
    {160, "Команда не может быть выполнена"},
    {161, "Команда не поддерживается"},
    {175, "Ошибка команды (TP-Command)"},
    {176, "Тип сообщения не поддерживается"},
    {192, "SMS-центр занят"},
    {193, "Нет подписки на SMS-центр"},
    {194, "Сбой SMS-центра"},
    {195, "Неверный адрес получателя"},
    {196, "Получатель заблокирован"},
    {197, "Повторное сообщение отклонено"},
    {198, "Формат срока хранения не поддерживается"},
    {199, "Срок хранения не поддерживается"},
    {208, "Память SMS на SIM-карте заполнена"},
    {209, "SIM-карта не может хранить SMS"},
    {210, "Ошибка в телефоне"},
    {211, "Память заполнена"},
    {212, "SIM-меню занято"},
    {213, "Ошибка загрузки данных на SIM-карту"},
    {255, "Неизвестная причина ошибки"},
    // +CMS ERROR 300..500: the phone's own (TS 27.005 §3.2.5)
    {300, "Сбой телефона"},
    {301, "Служба SMS телефона занята"},
    {302, "Операция не разрешена"},
    {303, "Операция не поддерживается"},
    {304, "Неверный параметр режима PDU"},
    {305, "Неверный параметр текстового режима"},
    {310, "SIM-карта не вставлена"},
    {311, "Требуется PIN-код SIM-карты"},
    {312, "Требуется PIN-код телефона"},
    {313, "Сбой SIM-карты"},
    {314, "SIM-карта занята"},
    {315, "Неверная SIM-карта"},
    {316, "Требуется PUK-код SIM-карты"},
    {317, "Требуется PIN2-код SIM-карты"},
    {318, "Требуется PUK2-код SIM-карты"},
    {320, "Сбой памяти"},
    {321, "Неверный номер ячейки памяти"},
    {322, "Память заполнена"},
    {330, "Неизвестен адрес SMS-центра"},
    {331, "Нет сети"},
    {332, "Превышено время ожидания сети"},
    {340, "Подтверждение +CNMA не ожидалось"},
    {500, "Неизвестная ошибка"},
    // +CME ERROR (TS 27.007 §9.2.1), 1000 + n
    {CmeBase + 0, "Сбой телефона"},
    {CmeBase + 1, "Нет связи с телефоном"},
    {CmeBase + 2, "Канал связи с телефоном занят"},
    {CmeBase + 3, "Операция не разрешена"},
    {CmeBase + 4, "Операция не поддерживается"},
    {CmeBase + 5, "Требуется PIN-код телефона"},
    {CmeBase + 6, "Требуется PIN-код первой SIM-карты"},
    {CmeBase + 7, "Требуется PUK-код первой SIM-карты"},
    {CmeBase + 10, "SIM-карта не вставлена"},
    {CmeBase + 11, "Требуется PIN-код SIM-карты"},
    {CmeBase + 12, "Требуется PUK-код SIM-карты"},
    {CmeBase + 13, "Сбой SIM-карты"},
    {CmeBase + 14, "SIM-карта занята"},
    {CmeBase + 15, "Неверная SIM-карта"},
    {CmeBase + 16, "Неверный пароль"},
    {CmeBase + 17, "Требуется PIN2-код SIM-карты"},
    {CmeBase + 18, "Требуется PUK2-код SIM-карты"},
    {CmeBase + 20, "Память заполнена"},
    {CmeBase + 21, "Неверный номер ячейки памяти"},
    {CmeBase + 22, "Не найдено"},
    {CmeBase + 23, "Сбой памяти"},
    {CmeBase + 24, "Слишком длинный текст"},
    {CmeBase + 25, "Недопустимые символы в тексте"},
    {CmeBase + 26, "Слишком длинный номер"},
    {CmeBase + 27, "Недопустимые символы в номере"},
    {CmeBase + 30, "Нет сети"},
    {CmeBase + 31, "Превышено время ожидания сети"},
    {CmeBase + 32, "Сеть недоступна, только экстренные вызовы"},
    {CmeBase + 40, "Требуется PIN-код блокировки сети"},
    {CmeBase + 41, "Требуется PUK-код блокировки сети"},
    {CmeBase + 42, "Требуется PIN-код блокировки подсети"},
    {CmeBase + 43, "Требуется PUK-код блокировки подсети"},
    {CmeBase + 44, "Требуется PIN-код блокировки поставщика услуг"},
    {CmeBase + 45, "Требуется PUK-код блокировки поставщика услуг"},
    {CmeBase + 46, "Требуется корпоративный PIN-код"},
    {CmeBase + 47, "Требуется корпоративный PUK-код"},
    {CmeBase + 48, "Требуется скрытый ключ"},
    {CmeBase + 49, "Метод EAP не поддерживается"},
    {CmeBase + 50, "Неверные параметры"},
    {CmeBase + 100, "Неизвестная ошибка"},
    // +CME ERROR, packet data (TS 27.007 §9.2.2)
    {CmeBase + 103, "Телефон не допущен в сеть"},
    {CmeBase + 106, "Аппарат не допущен в сеть"},
    {CmeBase + 107, "Передача данных не разрешена"},
    {CmeBase + 111, "Сеть оператора не разрешена"},
    {CmeBase + 112, "Регион не разрешён"},
    {CmeBase + 113, "Роуминг в этом регионе не разрешён"},
    {CmeBase + 132, "Услуга не поддерживается"},
    {CmeBase + 133, "Услуга не подключена"},
    {CmeBase + 134, "Услуга временно недоступна"},
    {CmeBase + 148, "Ошибка передачи данных"},
    {CmeBase + 149, "Ошибка проверки подлинности"},
    {CmeBase + 150, "Неверный класс телефона"},
    // the engine's own
    {code(EngineError::NoSuchPort), "Порт не найден"},
    {code(EngineError::PortUnavailable), "Порт занят другой программой или нет прав доступа к нему"},
    {code(EngineError::NoAnswer), "Телефон не отвечает"},
    {code(EngineError::LineHungUp), "Связь с телефоном прервана"},
    {code(EngineError::Busy), "Телефон занят другой операцией, повторите позже"},
    {code(EngineError::InvalidNumber), "Неверный номер телефона"},
    {code(EngineError::SimPinRequired), "Требуется PIN-код SIM-карты"},
    {code(EngineError::NotConnected), "Телефон не подключён"},
    {code(EngineError::PhoneError), "Телефон сообщил об ошибке"},
    {code(EngineError::InvalidPortSettings), "Неверные параметры порта"},
    {code(EngineError::InvalidInitString), "Неверная строка инициализации модема"},
    {code(EngineError::StorageNotSupported), "Телефон не поддерживает выбранную память сообщений"},
    {code(EngineError::MessageTooLong), "Текст сообщения слишком длинный"},
    {code(EngineError::EncodingFailed), "Не удалось закодировать сообщение"},
    {code(EngineError::NoSuchMessage), "Сообщение не найдено"},
    {code(EngineError::InvalidPin), "PIN-код должен состоять из 4-8 цифр"},
    {code(EngineError::PinNotExpected), "Телефон не запрашивал PIN-код"},
    {code(EngineError::UnexpectedReply), "Неожиданный ответ телефона"},
    {code(EngineError::UnknownFate), "Телефон не подтвердил отправку — сообщение могло уйти"},
    {code(EngineError::Cancelled), "Операция прервана пользователем"},
    {code(EngineError::PartlySent), "Сообщение ушло не полностью: часть его частей отправлена"},
    // The gateway engine's own.
    {gateway_error::code(GatewayError::BadAddress), "Неверный адрес SMS-шлюза"},
    {gateway_error::code(GatewayError::Down), "Нет связи с SMS-шлюзом"},
    {gateway_error::code(GatewayError::Unauthorized), "SMS-шлюз не принял имя пользователя или пароль"},
    {gateway_error::code(GatewayError::Refused), "SMS-шлюз отклонил сообщение"},
    {gateway_error::code(GatewayError::NoAnswer), "SMS-шлюз не отвечает"},
    {gateway_error::code(GatewayError::EndpointUnavailable),
     "Не удалось открыть адрес для входящих SMS: порт занят или адрес неверен"},
    {gateway_error::code(GatewayError::Unavailable), "SMS-шлюз временно не принимает сообщения"},
    {gateway_error::code(GatewayError::NoNetwork),
     "Не найден модуль программы для работы с SMS-шлюзом (libpalomir_gateway.so)"},
    {gateway_error::code(GatewayError::AccountRefused),
     "SMS-шлюз не примет ни одного сообщения этого пользователя"},
};

// Where the engine is a gateway, the texts that name the phone speak of the gateway.
constexpr Entry GatewayTexts[] = {
    {code(EngineError::NotConnected), "SMS-шлюз не подключён"},
    {code(EngineError::Busy), "SMS-шлюз занят другой операцией, повторите позже"},
    {code(EngineError::UnknownFate), "SMS-шлюз не ответил на запрос — сообщение могло уйти"},
};

} // namespace

// Finds a code's text by a linear scan of Texts in table order, so the first entry with a matching
// code wins.
QString engineErrorText(int code)
{
    // 0 means no error; the empty string lets callers test the result with isEmpty, as
    // gatewayErrorText does.
    if (code == 0) return {};
    for (const Entry &entry : Texts) {
        // Rows whose wording repeats, such as +CMS 300 and CmeBase + 0, are still separate codes
        // and each needs its own row.
        if (entry.code == code) return QString::fromUtf8(entry.text);
    }
    // Unlisted codes are named by range. Anything below CmeBase, negative numbers included, counts
    // as a +CMS code and is shown as it stands: an unlisted 200 gives the SMS-sending text with
    // code 200.
    if (code < CmeBase) return QStringLiteral("Ошибка отправки SMS (код %1)").arg(code);
    // From CmeBase up to OwnBase lies a +CME code. The offset is taken off so the user sees the
    // phone's own number: an unlisted CmeBase + 60 below OwnBase shows as code 60.
    if (code < OwnBase) return QStringLiteral("Ошибка телефона (код %1)").arg(code - CmeBase);
    // At or above OwnBase is an engine's own code with no row, shown with its raw number.
    return QStringLiteral("Ошибка (код %1)").arg(code);
}

// The engine's last error in words, with the gateway's wording and answer text when the engine is
// a gateway.
QString engineErrorText(const SmsEngine &engine)
{
    // qobject_cast yields null for any engine that is not a GatewayEngine, so such engines get the
    // plain lookup of errorCode(). A gateway engine also passes its gatewayAnswer().
    const auto *gateway = qobject_cast<const GatewayEngine *>(&engine);
    return gateway ? gatewayErrorText(engine.errorCode(), gateway->gatewayAnswer())
                   : engineErrorText(engine.errorCode());
}

// GatewayTexts is searched first, so its three rows replace the phone wording of NotConnected,
// Busy and UnknownFate. Those texts return at once, without the answer appended.
QString gatewayErrorText(int code, const QString &answer)
{
    // Same linear first-match scan as in engineErrorText.
    for (const Entry &entry : GatewayTexts) {
        if (entry.code == code) return QString::fromUtf8(entry.text);
    }
    // Every other code takes engineErrorText's wording, and the answer follows after ": " only
    // when both parts are non-empty. So code 0 with an answer still returns empty, while
    // Unauthorized with the answer "Authorization failed for sendsms" reads as its table text, a
    // colon, then that answer.
    QString text = engineErrorText(code);
    // smsbox's own words say why: "Authorization failed for sendsms", "Number(s) has/have been denied ...".
    if (!text.isEmpty() && !answer.isEmpty()) text += QStringLiteral(": ") + answer;
    return text;
}
