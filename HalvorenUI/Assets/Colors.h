#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace HalvorenUI {

// The palette's colour sets, in declaration order; a case's name is its set's name (including the
// spellings "mainBackgound" and "trasparentWhite").
enum class ColorAsset {
#define HALVOREN_UI_COLOR(name, r, g, b, a) name,
#include "HalvorenUI/Assets/ColorTable.inc"
#undef HALVOREN_UI_COLOR
};

constexpr int kColorAssetCount = 81;

QString rawValue(ColorAsset asset);
// The case of exactly that name (case-sensitive), or nothing.
std::optional<ColorAsset> colorAssetFromRawValue(const QString& name);
// The set's fallback colour; never consults the catalogue.
QColor rawColor(ColorAsset asset);
// The set from the catalogue, else the fallback colour.
QColor color(ColorAsset asset);
// The set from the catalogue, or nothing: no fallback.
std::optional<QColor> colorFromAsset(ColorAsset asset);

// The colour catalogue: the library's resource ":/halvoren-ui/colors.json" when it has one (none is
// shipped), a JSON object of set names to [red, green, blue, alpha] from 0 to 1. Loaded once, on first
// use, from any thread. use() replaces it (an empty path: no catalogue), for tests and tools.
namespace ColorCatalogue {
void use(const QString& path);
std::optional<QColor> lookup(const QString& name);
} // namespace ColorCatalogue

// One accessor per colour set, named like the set: the catalogue's colour or the fallback. Looked up
// on every call, never cached.
namespace Colors {
#define HALVOREN_UI_COLOR(name, r, g, b, a) QColor name();
#include "HalvorenUI/Assets/ColorTable.inc"
#undef HALVOREN_UI_COLOR
} // namespace Colors

// The colour packed as 0xRRGGBBAA (each component × 255, truncated, clamped to 0 to 1 first), and back.
std::uint32_t uint32(const QColor& color);
QColor fromUInt32(std::uint32_t packed);
// Red, green and blue from the three highest bytes, the given alpha; the lowest byte is ignored.
QColor fromUInt32(std::uint32_t packed, double alpha);

} // namespace HalvorenUI
