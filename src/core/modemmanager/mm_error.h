#pragma once

#include "core/modem/engine_error.h"

// The ModemManager engine's own failures, in the engine's number space after the gateway's (2100..). A Send
// whose answer never came is engine_error::EngineError::UnknownFate, as with a phone.
namespace modemmanager_error {

enum class ModemManagerError : int {
    NoDaemon = 2201,      // ModemManager is not on the system bus
    NoSuchModem = 2202,   // ModemManager has no modem with that path, device or port
    NotSupported = 2203,  // ModemManager cannot do what was asked (raw PDU, phone book, storage choice, ...)
    NotAuthorized = 2204, // polkit refused the call (or the user did not give the password)
    Refused = 2205,       // ModemManager refused the call; modemManagerAnswer() holds its error text
    ModemFailed = 2206,   // the modem is in ModemManager's failed state (no SIM, a broken port, ...)
};

constexpr int code(ModemManagerError error)
{
    return static_cast<int>(error);
}

} // namespace modemmanager_error
