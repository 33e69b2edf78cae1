/*
 * Walks the program's main window, lookup window and connection window through a fixed sequence of
 * steps, each one a member that returns a Seen, a flag plus a one-line account. step() counts the
 * failures and prints the lines, and run() calls the steps in an order that later steps depend on:
 * the inbox must be read before a reply or a delete, and the statistics count the sends of the
 * earlier steps. The demo phone is the independent witness. pressSend clears its list of submitted
 * messages before each send and compares what arrives afterwards, and phoneMessages reads what the
 * phone still stores. Input files are written into the run's folder, and settings are read back
 * from _config_.ini in that folder.
 */
#include "tour.h"

#include "core/settings/inifile.h"
#include "core/text/cp1251.h"
#include "gui/connect/connection_window.h"
#include "gui/directory/lookup_window.h"
#include "gui/shell/mainwindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace tour {

namespace {

// reply() expects the inbox list to hold a message from this number, and expects the phone book to
// resolve it to kFriendName.
const QString kFriend = QStringLiteral("+79161234567"); // in the phone book as Иван Петров
const QString kFriendName = QStringLiteral("Иван Петров");
// deleteOne() looks for a message from this number in the inbox list and removes it.
const QString kLatinSender = QStringLiteral("+79251112233");
// Typed with spaces and a dash; lookup() accepts the result only if the number shown ends in the
// bare digits 9160000001.
const QString kLookupNumber = QStringLiteral("+7 916 000-00-01");

// A list or memo entry as the program keeps it: the number and the text it sends.
struct Outgoing
{
    QString number;
    QString text;
};

// Each line is simplified and empty lines are dropped before joining: "a\n  b  c \n\n" becomes "a
// / b c".
QString oneLine(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('\n'));
    for (QString &part : parts)
        part = part.simplified();
    parts.removeAll(QString());
    return parts.join(QLatin1String(" / "));
}

QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Shortened texts stay exactly length characters long: a 75-character text with length 60 becomes
// its first 59 characters plus an ellipsis.
QString cut(const QString &text, int length = 60)
{
    return text.size() <= length ? text : text.left(length - 1) + QChar(0x2026);
}

// What the phone received, in a few words: "+79161234567 «Привет…»".
QString describe(const QList<pdu::Message> &messages)
{
    // Carriage returns are turned back into line breaks, so oneLine shows the lines of a joined
    // message separated by " / ".
    QStringList out;
    for (const pdu::Message &m : messages)
        out << QStringLiteral("%1 «%2»").arg(m.address.value,
                                             cut(oneLine(QString(m.text).replace('\r', '\n')), 30));
    return out.isEmpty() ? QStringLiteral("nothing") : out.join(QLatin1String(", "));
}

// Whether the phone got exactly these messages, in this order.
bool received(const QList<pdu::Message> &got, const QList<Outgoing> &expected)
{
    // Numbers are compared exactly as they came in the PDU address, so a number written as
    // 89265554433 must arrive in that form. Texts must match to the character, including any '\r'.
    if (got.size() != expected.size()) return false;
    for (int i = 0; i < got.size(); ++i)
        if (got[i].address.value != expected[i].number || got[i].text != expected[i].text) return false;
    return true;
}

bool hasCyrillic(const QString &text)
{
    // The range is the basic Cyrillic block, U+0400 to U+04FF; the expression is static, so it is
    // compiled once.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return cyrillic.match(text).hasMatch();
}

QString fileText(const QString &path)
{
    // An unreadable file gives an empty string, which makes the comparisons in the callers fail
    // rather than pass.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // The program writes Windows-1251.
    return cp1251::toUnicode(bytes);
}

bool insideScrollArea(const QWidget *w)
{
    // Every ancestor up to the top-level window is checked, not only the direct parent.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p)) return true;
    return false;
}

// Controls on the window whose text needs more room than they have, or that stick out of their parent; what
// scrolls inside a list or memo is left alone.
QStringList layoutProblems(QWidget *root)
{
    // Widths needed are measured differently for each kind of control. Labels with word wrap or a
    // picture, and widgets of other kinds, get needed = 0 and so pass the width check. One pixel
    // of slack is allowed: a button whose hint is 130 px in a 128 px slot gives 130 > 129 and is
    // reported.
    QStringList problems;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || insideScrollArea(w)) continue;
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        QString text;
        int needed = 0;
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            text = b->text();
            needed = b->sizeHint().width();
        } else if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && l->pixmap().isNull()) {
            text = l->text();
            needed = l->sizeHint().width();
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            text = g->title();
            needed = g->minimumSizeHint().width();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            text = e->text();
            // Line edits report no width for their text, so the width is measured from the font,
            // plus 8 px.
            needed = e->fontMetrics().horizontalAdvance(text) + 8; // frame and inner margins
        }
        if (needed > w->width() + 1)
            problems << QStringLiteral("%1 «%2» needs %3 px, has %4")
                            .arg(name, oneLine(text))
                            .arg(needed)
                            .arg(w->width());
        // Geometry is in the parent's coordinates, so it is compared with the parent's own
        // rectangle; top-level windows are skipped because they have no such bounds.
        if (QWidget *parent = w->parentWidget();
            parent && !w->isWindow() && !parent->rect().contains(w->geometry()))
            problems << QStringLiteral("%1 sticks out of %2").arg(name, parent->objectName());
    }
    return problems;
}

} // namespace

QWidget &Tour::window() const
{
    return m_f;
}

// Only references are kept, so the windows, the phone and the options must outlive the Tour.
Tour::Tour(Tf &f, Tf2 &f2, Tf3 &f3, Phone &phone, const QString &folder, const Options &options)
    : m_f(f), m_f2(f2), m_f3(f3), m_phone(phone), m_folder(folder), m_options(options)
{}

// An exception from a step counts as a failure, so the walk goes on with the next step.
void Tour::step(const QString &name, const std::function<Seen()> &body)
{
    Seen seen;
    try {
        seen = body();
    } catch (...) {
        seen = {false, QStringLiteral("the step ended with an exception")};
    }
    if (!seen.ok) ++m_failed;
    const QString line =
        QStringLiteral("%1 %2: %3")
            .arg(seen.ok ? QStringLiteral("OK    ") : QStringLiteral("FAILED"), name, seen.what);
    // With report, every line goes to stdout; without it, only failures are printed, to stderr.
    // fflush(nullptr) flushes all streams, so the lines keep their order with any other output.
    if (m_options.report || !seen.ok) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), m_options.report ? stdout : stderr);
        std::fflush(nullptr);
    }
    if (m_options.paceMs > 0) pump(m_options.paceMs);
}

void Tour::picture(QWidget *w, const char *fileName)
{
    // Without a pictures folder, no picture is taken and no layout is checked.
    if (m_options.picturesFolder.isEmpty()) return;
    // The short pump lets the changes of the previous actions paint before the grab.
    pump(50);
    const QString path = QDir(m_options.picturesFolder).filePath(QLatin1String(fileName));
    if (!savePicture(w, path)) {
        m_pictureProblems << QStringLiteral("%1: not written").arg(path);
        return;
    }
    // Layout problems are gathered for every picture that was written and printed together at the
    // end of run(); they do not count as failed steps.
    for (const QString &problem : layoutProblems(w))
        m_pictureProblems << QStringLiteral("%1: %2").arg(QLatin1String(fileName), problem);
}

QString Tour::writeFile(const QString &name, const QString &text)
{
    // The file is written as UTF-8 into the run's folder. The path is returned even when the write
    // failed, so the load that follows then fails visibly.
    const QString path = m_folder + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
    return path;
}

int Tour::setting(const char *section, const char *key) const
{
    // The ini file is read afresh on every call; a missing key gives -1, which never equals the
    // values the steps expect.
    return IniFile(m_folder + QStringLiteral("_config_.ini")).readInteger(section, key, -1);
}

int Tour::rowWith(const QString &text) const
{
    // Returns the first inbox row whose text contains the given text, or -1 when no row does.
    for (int i = 0; i < w<QListWidget>("lbInputMessages")->count(); ++i)
        if (w<QListWidget>("lbInputMessages")->item(i)->text().contains(text)) return i;
    return -1;
}

QList<pdu::Message> Tour::pressSend(int timeoutMs)
{
    // The first call throws away anything submitted earlier, so the result holds only what this
    // press sent.
    m_phone.takeSubmitted();
    withModals(
        [&] {
            // Any message box that comes up during the send is answered with Yes, or with its
            // default button.
            click(w<QPushButton>("btnSend"));
            waitUntil([this] { return !m_f.busy().isSending(); }, timeoutMs);
        },
        [](QWidget *w) { answerMessageBox(w); });
    return m_phone.takeSubmitted();
}

QList<pdu::Message> Tour::phoneMessages()
{
    QList<pdu::Message> messages;
    // The phone's ME storage is listed, and each entry is fetched by the index between the first
    // and second colon.
    for (const QString &entry : m_phone.inbox(QStringLiteral("ME"))) {
        const QString index = entry.section(QLatin1Char(':'), 1, 1);
        const QStringList reply =
            m_phone.command(QStringLiteral("message ME ") + index).split(QLatin1Char(' '));
        if (reply.size() < 3) continue;
        const pdu::DecodeResult r = pdu::decode(reply[2].toLatin1());
        // Only first parts (sequence 0 or 1) are kept, so a long message counts once. readInbox
        // compares this count with one list line per message.
        if (r.error == pdu::Error::None && r.message.concat.sequence <= 1) messages << r.message;
    }
    return messages;
}

int Tour::run()
{
    // The order matters: later steps rely on the messages, log lines and list contents that
    // earlier steps leave behind.
    step(QStringLiteral("connect (connection window, port 7)"), [this] { return connect(); });
    step(QStringLiteral("read the inbox"), [this] { return readInbox(); });
    step(QStringLiteral("reply: click on a message"), [this] { return reply(); });
    step(QStringLiteral("send from the composer, «Разные SMS»"), [this] { return sendSeparate(); });
    step(QStringLiteral("send from the composer, «Части одного SMS»"), [this] { return sendAsOne(); });
    step(QStringLiteral("send from the composer as «Flash»"), [this] { return sendFlash(); });
    step(QStringLiteral("mailing 1: numbers with texts"), [this] { return listMailing(); });
    step(QStringLiteral("mailing 2: personal messages"), [this] { return personalMailing(); });
    step(QStringLiteral("statistics log"), [this] { return statistics(); });
    step(QStringLiteral("delete one message"), [this] { return deleteOne(); });
    step(QStringLiteral("look up an operator"), [this] { return lookup(); });
    step(QStringLiteral("edit a list (load, sort, compress, delete, translit, save)"),
         [this] { return editList(); });
    step(QStringLiteral("edit a memo (load, join, split, compress, translit, save)"),
         [this] { return editMemo(); });
    step(QStringLiteral("save and restore settings"), [this] { return settings(); });
    step(QStringLiteral("hide and show pages"), [this] { return pages(); });
    step(QStringLiteral("tray: minimise, a message arrives, restore"), [this] { return tray(); });
    step(QStringLiteral("close the program"), [this] { return close(); });
    // Picture problems are printed after the walk but are not added to the returned failure count.
    for (const QString &problem : m_pictureProblems)
        std::fprintf(stderr, "picture %s\n", qPrintable(problem));
    return m_failed;
}

Seen Tour::connect()
{
    // The connection window must already be shown; main shows it before the walk starts.
    if (!waitUntil([this] { return m_f3.isVisible(); }, 5000))
        return {false, QStringLiteral("the connection window did not come up")};
    click(m_f3.Button1);
    QString portLine;
    // The port list is read after Button1 is clicked. The line for COM7 stands for the link that
    // main asks the simulator to create in the run's ports folder.
    for (const QString &line : lines(m_f3.lbPorts))
        if (line.startsWith(QLatin1String("COM7 "))) portLine = line.simplified();
    retype(m_f3.edtPort, QStringLiteral("7"));
    click(m_f3.btnOpenPort);
    // The 60 s wait ends when both buttons are enabled again, whether the connection worked or
    // not; btnNext decides which.
    waitUntil([this] { return m_f3.btnNext->isEnabled() && m_f3.btnOpenPort->isEnabled(); }, 60000);
    // The info text is taken before the picture and before Next, while the window still shows the
    // modem's answers.
    const QString info = m_f3.lblInfo->text();
    picture(&m_f3, "connection.png");
    if (!m_f3.btnNext->isEnabled()) return {false, QStringLiteral("not connected: ") + oneLine(info)};
    click(m_f3.btnNext);
    waitUntil([this] { return !m_f3.isVisible(); }, 5000);
    // Success needs the port to be listed, the modem model and operator name to appear in the info
    // text, and the window to have closed after Next.
    const bool ok = !portLine.isEmpty() && info.contains(QLatin1String("SIMCOM_SIM900")) &&
                    info.contains(QLatin1String("MegaFon")) && !m_f3.isVisible();
    return {ok, QStringLiteral("list: «%1»; %2%3")
                    .arg(portLine.isEmpty() ? QStringLiteral("no COM7") : portLine, oneLine(info),
                         m_f3.isVisible() ? QStringLiteral("; the window stayed open") : QString())};
}

Seen Tour::readInbox()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS1"));
    // The check is started through its menu command, and the step then waits for the read to
    // finish.
    trigger(&m_f, "N1_1_Check");
    waitUntil([this] { return !m_f.busy().isReading(); }, 30000);
    const int shown = w<QListWidget>("lbInputMessages")->count();
    const int stored = int(phoneMessages().size());
    // At least one line must be shown, and their number must equal the number of messages the
    // phone itself stores.
    return {shown > 0 && shown == stored,
            QStringLiteral("%1 lines listed, the phone holds %2 messages in its memory; status «%3»")
                .arg(shown)
                .arg(stored)
                .arg(oneLine(w<QLabel>("lblTrace")->text()))};
}

Seen Tour::reply()
{
    // The inbox must already be filled by readInbox.
    const int row = rowWith(kFriend);
    if (row < 0)
        return {false, QStringLiteral("no message from ") + kFriend + QStringLiteral(" in the list")};
    // Clicking the line should fill the number field and pick the correspondent's name from the
    // phone book.
    clickLine(w<QListWidget>("lbInputMessages"), row);
    const QString phone = w<QLineEdit>("edtPhone")->text();
    const QString name = w<QComboBox>("cmbNames")->currentText();
    return {phone == kFriend && name == kFriendName,
            QStringLiteral("number field «%1», name box «%2»").arg(phone, name)};
}

Seen Tour::sendSeparate()
{
    // Mode 0 sends each line of the memo as its own SMS, so the two lines below should count as 2.
    click(w<QRadioButton>("rgTextAsSMS_0"));
    const QList<Outgoing> expected{{kFriend, QStringLiteral("Привет, Иван! Доехал хорошо, спасибо.")},
                                   {kFriend, QStringLiteral("Вечером позвоню, обнимаю.")}};
    retype(w<QPlainTextEdit>("memMessages"), expected[0].text + QLatin1Char('\n') + expected[1].text);
    const QString total = w<QLabel>("lblAllSMS")->text();
    picture(&m_f, "client.png");
    const QList<pdu::Message> got = pressSend(60000);
    const QString status = oneLine(w<QLabel>("lblTrace")->text());
    // Beyond the messages themselves, the SMS counter must read 2 and the status line must match
    // the success text exactly.
    return {received(got, expected) && total == QLatin1String("2") &&
                status == QStringLiteral("Отправлено успешно"),
            QStringLiteral("SMS counted %1; the phone got %2 SMS: %3; status «%4»")
                .arg(total)
                .arg(got.size())
                .arg(describe(got), status)};
}

Seen Tour::sendAsOne()
{
    // Mode 1 sends all lines as one SMS: three lines count as 1, and the line breaks arrive as
    // '\r'.
    click(w<QRadioButton>("rgTextAsSMS_1"));
    retype(w<QPlainTextEdit>("memMessages"), QStringLiteral("Забыл сказать:\nключи у соседки,\nкв. 12."));
    const QString total = w<QLabel>("lblAllSMS")->text();
    const QList<pdu::Message> got = pressSend(60000);
    const QList<Outgoing> expected{{kFriend, QStringLiteral("Забыл сказать:\rключи у соседки,\rкв. 12.")}};
    // Switching back to separate mode leaves the composer as the next steps expect it.
    click(w<QRadioButton>("rgTextAsSMS_0"));
    return {received(got, expected) && total == QLatin1String("1"),
            QStringLiteral("SMS counted %1; the phone got %2 SMS: %3 (lines joined by line breaks)")
                .arg(total)
                .arg(got.size())
                .arg(describe(got))};
}

Seen Tour::sendFlash()
{
    // Flash mode must arrive as message class 0; the normal mode is set again before returning.
    click(w<QRadioButton>("rgSendMode_1"));
    retype(w<QPlainTextEdit>("memMessages"), QStringLiteral("Срочно перезвони!"));
    const QList<pdu::Message> got = pressSend(60000);
    click(w<QRadioButton>("rgSendMode_0"));
    const bool flash = got.size() == 1 && got[0].messageClass == 0;
    return {received(got, {{kFriend, QStringLiteral("Срочно перезвони!")}}) && flash,
            QStringLiteral("the phone got %1 SMS: %2, message class %3 (%4)")
                .arg(got.size())
                .arg(describe(got))
                .arg(got.isEmpty() ? -1 : got[0].messageClass)
                .arg(flash ? QStringLiteral("shown at once") : QStringLiteral("NOT flash"))};
}

Seen Tour::listMailing()
{
    // The second tab holds the mailing list that pairs each number with its own text.
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS2"));
    const QList<Outgoing> expected{
        {QStringLiteral("+79161112233"), QStringLiteral("Сергей, встреча переносится на пятницу, 15:00.")},
        {QStringLiteral("+79037654321"),
         QStringLiteral("Напоминаем: оплата за ноябрь до 10 числа. ТСЖ «Рассвет»")},
        {QStringLiteral("89265554433"), QStringLiteral("Ольга Николаевна, поздравляем с днём рождения!")},
        {QStringLiteral("+79251112233"), QStringLiteral("Vstrechaemsya v 19:00 u metro, ne opazdyvay.")}};
    // The number that starts with 8 is written with "|  " between it and its text, the others with
    // ';'. Both separators are loaded, and the 8 number must reach the phone as written.
    QString content;
    for (const Outgoing &o : expected)
        content += o.number +
                   (o.number.startsWith(QLatin1Char('8')) ? QStringLiteral("|  ") : QStringLiteral(";")) +
                   o.text + QLatin1Char('\n');
    const QString file = writeFile(QStringLiteral("рассылка-1.txt"), content);
    withModals([this] { trigger(&m_f, "N2_1_Load"); }, [&](QWidget *w) { answerFileDialog(w, file); });
    const int loaded = w<QListWidget>("LB")->count();
    // The two counters must read "4/4": four messages in four SMS, because every text fits in one.
    const QString figures =
        w<QLineEdit>("edtKolMes_Mode2")->text() + QLatin1Char('/') + w<QLineEdit>("edtKol_mes_mode2")->text();
    picture(&m_f, "mailing1.png");
    const QList<pdu::Message> got = pressSend(120000);
    // After the mailing is sent, the list must be empty.
    return {
        loaded == 4 && figures == QLatin1String("4/4") && received(got, expected) &&
            w<QListWidget>("LB")->count() == 0,
        QStringLiteral("loaded %1 entries (messages/SMS %2); the phone got %3 SMS: %4; %5 left in the list; "
                       "status «%6»")
            .arg(loaded)
            .arg(figures)
            .arg(got.size())
            .arg(describe(got))
            .arg(w<QListWidget>("LB")->count())
            .arg(oneLine(w<QLabel>("lblTrace")->text()))};
}

Seen Tour::personalMailing()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS3"));
    const QString invitation =
        QStringLiteral("Приглашаем на собрание жильцов в субботу в 11:00 во дворе дома №12.");
    // "####" in the first template is replaced by each entry's name; entries without a name get
    // the second template.
    retype(w<QPlainTextEdit>("mem1_IsName"), QStringLiteral("Уважаемый(ая) ####!\n") + invitation);
    retype(w<QPlainTextEdit>("mem2_NoName"), QStringLiteral("Добрый день!\n") + invitation);
    // The entries mix a ';' separator, a bare number and a space separator, and each form must be
    // parsed.
    const QString file =
        writeFile(QStringLiteral("рассылка-2.txt"), QStringLiteral("+79161234567;Иван Петрович\n"
                                                                   "+79037654321;Анна Сергеевна\n"
                                                                   "+79265554433\n"
                                                                   "89161112233 Сергей\n"));
    withModals([this] { trigger(&m_f, "N3_1_Load"); }, [&](QWidget *w) { answerFileDialog(w, file); });
    const int loaded = w<QListWidget>("LB2")->count();
    const QString figures =
        w<QLineEdit>("edtKolMes_Mode3")->text() + QLatin1Char('/') + w<QLineEdit>("edtKol_mes_mode3")->text();
    picture(&m_f, "mailing2.png");
    const QList<pdu::Message> got = pressSend(120000);
    // The greeting line and the invitation arrive as one SMS, joined by '\r'.
    const QString line = QStringLiteral("\r") + invitation;
    const QList<Outgoing> expected{
        {QStringLiteral("+79161234567"), QStringLiteral("Уважаемый(ая) Иван Петрович!") + line},
        {QStringLiteral("+79037654321"), QStringLiteral("Уважаемый(ая) Анна Сергеевна!") + line},
        {QStringLiteral("+79265554433"), QStringLiteral("Добрый день!") + line},
        {QStringLiteral("89161112233"), QStringLiteral("Уважаемый(ая) Сергей!") + line}};
    return {
        loaded == 4 && received(got, expected) && w<QListWidget>("LB2")->count() == 0,
        QStringLiteral("loaded %1 entries (messages/SMS %2); the phone got %3 SMS: %4; %5 left in the list")
            .arg(loaded)
            .arg(figures)
            .arg(got.size())
            .arg(describe(got))
            .arg(w<QListWidget>("LB2")->count())};
}

Seen Tour::statistics()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS6"));
    const QStringList log = lines(w<QListWidget>("LB_Log"));
    // Four composer sends to kFriend came before this step: two separate SMS, one joined SMS and
    // one flash. Each one should log a line with its number followed by " [".
    const bool composer = log.filter(kFriend + QStringLiteral(" [")).size() == 4;
    const bool mode2 = !log.filter(QStringLiteral("Начинаем рассылку SMS (режим 2)")).isEmpty();
    const bool mode3 = !log.filter(QStringLiteral("Начинаем рассылку SMS (режим 3)")).isEmpty();
    // Each mailing mode logs one end line, so exactly two are expected.
    const int finished = int(log.filter(QStringLiteral("=== Отправка завершена")).size());
    picture(&m_f, "statistics.png");
    const QString file = m_folder + QStringLiteral("статистика.txt");
    withModals([this] { trigger(&m_f, "N6_Save"); }, [&](QWidget *w) { answerFileDialog(w, file); });
    // The program saves with CRLF line ends. The first log.size() lines of the file must equal the
    // list, and any trailing empty part is allowed.
    const QStringList saved = fileText(file).split(QStringLiteral("\r\n"));
    const bool savedAll = saved.size() >= log.size() && saved.mid(0, log.size()) == log;
    return {composer && mode2 && mode3 && finished == 2 && savedAll,
            QStringLiteral("%1 log lines: composer sends %2, mailing headers %3/%4, %5 «Отправка завершена»; "
                           "saved to a file: %6")
                .arg(log.size())
                .arg(composer ? QStringLiteral("listed") : QStringLiteral("missing"))
                .arg(mode2 ? QStringLiteral("2") : QStringLiteral("-"))
                .arg(mode3 ? QStringLiteral("3") : QStringLiteral("-"))
                .arg(finished)
                .arg(savedAll ? QStringLiteral("all lines") : QStringLiteral("not the same"))};
}

Seen Tour::deleteOne()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS1"));
    const int row = rowWith(kLatinSender);
    if (row < 0)
        return {false, QStringLiteral("no message from ") + kLatinSender + QStringLiteral(" in the list")};
    const int before = w<QListWidget>("lbInputMessages")->count();
    clickLine(w<QListWidget>("lbInputMessages"), row);
    QStringList boxes;
    // A message box during the delete counts as a failure, and its text goes into the report.
    withModals([this] { trigger(&m_f, "N1_1_Delete"); }, [&](QWidget *w) { boxes << answerMessageBox(w); });
    // The step waits for both the delete and the reading that may follow it to finish before
    // counting.
    waitUntil([this] { return !m_f.busy().isDeleting() && !m_f.busy().isReading(); }, 30000);
    const int after = w<QListWidget>("lbInputMessages")->count();
    bool inPhone = false;
    const QList<pdu::Message> stored = phoneMessages();
    for (const pdu::Message &m : stored)
        inPhone = inPhone || m.address.value == kLatinSender;
    // Success means one line fewer, no line from that sender, and no message from that sender left
    // in the phone's memory.
    return {
        after == before - 1 && rowWith(kLatinSender) < 0 && !inPhone && boxes.isEmpty(),
        QStringLiteral("list %1 -> %2 lines; the phone %3 the message from %4 (%5 left); status «%6»%7")
            .arg(before)
            .arg(after)
            .arg(inPhone ? QStringLiteral("still holds") : QStringLiteral("no longer holds"), kLatinSender)
            .arg(stored.size())
            .arg(oneLine(w<QLabel>("lblTrace")->text()),
                 boxes.isEmpty() ? QString() : QStringLiteral("; message box: ") + boxes.join(' '))};
}

Seen Tour::lookup()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS1"));
    // The number to look up is taken from the composer's number field.
    retype(w<QLineEdit>("edtPhone"), kLookupNumber);
    QString phone, operatorName, region, date;
    bool shown = false;
    // The lookup window comes up modal and is handled inside the answer callback: its labels are
    // read and its picture is taken while it is open, then it is closed with Button1. Any other
    // modal window is answered as a message box.
    withModals([this] { trigger(&m_f, "N8"); },
               [&](QWidget *w) {
                   if (w != &m_f2) {
                       answerMessageBox(w);
                       return;
                   }
                   shown = m_f2.findChild<QFrame *>(QStringLiteral("Panel2"))->isVisible();
                   phone = m_f2.findChild<QLabel *>(QStringLiteral("lblPhone"))->text();
                   operatorName = m_f2.findChild<QLabel *>(QStringLiteral("lblOpsos"))->text();
                   region = m_f2.findChild<QLabel *>(QStringLiteral("lblRegion"))->text();
                   date = m_f2.findChild<QLabel *>(QStringLiteral("lblDate"))->text();
                   picture(&m_f2, "lookup.png");
                   click(m_f2.findChild<QPushButton *>(QStringLiteral("Button1")));
               });
    // Success needs the result panel to be shown, the number to be normalised to its digits, an
    // operator name to be present, and the window to be closed again.
    return {shown && phone.endsWith(QLatin1String("9160000001")) && !operatorName.isEmpty() &&
                !m_f2.isVisible(),
            QStringLiteral("%1: %2, %3, %4").arg(phone, oneLine(operatorName), oneLine(region), date)};
}

Seen Tour::editList()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS2"));
    // The file has spaces before punctuation, for the compress command to remove.
    const QString file =
        writeFile(QStringLiteral("список.txt"),
                  QStringLiteral("+79265554433;Ольга Николаевна , не забудьте : завтра в 10 утра !\n"
                                 "+79037654321;Собрание переносится на субботу .\n"
                                 "+79161112233;Сергей , привет ! Жду ответа .\n"));
    withModals([this] { trigger(&m_f, "N2_1_Load"); }, [&](QWidget *w) { answerFileDialog(w, file); });
    const int loaded = w<QListWidget>("LB")->count();
    trigger(&m_f, "N2_1_Sorted");
    const QStringList sorted = lines(w<QListWidget>("LB"));
    QStringList expectedOrder = sorted;
    expectedOrder.sort();
    // Besides matching a plain string sort, the first line must be the +7903 number, the smallest
    // of the three.
    const bool inOrder =
        loaded == 3 && sorted == expectedOrder && sorted.first().startsWith(QLatin1String("+7903"));
    trigger(&m_f, "N2_1_Compress");
    const QStringList compressed = lines(w<QListWidget>("LB"));
    // After sorting, the +7903 line comes first and the +7926 line with «Ольга Николаевна» comes
    // third. Compress removes the spaces both before and after the punctuation marks.
    const bool tight =
        compressed.value(0) == QStringLiteral("+79037654321;Собрание переносится на субботу.") &&
        compressed.value(2).contains(QStringLiteral("Николаевна,не забудьте:завтра в 10 утра!"));
    // The first row is selected so that delete removes it, leaving 2 of the 3 lines.
    clickLine(w<QListWidget>("LB"), 0);
    trigger(&m_f, "N2_1_Delete");
    const int afterDelete = w<QListWidget>("LB")->count();
    trigger(&m_f, "N2_1_Rus2Tr");
    const QStringList latin = lines(w<QListWidget>("LB"));
    const bool noCyrillic = !latin.isEmpty() && !hasCyrillic(latin.join(QLatin1Char(' ')));
    const QString saved = m_folder + QStringLiteral("список-латиницей.txt");
    withModals([this] { trigger(&m_f, "N2_1_Save"); }, [&](QWidget *w) { answerFileDialog(w, saved); });
    // The saved file is split on CRLF with empty parts skipped, and it must equal the list after
    // transliteration.
    const QStringList inFile = fileText(saved).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Clearing leaves the mailing list empty for the steps that follow.
    trigger(&m_f, "N2_1_Clear");
    return {
        inOrder && tight && afterDelete == 2 && noCyrillic && inFile == latin &&
            w<QListWidget>("LB")->count() == 0,
        QStringLiteral("loaded %1, sorted %2, compressed «%3», %4 after deleting the first, translit «%5», "
                       "saved %6 lines, cleared")
            .arg(loaded)
            .arg(inOrder ? QStringLiteral("by number") : QStringLiteral("WRONG: ") + sorted.join(" | "))
            .arg(cut(compressed.value(0)))
            .arg(afterDelete)
            .arg(cut(latin.value(0)))
            .arg(inFile.size())};
}

Seen Tour::editMemo()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS1"));
    // Three lines with spaces before punctuation, so the line commands and compress both have
    // something to change.
    const QString original =
        QStringLiteral("Добрый день !\nЗавтра в 10:00 , как договаривались .\nВаш Андрей");
    const QString file = writeFile(QStringLiteral("текст.txt"), original);
    withModals([this] { trigger(&m_f, "N1_2_Load"); }, [&](QWidget *w) { answerFileDialog(w, file); });
    // The loaded memo must equal the file exactly, and three lines count as 3 SMS.
    const bool loaded = w<QPlainTextEdit>("memMessages")->toPlainText() == original;
    const QString loadedTotal = w<QLabel>("lblAllSMS")->text();
    // Joining replaces the line breaks with '~' and makes one SMS; splitting must restore the
    // original exactly.
    trigger(&m_f, "N1_2_Txt2Str");
    const QString joined = w<QPlainTextEdit>("memMessages")->toPlainText();
    const QString joinedTotal = w<QLabel>("lblAllSMS")->text();
    trigger(&m_f, "N1_2_Str2Txt");
    const bool split = w<QPlainTextEdit>("memMessages")->toPlainText() == original;
    trigger(&m_f, "N1_2_Compress");
    const QString compressed = w<QPlainTextEdit>("memMessages")->toPlainText();
    // Transliteration there and back: the Latin text must hold no Cyrillic, and the converted text
    // must hold some again.
    trigger(&m_f, "N1_2_RusTr");
    const QString latin = w<QPlainTextEdit>("memMessages")->toPlainText();
    trigger(&m_f, "N1_2_Tr2Rus");
    const QString back = w<QPlainTextEdit>("memMessages")->toPlainText();
    const QString saved = m_folder + QStringLiteral("текст-2.txt");
    withModals([this] { trigger(&m_f, "N1_2_Save"); }, [&](QWidget *w) { answerFileDialog(w, saved); });
    // The memo's line breaks are saved as CRLF, so the expected file text is the memo with "\r\n"
    // in place of '\n'.
    const bool savedSame = fileText(saved) == QString(back).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The template memos of the personalised mailing have their own commands.
    trigger(&m_f, "N3_3_Rus2Tr");
    // mem2_NoName still holds the template typed in personalMailing, so its Cyrillic gives the
    // command something to convert.
    const bool templateLatin = !hasCyrillic(w<QPlainTextEdit>("mem2_NoName")->toPlainText());
    trigger(&m_f, "N1_2_Clear");
    trigger(&m_f, "N3_3_Clear");
    // The memo must be empty at the end, after N1_2_Clear.
    const bool ok =
        loaded &&
        joined == QStringLiteral("Добрый день !~Завтра в 10:00 , как договаривались .~Ваш Андрей") &&
        joinedTotal == QLatin1String("1") && loadedTotal == QLatin1String("3") && split &&
        compressed == QStringLiteral("Добрый день!\nЗавтра в 10:00,как договаривались.\nВаш Андрей") &&
        !hasCyrillic(latin) && hasCyrillic(back) && savedSame && templateLatin &&
        w<QPlainTextEdit>("memMessages")->toPlainText().isEmpty();
    return {ok, QStringLiteral(
                    "loaded (%1 SMS), joined «%2» (%3 SMS), split again %4, compressed «%5», translit «%6», "
                    "back «%7», saved %8; template memo in translit %9")
                    .arg(loadedTotal, cut(joined, 40), joinedTotal,
                         split ? QStringLiteral("yes") : QStringLiteral("NO"), cut(oneLine(compressed), 40),
                         cut(oneLine(latin), 40), cut(oneLine(back), 40),
                         savedSame ? QStringLiteral("yes") : QStringLiteral("NO"),
                         templateLatin ? QStringLiteral("yes") : QStringLiteral("NO"))};
}

Seen Tour::settings()
{
    // The picture is taken before any option is changed, so it shows the settings as they were.
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS5"));
    picture(&m_f, "settings.png");
    // The check boxes are set through clicks only when needed, so the saved values are known:
    // ShowSMS 0 and AlarmFinish 1.
    if (w<QCheckBox>("cbShowSMS")->isChecked()) click(w<QCheckBox>("cbShowSMS"));
    if (!w<QCheckBox>("cbAlarmFinish")->isChecked()) click(w<QCheckBox>("cbAlarmFinish"));
    retype(w<QLineEdit>("edtInterval"), QStringLiteral("30"));
    click(w<QPushButton>("btnSaveIni"));
    // The saved values are read back from the ini file itself, not from the widgets.
    const bool saved = setting("Options", "ShowSMS") == 0 && setting("Options", "Interval") == 30 &&
                       setting("Options", "AlarmFinish") == 1;
    click(w<QPushButton>("btnRestoreIni"));
    // Restore is expected to bring back ShowSMS on, an interval of 120 and a sent counter of 0,
    // and to write ShowSMS and the interval to the ini file as well.
    const bool restored = w<QCheckBox>("cbShowSMS")->isChecked() &&
                          w<QLineEdit>("edtInterval")->text() == QLatin1String("120") &&
                          setting("Options", "ShowSMS") == 1 && setting("Options", "Interval") == 120 &&
                          w<QLineEdit>("edtSMS_Sended1")->text() == QLatin1String("0");
    return {
        saved && restored,
        QStringLiteral("saved ShowSMS=0, Interval=30, AlarmFinish=1 into _config_.ini: %1; restored (text of "
                       "sent SMS shown %2, interval %3, sent counter %4) and saved: %5")
            .arg(saved ? QStringLiteral("yes") : QStringLiteral("NO"))
            .arg(w<QCheckBox>("cbShowSMS")->isChecked() ? QStringLiteral("on") : QStringLiteral("off"))
            .arg(w<QLineEdit>("edtInterval")->text(), w<QLineEdit>("edtSMS_Sended1")->text())
            .arg(restored ? QStringLiteral("yes") : QStringLiteral("NO"))};
}

Seen Tour::pages()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS5"));
    QTabWidget *tabs = w<QTabWidget>("PC");
    // A page counts as visible when the tab widget shows its tab; indexOf finds the tab by the
    // page's widget.
    const auto visible = [tabs](QWidget *page) { return tabs->isTabVisible(tabs->indexOf(page)); };
    // Each box is clicked twice in all, so both pages end as they began; the walk expects both to
    // be shown at the start.
    click(w<QCheckBox>("cb_enable_TS2"));
    click(w<QCheckBox>("cb_enable_TS6"));
    const bool hidden = !visible(w<QWidget>("TS2")) && !visible(w<QWidget>("TS6")) &&
                        visible(w<QWidget>("TS1")) && visible(w<QWidget>("TS3"));
    // Hiding other pages must not change which page is in front.
    const QWidget *current = tabs->currentWidget();
    click(w<QCheckBox>("cb_enable_TS2"));
    click(w<QCheckBox>("cb_enable_TS6"));
    const bool back = visible(w<QWidget>("TS2")) && visible(w<QWidget>("TS6"));
    return {hidden && back && current == w<QWidget>("TS5"),
            QStringLiteral(
                "«Рассылка (режим 1)» and «Статистика» hidden: %1, shown again: %2, settings page stayed "
                "in front: %3")
                .arg(hidden ? QStringLiteral("yes") : QStringLiteral("NO"),
                     back ? QStringLiteral("yes") : QStringLiteral("NO"),
                     current == w<QWidget>("TS5") ? QStringLiteral("yes") : QStringLiteral("NO"))};
}

Seen Tour::tray()
{
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS5"));
    // Automatic receiving and incoming-message notices are turned on, with a 5 s interval, so the
    // delivered message is found soon.
    if (!w<QCheckBox>("cbAutoReceive")->isChecked()) click(w<QCheckBox>("cbAutoReceive"));
    if (!w<QCheckBox>("cbReceivedSMS")->isChecked()) click(w<QCheckBox>("cbReceivedSMS"));
    retype(w<QLineEdit>("edtInterval"), QStringLiteral("5"));
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS1"));
    // A read that is still running is allowed to finish first, so the balloon count below is taken
    // at rest.
    waitUntil([this] { return !m_f.busy().isReading(); }, 30000);
    const qsizetype balloons = m_f.balloonTexts().size();
    m_f.showMinimized();
    const bool inTray = waitUntil([this] { return m_f.inTray(); }, 5000);
    const QString text = QStringLiteral("Ты где? Мы уже у подъезда.");
    m_phone.deliver(QStringLiteral("ME"), kFriend, text);
    // A new entry in balloonTexts shows that the program announced the message; the entry is held
    // as Windows-1251 bytes and converted below.
    const bool told = waitUntil([&] { return m_f.balloonTexts().size() > balloons; }, 30000);
    const QString balloon = told ? cp1251::toUnicode(m_f.balloonTexts().last()) : QString();
    // The report records where the notice appeared: a visible tray icon means a balloon; otherwise
    // the in-window notice label is checked.
    const QString where =
        m_f.findChild<QSystemTrayIcon *>() && m_f.findChild<QSystemTrayIcon *>()->isVisible()
            ? QStringLiteral("tray balloon")
        : w<QLabel>("lblNotice")->isVisibleTo(&m_f) ? QStringLiteral("notice in the window (no tray)")
                                                    : QStringLiteral("not shown");
    m_f.showNormal();
    const bool restored = waitUntil([this] { return !m_f.inTray(); }, 5000);
    // After the window is restored, the delivered text must show up as a line in the inbox list.
    const bool listed = waitUntil([&] { return rowWith(text) >= 0; }, 10000);
    // Clicking the notice, when it is shown, should hide it; noticeGone checks that.
    if (w<QLabel>("lblNotice")->isVisibleTo(&m_f)) QTest::mouseClick(w<QLabel>("lblNotice"), Qt::LeftButton);
    const bool noticeGone = !w<QLabel>("lblNotice")->isVisibleTo(&m_f);
    openPage(w<QTabWidget>("PC"), w<QWidget>("TS5"));
    click(w<QCheckBox>("cbAutoReceive")); // off again: a check must not hold the close back
    waitUntil([this] { return !m_f.busy().isReading(); }, 30000);
    return {inTray && told && balloon.startsWith(QStringLiteral("Входящее SMS")) && restored && listed &&
                noticeGone,
            QStringLiteral("in the tray: %1; «%2» as %3; restored: %4; new message listed: %5")
                .arg(inTray ? QStringLiteral("yes") : QStringLiteral("NO"), balloon.trimmed(), where,
                     restored ? QStringLiteral("yes") : QStringLiteral("NO"),
                     listed ? QStringLiteral("yes") : QStringLiteral("NO"))};
}

Seen Tour::close()
{
    // The counter is read from the field before closing. Closing should write it to the ini file
    // under Sended/Phone1.
    const int sent = w<QLineEdit>("edtSMS_Sended1")->text().toInt();
    // close() returns false when the window refuses to close, which fails the step.
    const bool closed = m_f.close();
    const bool counters = setting("Sended", "Phone1") == sent;
    return {closed && counters,
            QStringLiteral("window closed: %1; sent counter %2 written to _config_.ini: %3")
                .arg(closed ? QStringLiteral("yes") : QStringLiteral("NO"))
                .arg(sent)
                .arg(counters ? QStringLiteral("yes") : QStringLiteral("NO"))};
}

} // namespace tour
