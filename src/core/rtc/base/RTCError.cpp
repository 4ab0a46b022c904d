/*
 * Maps each error type to its enumerator's name as a string literal, so callers may keep the
 * pointer and must not free it.
 */
#include "rtc/base/RTCError.h"

namespace Halvoren::RTC {

const char* ToString(RTCErrorType type)
{
    // There is no default label, so compilers can warn when a new enumerator lacks a case here.
    switch (type) {
    case RTCErrorType::NONE: return "NONE";
    case RTCErrorType::UNSUPPORTED_OPERATION: return "UNSUPPORTED_OPERATION";
    case RTCErrorType::UNSUPPORTED_PARAMETER: return "UNSUPPORTED_PARAMETER";
    case RTCErrorType::INVALID_PARAMETER: return "INVALID_PARAMETER";
    case RTCErrorType::INVALID_RANGE: return "INVALID_RANGE";
    case RTCErrorType::SYNTAX_ERROR: return "SYNTAX_ERROR";
    case RTCErrorType::INVALID_STATE: return "INVALID_STATE";
    case RTCErrorType::INVALID_MODIFICATION: return "INVALID_MODIFICATION";
    case RTCErrorType::NETWORK_ERROR: return "NETWORK_ERROR";
    case RTCErrorType::RESOURCE_EXHAUSTED: return "RESOURCE_EXHAUSTED";
    case RTCErrorType::INTERNAL_ERROR: return "INTERNAL_ERROR";
    case RTCErrorType::OPERATION_ERROR_WITH_DATA: return "OPERATION_ERROR_WITH_DATA";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "UNKNOWN";
}


} // namespace Halvoren::RTC
