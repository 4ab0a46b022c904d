/*
 * Carries failures as values: RTCError pairs a type with a message, and RTCErrorOr holds either a
 * result or such an error. Success is decided by the type alone, NONE meaning ok, so check ok()
 * before reading a value.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace Halvoren::RTC {

enum class RTCErrorType {
    NONE,
    UNSUPPORTED_OPERATION,
    UNSUPPORTED_PARAMETER,
    INVALID_PARAMETER,
    INVALID_RANGE,
    SYNTAX_ERROR,
    INVALID_STATE,
    INVALID_MODIFICATION,
    NETWORK_ERROR,
    RESOURCE_EXHAUSTED,
    INTERNAL_ERROR,
    OPERATION_ERROR_WITH_DATA,
};

const char* ToString(RTCErrorType type);

class RTCError {
public:
    RTCError() = default;
    explicit RTCError(RTCErrorType type) : type_(type) {}
    RTCError(RTCErrorType type, std::string message) : type_(type), message_(std::move(message)) {}
    static RTCError OK() { return RTCError(); }

    RTCErrorType type() const { return type_; }
    // The pointer belongs to this object and is valid only while it lives unchanged.
    const char* message() const { return message_.c_str(); }
    bool ok() const { return type_ == RTCErrorType::NONE; }

private:
    RTCErrorType type_ = RTCErrorType::NONE;
    std::string message_;
};

// A value or the error that prevented it.
template <typename T>
class RTCErrorOr {
public:
    // Pass only a failing error: with NONE, ok() would be true while value_ is empty.
    RTCErrorOr(RTCError error) : error_(std::move(error)) {}
    RTCErrorOr(T value) : value_(std::move(value)) {}

    bool ok() const { return error_.ok(); }
    const RTCError& error() const { return error_; }
    RTCError MoveError() { return std::move(error_); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    // Call once, and only when ok(): afterwards ok() is still true, but the value has been moved
    // from.
    T MoveValue() { return std::move(*value_); }

private:
    RTCError error_;
    std::optional<T> value_;
};

} // namespace Halvoren::RTC
