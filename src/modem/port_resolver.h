#pragma once

#include <QString>
#include <functional>

// Turns the engine's port name ("COM3") into the device to open; empty when the name names no device.
using PortResolver = std::function<QString(const QString &port)>;

// "COM<n>" -> the device that the link ports/COM<n> beside the program's executable points at.
QString resolvePortBesideProgram(const QString &port);
