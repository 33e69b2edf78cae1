#pragma once

#include "core/modem/port_table.h"

#include <QByteArray>
#include <QList>

// The lines of the connection window's port list, in the table's order: "COM5 \Device\BthModem0", five
// spaces and the driver's display name (nothing after the spaces when the driver has none). Built-in serial
// ports and object-exchange ports (a line holding "serial" or "obex" in any case) are left out.
QList<QByteArray> ListSerialPorts(const PortTable &table);

// What a click on a list line puts into the port field: the digits after "COM" at the last place in the line
// where "COM" is followed by one to three digits and one more character; empty when there is none.
QByteArray portNumberFromListLine(const QByteArray &line);
