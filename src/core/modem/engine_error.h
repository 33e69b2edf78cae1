#pragma once

// Error codes of the SMS engine, one number space for three sources:
//   1..999      the phone's +CMS ERROR: n (3GPP TS 27.005 §3.2.5), the number as the phone gives it;
//   1000..1999  the phone's +CME ERROR: n (3GPP TS 27.007 §9.2), as 1000 + n;
//   2000..      the engine's own failures (EngineError).
// 0 means no error.
namespace engine_error {

constexpr int CmeBase = 1000; // +CME ERROR: n is CmeBase + n
constexpr int OwnBase = 2000; // the engine's own failures start here

enum class EngineError : int {
    None = 0,
    NoSuchPort = 2001,      // the port name resolves to no device
    PortUnavailable = 2002, // the device is used by another program or we lack permission
    NoAnswer = 2003,        // the phone did not finish its reply within Timeout
    LineHungUp = 2004,      // the device went away while in use
    Busy = 2005,            // another engine call is waiting for the phone
    InvalidNumber = 2006,   // the destination is not '+' and digits
    SimPinRequired = 2007,  // the SIM waits for its PIN
    NotConnected = 2008,    // no open connection to a phone
    PhoneError = 2009,      // a plain ERROR, or an error code the phone gave in words
    InvalidPortSettings = 2010,
    InvalidInitString = 2011, // ModemInitString holds control characters
    StorageNotSupported = 2012,
    MessageTooLong = 2013, // more parts than LongMessage allows (one with 0, 255 concatenated)
    EncodingFailed = 2014,
    NoSuchMessage = 2015,   // an inbox position outside 1..Count
    InvalidPin = 2016,      // not 4 to 8 digits
    PinNotExpected = 2017,  // a PIN was given while the phone asked for none
    UnexpectedReply = 2018, // the phone answered something the engine cannot use
    UnknownFate = 2019,     // the PDU was written but no verdict came (time-out, line lost): it may have gone
    Cancelled = 2020,       // cancel() ended the call before anything was written for the message
    PartlySent = 2021,      // some parts of a long message were confirmed, a later one was not sent
};

constexpr int code(EngineError error)
{
    return static_cast<int>(error);
}
// Code for "+CMS ERROR: n".
int fromCms(int n);
// Code for "+CME ERROR: n".
int fromCme(int n);

// Whether a failed send may still have reached the recipient, wholly or in part: such a message must not
// be sent again without the user's word.
constexpr bool mayHaveGone(int errorCode)
{
    return errorCode == code(EngineError::UnknownFate) || errorCode == code(EngineError::PartlySent);
}

} // namespace engine_error
