#pragma once

// The program as main() starts it: the main window with its engine, the lookup window it opens, and the
// connection window that comes first. Tests build the same set, so what they drive is what the user gets.
//
// What the first picture does not show is not made before it: the connection window and the program's icon
// come right after the main window's first paint, the lookup window is made by the first lookup, the
// numbering plan loads after the first paint, and the sound output (a plugin) loads with the first sound.

#include <QString>

#include <memory>

class Tf;
class Tf2;
class Tf3;
class SmsEngine;

struct Program
{
    // The connection window is a child of the main window and must go first, so it is declared after it.
    std::unique_ptr<Tf> f;
    std::unique_ptr<Tf2> f2; // null until lookupWindow() makes it
    std::unique_ptr<Tf3> f3;
    SmsEngine *engine = nullptr; // owned by the main window

    Program();
    // The lookup window, made the first time it is asked for.
    Tf2 &lookupWindow();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
};

// The windows over the files in appFolder (empty: the folder beside the program), wired together but not
// shown.
std::unique_ptr<Program> assembleProgram(const QString &appFolder = QString());

// Shows the program as main() starts it: the main window, and once it is painted the program's icon and the
// connection window over it. The connection window is application-modal, so no work can start before it.
void startProgram(Program &program);
