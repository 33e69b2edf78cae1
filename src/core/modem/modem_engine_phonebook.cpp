// The phone book: the contacts of the SIM and of the phone, read in chunks.
#include "core/modem/modem_engine_p.h"

#include "core/modem/phonebook_parsers.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

using engine_error::EngineError;

namespace {

Q_LOGGING_CATEGORY(lcBook, "palomir.phonebook")

// Entries asked for at once: a reply of a few kilobytes, well inside any phone's buffer and time-out.
constexpr int kChunk = 25;
// "not found": a range, or a whole storage, with no entry in it.
constexpr int kNotFound = 22;

// The storages that hold the user's contacts. The others hold own numbers ("ON", which many phones list
// empty), fixed dialling, or calls, and "MT" is "SM" and "ME" again.
bool contactStorage(const QString &name)
{
    return name == QLatin1String("SM") || name == QLatin1String("ME");
}

bool dialable(const QString &number)
{
    if (number.isEmpty()) return false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar ch = number.at(i);
        if (!(ch.isDigit() || ch == '*' || ch == '#' || (ch == '+' && i == 0))) return false;
    }
    return true;
}

} // namespace

at::Reply ModemEngine::Impl::setInCharset(const QByteArray &command, const QByteArray &name, bool ucs2)
{
    const at::Reply plain = m_channel.command(command + "=\"" + name + '"');
    if (plain.ok() || !ucs2 || plain.status == at::Status::Timeout || plain.status == at::Status::Closed ||
        plain.status == at::Status::Cancelled)
        return plain;
    // Phones that take every string in the character set want the name in UCS-2 too.
    QByteArray hex;
    for (const char c : name)
        hex += QByteArray::number(uchar(c), 16).rightJustified(4, '0').toUpper();
    return m_channel.command(command + "=\"" + hex + '"');
}

at::Reply ModemEngine::Impl::readBookStorage(const QString &storage, bool ucs2, QList<PhoneContact> &contacts)
{
    // The name comes from the phone's list of letters and digits: it cannot leave the quotes.
    at::Reply reply = setInCharset("AT+CPBS", storage.toLatin1(), ucs2);
    if (!reply.ok()) return reply;
    reply = m_channel.command("AT+CPBR=?");
    if (!reply.ok()) return reply;
    const std::optional<at::parse::BookRange> range = at::parse::cpbrTest(reply.lines);
    // A storage with no places has nothing to read.
    if (!range) return reply;
    for (int first = range->first; first <= range->last; first += kChunk) {
        const int last = std::min(range->last, first + kChunk - 1);
        reply = m_channel.command("AT+CPBR=" + QByteArray::number(first) + ',' + QByteArray::number(last));
        // Phones say a range holds no entry with "not found", or with a plain ERROR.
        if ((reply.status == at::Status::CmeError && reply.code == kNotFound) ||
            reply.status == at::Status::Error)
            continue;
        if (!reply.ok()) return reply;
        for (const at::parse::BookEntry &entry : at::parse::cpbr(reply.lines)) {
            PhoneContact contact;
            contact.storage = storage;
            contact.index = entry.index;
            // Some phones write the number in the character set too.
            contact.number = QString::fromLatin1(entry.number);
            if (ucs2 && !dialable(contact.number)) contact.number = at::parse::phoneText(entry.number, true);
            contact.name = at::parse::phoneText(entry.text, ucs2);
            if (!dialable(contact.number)) {
                qCInfo(lcBook) << "entry without a number passed over:" << storage << entry.index;
                continue;
            }
            contacts.append(contact);
        }
    }
    // The last chunk's "not found" is no failure of the storage.
    at::Reply read;
    read.status = at::Status::Ok;
    read.written = true;
    return read;
}

PhoneBookRead ModemEngine::Impl::readPhoneBook()
{
    PhoneBookRead result;
    result.kind = PhoneBookRead::Kind::Failed;
    Call call(*this);
    if (!call) {
        result.error = engine_error::code(EngineError::Busy);
        fail(result.error);
        return result;
    }
    if (state != ConnectionState::Connected || !m_transport.isOpen()) {
        refuseUnlessConnected();
        result.error = error;
        return result;
    }
    auto stopped = [&](const at::Reply &reply) {
        return reply.status == at::Status::Timeout || reply.status == at::Status::Closed ||
               reply.status == at::Status::Cancelled || reply.status == at::Status::Busy;
    };

    at::Reply reply = m_channel.command("AT+CPBS=?");
    if (!reply.ok()) {
        result.error = codeFor(reply);
        fail(result.error);
        return result;
    }
    const QStringList offered = at::parse::cpbsTest(reply.lines).value_or(QStringList());

    // Names in UCS-2, whatever the phone's alphabet: the character set goes back to what it was after.
    QByteArray formerCharset;
    if (const at::Reply current = m_channel.command("AT+CSCS?"); current.ok())
        formerCharset = at::parse::cscsRead(current.lines).value_or(QByteArray());
    else if (stopped(current)) {
        result.error = codeFor(current);
        fail(result.error);
        return result;
    }
    bool ucs2 = formerCharset.toUpper() == "UCS2";
    if (!ucs2) {
        const at::Reply set = m_channel.command("AT+CSCS=\"UCS2\"");
        ucs2 = set.ok();
        if (stopped(set)) {
            result.error = codeFor(set);
            fail(result.error);
            return result;
        }
    }

    int failure = 0;
    for (const QString &storage : offered) {
        if (!contactStorage(storage)) {
            result.skipped.append(storage);
            continue;
        }
        QList<PhoneContact> found;
        reply = readBookStorage(storage, ucs2, found);
        if (stopped(reply)) {
            failure = codeFor(reply);
            break;
        }
        if (!reply.ok()) {
            result.skipped.append(storage);
            continue;
        }
        result.contacts += found;
        result.storages.append(storage);
    }
    // The character set the phone had, which the other commands were written for. The name came from the
    // phone: only a plain one goes back into a command.
    if (m_transport.isOpen() && ucs2 && formerCharset.toUpper() != "UCS2") {
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9-]{1,16}$"));
        const QByteArray former = plainName.match(QString::fromLatin1(formerCharset)).hasMatch()
                                      ? formerCharset
                                      : QByteArray("GSM");
        setInCharset("AT+CSCS", former, true);
    }
    if (failure != 0 && result.storages.isEmpty()) {
        result.error = failure;
        fail(failure);
        return result;
    }
    result.kind = PhoneBookRead::Kind::Read;
    result.error = failure;
    if (failure != 0)
        fail(failure);
    else
        succeed();
    return result;
}

PhoneBookRead ModemEngine::readPhoneBook()
{
    const std::shared_ptr<Impl> d = m_d;
    return d->readPhoneBook();
}
