/*
 * Shifts one byte of a code into each character of a four-byte string, so 0x34363248 becomes
 * "H264" in the first function and "462H" in the second.
 */
#include "log/LogUtils.h"

namespace Halvoren::LogUtils {

std::string FourCCToString(uint32_t code)
{
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * i)) & 0xff);
    return text;
}

std::string FourCCBigEndianToString(uint32_t code)
{
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * (3 - i))) & 0xff);
    return text;
}

} // namespace Halvoren::LogUtils
