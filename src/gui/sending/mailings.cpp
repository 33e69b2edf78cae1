// The two mailings: the list of numbers with texts (page TS2, mode 2 in its texts) and the personalised
// mailing (page TS3, mode 3), with their totals and the personalised mailing's templates.
#include "core/modem/engine_error.h"
#include "core/modem/sms_engine.h"
#include "core/sending/list_entry.h"
#include "core/sending/mailing_texts.h"
#include "core/text/cp1251.h"
#include "core/text/linebreak.h"
#include "gui/sending/sound.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

QByteArray mailingDate()
{
    return cp1251::fromUnicode(
        QDateTime::currentDateTime().toString(QString::fromUtf8(msg::kMailingDateFormat)));
}

// What one entry of a mailing list gives: the number and the text to send, or why it is passed over.
struct Prepared
{
    EntryFault fault = EntryFault::None;
    QByteArray phone;
    QByteArray text;
};

// The parts of one mailing that differ between the two pages.
struct MailingPage
{
    QListWidget *list;
    QLineEdit *countField;
    int Tf::*total;
    QLineEdit *totalField;
    const char *mode; // as the status and log texts name it
    std::function<Prepared(const QByteArray &entry)> prepare;
    std::function<int(const QByteArray &entry)> entryParts; // what the entry adds to the page total
};

QByteArray passedOverLine(EntryFault fault, const QByteArray &entry)
{
    if (fault == EntryFault::Empty) return cp1251::fromUtf8(msg::kEmptyEntry);
    return cp1251::fromUtf8(msg::kNoNumberEntry) + entry.trimmed();
}

// Sends the page's entries from the top of its list. Each of the passes, as many as the list had entries at
// the start, sends the first entry not yet passed over: an accepted one leaves the list, a failed one stays
// in place for the next pass, and one that cannot be sent is passed over for the rest of the mailing (it
// stays in the list; the log says why). So is one of unknown fate, whose message the phone took without
// confirming it: it may have gone, so it is never sent again by itself; the log and the end status name it
// and the user decides.
void runMailing(Tf &f, const MailingPage &page, const SendContext &context)
{
    f.StopRequested = false;
    f.CurrentName.clear();
    f.btnStop->setEnabled(true);
    const int passes = page.list->count();
    f.MessageNumber = 0;
    if (passes == 0) return;

    const QByteArray mode(page.mode);
    f.setTrace(cp1251::fromUtf8(msg::kMailingStarted) + mode + cp1251::fromUtf8(msg::kMailingStartedTail));
    f.AddLogLine(cp1251::fromUtf8(msg::kMailingStartLine) + mode + ") " + mailingDate() + "  ===");
    f.AddLogLine(QByteArray());

    int position = 0;          // entries above it have been passed over
    QList<QByteArray> unknown; // numbers of the entries of unknown fate, in order
    for (int pass = 0; pass < passes; ++pass) {
        if (f.StopRequested) {
            f.AddLogLine(cp1251::fromUtf8(msg::kMailingStoppedLine) + mailingDate() + " ===");
            if (!unknown.isEmpty()) f.AddLogLine(cp1251::fromUtf8(msg::kUnknownLine) + unknown.join(", "));
            f.AddLogLine(QByteArray());
            f.ShowSendingStopped();
            return;
        }
        if (f.LimitReached) {
            if (!unknown.isEmpty()) f.AddLogLine(cp1251::fromUtf8(msg::kUnknownLine) + unknown.join(", "));
            f.ShowLimitExhausted();
            return;
        }
        f.CurrentPhone.clear();
        f.CurrentText.clear();
        // Editing the list during the mailing may have left nothing below the passed-over entries.
        if (position >= page.list->count()) break;

        const QString shown = page.list->item(position)->text();
        const QByteArray entry = cp1251::fromUnicode(shown);
        const Prepared p = page.prepare(entry);
        if (p.fault != EntryFault::None) {
            f.AddLogLine(passedOverLine(p.fault, entry));
            ++position;
            QCoreApplication::processEvents();
            continue;
        }
        f.CurrentPhone = p.phone;
        f.CurrentText = p.text;
        ++f.MessageNumber;
        f.AddLogLine(QByteArray::number(f.MessageNumber));
        f.AddLogLine(f.CurrentPhone);
        f.AddLogLine(f.CurrentText);

        const bool sent = f.SendSmsMessage(f.CurrentPhone, f.CurrentText, context) != -1;
        // The block of a message that did not go says so before its closing blank line.
        if (!sent) {
            const QByteArray error = cp1251::fromUnicode(engineErrorText(f.SMS1->errorCode()));
            if (engine_error::mayHaveGone(f.SMS1->errorCode())) {
                const bool partly =
                    f.SMS1->errorCode() == engine_error::code(engine_error::EngineError::PartlySent);
                f.AddLogLine(partly ? error : cp1251::fromUtf8(msg::kStatusUnknown) + error);
                unknown.append(f.CurrentPhone);
                ++position;
            } else {
                f.AddLogLine(cp1251::fromUtf8(msg::kNotSent) + error);
            }
        }
        f.AddLogLine(QByteArray());

        if (sent) {
            // The send let the window work, so the list may have been edited meanwhile: only the entry that
            // was sent leaves it, and only if it is still there.
            if (position < page.list->count() && page.list->item(position)->text() == shown) {
                f.*page.total -= page.entryParts(entry);
                delete page.list->takeItem(position);
            }
            page.countField->setText(QString::number(page.list->count()));
            page.totalField->setText(QString::number(f.*page.total));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        f.repaint();
    }

    if (f.options().AlarmFinish) f.Sound->play(f.AppFolder + QStringLiteral("finish.wav"));
    // Entries of unknown fate stay in the list but are told apart from the ones that surely did not go.
    const int unsent = std::max(0, int(page.list->count() - unknown.size()));
    const QByteArray unknownNumbers = unknown.join(", ");
    QByteArray endLine = cp1251::fromUtf8(msg::kMailingEndLine) + mailingDate();
    if (unsent > 0) endLine += cp1251::fromUtf8(msg::kMailingUnsentLine) + QByteArray::number(unsent);
    f.AddLogLine(endLine + " ===");
    if (!unknown.isEmpty()) {
        f.AddLogLine(cp1251::fromUtf8(msg::kUnknownLine) + unknownNumbers);
    }
    f.AddLogLine(QByteArray());
    QByteArray status = cp1251::fromUtf8(msg::kMailingFinished) + mode + ")...\r";
    if (unsent > 0) status += cp1251::fromUtf8(msg::kMailingUnsent) + QByteArray::number(unsent) + "\r";
    if (!unknown.isEmpty()) status += cp1251::fromUtf8(msg::kMailingUnconfirmed) + unknownNumbers + "\r";
    f.setTrace(status + cp1251::fromUtf8(msg::kMailingDetails));
}

} // namespace

void Tf::SendListMailing(const SendContext &context)
{
    MailingPage page{LB,
                     edtKolMes_Mode2,
                     &Tf::ListTotal,
                     edtKol_mes_mode2,
                     "2",
                     [](const QByteArray &entry) {
                         const ListEntry e = ParseListEntry(entry);
                         return Prepared{e.fault, e.phone, e.text};
                     },
                     &ListEntryParts};
    runMailing(*this, page, context);
}

void Tf::SendPersonalMailing(const SendContext &context)
{
    // The templates are read afresh for every entry: a memo edited during the mailing changes the messages
    // that follow.
    MailingPage page{
        LB2,
        edtKolMes_Mode3,
        &Tf::PersonalTotal,
        edtKol_mes_mode3,
        "3",
        [this](const QByteArray &entry) {
            const PersonalEntry e = ParsePersonalEntry(entry);
            if (e.fault != EntryFault::None) return Prepared{e.fault, {}, {}};
            return Prepared{e.fault, e.phone, PersonalMessage({PersonalTemplate, GeneralTemplate}, e.name)};
        },
        [this](const QByteArray &entry) {
            return PersonalEntryParts(entry, {PersonalTemplate, GeneralTemplate});
        }};
    runMailing(*this, page, context);
}

QList<QByteArray> Tf::listLines(const QListWidget *list) const
{
    QList<QByteArray> lines;
    const int n = list->count();
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines.append(cp1251::fromUnicode(list->item(i)->text()));
    return lines;
}

void Tf::setListLines(QListWidget *list, const QList<QByteArray> &lines)
{
    QStringList shown;
    shown.reserve(lines.size());
    for (const QByteArray &line : lines)
        shown.append(cp1251::toUnicode(line));
    list->clear();
    list->addItems(shown);
}

int Tf::CountListParts()
{
    return ::CountListParts(listLines(LB));
}

int Tf::CountPersonalParts()
{
    return ::CountPersonalParts(listLines(LB2), {PersonalTemplate, GeneralTemplate});
}

void Tf::ShowListFigures()
{
    edtKolMes_Mode2->setText(QString::number(LB->count()));
    ListTotal = CountListParts();
    edtKol_mes_mode2->setText(QString::number(ListTotal));
}

void Tf::ShowPersonalFigures()
{
    edtKolMes_Mode3->setText(QString::number(LB2->count()));
    PersonalTotal = CountPersonalParts();
    edtKol_mes_mode3->setText(QString::number(PersonalTotal));
}

void Tf::PrepareTemplates()
{
    // A memo of several lines becomes one line with markers; a single line is taken as it is.
    PersonalTemplate = ::JoinLinesWithMarker(memoLines(mem1_IsName));
    GeneralTemplate = ::JoinLinesWithMarker(memoLines(mem2_NoName));
}

void Tf::mem1_IsNameChange()
{
    try {
        PrepareTemplates();
        PersonalTotal = CountPersonalParts();
        edtKol_mes_mode3->setText(QString::number(PersonalTotal));
    } catch (...) {
    }
}

void Tf::mem2_NoNameChange()
{
    mem1_IsNameChange();
}
