/*
 * Works out where the drawing canvas lies over a picture and converts in both directions: ToCanvas
 * takes item points to canvas units, and SetUpPainter makes a painter take canvas units to the
 * item. The two must stay inverse, mirroring included, or strokes would appear away from the
 * pointer. For refuses empty sizes, which lets the other two divide by the sides unchecked.
 */
#include "modules/DrawingsCanvas/DrawingsCanvasMapping.h"

#include <QPainter>

namespace {

bool HasArea(QSizeF size)
{
    return size.width() > 0 && size.height() > 0;
}

} // namespace

std::optional<DrawingsCanvasMapping> DrawingsCanvasMapping::For(QSizeF sourceSize, QSizeF itemSize, FrameScaleMode mode,
                                                                bool mirrored)
{
    // A source side below one pixel counts as having no picture yet.
    if (sourceSize.width() < 1 || sourceSize.height() < 1 || !HasArea(itemSize)) {
        return std::nullopt;
    }
    DrawingsCanvasMapping mapping;
    mapping.mirrored = mirrored;
    mapping.canvasSize = Utils::FrameToWebAppDrawingsCanvasSize(sourceSize);
    if (!HasArea(mapping.canvasSize)) {
        return std::nullopt;
    }
    mapping.videoRect = Utils::ScaleFrameIntoRect(sourceSize, QRectF(QPointF(0, 0), itemSize), mode);
    if (!HasArea(mapping.videoRect.size())) {
        return std::nullopt;
    }
    mapping.canvasRect = Utils::ScaleFrameIntoRect(mapping.canvasSize, mapping.videoRect, kFrameScaleModeFill);
    if (!HasArea(mapping.canvasRect.size())) {
        return std::nullopt;
    }
    return mapping;
}

void DrawingsCanvasMapping::SetUpPainter(QPainter* painter) const
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setViewTransformEnabled(true);
    // Window and viewport alike, so that the view transformation adds nothing of its own.
    const QRect aligned = canvasRect.toAlignedRect();
    painter->setWindow(aligned);
    painter->setViewport(aligned);
    const double scaleX = canvasRect.width() / canvasSize.width();
    if (mirrored) {
        // The origin moves to the right edge and x runs leftwards, so canvas x = 0 lands on the
        // right and the full width on the left.
        painter->translate(canvasRect.right(), canvasRect.top());
        painter->scale(-scaleX, canvasRect.height() / canvasSize.height());
    } else {
        painter->translate(canvasRect.topLeft());
        painter->scale(scaleX, canvasRect.height() / canvasSize.height());
    }
}

QPointF DrawingsCanvasMapping::ToCanvas(QPointF point) const
{
    // With canvasRect starting at 100 and 640 wide, and a canvas of 1280, x = 260 gives 160 * 1280
    // / 640 = 320, or 960 when mirrored.
    const double x = (point.x() - canvasRect.left()) * canvasSize.width() / canvasRect.width();
    return QPointF(mirrored ? canvasSize.width() - x : x,
                   (point.y() - canvasRect.top()) * canvasSize.height() / canvasRect.height());
}
