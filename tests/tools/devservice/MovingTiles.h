#pragma once

// What the X server shows of a Halvoren window in the room: how many tiles hold the synthetic
// camera's moving picture, and moving a window out of another's way.
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

#include "Halvoren_Studio/ProgramUnderTest.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"

namespace Halvoren::Test {

// The tiles of the window that show the synthetic camera's picture and whose picture changed between
// two reads. Tiles of the grid sit side by side with a dark gap between them; a column belongs to a
// picture when many of its pixels are of the camera's saturated colour bars (the design's own colours
// are greys and one red button, never a whole bar), and a picture moves when enough of its pixels
// changed. A run of picture columns narrower than a tile's picture is not counted.
inline int MovingTiles(const QImage& first, const QImage& second)
{
    constexpr int kThreshold = 24;   // per channel: the renderer's dithering stays below
    constexpr int kBarPixels = 40;   // saturated pixels that make a column part of a picture
    constexpr int kNarrowest = 120;  // columns of the narrowest picture counted
    constexpr int kMoved = 200;      // changed pixels that make a picture a moving one
    constexpr int kBlend = 4;        // columns without bars inside one picture (the grid's gap is 8)
    if (first.isNull() || first.size() != second.size())
        return 0;
    std::vector<int> saturated(second.width(), 0);
    std::vector<int> changed(second.width(), 0);
    for (int y = 0; y < second.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < second.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > kThreshold || std::abs(qGreen(a[x]) - qGreen(b[x])) > kThreshold
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > kThreshold)
                ++changed[x];
            const int r = qRed(b[x]), g = qGreen(b[x]), bl = qBlue(b[x]);
            if (std::max({r, g, bl}) - std::min({r, g, bl}) > 120)
                ++saturated[x];
        }
    }
    // Where two bars meet, the scaled picture blends them, and a blend of two bars can be grey: a
    // picture's columns may miss the bars over a few columns, less than the grid's gap between tiles.
    int tiles = 0;
    int start = -1;
    int last = -1;
    int moved = 0;
    auto close = [&] {
        if (start >= 0 && last - start + 1 >= kNarrowest && moved >= kMoved)
            ++tiles;
    };
    for (int x = 0; x < second.width(); ++x) {
        if (saturated[x] < kBarPixels)
            continue;
        if (start < 0 || x - last > kBlend) {
            close();
            start = x;
            moved = 0;
        } else {
            for (int between = last + 1; between < x; ++between)
                moved += changed[between];
        }
        moved += changed[x];
        last = x;
    }
    close();
    return tiles;
}

// The whole window as the screen shows it; null when it is not shown.
inline QImage ReadWholeWindow(quint64 window)
{
    const QRect area = WindowOnScreen(window);
    return area.isEmpty() ? QImage() : ReadWindowImage(window, QRect(QPoint(0, 0), area.size()));
}

// Moves a top-level window as a program moves its own: the window manager, when there is one, gets
// the request.
inline void MoveWindow(quint64 window, QPoint topLeft)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const uint32_t position[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_configure_window(c, xcb_window_t(window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    // A round trip first: a busy server drops what it had not read when it sees the connection closed.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Moves the window until it stays there (the program may place its window itself once more after
// showing it); false when it never does.
inline bool PlaceWindow(quint64 window, QPoint topLeft)
{
    auto lastMove = std::chrono::steady_clock::time_point();
    return WaitFor(
        [&] {
            const QRect area = WindowOnScreen(window);
            // The frame's decorations lie between the asked place and the window's own.
            if (!area.isEmpty() && std::abs(area.left() - topLeft.x()) < 40 && std::abs(area.top() - topLeft.y()) < 60)
                return true;
            if (std::chrono::steady_clock::now() - lastMove > std::chrono::milliseconds(500)) {
                MoveWindow(window, topLeft);
                lastMove = std::chrono::steady_clock::now();
            }
            return false;
        },
        30000);
}

} // namespace Halvoren::Test
