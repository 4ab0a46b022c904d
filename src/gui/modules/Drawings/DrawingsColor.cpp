/*
 * Converts drawing colours between QColor values and their text and integer forms. FromString
 * picks a form by what the text holds, leaves eight-digit hex to FromInt, and hands back the
 * default, invalid colour when nothing fits, so a caller can tell by isValid.
 */
#include "modules/Drawings/DrawingsColor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

DrawingsColor DrawingsColor::FromString(const std::string& text)
{
    DrawingsColor color;
    if (text.empty()) {
        return color;
    }
    if (text.find("rgba") != std::string::npos) {
        unsigned red = 0, green = 0, blue = 0;
        float alpha = 0;
        // Four conversions are enough, and the count does not cover the closing bracket. Of an
        // alpha written as 0.250000, as ToRgbaString does, the width of six takes 0.2500; the rest
        // stays unread and the count is still 4.
        if (std::sscanf(text.c_str(), "rgba(%3u, %3u, %3u, %6f)", &red, &green, &blue, &alpha) == 4) {
            // QColor clamps what it is given; a NaN alpha is not a fraction at all.
            if (alpha != alpha) {
                return color;
            }
            color.setAlphaF(std::clamp(alpha, 0.0f, 1.0f));
            color.setRed(static_cast<int>(std::min(red, 255u)));
            color.setGreen(static_cast<int>(std::min(green, 255u)));
            color.setBlue(static_cast<int>(std::min(blue, 255u)));
        }
        return color;
    }
    if (text[0] == '#') {
        // Eight digits are red, green, blue and alpha, as ToHexString writes them (Qt would read the
        // alpha first); shorter forms are the usual web ones.
        const auto isHexDigit = [](unsigned char c) { return std::isxdigit(c) != 0; };
        if (text.size() == 9 && std::all_of(text.begin() + 1, text.end(), isHexDigit)) {
            // Eight checked hex digits fit 32 bits, so stoul cannot throw here.
            return FromInt(static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16)));
        }
        const QColor parsed = QColor::fromString(QString::fromStdString(text));
        if (parsed.isValid()) {
            color = DrawingsColor(parsed);
        }
    }
    return color;
}

DrawingsColor DrawingsColor::FromInt(uint32_t value)
{
    // 0xFF800040 gives red 255, green 128, blue 0 and alpha 64.
    return DrawingsColor(QColor(static_cast<int>((value >> 24) & 0xFF), static_cast<int>((value >> 16) & 0xFF),
                                static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)));
}

std::string DrawingsColor::ToRgbaString() const
{
    // An invalid colour is written as opaque black, so it reads back as a valid one.
    const QColor rgb = isValid() ? toRgb() : QColor(0, 0, 0);
    char text[64];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %f)", rgb.red(), rgb.green(), rgb.blue(),
                  static_cast<double>(static_cast<float>(rgb.alphaF())));
    return text;
}

std::string DrawingsColor::ToHexString() const
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", red(), green(), blue(), alpha());
    return text;
}
