#pragma once

// The program as main() starts it: the main window with its engine, the lookup window it opens, and the
// connection window that comes first. Tests build the same set, so what they drive is what the user gets.

#include <QString>

#include <memory>

class Tf;
class Tf2;
class Tf3;
class SmsEngine;

struct Program
{
    // Declared in the order of making: the connection window is a child of the main window and must go first.
    std::unique_ptr<Tf> f;
    std::unique_ptr<Tf2> f2;
    std::unique_ptr<Tf3> f3;
    SmsEngine *engine = nullptr; // owned by the main window

    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
};

// The windows over the files in appFolder (empty: the folder beside the program), wired together but not
// shown.
std::unique_ptr<Program> assembleProgram(const QString &appFolder = QString());
