/*
 * Stores the local user's drawing tools in the configuration, one key per property, and reads them
 * back. Save writes the fields as they stand; Load gives each missing key a default, so an empty
 * configuration still yields usable tools. Two fields stay out of it: selectedShape is reset by
 * Load, and drawingEnabled is neither written nor touched.
 */
#include "modules/Drawings/DrawingsToolState.h"

#include "config/Configuration.h"

namespace Config = Halvoren::Configuration;

namespace {
constexpr const char* kComplexShape = "DrawingsToolState.ComplexSelectedShape";
constexpr const char* kPencilStrokeWidth = "DrawingsToolState.PencilStrokeWidth";
constexpr const char* kShapeStrokeWidth = "DrawingsToolState.ShapeStrokeWidth";
constexpr const char* kFontFamilyName = "DrawingsToolState.FontFamilyName";
constexpr const char* kFontSize = "DrawingsToolState.FontSize";
constexpr const char* kBold = "DrawingsToolState.UseBoldFont";
constexpr const char* kItalic = "DrawingsToolState.UseItalicizedFont";
constexpr const char* kPrimaryColor = "DrawingsToolState.PrimaryColor";
constexpr const char* kSecondaryColor = "DrawingsToolState.SecondaryColor";
constexpr const char* kEraserStrokeWidth = "DrawingsToolState.EraserStrokeWidth";
} // namespace

bool DrawingsToolState::Save() const
{
    // The chain short-circuits, so a failure leaves a mix: if the font size fails, the stroke
    // widths and the family are already new while bold, the colours and the eraser width keep
    // their stored values.
    return Config::SetPropertyInt(kComplexShape, static_cast<int>(complexShape))
        && Config::SetPropertyDouble(kPencilStrokeWidth, pencilStrokeWidth)
        && Config::SetPropertyDouble(kShapeStrokeWidth, shapeStrokeWidth)
        && Config::SetPropertyString(kFontFamilyName, fontFamilyName)
        && Config::SetPropertyDouble(kFontSize, fontSize) && Config::SetPropertyBool(kBold, bold)
        && Config::SetPropertyBool(kItalic, italic) && Config::SetPropertyUint32(kPrimaryColor, primaryColor.rgba())
        && Config::SetPropertyUint32(kSecondaryColor, secondaryColor.rgba())
        && Config::SetPropertyDouble(kEraserStrokeWidth, eraserStrokeWidth);
}

bool DrawingsToolState::Load()
{
    // The chosen tool is not saved, so loading starts with the freehand path.
    selectedShape = DrawingsShapeType::DrawingsLinePath;
    // Only the arrow to the rectangle come back; the plain line is not offered as the group's choice.
    const int complex = Config::GetPropertyInt(kComplexShape, -1);
    // The range is checked before the cast because the stored number can be anything: a missing
    // key gives -1 and, like a stored 7, ends up as Square.
    complexShape = complex >= 2 && complex <= 5 ? static_cast<DrawingsShapeType>(complex) : DrawingsShapeType::Square;
    pencilStrokeWidth = Config::GetPropertyDouble(kPencilStrokeWidth, 10);
    shapeStrokeWidth = Config::GetPropertyDouble(kShapeStrokeWidth, 10);
    eraserStrokeWidth = Config::GetPropertyDouble(kEraserStrokeWidth, 10);
    fontFamilyName = Config::GetPropertyString(kFontFamilyName, {});
    // A name stored as empty is treated like one that was never stored.
    if (fontFamilyName.empty()) {
        fontFamilyName = "Arial";
    }
    fontSize = Config::GetPropertyDouble(kFontSize, 32);
    bold = Config::GetPropertyBool(kBold, false);
    italic = Config::GetPropertyBool(kItalic, false);
    // QColor(QRgb) ignores the alpha byte: saved colours come back opaque.
    primaryColor = QColor(static_cast<QRgb>(Config::GetPropertyUint32(kPrimaryColor, 0xE85C41FF)));
    secondaryColor = QColor(static_cast<QRgb>(Config::GetPropertyUint32(kSecondaryColor, 0xFFFFFFFF)));
    return true;
}
