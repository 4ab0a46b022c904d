#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

#include "Utils.h"

class QPainter;

// Where the drawing canvas lies over a video picture. Shapes are kept in canvas units (the web client's
// canvas for the stream's aspect ratio); the canvas is stretched over the picture, which lies in the
// item by the video view's scale mode. Over a mirrored picture (the own camera's preview) the canvas
// is mirrored with it: shapes stay in the picture's own frame, the one everybody else sees.
struct DrawingsCanvasMapping {
    QSizeF canvasSize;  // canvas units
    QRectF videoRect;   // where the picture lies in the item
    QRectF canvasRect;  // the canvas filling the picture; equal to videoRect for the known ratios
    bool mirrored = false;

    // Nothing when the source, the item or a rectangle on the way has an empty side.
    static std::optional<DrawingsCanvasMapping> For(QSizeF sourceSize, QSizeF itemSize, FrameScaleMode mode,
                                                    bool mirrored = false);

    // A point of the item in canvas units.
    QPointF ToCanvas(QPointF point) const;

    // Antialiased, viewport and window on the canvas rectangle, world transformation from canvas units.
    void SetUpPainter(QPainter* painter) const;
};
