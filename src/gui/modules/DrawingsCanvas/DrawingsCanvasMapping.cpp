#include "modules/DrawingsCanvas/DrawingsCanvasMapping.h"

#include <QPainter>

namespace {

bool HasArea(QSizeF size)
{
    return size.width() > 0 && size.height() > 0;
}

} // namespace

std::optional<DrawingsCanvasMapping> DrawingsCanvasMapping::For(QSizeF sourceSize, QSizeF itemSize, FrameScaleMode mode)
{
    if (sourceSize.width() < 1 || sourceSize.height() < 1 || !HasArea(itemSize)) {
        return std::nullopt;
    }
    DrawingsCanvasMapping mapping;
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
    painter->translate(canvasRect.topLeft());
    painter->scale(canvasRect.width() / canvasSize.width(), canvasRect.height() / canvasSize.height());
}
