#pragma once

#include <QString>
#include <functional>

// Turns the engine's port name ("COM3") into the device to open; empty when the name names no device.
using PortResolver = std::function<QString(const QString &port)>;

// The device the system's port table gives for "COM<n>": a kernel serial device, or the link ports/COM<n>
// beside the program.
QString resolveSystemPort(const QString &port);
