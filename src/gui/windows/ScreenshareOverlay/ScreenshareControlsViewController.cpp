#include "windows/ScreenshareOverlay/ScreenshareControlsViewController.h"

#include <QQuickItem>

#include "modules/DesignSystem/ScreenWindows.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/RoomInformation.h"
#include "room/VideoRoom.h"

ScreenshareControlsViewController::ScreenshareControlsViewController(QWindow* parent) : QQuickWindow(parent)
{
    ScreenWindows::PrepareToDraw(*this);
}

void ScreenshareControlsViewController::UpdateSize()
{
    const auto* root = findChild<QQuickItem*>(QStringLiteral("root"));
    if (!root)
        return;
    const QSize size(static_cast<int>(root->width()), static_cast<int>(root->height()));
    if (size.width() < 0 || size.height() < 0 || size == this->size())
        return;
    resize(size);
}

void ScreenshareControlsViewController::stopSharing()
{
    const std::shared_ptr<LiveSession> room = liveRoom.lock();
    if (!room)
        return;
    // Queued: the overlay, which owns this bar, closes after the click's handler has returned. The
    // room's own part is the context: the call outlives the bar, not the room.
    QMetaObject::invokeMethod(room->GetRoomParts().information.get(), [room, id = streamId] {
        Halvoren::VideoRoom::Instance()->StopOutgoingStream(id);
        room->CloseScreenshareOverlay(id);
    }, Qt::QueuedConnection);
}
