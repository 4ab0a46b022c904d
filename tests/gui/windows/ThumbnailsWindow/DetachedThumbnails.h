#pragma once

// A room of two screen shares whose thumbnails are detached into their own window, as the live room
// makes it, with the test's own X client to drive the pointer and read where the window is.
#include <QCoreApplication>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "capture/StreamIdentifier.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/StreamItem.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

namespace Halvoren::Test {

inline std::ostream& operator<<(std::ostream& out, const XWindowClient::Rectangle& place)
{
    return out << place.x << "," << place.y << " " << place.width << "x" << place.height;
}

// A started live room with two others' screen shares in it.
inline std::shared_ptr<LiveRoom> RoomOfTwoScreens()
{
    auto room = LiveRoom::Create();
    room->StartInit();
    for (const char* user : {"user-alice", "user-bob"}) {
        const std::string id =
            Halvoren::StreamIdentifier(Halvoren::StreamType::Screenshare, "screen-1", user, {}).ToString(true);
        room->AddStream(StreamItem::CreateIncoming(room, id, std::string(user) + "'s screen", true));
    }
    return room;
}

class DetachedThumbnails : public testing::Test {
protected:
    using Place = XWindowClient::Rectangle;

    void SetUp() override { room = RoomOfTwoScreens(); }
    void TearDown() override
    {
        window.reset();
        room->Terminate();
        room.reset();
        QCoreApplication::processEvents();
    }

    // The window in that layout, once it shows its two tiles within the limits they give it and the X
    // server has it at the size Qt gave it. (Where a window manager placed it, Qt may not know where it
    // is until it is next moved: the tests read its place from the X server.)
    void Detach(ThumbnailsLayout layout, QSize minimum)
    {
        room->ShowDetachedThumbnailsView(layout, QSize(800, 300));
        window = room->GetThumbnailsWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }));
        const auto root = window->GetRootItem().lock();
        ASSERT_TRUE(root);
        auto* thumbnails = root->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
        ASSERT_NE(thumbnails, nullptr);
        dragArea = root->findChild<QQuickItem*>(QStringLiteral("windowDragArea"));
        ASSERT_NE(dragArea, nullptr);
        xWindow = xcb_window_t(window->winId());
        EXPECT_TRUE(WaitFor([&] {
            return thumbnails->GetTileCount() == 2 && window->minimumSize() == minimum
                && Shown().width == window->width() && Shown().height == window->height();
        })) << "limits " << window->minimumWidth() << "x" << window->minimumHeight() << ", shown at "
            << Shown() << ", Qt has it at " << Asked() << ", mapped " << window->mapToGlobal(QPoint(0, 0)).x() << ","
            << window->mapToGlobal(QPoint(0, 0)).y();
        // A person drags the window once it shows its document: its title in white on the bar.
        EXPECT_TRUE(WaitFor([&] {
            const QImage image = ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size()));
            for (int px = 10; !image.isNull() && px < 90; ++px)
                if (qRed(image.pixel(px, 18)) > 0xe0 && qGreen(image.pixel(px, 18)) > 0xe0)
                    return true;
            return false;
        })) << "the window's document never reached the screen";
        EXPECT_EQ(root->size(), QSizeF(window->size())) << "the document does not fill the window";
    }

    Place Shown() { return x.PlaceOnScreen(xWindow); }
    // Where Qt has the window.
    Place Asked() const
    {
        const QRect g = window->geometry();
        return {g.x(), g.y(), g.width(), g.height()};
    }

    // The size the window takes after a drag: the larger side shortened to the aspect ratio of its
    // minimum, about the window's centre.
    Place Fitted(Place dragged) const
    {
        const double ratio = double(window->minimumWidth()) / window->minimumHeight();
        const int width = std::min(dragged.width, std::max(window->minimumWidth(), int(std::floor(dragged.height * ratio + 0.5))));
        const int height = std::min(dragged.height, std::max(window->minimumHeight(), int(std::floor(dragged.width / ratio + 0.5))));
        return {dragged.x - (width - dragged.width) / 2, dragged.y - (height - dragged.height) / 2, width, height};
    }

    // The pointer over a point of the window, as the window's own pointer position.
    void Hover(QPoint at)
    {
        const Place place = Shown();
        x.MovePointerTo(place.x + at.x() + 1, place.y + at.y());
        x.MovePointerTo(place.x + at.x(), place.y + at.y());
    }

    std::shared_ptr<LiveRoom> room;
    std::shared_ptr<ThumbnailsWindow> window;
    QQuickItem* dragArea = nullptr;
    XWindowClient x;
    xcb_window_t xWindow = 0;
};

} // namespace Halvoren::Test
