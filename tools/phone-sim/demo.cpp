#include "demo.h"

#include "phone.h"

#include <QDateTime>

namespace {

struct DemoMessage
{
    const char *storage;
    const char *sender;
    pdu::Coding coding;
    int minutesAgo;
    bool read;
    const char *text; // UTF-8
};

const DemoMessage kMessages[] = {
    {"ME", "MegaFon", pdu::Coding::Ucs2, 3 * 24 * 60 + 95, true,
     "Баланс: 152,40 р. Пополнить счёт без комиссии: *100#"},
    {"ME", "+79161234567", pdu::Coding::Ucs2, 26 * 60 + 12, true,
     "Привет! Как доехал? Позвони вечером, когда будет минутка."},
    {"ME", "+79037654321", pdu::Coding::Ucs2, 5 * 60 + 40, false,
     "Добрый день! Напоминаем, что в субботу в 11:00 во дворе дома №12 по улице Ленина пройдёт собрание "
     "жильцов. Повестка: ремонт подъезда, замена лифта и установка домофона. Просим прийти всех "
     "собственников квартир. Правление ТСЖ «Рассвет»."},
    {"ME", "+79251112233", pdu::Coding::Gsm7, 37, false,
     "Privet! Vstrechaemsya v 19:00 u metro Park Kultury, ne opazdyvay :)"},
    {"SM", "+79265554433", pdu::Coding::Ucs2, 2 * 24 * 60, true,
     "Спасибо за поздравление! Обнимаю, до встречи."},
};

} // namespace

void loadDemoMessages(Phone *phone)
{
    // Moscow time, as the network stamps it.
    const QDateTime now = QDateTime::currentDateTimeUtc().toOffsetFromUtc(3 * 3600);
    int reference = 200;
    for (const DemoMessage &m : kMessages) {
        pdu::DeliverRequest request;
        request.sender = QString::fromUtf8(m.sender);
        request.text = QString::fromUtf8(m.text);
        request.coding = m.coding;
        request.timestamp = now.addSecs(-60 * m.minutesAgo);
        request.concatReference = ++reference;
        const Phone::Delivery delivery = phone->deliver(m.storage, request);
        if (!m.read) continue;
        for (int index : delivery.indexes)
            phone->storage(m.storage)->at(index)->stat = SmsStat::ReceivedRead;
    }
}
