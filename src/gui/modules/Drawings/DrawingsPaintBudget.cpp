#include "modules/Drawings/DrawingsPaintBudget.h"

#include <algorithm>

#include <QPainterPath>

#include "modules/Drawings/DrawingsPathCulling.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Drawings/DrawingsTextBox.h"

namespace {

const QRectF kCanvas(0, 0, DrawingsPaintBudget::kCanvasWidth, DrawingsPaintBudget::kCanvasHeight);
// The culling's test of one path element, against the painting of one short visible piece.
constexpr double kInkPerElement = 8;
// Text is laid out whole but its glyphs are painted only where they show: at most the canvas twice
// over (a box behind and the glyphs), whatever the text's length and size.
constexpr double kTextInkInCanvases = 2;
constexpr double kThinGlyph = 48;

double StrokeInk(const QPainterPath& path, double width)
{
    // A zero width is a one-pixel cosmetic pen: it costs what the thinnest stroke costs.
    return DrawingsPathCulling::Cull(path, kCanvas, std::max(width, 1.0)).ink + kInkPerElement * path.elementCount();
}

double Area(const QRectF& rect)
{
    return rect.width() * rect.height();
}

} // namespace

namespace DrawingsPaintBudget {

double ParticipantBudget()
{
    return kParticipantInkInCanvases * Area(kCanvas);
}

double InkOf(const DrawingsShape& shape)
{
    if (const auto* path = dynamic_cast<const DrawingsLinePath*>(&shape)) {
        return StrokeInk(path->GetPath(), path->GetStrokeWidth());
    }
    if (const auto* line = dynamic_cast<const DrawingsLine*>(&shape)) {
        QPainterPath path(line->GetStart());
        path.lineTo(line->GetEnd());
        return StrokeInk(path, line->GetStrokeWidth());
    }
    if (const auto* box = dynamic_cast<const DrawingsBoxShape*>(&shape)) {
        const QRectF rect = box->GetBox().normalized();
        QPainterPath outline;
        if (dynamic_cast<const DrawingsEllipse*>(&shape))
            outline.addEllipse(rect);
        else
            outline.addRect(rect);
        return StrokeInk(outline, box->GetStrokeWidth()) + Area(rect.intersected(kCanvas));
    }
    if (const auto* text = dynamic_cast<const DrawingsTextBox*>(&shape)) {
        const double characters = static_cast<double>(text->GetText().size());
        const double glyph = text->GetFontSize() + kThinGlyph;
        return std::min(characters * glyph * glyph, kTextInkInCanvases * Area(kCanvas)) + kInkPerElement * characters;
    }
    return kInkPerElement;
}

} // namespace DrawingsPaintBudget
