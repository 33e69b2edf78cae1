#pragma once

#include "core/modem/engine_error.h"

// The gateway engine's own failures, in the engine's number space after the phone engine's own (2000..).
// A lost answer to a message is engine_error::EngineError::UnknownFate, as with a phone.
namespace gateway_error {

enum class GatewayError : int {
    BadAddress = 2101,   // the sendsms address is no http:// address with a host
    Down = 2102,         // the gateway could not be reached: nothing was sent
    Unauthorized = 2103, // smsbox refused the user or password (HTTP 403)
    Refused = 2104,      // smsbox refused the message; its answer text tells why
    NoAnswer = 2105,     // a request that sends nothing (the check of the account) got no answer in time
    EndpointUnavailable = 2106, // the local address for incoming messages and reports could not be opened
    Unavailable = 2107,         // smsbox answered that it cannot take messages now (HTTP 503)
    NoNetwork = 2108,      // the program's gateway plugin (libpalomir_gateway.so) is missing or does not load
    AccountRefused = 2109, // smsbox refuses every message of the account (no sender for it); its answer tells
};

constexpr int code(GatewayError error)
{
    return static_cast<int>(error);
}

// Whether the failure concerns the gateway as a whole rather than one message: a mailing stops writing then.
constexpr bool gatewayWide(int errorCode)
{
    return errorCode == code(GatewayError::Down) || errorCode == code(GatewayError::Unauthorized) ||
           errorCode == code(GatewayError::BadAddress) || errorCode == code(GatewayError::Unavailable);
}

} // namespace gateway_error
