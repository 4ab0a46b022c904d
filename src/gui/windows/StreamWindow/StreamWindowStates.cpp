/*
 * Works out positions and state changes for the pop-out window as plain values, leaving the caller
 * to apply them.
 */
#include "StreamWindowStates.h"

#include <algorithm>

namespace StreamWindowGeometry {

QRect StartGeometry(const QRect& available)
{
    QRect geometry(0, 0, static_cast<int>(available.width() * 0.7), static_cast<int>(available.height() * 0.7));
    geometry.moveCenter(available.center());
    return geometry;
}

int RestoredX(int oldX, int mouseX, int oldWidth, int newWidth)
{
    // Example: oldX 0, mouseX 960 and widths 1920 to 960 give 0 + 960 - 480 = 480. The max keeps a
    // zero old width from dividing by zero.
    return oldX + mouseX - mouseX * newWidth / std::max(oldWidth, 1);
}

} // namespace StreamWindowGeometry

std::optional<Qt::WindowState> StreamWindowStates::SetFullScreen(bool fullScreen)
{
    if (fullScreen == IsFullScreen())
        return std::nullopt;
    if (fullScreen) {
        previous_ = current_;
        current_ = Qt::WindowFullScreen;
        return current_;
    }
    // Full screen becomes the previous state here, so the pair stays a record of the last step.
    std::swap(current_, previous_);
    return current_;
}

std::optional<Qt::WindowState> StreamWindowStates::SetMaximized(bool maximized)
{
    if (maximized == IsMaximized())
        return std::nullopt;
    previous_ = current_;
    current_ = maximized ? Qt::WindowMaximized : Qt::WindowNoState;
    return current_;
}
