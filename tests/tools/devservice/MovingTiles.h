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

// The pictures of the window that show the synthetic camera and changed between two reads, each as its
// rectangle in the window. Tiles sit side by side in rows (the grid) or in a row above the staged one,
// with a dark gap between them. A pixel belongs to a picture when it is of the camera's saturated colour bars (the
// design's own colours are greys and one red button, never a whole bar). The rows holding pictures are
// split into bands at the gaps, and each band's columns into pictures; a picture moves when enough of its
// pixels changed; its rows are then those of the band where its own columns hold bars. A run of picture
// columns narrower than a thumbnail's picture is not counted.
inline std::vector<QRect> MovingPictures(const QImage& first, const QImage& second)
{
    constexpr int kThreshold = 24;   // per channel: the renderer's dithering stays below
    constexpr int kBarPixels = 40;   // saturated pixels that make a row or column part of a picture
    constexpr int kNarrowest = 120;  // columns of the narrowest picture counted
    constexpr int kMoved = 200;      // changed pixels that make a picture a moving one...
    constexpr int kMovedShare = 200; // ...or one in this many of a small picture's pixels
    constexpr int kBlend = 4;        // columns or rows without bars inside one picture (gaps are 8)
    if (first.isNull() || first.size() != second.size())
        return {};
    const int width = second.width(), height = second.height();
    std::vector<char> saturated(size_t(width) * height, 0);
    std::vector<char> changed(size_t(width) * height, 0);
    std::vector<int> saturatedInRow(height, 0);
    for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * width + x;
            changed[at] = std::abs(qRed(a[x]) - qRed(b[x])) > kThreshold
                || std::abs(qGreen(a[x]) - qGreen(b[x])) > kThreshold
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > kThreshold;
            const int r = qRed(b[x]), g = qGreen(b[x]), bl = qBlue(b[x]);
            saturated[at] = std::max({r, g, bl}) - std::min({r, g, bl}) > 120;
            saturatedInRow[y] += saturated[at];
        }
    }
    // Runs of indexes whose count reaches kBarPixels, joined over gaps of at most kBlend: where two bars
    // meet, the scaled picture blends them, and a blend of two bars can be grey.
    const auto runs = [](const std::vector<int>& counts) {
        std::vector<std::pair<int, int>> found;
        for (int i = 0; i < int(counts.size()); ++i) {
            if (counts[i] < kBarPixels)
                continue;
            if (found.empty() || i - found.back().second > kBlend)
                found.emplace_back(i, i);
            found.back().second = i;
        }
        return found;
    };
    std::vector<QRect> pictures;
    for (const auto& [top, bottom] : runs(saturatedInRow)) {
        std::vector<int> saturatedInColumn(width, 0);
        std::vector<int> changedInColumn(width, 0);
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < width; ++x) {
                saturatedInColumn[x] += saturated[size_t(y) * width + x];
                changedInColumn[x] += changed[size_t(y) * width + x];
            }
        for (const auto& [left, right] : runs(saturatedInColumn)) {
            int moved = 0;
            for (int x = left; x <= right; ++x)
                moved += changedInColumn[x];
            const int area = (right - left + 1) * (bottom - top + 1);
            if (right - left + 1 < kNarrowest || moved < std::min(kMoved, area / kMovedShare))
                continue;
            // The picture's own rows: a tile beside a taller one (or one inside a frame) spans less of
            // the band.
            int pictureTop = bottom, pictureBottom = top;
            for (int y = top; y <= bottom; ++y) {
                int inPicture = 0;
                for (int x = left; x <= right; ++x)
                    inPicture += saturated[size_t(y) * width + x];
                if (inPicture >= kBarPixels) {
                    pictureTop = std::min(pictureTop, y);
                    pictureBottom = std::max(pictureBottom, y);
                }
            }
            if (pictureTop <= pictureBottom)
                pictures.push_back(QRect(QPoint(left, pictureTop), QPoint(right, pictureBottom)));
        }
    }
    return pictures;
}

// The room window's moving pictures as its screen lays them out: the stage is the widest, the strip's
// tiles above it (one per stream, the staged one too) from left to right in the room's order, the own
// camera first. Without pictures, an empty stage and strip.
struct RoomPictures {
    QRect stage;
    std::vector<QRect> strip;
};
inline RoomPictures StageAndStrip(std::vector<QRect> pictures)
{
    RoomPictures room;
    const auto widest = std::max_element(pictures.begin(), pictures.end(),
                                         [](const QRect& a, const QRect& b) { return a.width() < b.width(); });
    if (widest == pictures.end())
        return room;
    room.stage = *widest;
    pictures.erase(widest);
    std::sort(pictures.begin(), pictures.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    room.strip = std::move(pictures);
    return room;
}

// How many tiles of the window show the synthetic camera's moving picture.
inline int MovingTiles(const QImage& first, const QImage& second)
{
    return int(MovingPictures(first, second).size());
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
