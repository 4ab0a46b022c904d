#pragma once

#include <cstdint>
#include <string>

#include <QColor>

// The colour of a drawing, with the "rgba(r, g, b, a)" text form in which colours travel inside
// drawing messages. A plain value; GUI thread.
class DrawingsColor : public QColor {
public:
    DrawingsColor() = default;
    DrawingsColor(const QColor& color) : QColor(color) {}
    virtual ~DrawingsColor() = default;

    // An unreadable text gives the invalid colour.
    static DrawingsColor FromString(const std::string& text);
    // 0xRRGGBBAA.
    static DrawingsColor FromInt(uint32_t value);
    std::string ToRgbaString() const;
    std::string ToHexString() const;
};
