/*
 * Builds the port list's lines from the table, drops the unwanted ports, appends each driver's
 * name, and reads a port number back from a chosen line.
 */
#include "core/modem/port_list.h"

#include "core/text/regex.h"

QList<QByteArray> ListSerialPorts(const PortTable &table)
{
    QList<QByteArray> lines;
    for (const PortTableEntry &entry : table.serialPorts())
        lines.append(entry.portName + ' ' + entry.devicePath);

    // Walking backwards keeps the remaining indices valid while lines are removed.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (RegexMatches(lines[i], "serial|obex")) lines.removeAt(i);

    for (QByteArray &line : lines) {
        const QByteArray service = RegexExtract(R"(^COM\d{1,3} \\Device\\(.+?)\d{1,3}$)", R"(\1)", line);
        line += "     " + table.driverDisplayName(service);
    }
    return lines;
}

QByteArray portNumberFromListLine(const QByteArray &line)
{
    return RegexExtract("(COM)(\\d{1,3})(.+?)", R"(\2)", line);
}
