/*
 * Simulates a network's USSD service. Phone::cmdUssd parses AT+CUSD and passes the string to
 * UssdOperator::request. request decodes it as packed GSM 7-bit hex or as plain text and walks a
 * menu whose position is kept in m_level. respond schedules the resulting +CUSD lines on
 * single-shot timers listed in m_due, which cancel stops while also closing the session. control
 * changes the coding, the accepted forms, the delay and the failure modes, and reports the last
 * request and the session state.
 */
#include "ussd.h"

#include "phone.h"

#include "core/modem/gsm7.h"

#include <QTimer>

namespace {

const char16_t kBalance[] = u"Баланс: 123,45 р. Бонусы: 10";
const char kBalanceLatin[] = "Balance: 123.45 RUB. Bonus: 10";
const char16_t kMainMenu[] = u"1. Баланс\n2. Тарифы\n0. Выход";
const char kMainMenuLatin[] = "1. Balance\n2. Tariffs\n0. Exit";
const char16_t kTariffMenu[] = u"1. Тариф \"Простой\"\n9. Назад";
const char kTariffMenuLatin[] = "1. Tariff \"Simple\"\n9. Back";
const char16_t kTariffSet[] = u"Тариф \"Простой\" подключён";
const char kTariffSetLatin[] = "Tariff \"Simple\" is on";

bool isHex(const QByteArray &text)
{
    // An odd-length string such as "*100#" or "1" can never count as hex, so it is read as text.
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

QByteArray quoted(const QByteArray &text)
{
    return '"' + text + '"';
}

} // namespace

UssdOperator::UssdOperator(QObject *parent) : QObject(parent) {}

bool UssdOperator::readRequest(const QByteArray &str, QString *text, bool *packed) const
{
    const bool hex = isHex(str);
    // In the packed-only form, plain text fails the request, and cmdUssd then answers ERROR.
    if (m_forms == Forms::Packed && !hex) return false;
    if (hex && m_forms != Forms::Text) {
        // Septets that fit in the octets: 10 hex digits are 5 octets, 40 bits, so 5 septets.
        QByteArray septets = gsm7::unpack(QByteArray::fromHex(str), int(str.size() / 2 * 8 / 7));
        // Drops the zero or CR fill septet that pads a last octet with 7 spare bits.
        while (!septets.isEmpty() && (septets.back() == 0 || septets.back() == '\r'))
            septets.chop(1);
        *text = gsm7::fromSeptets(septets);
        *packed = true;
        return true;
    }
    *text = QString::fromLatin1(str);
    *packed = false;
    return true;
}

bool UssdOperator::request(const QByteArray &str, int dcs)
{
    // Only the default GSM alphabet (15) or an absent <dcs> (-1) is accepted.
    if (dcs != 15 && dcs != -1) return false;
    QString text;
    bool packed = false;
    if (!readRequest(str, &text, &packed)) return false;
    m_last = text;
    // The request is still recorded for "last", but no answer is ever scheduled.
    if (m_silent) return true;
    if (m_notSupported) {
        respond(4, {}, packed);
        return true;
    }
    // Gsm7 coding answers with the Latin texts, Ucs2 with the Cyrillic ones.
    const bool latin = m_coding == Coding::Gsm7;
    auto pick = [latin](const char16_t *cyrillic, const char *plain) {
        return latin ? QString::fromLatin1(plain) : QString::fromUtf16(cyrillic);
    };
    // Level 0 means no session is open, 1 the main menu, 2 the tariff menu. Status 1 keeps the
    // session open for a reply, 0 ends it with text, 2 ends it, and 4 refuses.
    if (m_level == 0) {
        if (text == "*100#") {
            respond(0, pick(kBalance, kBalanceLatin), packed);
        } else if (text == "*111#") {
            m_level = 1;
            respond(1, pick(kMainMenu, kMainMenuLatin), packed);
        } else {
            // A code this network does not know, or a packed request a text-only phone handed on as hex.
            respond(4, {}, packed);
        }
        return true;
    }
    if (m_level == 1) {
        if (text == "1") {
            m_level = 0;
            respond(0, pick(kBalance, kBalanceLatin), packed);
        } else if (text == "2") {
            m_level = 2;
            respond(1, pick(kTariffMenu, kTariffMenuLatin), packed);
        } else if (text == "0") {
            m_level = 0;
            respond(2, {}, packed);
        } else {
            respond(1, pick(kMainMenu, kMainMenuLatin), packed);
        }
        return true;
    }
    // Only level 2, the tariff menu, remains here; an unknown choice repeats that menu.
    if (text == "1") {
        m_level = 0;
        respond(2, pick(kTariffSet, kTariffSetLatin), packed);
    } else if (text == "9") {
        m_level = 1;
        respond(1, pick(kMainMenu, kMainMenuLatin), packed);
    } else {
        respond(1, pick(kTariffMenu, kTariffMenuLatin), packed);
    }
    return true;
}

QByteArray UssdOperator::encode(const QString &text, bool packed, int *dcs) const
{
    if (m_coding == Coding::Ucs2) {
        *dcs = 72;
        QByteArray out;
        for (const QChar ch : text)
            out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
        return out;
    }
    *dcs = 15;
    // A plain text travels inside quotes on one line.
    if (!packed) return QString(text).replace('\n', ' ').remove('"').toLatin1();
    QByteArray septets = gsm7::toSeptets(text);
    // With 7, 15, … septets the last octet has 7 spare bits that would decode as an extra zero
    // septet; a CR fills them instead, and readRequest strips it.
    if (septets.size() % 8 == 7) septets.append('\r');
    return gsm7::pack(septets).toHex().toUpper();
}

void UssdOperator::respond(int status, const QString &text, bool packed)
{
    QList<QByteArray> lines;
    if (m_emptyFirst && status == 0) lines.append("+CUSD: 0,\"\",15");
    // A refusal, or an end of session without text, carries no string and no <dcs>.
    if (status == 4 || (status == 2 && text.isEmpty())) {
        lines.append("+CUSD: " + QByteArray::number(status));
    } else {
        int dcs = 15;
        const QByteArray str = encode(text, packed, &dcs);
        lines.append("+CUSD: " + QByteArray::number(status) + ',' + quoted(str) + ',' +
                     QByteArray::number(dcs));
    }
    // An empty first answer comes at once, the text after the delay.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A lone line waits the full delay; only the empty first line of a pair goes at once.
        const bool first = i == 0 && lines.size() > 1;
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(first ? 0 : m_delayMs);
        const QByteArray line = lines.at(i);
        connect(timer, &QTimer::timeout, this, [this, timer, line] {
            // Each timer removes itself on firing, so m_due holds only pending answers for cancel
            // to stop.
            m_due.removeOne(timer);
            timer->deleteLater();
            emit answer(line);
        });
        m_due.append(timer);
        timer->start();
    }
}

void UssdOperator::cancel()
{
    m_level = 0;
    for (QTimer *timer : std::as_const(m_due)) {
        timer->stop();
        timer->deleteLater();
    }
    m_due.clear();
}

QByteArray UssdOperator::control(const QStringList &args)
{
    const QString what = args.value(0);
    const QString value = args.value(1);
    auto onOff = [&](bool *flag) -> QByteArray {
        if (value != "on" && value != "off") return "ERR on or off";
        *flag = value == "on";
        return "OK";
    };
    if (what == "coding") {
        if (value == "ucs2")
            m_coding = Coding::Ucs2;
        else if (value == "gsm7")
            m_coding = Coding::Gsm7;
        else
            return "ERR ucs2 or gsm7";
        return "OK";
    }
    if (what == "forms") {
        if (value == "packed")
            m_forms = Forms::Packed;
        else if (value == "text")
            m_forms = Forms::Text;
        else if (value == "both")
            m_forms = Forms::Both;
        else
            return "ERR packed, text or both";
        return "OK";
    }
    if (what == "delay") {
        bool ok = false;
        const int ms = value.toInt(&ok);
        if (!ok || ms < 0 || ms > 600000) return "ERR delay in ms, 0 to 600000";
        m_delayMs = ms;
        return "OK";
    }
    if (what == "empty-first") return onOff(&m_emptyFirst);
    if (what == "not-supported") return onOff(&m_notSupported);
    if (what == "silent") return onOff(&m_silent);
    // The request is sent as hex of its UTF-8 so that the reply stays a single ASCII line.
    if (what == "last") return "OK " + m_last.toUtf8().toHex();
    if (what == "session") return m_level == 0 ? "OK closed" : "OK open " + QByteArray::number(m_level);
    return "ERR coding, forms, delay, empty-first, not-supported, silent, last or session";
}

AtReply Phone::cmdUssd(const at::Command &c)
{
    switch (c.form) {
    case at::Form::Test:
        // The test and read forms give fixed replies; the exec form does nothing.
        return AtReply::ok({"+CUSD: (0-2)"});
    case at::Form::Read:
        return AtReply::ok({"+CUSD: 1"});
    case at::Form::Exec:
        return AtReply::ok();
    case at::Form::Set:
        break;
    }
    // <n> must be present and unquoted.
    if (c.params.isEmpty() || c.params.at(0).quoted) return AtReply::error();
    bool ok = false;
    const int n = c.params.at(0).value.toInt(&ok);
    // A non-numeric or out-of-range <n> gets +CME ERROR 50.
    if (!ok || n < 0 || n > 2) return AtReply::cme(50);
    if (n == 2) {
        m_ussd->cancel();
        return AtReply::ok();
    }
    // Without a string there is nothing to send, so <n> 0 or 1 alone just answers OK.
    if (c.params.size() < 2) return AtReply::ok();
    int dcs = -1;
    if (c.params.size() > 2) {
        // A non-numeric <dcs> is an ERROR; a numeric one other than 15 is refused by request.
        dcs = c.params.at(2).value.toInt(&ok);
        if (!ok) return AtReply::error();
    }
    if (!m_ussd->request(c.params.at(1).value, dcs)) return AtReply::error();
    return AtReply::ok();
}
