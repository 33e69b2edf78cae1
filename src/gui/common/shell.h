#pragma once

#include <QByteArray>
#include <QString>

class BusyState;
class SmsEngine;
class QWidget;
struct Options;
namespace history {
class History;
}

// Messages that came in since the last read, as the window names them: how many, and the newest of them.
struct ArrivalNews
{
    int count = 0;
    QString sender; // the phone book's name when it knows the number, else the number; empty when unreadable
    QString text;   // the newest message's text
};

// The pages of the main window, as the areas ask which one is in front.
enum class Page { Client, ListMailing, PersonalMailing, Statistics, Settings, History };

// What an area of the main window may ask of the window around it. The areas (composer, sending, mailings,
// inbox, phone book panel, editors, settings page, ...) know each other only where one's work needs the
// other's; everything shared by all of them comes through here, so each can be built and tested against a
// stand-in.
class Shell
{
public:
    // Replaces the status text (Windows-1251; a lone CR starts a new line).
    virtual void setTrace(const QByteArray &text) = 0;
    virtual QByteArray trace() const = 0;
    // A modal warning box with a single "Yes" button.
    virtual void warn(const QByteArray &text) = 0;
    // Where the settings, phone book and sounds live; ends with '/'.
    virtual QString appFolder() const = 0;
    virtual BusyState &busy() = 0;
    virtual const Options &options() const = 0;
    // Sets an option the way a click on its box does: the handlers of the change run.
    virtual void setOption(bool Options::*option, bool on) = 0;
    // The engine of the moment: a connection or a test may replace it, so it is asked for each time.
    virtual SmsEngine &engine() = 0;
    virtual Page currentPage() const = 0;
    // The shared open and save dialogs: the chosen file name, empty when the user cancelled.
    virtual QString askOpenFileName() = 0;
    virtual QString askSaveFileName() = 0;
    // Whether the window is minimised to the tray, and the notice shown there (or in the window where the
    // desktop has no tray).
    virtual bool inTray() const = 0;
    virtual void showTrayBalloon(const QByteArray &text) = 0;
    // Tells of messages that came in: on the desktop, where it offers notices and the window is not the
    // active one; else the balloon, when one is due (not empty), as showTrayBalloon shows it.
    virtual void tellArrival(const ArrivalNews &news, const QByteArray &balloon)
    {
        Q_UNUSED(news);
        if (!balloon.isEmpty()) showTrayBalloon(balloon);
    }
    // The window dialogs and pop-ups belong to.
    virtual QWidget *dialogParent() = 0;
    // The message history, opened at its first use; nullptr while the program works without one (its file
    // could not be opened: the window said so once).
    virtual history::History *history() = 0;

protected:
    ~Shell() = default;
};
