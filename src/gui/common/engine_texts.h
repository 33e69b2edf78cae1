#pragma once

#include <QString>

// The user's words for an engine error code (core/modem/engine_error.h): the phone's +CMS and +CME errors and
// the engine's own failures. Empty for 0; a code without a text of its own gives its kind and number.
QString engineErrorText(int code);

class SmsEngine;
// The words for the engine's last error (errorCode()), with what only the engine knows: a gateway's answer
// text, and the gateway named where a phone engine's text names the phone.
QString engineErrorText(const SmsEngine &engine);
// The words for a gateway engine's error code with smsbox's answer text (may be empty).
QString gatewayErrorText(int code, const QString &answer);
