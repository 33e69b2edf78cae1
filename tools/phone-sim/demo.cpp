#include "demo.h"

#include "phone.h"

#include <QDateTime>
#include <QTimer>

namespace {

struct DemoMessage
{
    const char *storage;
    const char *sender;
    pdu::Coding coding;
    int minutesAgo; // before kReceivedBy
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

// What the recipients answer, in turn.
const char *const kAnswers[] = {
    "Получил, спасибо!",
    "Хорошо, договорились. До вечера!",
    "Не могу говорить, перезвоню через час.",
    "Ok, spasibo :)",
};

// The demo's messages were received by this moment, Moscow time as the network stamps it. A fixed moment
// rather than the start of the simulator: a program keeping a history of what it read takes a message with a
// new time stamp for a new message, and would record the same five messages again at every start.
const QDateTime kReceivedBy(QDate(2025, 11, 14), QTime(18, 20), Qt::OffsetFromUTC, 3 * 3600);

// Room kept free for what the user does with the phone.
constexpr int kFreeSlotsKept = 10;

} // namespace

void loadDemoMessages(Phone *phone)
{
    int reference = 200;
    for (const DemoMessage &m : kMessages) {
        pdu::DeliverRequest request;
        request.sender = QString::fromUtf8(m.sender);
        request.text = QString::fromUtf8(m.text);
        request.coding = m.coding;
        request.timestamp = kReceivedBy.addSecs(-60 * m.minutesAgo);
        request.concatReference = ++reference;
        const Phone::Delivery delivery = phone->deliver(m.storage, request);
        if (!m.read) continue;
        for (int index : delivery.indexes)
            phone->storage(m.storage)->at(index)->stat = SmsStat::ReceivedRead;
    }
}

namespace {

// Answers each sent message from its recipient after a while, one answer waiting at a time.
class Answerer : public QObject
{
public:
    Answerer(Phone *phone, int seconds) : QObject(phone), m_phone(phone), m_delayMs(seconds * 1000)
    {
        m_timer.setSingleShot(true);
        connect(phone, &Phone::submittedPdu, this, &Answerer::onSent);
        connect(&m_timer, &QTimer::timeout, this, &Answerer::answer);
    }

private:
    void onSent(const QByteArray &hex)
    {
        const pdu::DecodeResult sent = pdu::decode(hex);
        if (m_timer.isActive() || sent.error != pdu::Error::None || sent.message.address.value.isEmpty())
            return;
        m_recipient = sent.message.address.value;
        m_timer.start(m_delayMs);
    }

    void answer()
    {
        const QString storageName = m_phone->receivingStorage();
        const SmsStorage *storage = m_phone->storage(storageName);
        if (!storage || storage->freeSlots() <= kFreeSlotsKept) return;
        pdu::DeliverRequest request;
        request.sender = m_recipient;
        request.text = QString::fromUtf8(kAnswers[m_next]);
        request.coding = pdu::fitsGsm7(request.text) ? pdu::Coding::Gsm7 : pdu::Coding::Ucs2;
        request.timestamp = QDateTime::currentDateTimeUtc().toOffsetFromUtc(3 * 3600);
        m_next = (m_next + 1) % int(std::size(kAnswers));
        m_phone->deliver(storageName, request);
    }

    Phone *m_phone;
    int m_delayMs;
    QTimer m_timer;
    QString m_recipient;
    int m_next = 0;
};

} // namespace

void answerSentMessages(Phone *phone, int seconds)
{
    new Answerer(phone, seconds);
}
