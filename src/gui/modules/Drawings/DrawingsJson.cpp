#include "modules/Drawings/DrawingsJson.h"

#include <cmath>

namespace DrawingsJson {

double ReadNumber(const nlohmann::json& value, const char* what, double minimum, double maximum, bool)
{
    // The library would read a boolean as 0 or 1; a drawing never sends one for a number.
    if (!value.is_number()) {
        throw DrawingsValueError(std::string(what) + " is not a number: " + Dump(value));
    }
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < minimum || number > maximum) {
        throw DrawingsValueError(std::string(what) + " out of range: " + Dump(value));
    }
    return number;
}

double ReadNumber(const nlohmann::json& object, const char* key, double minimum, double maximum)
{
    return ReadNumber(object.at(key), key, minimum, maximum, true);
}

} // namespace DrawingsJson
