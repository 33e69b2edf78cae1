/*
 * Keeps the default stop words, converts the list to and from its comma-separated setting, and
 * tests an incoming text against the words. The test strips non-alphanumerics from both ends and
 * compares the rest without regard to case.
 */
#include "core/sending/stop_words.h"

QStringList defaultStopWords()
{
    // What subscribers write: the recipient's words, sent back by the phone, not the program's own.
    return {QStringLiteral("СТОП"), QStringLiteral("STOP"), QStringLiteral("ОТПИСКА"),
            QStringLiteral("ОТПИСАТЬСЯ")};
}

QStringList stopWordsFrom(const QString &setting)
{
    QStringList words;
    for (const QString &word : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString w = word.trimmed();
        // A part of blanks only, as in "STOP, ,СТОП", is dropped.
        if (!w.isEmpty()) words << w;
    }
    return words;
}

QString stopWordsSetting(const QStringList &words)
{
    return words.join(QLatin1Char(','));
}

bool isStopRequest(const QString &text, const QStringList &words)
{
    qsizetype from = 0, to = text.size();
    // "  Stop!!" shrinks to "Stop"; inner blanks stay, so "stop it" never matches.
    while (from < to && !text.at(from).isLetterOrNumber())
        ++from;
    while (to > from && !text.at(to - 1).isLetterOrNumber())
        --to;
    const QStringView core = QStringView(text).mid(from, to - from);
    if (core.isEmpty()) return false;
    for (const QString &word : words)
        if (core.compare(QStringView(word).trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}
