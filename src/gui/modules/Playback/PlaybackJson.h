#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

// Numbers of received playback messages, refused when they do not fit what they are read into:
// an out-of-range conversion is undefined, so a hostile value could otherwise do anything.
namespace PlaybackJson {

// Any JSON number, fractions truncated toward zero; nothing for another type, a non-finite value or
// one outside [low, high].
template <typename Integer>
std::optional<Integer> ReadInteger(const nlohmann::json& value, Integer low = std::numeric_limits<Integer>::min(),
                                   Integer high = std::numeric_limits<Integer>::max())
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<uint64_t>();
            if (number > static_cast<uint64_t>(high)) {
                return std::nullopt;
            }
            return low <= static_cast<Integer>(number) ? std::optional<Integer>(static_cast<Integer>(number))
                                                       : std::nullopt;
        }
        const auto number = value.get<int64_t>();
        if (number < static_cast<int64_t>(low) || number > static_cast<int64_t>(high)) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // 2^63 itself is not representable as int64, hence the strict upper bound.
        if (!std::isfinite(number) || number < static_cast<double>(low) || number >= static_cast<double>(high) + 1.0) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    return std::nullopt;
}

// A volume position: a finite number in [0, 1].
inline std::optional<double> ReadVolume(const nlohmann::json& value)
{
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    return std::isfinite(number) && number >= 0.0 && number <= 1.0 ? std::optional<double>(number) : std::nullopt;
}

} // namespace PlaybackJson
