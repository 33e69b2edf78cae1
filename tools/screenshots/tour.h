#pragma once

#include "driver.h"

#include <QString>
#include <QWidget>

#include <functional>

class Tf;
class Tf2;
class Tf3;

namespace tour {

struct Options
{
    QString picturesFolder; // where the pictures go; empty: none are taken
    bool report = false;    // print the walk's report
    int paceMs = 0;         // a pause after every step, for watching the walk
};

// What one step saw: whether it worked, and in a few words what the window or the phone showed.
struct Seen
{
    bool ok = false;
    QString what;
};

// The walk through every window with the demo phone, taking the pictures on the way.
class Tour
{
public:
    // folder: the program's folder of this run (settings, phone book, the lists the steps load).
    Tour(Tf &f, Tf2 &f2, Tf3 &f3, Phone &phone, const QString &folder, const Options &options);

    // Runs every step; the number of steps that failed.
    int run();

private:
    // The main window's control of that name.
    template <class T> T *w(const char *name) const
    {
        return window().template findChild<T *>(QLatin1String(name));
    }
    QWidget &window() const;
    void step(const QString &name, const std::function<Seen()> &body);
    void picture(QWidget *w, const char *fileName);
    QString writeFile(const QString &name, const QString &text);
    // A number from the settings file; -1 when it has none.
    int setting(const char *section, const char *key) const;
    int rowWith(const QString &text) const;
    // The messages the phone holds in its memory, parts of one message counted once.
    // Presses the send button, answers the warnings it raises, and returns what the phone received.
    QList<pdu::Message> pressSend(int timeoutMs);
    QList<pdu::Message> phoneMessages();

    Seen connect();
    Seen readInbox();
    Seen reply();
    Seen sendSeparate();
    Seen sendAsOne();
    Seen sendFlash();
    Seen listMailing();
    Seen personalMailing();
    Seen statistics();
    Seen deleteOne();
    Seen lookup();
    Seen editList();
    Seen editMemo();
    Seen settings();
    Seen pages();
    Seen tray();
    Seen close();

    Tf &m_f;
    Tf2 &m_f2;
    Tf3 &m_f3;
    Phone &m_phone;
    QString m_folder;
    Options m_options;
    int m_failed = 0;
    QStringList m_pictureProblems;
};

} // namespace tour
