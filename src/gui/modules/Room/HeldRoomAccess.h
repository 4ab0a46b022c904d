#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomInformation.h"

// The room's rights object as a QML-facing controller hands it out: the room replaces it whole when
// the service answers again, so the controller holds the one it announced last, which keeps the
// pointer QML reads valid until the change is announced. GUI thread only.
class HeldRoomAccess {
public:
    // Takes the room's rights (none without a room) and follows their changes: changed runs after
    // each one, while receiver lives. The receiver disconnects from a room it no longer follows.
    void Follow(const std::shared_ptr<RoomInformation>& room, QObject* receiver, std::function<void()> changed)
    {
        access_ = room ? room->GetRoomAccess() : nullptr;
        if (!room)
            return;
        const std::weak_ptr<RoomInformation> weak = room;
        QObject::connect(room.get(), &RoomInformation::RoomAccessChanged, receiver, [this, weak, changed] {
            const auto bound = weak.lock();
            access_ = bound ? bound->GetRoomAccess() : nullptr;
            changed();
        });
    }

    void Reset() { access_.reset(); }
    RoomAccess* Get() const { return access_.get(); }
    const std::shared_ptr<RoomAccess>& Shared() const { return access_; }

private:
    std::shared_ptr<RoomAccess> access_;
};
