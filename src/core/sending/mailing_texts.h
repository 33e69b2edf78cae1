#pragma once

#include <QByteArray>
#include <QList>

// The two texts of the personalised mailing, each one line with line-break markers.
struct MailingTemplates
{
    QByteArray personal; // every run of '#' stands for the recipient's name
    QByteArray general;  // for entries without a name
};

// The memo texts the personalised mailing starts with (lines joined by CR LF).
QByteArray defaultPersonalTemplateText();
QByteArray defaultGeneralTemplateText();

// The personal template with every run of 1 to 60 '#' (a longer run piece by piece from its left) replaced by
// the name. The name is a replacement template: "\1" or "$1" in it inserts the run itself, "\\" and "$$" one
// backslash or dollar.
QByteArray fillPlaceholders(const QByteArray &personalTemplate, const QByteArray &name);

// The text an entry of the number-and-name list is sent: the filled personal template when it has a name, the
// general one when not.
QByteArray personalMessage(const MailingTemplates &templates, const QByteArray &name);

// SMS parts that one entry of the number-and-text list will take: 0 for an entry the mailing passes over.
int listEntryParts(const QByteArray &entry);
// SMS parts that one entry of the number-and-name list will take: 0 for an entry the mailing passes over.
int personalEntryParts(const QByteArray &entry, const MailingTemplates &templates);

// The SMS the mailing of these entries will send, counted on the texts exactly as sent (no signature).
int CountListParts(const QList<QByteArray> &entries);
int CountPersonalParts(const QList<QByteArray> &entries, const MailingTemplates &templates);
