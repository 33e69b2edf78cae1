#pragma once

// Splits the text of one AT command line into its commands, following ITU-T V.250 5.2: basic commands
// ("E0", "&F", "S3=13") may follow each other directly, extended commands ("+CPMS?") end at ';' or at the end
// of the line.

#include <QByteArray>
#include <QList>

namespace at {

enum class Form {
    Exec, // AT+CGMI, ATE1
    Read, // AT+CPMS?, ATS3?
    Test, // AT+CPMS=?
    Set,  // AT+CPMS="SM", ATS0=1
};

struct Param
{
    QByteArray value; // without the quotes
    bool quoted = false;
    bool omitted() const { return !quoted && value.isEmpty(); }
};

struct Command
{
    QByteArray name; // upper case: "+CPMS", "E", "&F", "S3"
    Form form = Form::Exec;
    QList<Param> params; // Set form: the comma-separated values
    int number = -1;     // basic commands: the digits after the letter ("E1" -> 1), -1 when there are none
};

struct Line
{
    bool ok = true; // false: the line breaks the syntax (an open quote, a stray character)
    QList<Command> commands;
};

// body: what follows "AT" on the command line, without the terminating CR.
Line parse(const QByteArray &body);

// Splits "1,\"SM\",,4" into parameters; a quoted value keeps its commas.
bool splitParams(const QByteArray &text, QList<Param> *params);

} // namespace at
