#pragma once

#include <optional>

#include <QRect>
#include <Qt>

// The pop-out window's arithmetic, apart from any window: where a new window goes, where a window
// restored under the pointer moves, and the windowed / maximised / full-screen states it goes through.
namespace StreamWindowGeometry {

inline constexpr QSize kMinimumSize{600, 400};

// 70 % of each side of the screen's available area (truncated), centred in it.
QRect StartGeometry(const QRect& available);
// The x at which a window that shrank from oldWidth to newWidth keeps the pressed point (mouseX, in
// window coordinates) at the same fraction of its width.
int RestoredX(int oldX, int mouseX, int oldWidth, int newWidth);

} // namespace StreamWindowGeometry

// The state the window set last and the one to return to. Each operation gives the state to apply,
// or nothing when the window already is where it was asked to go.
class StreamWindowStates {
public:
    Qt::WindowState Current() const { return current_; }
    Qt::WindowState Previous() const { return previous_; }
    bool IsFullScreen() const { return current_ == Qt::WindowFullScreen; }
    bool IsMaximized() const { return current_ == Qt::WindowMaximized; }

    // Leaving full screen returns to the state before it (maximised stays maximised).
    std::optional<Qt::WindowState> SetFullScreen(bool fullScreen);
    std::optional<Qt::WindowState> SetMaximized(bool maximized);

private:
    Qt::WindowState current_ = Qt::WindowNoState;
    Qt::WindowState previous_ = Qt::WindowNoState;
};
