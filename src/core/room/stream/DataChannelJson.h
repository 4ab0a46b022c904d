#pragma once

#include <optional>
#include <string>

#include "config/JsonReading.h"

// Reading and writing data-channel texts: compact, keys in ascending order (nlohmann's object keeps
// them sorted), non-ASCII as raw UTF-8.
namespace Halvoren::DataChannelJson {

using json = nlohmann::json;

// The text as an object whose "type" is one of the given types; nothing for anything else.
inline std::optional<json> ParseOfType(const std::string& text, std::initializer_list<const char*> types)
{
    json value = json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    for (const char* type : types)
        if (JsonReading::IsString(value, "type", type))
            return value;
    return std::nullopt;
}

inline std::string Write(const json& value)
{
    return JsonReading::Dump(value);
}

} // namespace Halvoren::DataChannelJson
