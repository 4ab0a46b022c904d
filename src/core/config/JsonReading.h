#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The one set of readers for nlohmann JSON from outside (signalling, files): a member that is
// absent or of the wrong type reads as empty or zero and never throws.
namespace Halvoren::JsonReading {

using json = nlohmann::json;

inline bool Has(const json& value, const char* key)
{
    return value.is_object() && value.contains(key);
}

inline const json& Member(const json& value, const char* key)
{
    static const json null;
    if (!Has(value, key))
        return null;
    return value.at(key);
}

inline bool IsString(const json& value, const char* key, const char* expected)
{
    const json& member = Member(value, key);
    return member.is_string() && member.get_ref<const std::string&>() == expected;
}

inline std::string String(const json& value, const char* key)
{
    const json& member = Member(value, key);
    return member.is_string() ? member.get<std::string>() : std::string();
}

// Any JSON number as unsigned 64 bits (negative integers wrap, fractions are truncated).
inline uint64_t U64(const json& value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer())
        return static_cast<uint64_t>(value.get<int64_t>());
    if (value.is_number_float())
        return static_cast<uint64_t>(static_cast<int64_t>(value.get<double>()));
    return 0;
}

// A whole number of zero or more; nothing for negative numbers, fractions and other types.
inline std::optional<uint64_t> NonNegative(const json& value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer() && value.get<int64_t>() >= 0)
        return static_cast<uint64_t>(value.get<int64_t>());
    return std::nullopt;
}

inline int64_t I64(const json& value)
{
    if (value.is_number_unsigned())
        return static_cast<int64_t>(value.get<uint64_t>());
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float())
        return static_cast<int64_t>(value.get<double>());
    return 0;
}

// The text of any value; invalid UTF-8 in strings is replaced rather than thrown on.
inline std::string Dump(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace Halvoren::JsonReading
