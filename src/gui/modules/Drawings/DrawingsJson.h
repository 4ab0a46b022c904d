#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

// Checked reading of the numbers in received drawings. Every number of a shape is someone else's
// text: a non-finite value, or one outside the range a drawing can sensibly have, is refused with a
// DrawingsValueError (converting it would be undefined, drawing it would stall the painter).
namespace DrawingsJson {

// Canvas units: the canvas is about 1280 wide, a shape may reach well past the picture but not to
// infinity.
inline constexpr double kMaxCoordinate = 100000.0;
inline constexpr double kMaxStrokeWidth = 1000.0;
inline constexpr double kMaxDashLength = 10000.0;
inline constexpr size_t kMaxPathPoints = 20000;

class DrawingsValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The member as a number within [minimum, maximum]; a missing member or one of another JSON type
// throws the JSON library's error, as any reading error does.
double ReadNumber(const nlohmann::json& object, const char* key, double minimum, double maximum);
double ReadNumber(const nlohmann::json& value, const char* what, double minimum, double maximum, bool);
inline double ReadCoordinate(const nlohmann::json& object, const char* key)
{
    return ReadNumber(object, key, -kMaxCoordinate, kMaxCoordinate);
}
// A width of 0 or less paints nothing, but the shape is kept like any other (and sent on as it came).
inline double ReadStrokeWidth(const nlohmann::json& object, const char* key)
{
    return ReadNumber(object, key, -kMaxStrokeWidth, kMaxStrokeWidth);
}

// The compact text of a value, invalid UTF-8 replaced rather than thrown at (stream IDs and names are
// other participants' texts).
inline std::string Dump(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace DrawingsJson
