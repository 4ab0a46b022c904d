#pragma once

#include <QRectF>
#include <QSizeF>

class QQmlEngine;

// How a frame fills a rectangle: the whole frame centred with bars, the rectangle covered and the frame
// cropped, or the frame stretched to it.
enum FrameScaleMode : int { kFrameScaleModeFit = 0, kFrameScaleModeFill = 1, kFrameScaleModeStretch = 2 };

namespace GUI {

// Makes the library's module importable in an engine (import path "qrc:/halvoren"). Calling it also
// keeps the library, and with it its resources, linked into a program that only loads documents.
void PrepareQmlEngine(QQmlEngine& engine);

} // namespace GUI

namespace Utils {

// The rectangle a frame of that size is drawn in inside rect. Fit: the largest frame-shaped rectangle
// inside, centred along the axis with room to spare. Fill: the smallest covering one; a relatively
// wider frame is centred and overflows left and right, a taller one keeps the top edge and overflows
// downwards (faces sit in the upper part of a picture). Stretch, equal aspect ratios or an empty frame:
// rect itself.
QRectF ScaleFrameIntoRect(QSizeF frameSize, QRectF rect, FrameScaleMode mode);

} // namespace Utils
