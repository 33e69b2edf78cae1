// What the incoming list shows and deletes when the phone does not behave: a read that fails, a storage that
// changed behind the program's back, messages nobody can decode, a full storage, a modem that reports an
// empty storage as an error; and numbers the program writes into the phone field. The window, the real
// engine and the phone simulator (or, where the simulator cannot answer so, a scripted phone on a
// pseudo-terminal).
#include "core/modem/engine_error.h"
#include "core/modem/pdu.h"
#include "core/modem/port_table.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_connection.h"
#include "support/sim_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Each test drives the main window through the helpers it inherits privately from
// testui::SimWindow, changes what the phone holds behind the program's back, and then checks the
// status text, the incoming list and how many storage places stay filled. Data-driven tests pair a
// _data slot, which declares columns and rows, with a slot that fetches them, and init and cleanup
// run around every row. deliverLine and deliverPdu stamp every message with kTime, so entries
// built from them show the same date. Only listingAnswers replaces the simulator with
// ListingPhone, and it must close the program before that phone is destroyed.
const char kTime[] = "2009-03-05T14:07:00+03:00";
// Appended to the expected status whenever a read fails, in failedReadIsNoSuccess and
// listingAnswers, where the list must also stay exactly as before.
const char kListOfLastRead[] = "\n(список сообщений остался от последнего успешного чтения)";
// Expected status when a delete is refused because the phone no longer matches the list; the rows
// that expect these keep the place count the changes alone leave.
const char kOneStale[] = "Сообщение не удалено\n(список сообщений устарел и прочитан заново)";
const char kAllStale[] = "Сообщения не удалены\n(список сообщений устарел и прочитан заново)";

// The text travels as the hex of its UTF-8 bytes, so "hi" becomes 6869, while the storage and
// sender go in as written.
QString deliverLine(const QString &storage, const QString &sender, const QString &text)
{
    return QStringLiteral("deliver %1 %2 ucs2 %3 time=%4")
        .arg(storage, sender, QString::fromLatin1(text.toUtf8().toHex()), QLatin1String(kTime));
}

// A received message as the phone stores it (hex, SMSC field first).
QByteArray deliverPdu(const QString &text)
{
    pdu::DeliverRequest request;
    request.sender = QStringLiteral("+79160000001");
    request.text = text;
    request.timestamp = QDateTime::fromString(QLatin1String(kTime), Qt::ISODate);
    // Only the first encoded part is kept; every text passed here is short.
    return pdu::encodeDeliver(request).first();
}

// An outgoing draft, so a storage can be filled with messages the incoming list must not show.
QByteArray submitPdu()
{
    pdu::SubmitRequest request;
    request.destination = QStringLiteral("+79160000001");
    request.text = QStringLiteral("draft");
    return pdu::encodeSubmit(request).parts.first().hex;
}

// A phone on a pseudo-terminal that answers every command with OK, AT+CPIN? with READY, AT+CPMS? with an
// empty phone memory and AT+CMGL first with one message, then with the final result a test chooses: for
// answers the simulator never gives.
class ListingPhone
{
public:
    // If opening, granting or unlocking the master fails, no notifier is made and path() stays
    // empty, which listingAnswers checks before it goes on.
    explicit ListingPhone(QByteArray listFinal) : m_listFinal(std::move(listFinal))
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) return;
        m_path = QString::fromLocal8Bit(ptsname(m_fd));
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        // Each readable event on the master side feeds onReadable, so the phone answers only
        // inside the event loop the window's own waits run.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    }
    ~ListingPhone()
    {
        // The notifier goes first so it never watches a descriptor that is already closed.
        m_notifier.reset();
        if (m_fd >= 0) ::close(m_fd);
    }
    QString path() const { return m_path; }

private:
    void onReadable()
    {
        char buffer[512];
        // Bytes may come in any pieces; whatever follows the last carriage return waits in m_input
        // for the next read.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            // The client closed its end; nothing more to read until it opens again.
            m_notifier->setEnabled(false);
            return;
        }
        m_input.append(buffer, n);
        qsizetype end;
        // Each command ends at a carriage return and is trimmed and upper-cased before matching,
        // so "at+cpin?\r" is answered as "AT+CPIN?".
        while ((end = m_input.indexOf('\r')) >= 0) {
            const QByteArray line = m_input.left(end).trimmed().toUpper();
            m_input.remove(0, end + 1);
            if (!line.isEmpty()) answer(line);
        }
    }
    void answer(const QByteArray &line)
    {
        QByteArray reply;
        // The first listing answers with one entry, index 1 and status 1, whose length counts PDU
        // octets after the SMSC field; for 60 hex characters starting with octet 7, that is 30 - 1
        // - 7 = 22.
        if (line.startsWith("AT+CMGL") && !m_listed) {
            m_listed = true;
            const QByteArray hex = deliverPdu(QStringLiteral("first"));
            const int smscOctets = hex.left(2).toInt(nullptr, 16);
            const int length = int(hex.size() / 2) - 1 - smscOctets;
            reply = "\r\n+CMGL: 1,1,," + QByteArray::number(length) + "\r\n" + hex + "\r\n\r\nOK\r\n";
        } else if (line.startsWith("AT+CMGL")) {
            // Every later listing gets only the chosen final line, with no entries and no OK.
            reply = "\r\n" + m_listFinal + "\r\n";
        } else if (line == "AT+CPIN?")
            reply = "\r\n+CPIN: READY\r\n\r\nOK\r\n";
        else if (line == "AT+CPMS?")
            reply = "\r\n+CPMS: \"ME\",0,100,\"ME\",0,100,\"ME\",0,100\r\n\r\nOK\r\n";
        else
            reply = "\r\nOK\r\n";
        // Replies go back through the same master descriptor; a short or failed write is not
        // retried.
        [[maybe_unused]] const ssize_t written = ::write(m_fd, reply.constData(), size_t(reply.size()));
    }

    // Sent as the final line of every listing after the first.
    QByteArray m_listFinal;
    // Set by the first listing, so the first read fills the list and the second meets m_listFinal.
    bool m_listed = false;
    int m_fd = -1;
    QString m_path;
    QByteArray m_input;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

// SimWindow is a private base, so its helpers serve only these tests; each slot below is run by
// QTest once per data row.
class TestInboxFaults : public QObject, testui::SimWindow
{
    Q_OBJECT

    // The program over a connected simulator, with no signature under the texts it sends.
    void start(const QByteArray &ini = {}, const QByteArray &phoneBook = {})
    {
        SimWindow::start(ini, phoneBook);
        if (m_f) user().setChecked("cbSign", false);
    }
    QStringList lines() const { return user().incoming(); }
    // Fails the test if a read is still running once readInbox returns, so checks made right after
    // see a finished read.
    void check()
    {
        user().readInbox();
        QVERIFY(!m_f->busy().isReading());
    }
    // The automatic check on and due at once, its timer left to the test, then one tick of it.
    void automaticCheckNow()
    {
        // Turning the check off before on makes the box change even when it was already on.
        user().setChecked("cbAutoReceive", false);
        user().setChecked("cbAutoReceive", true);
        // Stopping the timer leaves exactly the one tick below, so no second check can start while
        // the test looks at the result.
        user().widget<QTimer>("tmrCheckInputSMS")->stop();
        user().tick("tmrCheckInputSMS");
        QVERIFY(!m_f->busy().isReading());
    }
    void clickLine(int k) { user().clickLine("lbInputMessages", k); }
    void sendComposed(const QString &text)
    {
        user().typeMessage(text);
        user().pressSend();
    }

private slots:
    void init() { makeFolder(); }
    void cleanup() { finish(); }

    // Both ways of reading, each over a shown list of three messages and over an empty one.
    void failedReadIsNoSuccess_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("before");
        QTest::newRow("manual read, three messages shown") << false << 3;
        QTest::newRow("manual read, nothing shown") << false << 0;
        QTest::newRow("automatic check, three messages shown") << true << 3;
        QTest::newRow("automatic check, nothing shown") << true << 0;
    }
    void failedReadIsNoSuccess()
    {
        QFETCH(bool, automatic);
        QFETCH(int, before);
        start();
        deliverNumbered(1, before);
        check();
        const QStringList shown = lines();
        QCOMPARE(shown.size(), before);

        control(QStringLiteral("hangup"));
        // Two failures in a row: the second must keep the list and the status exactly as the first
        // did.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (automatic)
                automaticCheckNow();
            else
                check();
            QCOMPARE(user().status(), QStringLiteral("Сообщения не прочитаны: Связь с телефоном прервана") +
                                          QString::fromUtf8(kListOfLastRead));
            QCOMPARE(lines(), shown);
            QVERIFY(!m_f->busy().isReading());
        }
    }

    // Each row lists changes made after the read, which line is selected, whether all are deleted,
    // and the expected status, place count and whether the new message is listed.
    void deleteAfterThePhoneChanged_data()
    {
        QTest::addColumn<QStringList>("behindTheBack");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("left"); // places the phone still fills
        QTest::addColumn<bool>("unseenListed");

        // Before: text 1..3 in places 1..3, a long message in places 4 and 5.
        const QString unseen =
            deliverLine(QStringLiteral("ME"), QStringLiteral("+79990000000"), QStringLiteral("unseen"));
        // By the row names, place 1 now holds a message the list does not show, so the delete is
        // refused and all 5 places stay filled.
        QTest::newRow("one: a new message took the selected message's place")
            << QStringList{"remove ME 1", unseen} << false << 0 << QString::fromUtf8(kOneStale) << 5 << true;
        QTest::newRow("all: a new message took a shown message's place")
            << QStringList{"remove ME 1", unseen} << true << 0 << QString::fromUtf8(kAllStale) << 5 << true;
        QTest::newRow("one: a part of the long message was replaced")
            << QStringList{"remove ME 5", unseen} << false << 3 << QString::fromUtf8(kOneStale) << 5 << true;
        // Place 2 is emptied, so the list is stale; nothing is deleted and 4 places remain.
        QTest::newRow("all: a shown message is gone")
            << QStringList{"remove ME 2"} << true << 0 << QString::fromUtf8(kAllStale) << 4 << false;
        QTest::newRow("one: another message went, the selected one is still there")
            << QStringList{"remove ME 1"} << false << 1 << QStringLiteral("Сообщений: 2") << 3 << false;
        // The five shown places are deleted and only the message that came later stays: 1 place,
        // and it is listed.
        QTest::newRow("all: a message arrived after the read stays")
            << QStringList{unseen} << true << 0 << QStringLiteral("Сообщений: 1") << 1 << true;
        QTest::newRow("one: the phone is as shown")
            << QStringList{} << false << 3 << QStringLiteral("Сообщений: 3") << 3 << false;
    }
    void deleteAfterThePhoneChanged()
    {
        QFETCH(QStringList, behindTheBack);
        QFETCH(bool, all);
        QFETCH(int, line);
        QFETCH(QString, status);
        QFETCH(int, left);
        QFETCH(bool, unseenListed);
        start();
        deliverNumbered(1, 3);
        control(
            deliverLine(QStringLiteral("ME"), QStringLiteral("+79031112233"), QString(100, QChar(0x0416))));
        QCOMPARE(onPhone(), 5);
        check();
        QCOMPARE(lines().size(), 4);

        for (const QString &command : behindTheBack)
            control(command);
        clickLine(line);
        // The delete runs inside answerWarnings, which collects any warning shown; a stale list
        // must give none.
        const QStringList warnings = user().answerWarnings([this, all] { user().deleteIncoming(all); });
        QCOMPARE(user().status(), status);
        QCOMPARE(onPhone(), left);
        QCOMPARE(lines().join(QLatin1Char('|')).contains(QLatin1String("unseen")), unseenListed);
        QVERIFY(warnings.isEmpty());
        QVERIFY(!m_f->busy().isDeleting() && !m_f->busy().isClearingInbox() && !m_f->busy().isReading());
        // The phone is read as before: a message that comes now is listed by the next read.
        control(deliverLine(QStringLiteral("ME"), QStringLiteral("+79990000001"), QStringLiteral("fresh")));
        check();
        QVERIFY2(lines().join(QLatin1Char('|')).contains(QLatin1String("fresh")),
                 qPrintable(user().status()));
    }

    // Listing the unread messages makes them read: the check before a delete must still find them, and must
    // leave alone the one that arrived unseen.
    void deleteWhenOnlyUnreadAreListed_data()
    {
        // Three places were shown and one unseen message came after: deleting one leaves 3,
        // deleting all leaves only the unseen one.
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("left");
        QTest::newRow("delete one") << false << 3;
        QTest::newRow("delete all") << true << 1;
    }
    void deleteWhenOnlyUnreadAreListed()
    {
        QFETCH(bool, all);
        QFETCH(int, left);
        // With this setting only unread messages are listed, and listing them makes them read.
        start("[SMSMode]\r\nReadMessage=0\r\n");
        deliverNumbered(1, 3);
        check();
        QCOMPARE(lines().size(), 3);
        control(deliverLine(QStringLiteral("ME"), QStringLiteral("+79990000000"), QStringLiteral("unseen")));
        clickLine(0);
        user().deleteIncoming(all);
        QCOMPARE(onPhone(), left);
        // The unseen message sits in place 4 and must survive the delete.
        QVERIFY(m_sim->command(QStringLiteral("message ME 4")).startsWith(QLatin1String("OK")));
        QVERIFY(lines().join(QLatin1Char('|')).contains(QLatin1String("unseen")));
    }

    void undecodableMessagesAreShownAndDeleted_data()
    {
        // Three undecodable messages sit in places 2 to 4 after one good one in place 1.
        QTest::addColumn<int>("action"); // 0 nothing, 1 delete one, 2 delete all
        QTest::newRow("shown") << 0;
        QTest::newRow("delete one") << 1;
        QTest::newRow("delete all") << 2;
    }
    void undecodableMessagesAreShownAndDeleted()
    {
        QFETCH(int, action);
        start();
        deliverNumbered(1, 1);
        const QByteArray good = deliverPdu(QStringLiteral("fine"));
        // Too short, cut off in the middle, and a user-data length beyond the data.
        const QList<QByteArray> broken{"00", good.left(good.size() / 2 & ~1), good.left(good.size() - 2)};
        for (const QByteArray &hex : broken)
            control(QStringLiteral("store ME ") + QString::fromLatin1(hex));
        check();
        // Each undecodable message gets its own line naming its storage and place, and the status
        // counts all four.
        QCOMPARE(lines(), (QStringList{"+79160000001 [05.03.2009 14:07] text 1",
                                       "Не удалось прочитать сообщение (память ME, ячейка 2)",
                                       "Не удалось прочитать сообщение (память ME, ячейка 3)",
                                       "Не удалось прочитать сообщение (память ME, ячейка 4)"}));
        QCOMPARE(user().status(), QStringLiteral("Сообщений: 4"));

        // No sender to answer: the phone field keeps what it had.
        user().typePhone(QStringLiteral("+79161234567"));
        clickLine(2);
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+79161234567"));

        if (action == 1) {
            user().deleteIncoming(false);
            QCOMPARE(onPhone(), 3);
            QCOMPARE(m_sim->command(QStringLiteral("message ME 3")), QStringLiteral("ERR no message there"));
            QVERIFY(!lines().join(QLatin1Char('|')).contains(QLatin1String("ячейка 3")));
        } else if (action == 2) {
            user().deleteIncoming(true);
            QCOMPARE(onPhone(), 0);
            QVERIFY(lines().isEmpty());
            QCOMPARE(user().status(), QStringLiteral("Нет сообщений"));
        } else {
            QCOMPARE(onPhone(), 4);
        }
    }

    // The storage holds 30, judging by the expected statuses, so 29 stored messages give no
    // warning and 30 do.
    void fullStorageIsTold_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("drafts");
        QTest::addColumn<QString>("status");
        QTest::newRow("one place left") << 29 << false << QStringLiteral("Сообщений: 29");
        QTest::newRow("full") << 30 << false
                              << QStringLiteral("Сообщений: 30\nПамять SMS заполнена (SM: 30 из 30)");
        // A storage full of drafts lists nothing yet still warns that it is full.
        QTest::newRow("full of sent messages, none received")
            << 30 << true << QStringLiteral("Нет сообщений\nПамять SMS заполнена (SM: 30 из 30)");
    }
    void fullStorageIsTold()
    {
        QFETCH(int, stored);
        QFETCH(bool, drafts);
        QFETCH(QString, status);
        // This setting makes the program read storage SM, the one filled below.
        start("[SMSMode]\r\nMessageMemory=SM\r\n");
        const QString store =
            drafts
                ? QStringLiteral("store SM %1 3").arg(QString::fromLatin1(submitPdu()))
                : QStringLiteral("store SM %1 1").arg(QString::fromLatin1(deliverPdu(QStringLiteral("n"))));
        for (int i = 0; i < stored; ++i)
            control(store);
        check();
        QCOMPARE(user().status(), status);
        // Drafts never reach the list; received messages each take one line.
        QCOMPARE(lines().size(), drafts ? 0 : stored);
    }

    void listingAnswers_data()
    {
        QTest::addColumn<QByteArray>("final");
        QTest::addColumn<QString>("status");
        // Error 321 on listing counts as an empty storage, so the status says there are no
        // messages; the row does not check the list.
        QTest::newRow("321 on an empty storage is an empty list")
            << QByteArray("+CMS ERROR: 321") << QStringLiteral("Нет сообщений");
        // Any other error is a failed read, with the engine's text for that code and the kept
        // list.
        QTest::newRow("another error is a failed read")
            << QByteArray("+CMS ERROR: 500")
            << QStringLiteral("Сообщения не прочитаны: ") + engineErrorText(engine_error::fromCms(500)) +
                   QString::fromUtf8(kListOfLastRead);
    }
    void listingAnswers()
    {
        QFETCH(QByteArray, final);
        QFETCH(QString, status);
        ListingPhone phone(final);
        QVERIFY(!phone.path().isEmpty());
        // A configuration through withQuickPhone, with no other settings.
        writeFile(QStringLiteral("_config_.ini"), testui::withQuickPhone({}));
        assemble();
        const QString path = phone.path();
        // The port table maps a device name to COM7 and COM port 7 to the pseudo-terminal, so the
        // window connects to ListingPhone.
        const QString error = testui::connectThroughWindow(*m_program, [path] {
            return std::make_unique<MemoryPortTable>(QList<PortTableEntry>{{"\\Device\\ttyUSB0", "COM7"}},
                                                     QMap<QByteArray, QByteArray>{},
                                                     QMap<int, QString>{{7, path}});
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // An earlier read left a message in the list.
        check();
        const QStringList shown = lines();
        QCOMPARE(shown.size(), 1);
        // This second read meets the final line the row chose.
        check();
        QCOMPARE(user().status(), status);
        QCOMPARE(lines(), shown);
        closeProgram(); // the port closes before the phone goes
    }

    // The phone field holds at most 20 characters: "+7 900 123-45-67" has 16 and stays as written,
    // the bracketed form has 22 and is cleaned to 12, and the last has 24 even as "+" and digits
    // and is refused.
    void numbersInThePhoneFieldAreNeverCut_data()
    {
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("status"); // empty: not looked at
        QTest::addColumn<QStringList>("sentTo");

        QTest::newRow("entry that fits: as written")
            << QByteArray("+7 900 123-45-67;Иван\r\n") << QStringLiteral("+7 900 123-45-67") << QString()
            << QStringList{"+79001234567"};
        QTest::newRow("entry too long for the field: cleaned")
            << QByteArray("+7 (900) 123 - 45 - 67;Иван\r\n") << QStringLiteral("+79001234567") << QString()
            << QStringList{"+79001234567"};
        // A refused number leaves the field empty and nothing is sent.
        QTest::newRow("entry too long even cleaned: refused")
            << QByteArray("+7 900 123 45 67 89 01 23 45 67 89;Иван\r\n") << QString()
            << QStringLiteral("Номер не помещается в поле номера (больше 20 знаков):\n"
                              "+7 900 123 45 67 89 01 23 45 67 89")
            << QStringList{};
    }
    void numbersInThePhoneFieldAreNeverCut()
    {
        QFETCH(QByteArray, book);
        QFETCH(QString, field);
        QFETCH(QString, status);
        QFETCH(QStringList, sentTo);
        // Anna comes first in the book, so the row's entry is at index 1; the book is written in
        // cp1251.
        start({}, "+7 916 000-00-09;Анна\r\n" + cp1251::fromUnicode(QString::fromUtf8(book)));
        // The user chooses the name from the list.
        auto *names = user().widget<QComboBox>("cmbNames");
        // The name is chosen through the popup with Return, as a user would, not by setting the
        // index directly.
        names->showPopup();
        QAbstractItemView *view = names->view();
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(names->currentText(), QStringLiteral("Иван"));
        QCOMPARE(user().text("edtPhone"), field);
        if (!status.isEmpty()) QCOMPARE(user().status(), status);
        sendComposed(QStringLiteral("hi"));
        // What was sent shows whether the field held a usable number: one number for the first two
        // rows, none for the third.
        QCOMPARE(submittedNumbers(), sentTo);
    }

    void replyToANumberLongerThanTheField()
    {
        start();
        // Grouped for the field it would be "+12345678 901 234 5678", 22 characters.
        control(
            deliverLine(QStringLiteral("ME"), QStringLiteral("+123456789012345678"), QStringLiteral("hi")));
        check();
        clickLine(0);
        // The 19 characters fit, so the field takes the number ungrouped rather than cut or
        // refused.
        QCOMPARE(user().text("edtPhone"), QStringLiteral("+123456789012345678"));
        sendComposed(QStringLiteral("answer"));
        QCOMPARE(submittedNumbers(), QStringList{"+123456789012345678"});
    }
};

// QTest builds the application and runs every private slot of TestInboxFaults.
QTEST_MAIN(TestInboxFaults)
#include "test_inbox_faults.moc"
