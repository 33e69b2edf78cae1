#include "core/modem/port_resolver.h"

#include "core/modem/port_table.h"

PortResolver systemPortResolver(const QString &portsFolder)
{
    return [portsFolder](const QString &port) {
        // Read afresh: a phone may have been plugged in or its link made since the last connection.
        return makeSystemPortTable(portsFolder)->devicePathForPortName(port);
    };
}
