#pragma once

#include <cstdint>
#include <string>

namespace Halvoren::LogUtils {

// Four-character codes as text for log messages; every byte becomes a character, zero included.
std::string FourCCToString(uint32_t code);          // least significant byte first
std::string FourCCBigEndianToString(uint32_t code); // most significant byte first

} // namespace Halvoren::LogUtils
