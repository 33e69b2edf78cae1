#pragma once

// The window's Russian texts, in UTF-8, gathered here so that they can be read and reviewed together. The
// window writes them in Windows-1251 (cp1251::fromUtf8) or hands them to a widget (QString::fromUtf8); "%1"
// marks the place of a value filled in with QString::arg. "\r" breaks a line in the status box and the
// warning boxes. The engine's error texts are a table of their own (engine_texts.cpp), the captions of the
// page controls stay with the code that builds those pages.
namespace msg {

// Status box: what the program is doing or has just done.
inline constexpr char kReady[] = "Состояние";
inline constexpr char kSending[] = "Отправляем SMS...";
inline constexpr char kSentOk[] = "Отправлено успешно";
inline constexpr char kChecking[] = "Получить входящие сообщения";
inline constexpr char kRereading[] = "Читаем входящие сообщения...";
inline constexpr char kDeletingAll[] = "Удаляем все сообщения...";
inline constexpr char kDeletingOne[] = "Удаляем сообщение...";
inline constexpr char kAllDeleted[] = "Сообщения удалены";
inline constexpr char kOneDeleted[] = "Сообщение удалено";
inline constexpr char kDeleteErrorAt[] = "Ошибка при удалении сообщения ";
inline constexpr char kSomeNotDeleted[] = "Ошибка при удалении сообщений";
inline constexpr char kOneNotDeleted[] = "Ошибка при удалении сообщения";
inline constexpr char kIntervalChanged[] = "Изменен интервал: ";
inline constexpr char kSeconds[] = " сек.";
inline constexpr char kMailingStarted[] = "Начинаем рассылку SMS (режим ";
inline constexpr char kMailingStartedTail[] = ")...\rПодробнее - на закладке \"Статистика\"";
// While a mailing runs: its mode, the entries done of the entries at the start, SMS per minute.
inline constexpr char kMailingProgress[] = "Идёт рассылка SMS (режим %1): %2 из %3\rСкорость: %4 SMS/мин";
inline constexpr char kMailingFinished[] = "Завершена рассылка SMS\r(режим ";
inline constexpr char kMailingUnsent[] = "Не отправлено сообщений: ";
inline constexpr char kMailingUnconfirmed[] = "Не подтверждены телефоном (могли уйти): ";
inline constexpr char kMailingUnconfirmedGateway[] = "Не подтверждены SMS-шлюзом (могли уйти): ";
inline constexpr char kMailingDetails[] = "Подробнее на закладке \"Статистика\"";
inline constexpr char kNumberDoesNotFit[] = "Номер не помещается в поле номера (больше %1 знаков):";
inline constexpr char kReplacedCharacters[] =
    "В файле есть символы, которых нет в кодировке Windows-1251 (%1): они заменены знаком \"?\"";
inline constexpr char kBadTimeout[] =
    "Внимание!\rНедопустимое значение Timeout в файле настроек: %1 мс.\rИспользуется %2 мс.";
inline constexpr char kPlanCut[] =
    "Таблица операторов загружена не полностью\r(строк сверх %1 пропущено: %2)";

// Warning boxes.
inline constexpr char kLimitWarning[] =
    "Внимание!\rИсчерпан лимит отправки SMS.\r\rК сожалению, отправка сообщений невозможна...";
inline constexpr char kLimitsExhausted[] =
    "Внимание!\rИсчерпаны лимиты отправки SMS.\rОтправка SMS остановлена.";
inline constexpr char kSendingStopped[] = "Внимание!\rОтправка SMS остановлена.";
inline constexpr char kCloseWhileSending[] =
    "Невозможно закрыть программу\r(выполняется отправка SMS, дождитесь завершения)";
inline constexpr char kCloseWhileReading[] =
    "Невозможно закрыть программу\r(выполняется чтение SMS, дождитесь завершения)";
inline constexpr char kCloseWhileDeleting[] =
    "Невозможно закрыть программу\r(операция удаления SMS, дождитесь завершения)";
inline constexpr char kAllNotDeletedSending[] =
    "Сообщения не удалены\r(выполняется отправка SMS, дождитесь завершения)";
inline constexpr char kAllNotDeletedReading[] =
    "Сообщения не удалены\r(выполняется чтение SMS, дождитесь завершения)";
inline constexpr char kOneNotDeletedSending[] =
    "Сообщение не удалено\r(выполняется отправка SMS, дождитесь завершения)";
inline constexpr char kOneNotDeletedReading[] =
    "Сообщение не удалено\r(выполняется чтение SMS, дождитесь завершения)";
// The phone could not be read before a delete: nothing was deleted. The reason follows on the next line.
inline constexpr char kAllNotDeleted[] = "Сообщения не удалены";
inline constexpr char kOneNotDeletedHead[] = "Сообщение не удалено";
// A list that no longer matches the phone: deleting by its positions could remove a message nobody saw. One
// of the two tails closes the bracket.
inline constexpr char kAllStale[] = "Сообщения не удалены\r(список сообщений устарел";
inline constexpr char kAllStaleMidway[] = "Удаление сообщений прервано\r(список сообщений устарел";
inline constexpr char kOneStale[] = "Сообщение не удалено\r(список сообщений устарел";
inline constexpr char kStaleReread[] = " и прочитан заново)";
inline constexpr char kStaleKept[] = ")";
// A text file refused for its size; the reason follows, then a full stop.
inline constexpr char kFileNotLoaded[] = "Файл не загружен: ";
inline constexpr char kPhoneBookNotLoaded[] = "Телефонная книга _phones_.txt не загружена: ";
inline constexpr char kFileTooLarge[] = "файл больше %1 МБ";
inline constexpr char kLineTooLong[] = "в файле есть строка длиннее %1 символов";

// Log lines on the statistics page.
inline constexpr char kMailingStartLine[] = "===  Начинаем рассылку SMS (режим ";
inline constexpr char kMailingStoppedLine[] = "=== Отправка прервана ";
inline constexpr char kMailingEndLine[] = "=== Отправка завершена ";
inline constexpr char kMailingUnsentLine[] = ", не отправлено сообщений: ";
// The date in the mailing's first and last lines (QDateTime::toString).
inline constexpr char kMailingDateFormat[] = "dd-MM-yyyy 'в' hh:mm";
inline constexpr char kEmptyEntry[] = "Пропущена пустая строка списка";
inline constexpr char kNoNumberEntry[] = "Пропущено (нет верного номера в начале строки): ";
inline constexpr char kStatusUnknown[] = "Статус неизвестен: ";
inline constexpr char kNotSent[] = "Не отправлено: ";
// The status of a mailing that the SMS gateway could not go on with; the reason follows.
inline constexpr char kMailingBroken[] = "Рассылка прервана: ";
// The end of a single message's line: its fate unknown (the reason follows) or not sent.
inline constexpr char kLineUnknownFate[] = " — ";
inline constexpr char kLineNotSent[] = " — не отправлено: ";
// Names, at the end of a mailing, the entries of unknown fate or sent in part.
inline constexpr char kUnknownLine[] =
    "Телефон не подтвердил отправку (сообщения могли уйти, повторно не отправлялись): ";
inline constexpr char kUnknownLineGateway[] =
    "SMS-шлюз не ответил на запросы (сообщения могли уйти, повторно не отправлялись): ";

// The incoming list: a message the phone holds but nobody can read ("Не удалось прочитать сообщение (память
// ME, ячейка 5)"), and the status after a read.
inline constexpr char kUnreadable[] = "Не удалось прочитать сообщение (";
inline constexpr char kStorage[] = "память ";
inline constexpr char kSlot[] = "ячейка ";
inline constexpr char kNoMessages[] = "Нет сообщений";
inline constexpr char kMessages[] = "Сообщений: ";
inline constexpr char kStorageFull[] = "Память SMS заполнена (";
inline constexpr char kOf[] = " из ";
inline constexpr char kReadFailed[] = "Сообщения не прочитаны: ";
inline constexpr char kListOfLastRead[] = "(список сообщений остался от последнего успешного чтения)";

// Balloon and in-window notice of new incoming messages.
inline constexpr char kBalloonTitle[] = "Palomir";
inline constexpr char kOneNew[] = "Входящее SMS... (1)";
inline constexpr char kSeveralNew[] = "Входящие SMS... (";
// The desktop's notice of them: one message is named by its sender (the phone book's name, else the
// number), several are counted and the newest named; the start of its text follows.
inline constexpr char kNoticeOne[] = "SMS от %1";
inline constexpr char kNoticeSeveral[] = "Новых SMS: %1";
inline constexpr char kNoticeNewest[] = "Последнее — от %1:";
inline constexpr char kNoticeNew[] = "Новое SMS";
inline constexpr char kNoticeUnreadable[] = "Не удалось прочитать сообщение";

// Dialogs and the answer form.
inline constexpr char kWarningTitle[] = "Предупреждение";
inline constexpr char kTextFilesFilter[] = "Текстовые файлы (*.txt)";
// The name field of a reply to a number the phone book does not hold.
inline constexpr char kUnknownCorrespondent[] = "== НЕИЗВЕСТНЫЙ АБОНЕНТ ==";
inline constexpr char kPinTitle[] = "PIN-код SIM-карты";
inline constexpr char kPinPrompt[] =
    "SIM-карта телефона запрашивает PIN-код.\nВведите PIN-код (от 4 до 8 цифр):";

// The connection window.
inline constexpr char kConnectCaption[] = "Установка параметров соединения";
inline constexpr char kNoDevice[] =
    "Подключение невозможно, т.к. не обнаружено.\rни одного подключенного устройства.\r\r"
    "Закройте программу, подключите к компьютеру мобильный\rтелефон, затем опять "
    "запустите программу.";
inline constexpr char kNoPortChosen[] =
    "Подключение невозможно, т.к. не указан номер порта.\r\rПожалуйста, выберите "
    "устройство из списка вверху или \rукажите номер выбранного порта самостоятельно.";
inline constexpr char kStoredPortUnfit[] =
    "Номер порта в настройках (COMPort=%1) не умещается в поле: номера портов от 1 до 999.\r\r"
    "Пожалуйста, выберите устройство из списка вверху или \rукажите номер порта самостоятельно.";
inline constexpr char kConnectInfo[] = "Информация о подключении:";
inline constexpr char kConnecting[] = "Подключаемся к порту COM";
inline constexpr char kPleaseWait[] = "Пожалуйста, ждите...";
inline constexpr char kPort[] = "Порт ";
inline constexpr char kPortOpen[] = " открыт";
inline constexpr char kReadingDevice[] = "Получаем информацию об устройстве...";
inline constexpr char kPhoneModel[] = "Телефон:  ";
inline constexpr char kNetwork[] = "Сеть:  ";
inline constexpr char kBattery[] = "Заряд батареи:  ";
// The phone would not take the storage chosen in the settings: %1 the one it reads, %2 the chosen one.
inline constexpr char kStorageKept[] = "Память сообщений:  %1 (телефон не принял %2)";
inline constexpr char kPortNotOpen[] = "Порт НЕ открыт!\rКод ошибки: ";
// The connection window with the SMS gateway.
inline constexpr char kGatewayChoice[] = "Отправлять через SMS-шлюз Kannel (вместо телефона)";
inline constexpr char kGatewayConnecting[] = "Подключаемся к SMS-шлюзу ";
inline constexpr char kGatewayConnected[] = "SMS-шлюз подключён";
inline constexpr char kGatewayNotConnected[] = "SMS-шлюз НЕ подключён!\rКод ошибки: ";
inline constexpr char kGatewayUser[] = "Пользователь: ";
inline constexpr char kGatewayBox[] = "Шлюз: ";
inline constexpr char kGatewayCentres[] = "SMS-центры: ";
inline constexpr char kGatewayStatusUnread[] = "страница состояния не прочитана";
inline constexpr char kGatewayIncoming[] = "Входящие SMS (sms-service, get-url):\r";
inline constexpr char kKeyringSaved[] = "Пароль сохранён в связке ключей.";
inline constexpr char kKeyringMissing[] =
    "Связка ключей недоступна: пароль не сохранён, его нужно вводить при каждом подключении.";
inline constexpr char kKeyringRefused[] = "Связка ключей отказала: пароль не сохранён.";

// Safe mailings: quotas, pauses, the stop-list, repeated numbers, resuming a run, quiet hours.
inline constexpr char kSafetyTitle[] = "Рассылка";
inline constexpr char kResumeQuestion[] = "Рассылка была прервана: %1 сообщений уже отправлены, %2 — статус "
                                          "неизвестен. Продолжить с места остановки?";
inline constexpr char kResumeUnknownQuestion[] =
    "Статус %1 сообщений неизвестен: телефон принял их, но не подтвердил отправку, и они могли уйти.\n"
    "Отправить их ещё раз?";
inline constexpr char kRepeatsQuestion[] = "В списке %1 повторяющихся номеров (номер уже встречается выше).\n"
                                           "Отправить каждый номер один раз (первая запись)?";
inline constexpr char kComposerStopListed[] = "Номер %1 в стоп-листе (добавлен %2).\nВсё равно отправить?";
inline constexpr char kQuotaWait[] = "Лимит SIM-карты достигнут: следующее SMS через %1";
inline constexpr char kPauseWait[] = "Пауза между сообщениями: %1";
inline constexpr char kQuietWait[] = "Тихие часы получателей: следующее SMS через %1";
inline constexpr char kStopListedLine[] = "Номер в стоп-листе, не отправлено: ";
inline constexpr char kRepeatLine[] = "Повтор номера, не отправлено: ";
inline constexpr char kUnknownKeptLine[] = "Статус неизвестен (прошлая рассылка), не отправлено: ";
inline constexpr char kQuietLine[] = "Тихие часы получателя, ждёт до %1 (МСК): ";
inline constexpr char kMailingStopListed[] = "В стоп-листе (пропущены): ";
inline constexpr char kMailingQuiet[] = "Ждут утра у получателя: ";
inline constexpr char kUnknownMark[] = "Статус неизвестен: сообщение могло уйти. Повторно не отправляется.";
inline constexpr char kStopWordAdded[] = "Номер %1 добавлен в стоп-лист: ответ «%2»";
inline constexpr char kStopListAdded[] = "Номер %1 добавлен в стоп-лист";
inline constexpr char kStopListAlready[] = "Номер %1 уже в стоп-листе";
inline constexpr char kStopListImported[] =
    "В стоп-лист добавлено номеров: %1 (уже были в нём: %2, строк без номера: %3)";
inline constexpr char kStopListNoHistory[] = "Стоп-лист хранится в истории сообщений, а она недоступна.";
inline constexpr char kStopListAddCommand[] = "Добавить номер в стоп-лист";
inline constexpr char kStopListSenderCommand[] = "Добавить отправителя в стоп-лист";
inline constexpr char kStopListImportCommand[] = "Загрузить стоп-лист из файла...";
inline constexpr char kSafetyButton[] = "Безопасность рассылок...";
// The SIM window: USSD requests and the SIM's contacts.
inline constexpr char kSimWindowTitle[] = "USSD-запросы и контакты SIM";
inline constexpr char kUssdBusy[] = "Телефон занят отправкой или чтением SMS: запрос не отправлен.";
inline constexpr char kUssdWaiting[] = "Ждём ответа сети...";
inline constexpr char kUssdAnswered[] = "Ответ получен.";
inline constexpr char kUssdMenu[] = "Сеть ждёт ответа: введите его и нажмите «Отправить».";
inline constexpr char kUssdEnded[] = "Сеанс завершён сетью.";
inline constexpr char kUssdOtherClient[] = "На запрос ответило другое приложение телефона.";
inline constexpr char kUssdNotSupported[] = "Запрос не поддерживается сетью или телефоном.";
inline constexpr char kUssdNetworkTimeout[] = "Сеть не дождалась ответа: сеанс завершён.";
inline constexpr char kUssdNoAnswer[] = "Ответ не пришёл за %1 с: запрос прерван.";
inline constexpr char kUssdCancelled[] = "Запрос прерван.";
inline constexpr char kUssdClosed[] = "Сеанс завершён.";
inline constexpr char kUssdUndecodable[] = "Ответ пришёл в кодировке, которую программа не читает.";
inline constexpr char kUssdUnsupported[] = "Это подключение не умеет отправлять USSD-запросы.";
inline constexpr char kUssdFailed[] = "Запрос не выполнен: ";
inline constexpr char kUssdInvalid[] =
    "Запрос не отправлен: в нём есть знаки, которые телефон не передаёт (можно цифры, буквы, * и #).";
inline constexpr char kSimBookReading[] = "Читаем контакты SIM-карты и телефона...";
inline constexpr char kSimBookUnsupported[] = "Это подключение не умеет читать контакты телефона.";
inline constexpr char kSimBookFailed[] = "Контакты не прочитаны: ";
inline constexpr char kSimBookNotWritten[] = "Контакты прочитаны, но телефонная книга не записана.";
inline constexpr char kSimBookResult[] =
    "Прочитано контактов: %1. Добавлено в телефонную книгу: %2, уже были в ней: %3.";
inline constexpr char kSimBookReplaced[] =
    " Имён со знаками, которых нет в Windows-1251 (записаны с «?»): %1.";
inline constexpr char kSimBookStopped[] = " Чтение прервалось: ";
// How full the phone's storage is, under the incoming list, and moving read messages off the phone.
inline constexpr char kMemoryUsage[] = "Память: %1 из %2";
inline constexpr char kMemoryUnknown[] = "Память: —";
inline constexpr char kMoveReadCommand[] = "Убрать из телефона сохранённые в истории";
inline constexpr char kMoveNoHistory[] = "История не открыта: из телефона ничего не удалено.";
inline constexpr char kMoveBusy[] = "Телефон занят: из телефона ничего не удалено.";
inline constexpr char kMoveDone[] = "Удалено из телефона сообщений, сохранённых в истории: %1.";
inline constexpr char kMoveNone[] = "В телефоне нет прочитанных сообщений, сохранённых в истории.";
inline constexpr char kMoveFailed[] = "Удалено из телефона: %1; дальше удалить не удалось: ";

} // namespace msg
