/*
 * Maps phone +CMS and +CME error numbers into one code space; out-of-range numbers become
 * PhoneError.
 */
#include "core/modem/engine_error.h"

namespace engine_error {

int fromCms(int n)
{
    return n >= 1 && n < CmeBase ? n : code(EngineError::PhoneError);
}

int fromCme(int n)
{
    return n >= 0 && n < OwnBase - CmeBase ? CmeBase + n : code(EngineError::PhoneError);
}

} // namespace engine_error
