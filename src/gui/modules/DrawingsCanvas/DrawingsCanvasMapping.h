#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

#include "Utils.h"

class QPainter;

// Where the drawing canvas lies over a video picture. Shapes are kept in canvas units (the web client's
// canvas for the stream's aspect ratio); the canvas is stretched over the picture, which lies in the
// item by the video view's scale mode.
struct DrawingsCanvasMapping {
    QSizeF canvasSize;  // canvas units
    QRectF videoRect;   // where the picture lies in the item
    QRectF canvasRect;  // the canvas filling the picture; equal to videoRect for the known ratios

    // Nothing when the source, the item or a rectangle on the way has an empty side.
    static std::optional<DrawingsCanvasMapping> For(QSizeF sourceSize, QSizeF itemSize, FrameScaleMode mode);

    // Antialiased, viewport and window on the canvas rectangle, world transformation from canvas units.
    void SetUpPainter(QPainter* painter) const;
};
