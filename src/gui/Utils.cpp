#include "Utils.h"

#include <QQmlEngine>

namespace GUI {

void PrepareQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/halvoren"));
}

} // namespace GUI

namespace Utils {

QRectF ScaleFrameIntoRect(QSizeF frameSize, QRectF rect, FrameScaleMode mode)
{
    if (mode == kFrameScaleModeStretch || frameSize.width() <= 0 || frameSize.height() <= 0 || rect.height() <= 0
        || rect.width() <= 0)
        return rect;
    const double frameAspect = frameSize.width() / frameSize.height();
    const double rectAspect = rect.width() / rect.height();
    if (frameAspect == rectAspect)
        return rect;
    const bool frameWider = frameAspect > rectAspect;
    if (mode == kFrameScaleModeFit) {
        if (frameWider) {
            const double height = rect.width() / frameAspect;
            return {rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height};
        }
        const double width = rect.height() * frameAspect;
        return {rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()};
    }
    if (frameWider) {
        const double width = rect.height() * frameAspect;
        return {rect.x() - (width - rect.width()) / 2, rect.y(), width, rect.height()};
    }
    return {rect.x(), rect.y(), rect.width(), rect.width() / frameAspect};
}

} // namespace Utils
