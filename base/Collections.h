#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace HalvorenBase {

// The element at position, or nothing outside 0 ..< size (compared exactly across integer types).
template <typename Collection, typename Index>
auto safe(const Collection& collection, Index position) -> std::optional<typename Collection::value_type>
{
    static_assert(std::is_integral_v<Index>);
    if (std::cmp_less(position, 0) || !std::cmp_less(position, std::size(collection)))
        return std::nullopt;
    return *std::next(std::begin(collection), static_cast<std::ptrdiff_t>(position));
}

// value raised to lower, then lowered to upper.
template <typename T> T clamp(const T& value, const T& lower, const T& upper)
{
    return std::min(std::max(value, lower), upper);
}

class OptionalTypeError : public std::exception {
public:
    enum class Code { unexpectedNil };
    const char* what() const noexcept override { return "unexpectedNil"; }
    Code code() const { return Code::unexpectedNil; }
};

template <typename T> const T& get(const std::optional<T>& optional)
{
    if (!optional)
        throw OptionalTypeError();
    return *optional;
}

// A changed copy of the value, or nothing when there is none; the optional itself is left as it was.
template <typename T, typename Block> std::optional<T> update(const std::optional<T>& optional, Block&& block)
{
    if (!optional)
        return std::nullopt;
    T copy = *optional;
    std::forward<Block>(block)(copy);
    return copy;
}

template <typename T, typename Block> void apply(const std::optional<T>& optional, Block&& block)
{
    if (optional)
        std::forward<Block>(block)(*optional);
}

// JSON text of a value, or nothing when it cannot be encoded (the failure is dropped).
template <typename T> std::optional<std::string> encode(const T& value)
{
    try {
        return nlohmann::json(value).dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// A value decoded from JSON text, or nothing when the text does not decode to one.
template <typename T> std::optional<T> decode(const std::string& text)
{
    try {
        return nlohmann::json::parse(text).get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace HalvorenBase
