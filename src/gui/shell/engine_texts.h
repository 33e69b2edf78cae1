#pragma once

#include <QString>

// The user's words for an engine error code (core/modem/engine_error.h): the phone's +CMS and +CME errors and
// the engine's own failures. Empty for 0; a code without a text of its own gives its kind and number.
QString engineErrorText(int code);
