#pragma once

#include <QString>
#include <functional>

// Turns the engine's port name ("COM3") into the device to open; empty when the name names no device.
using PortResolver = std::function<QString(const QString &port)>;

// The device the system's port table gives for "COM<n>": a kernel serial device, or the link COM<n> in
// portsFolder (the program's "ports" folder). The table is read afresh at each call.
PortResolver systemPortResolver(const QString &portsFolder);
