#pragma once

#include <QString>
#include <QStringList>

// The words a subscriber writes to stop a mailing, as the settings hold them when the user set none.
QStringList defaultStopWords();

// The words of the setting's text: separated by commas, blanks around each dropped, empty ones left out.
QStringList stopWordsFrom(const QString &setting);
QString stopWordsSetting(const QStringList &words);

// Whether a message's whole text is one of the words: letters in any case, punctuation and blanks around it
// ignored. "Stop!" is a request; "do not stop" and "stop the mailing" are not.
bool isStopRequest(const QString &text, const QStringList &words);
