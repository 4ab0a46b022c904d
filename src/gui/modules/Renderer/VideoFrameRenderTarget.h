#pragma once

#include <QPointer>
#include <QQuickItem>

#include "Utils.h"

// An item the video is drawn into, how the frame fills it, and the render-pass layer (0 to 2) it is
// drawn in: tiles 1, a tile being dragged and modal previews 2.
struct VideoFrameRenderTarget {
    QPointer<QQuickItem> item;
    FrameScaleMode scaleMode = kFrameScaleModeFit;
    int zOrder = 0;
};
