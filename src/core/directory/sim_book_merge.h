#pragma once

#include "core/modem/sms_engine.h"

#include <QList>
#include <QString>

// Adding the contacts read from a phone to the phone book file. The user's own lines are never changed: the
// new contacts are appended, each as "number;name", in the file's own encoding (Windows-1251, or UTF-8 for a
// file already in UTF-8).
struct SimBookMerge
{
    bool ok = false;
    int added = 0;    // lines appended
    int present = 0;  // contacts whose number the book (or an earlier contact of the same read) already had
    int replaced = 0; // names written with '?' for characters Windows-1251 lacks
    QString error;    // why the file could not be written, for the log
};

// The contacts whose numbers the file lacks, appended to it; a number already there keeps its name. Numbers
// are compared as the history compares them: "+79161234567", "89161234567" and "79161234567" are one.
SimBookMerge mergeContactsIntoPhoneBook(const QString &path, const QList<PhoneContact> &contacts);
