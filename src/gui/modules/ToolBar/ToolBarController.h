#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class RoomAccess;
class StreamRoom;

// The live room tool bar's view of the room: the user's rights and the room's mode, which decide what
// its buttons may do. Until a room is bound there are no rights, so every rights-bound button is off.
// The bar's document declares the instance and the live room screen binds it. GUI thread only.
class ToolBarController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)
    Q_PROPERTY(int roomMode READ GetRoomMode NOTIFY RoomModeChanged)
public:
    explicit ToolBarController(QQuickItem* parent = nullptr);
    ~ToolBarController() override;

    void SetStreamRoom(const std::shared_ptr<StreamRoom>& room);
    // Null while no room is bound or the room has gone.
    RoomAccess* GetRoomAccess() const;
    int GetRoomMode() const;

    // Releases the draw button and closes the draw panel, through the function of that name the
    // bar's document declares on this instance; nothing when it declares none.
    void hideDrawTool();

Q_SIGNALS:
    void RoomAccessChanged();
    void RoomModeChanged();

private:
    std::weak_ptr<StreamRoom> room_;
    // The rights object is replaced whole when the service answers again; holding it keeps the
    // pointer QML reads valid until the change is announced.
    std::shared_ptr<RoomAccess> access_;
};
