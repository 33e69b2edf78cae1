/*
 * Builds the texts the two mailings send and counts the SMS parts they will take. Entries are read
 * by the same parsers the mailing uses, and names go into the personal template through a regex
 * replacement. Each text is measured by CountSmsParts with an empty second argument. An entry the
 * parsers reject adds nothing to a total.
 */
#include "core/sending/mailing_texts.h"

#include "core/sending/list_entry.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "core/text/regex.h"
#include "core/text/sms_length.h"

namespace {

// The capture group around the run is what lets a name refer to the run as \1. A run of 70 '#'
// matches as 60 and then 10, so the name goes in twice.
const char kPlaceholder[] = "(#{1,60})";

} // namespace

QByteArray defaultPersonalTemplateText()
{
    return cp1251::fromUnicode(QStringLiteral("Уваж. ####################!\r\nПриглашаем посетить сайт ")) +
           kMakerWebAddress;
}

QByteArray defaultGeneralTemplateText()
{
    return cp1251::fromUnicode(QStringLiteral("Добрый день!\r\nПриглашаем посетить сайт ")) +
           kMakerWebAddress;
}

QByteArray fillPlaceholders(const QByteArray &personalTemplate, const QByteArray &name)
{
    return RegexReplaceAll(personalTemplate, kPlaceholder, name);
}

QByteArray personalMessage(const MailingTemplates &templates, const QByteArray &name)
{
    return name.isEmpty() ? templates.general : fillPlaceholders(templates.personal, name);
}

int listEntryParts(const QByteArray &entry)
{
    const ListEntry e = parseListEntry(entry);
    if (e.fault != EntryFault::None) return 0;
    return CountSmsParts(e.text, QByteArray()).PartCount;
}

int personalEntryParts(const QByteArray &entry, const MailingTemplates &templates)
{
    const PersonalEntry e = parsePersonalEntry(entry);
    if (e.fault != EntryFault::None) return 0;
    return CountSmsParts(personalMessage(templates, e.name), QByteArray()).PartCount;
}

int CountListParts(const QList<QByteArray> &entries)
{
    int sum = 0;
    for (const QByteArray &entry : entries)
        sum += listEntryParts(entry);
    return sum;
}

int CountPersonalParts(const QList<QByteArray> &entries, const MailingTemplates &templates)
{
    // The general text is the same for every entry without a name: measure it once.
    const int generalParts = CountSmsParts(templates.general, QByteArray()).PartCount;
    int sum = 0;
    for (const QByteArray &entry : entries) {
        const PersonalEntry e = parsePersonalEntry(entry);
        if (e.fault != EntryFault::None) continue;
        // Gives the same count as personalEntryParts on each entry, without measuring the general
        // text again for every entry.
        sum += e.name.isEmpty()
                   ? generalParts
                   : CountSmsParts(fillPlaceholders(templates.personal, e.name), QByteArray()).PartCount;
    }
    return sum;
}
