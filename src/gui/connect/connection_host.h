#pragma once

#include <QString>

class SmsEngine;
struct DeviceInfo;
struct ModemSettings;

// What the connection window needs of the main window: the engine it connects or replaces, the settings file
// it reads and writes around a connection, and the close of the whole window. The main window implements it;
// the connection window sees nothing else of it.
class ConnectionHost
{
public:
    // Where the settings file lives; ends with '/'.
    virtual QString appFolder() const = 0;
    virtual SmsEngine &engine() = 0;
    // Replaces the engine; the host takes ownership.
    virtual void setEngine(SmsEngine *engine) = 0;
    virtual void ReadIni() = 0;
    virtual void WriteIni() = 0;
    virtual const ModemSettings &modemSettings() const = 0;
    // Hands the engine the loaded modem settings, port included.
    virtual void applyModemSettings(int port) = 0;
    // The device the connection found, saved with the settings.
    virtual void setDevice(const DeviceInfo &device) = 0;
    // The connection is made: the automatic check, when on, starts at its first tick.
    virtual void startAutomaticCheck() = 0;
    // Closes the main window as its own close button does (the close request runs).
    virtual void closeWindow() = 0;

protected:
    ~ConnectionHost() = default;
};
