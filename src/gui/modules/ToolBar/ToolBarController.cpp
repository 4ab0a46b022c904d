#include "modules/ToolBar/ToolBarController.h"

#include "modules/Room/StreamRoom.h"

ToolBarController::ToolBarController(QQuickItem* parent) : QQuickItem(parent) {}

ToolBarController::~ToolBarController() = default;

void ToolBarController::SetStreamRoom(const std::shared_ptr<StreamRoom>& room)
{
    if (const auto previous = room_.lock())
        disconnect(previous.get(), nullptr, this, nullptr);
    room_ = room;
    access_ = room ? room->GetRoomAccess() : nullptr;
    if (room) {
        connect(room.get(), &StreamRoom::RoomAccessChanged, this, [this] {
            const auto bound = room_.lock();
            access_ = bound ? bound->GetRoomAccess() : nullptr;
            Q_EMIT RoomAccessChanged();
        });
        connect(room.get(), &StreamRoom::RoomModeChanged, this, &ToolBarController::RoomModeChanged);
        // A room torn down takes its rights along: the buttons go off rather than act on nothing.
        connect(room.get(), &QObject::destroyed, this, [this] {
            access_.reset();
            Q_EMIT RoomAccessChanged();
        });
    }
    Q_EMIT RoomAccessChanged();
    Q_EMIT RoomModeChanged();
}

RoomAccess* ToolBarController::GetRoomAccess() const
{
    return room_.expired() ? nullptr : access_.get();
}

int ToolBarController::GetRoomMode() const
{
    const auto room = room_.lock();
    return static_cast<int>(room ? room->GetRoomMode() : RoomMode::Conference);
}

void ToolBarController::hideDrawTool()
{
    const QMetaObject* meta = metaObject();
    if (meta->indexOfMethod("untoggleDrawToolButton()") >= 0)
        QMetaObject::invokeMethod(this, "untoggleDrawToolButton");
}
