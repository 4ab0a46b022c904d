#pragma once

#include <QImage>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace Halvoren::Test {

// What the X server shows of a window (its own connection, so Qt's is left alone): what reached the
// screen, not what the program meant to draw. Null when the window is not viewable.
inline QImage ReadWindowImage(WId window, QRect area)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_image_reply(c,
                                      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window), int16_t(area.x()),
                                                    int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                      nullptr);
    QImage image;
    if (reply && xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
        // 24-bit depth in 32-bit pixels, blue first: Qt's RGB32 in memory.
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
    }
    std::free(reply);
    xcb_disconnect(c);
    return image;
}

} // namespace Halvoren::Test
