#pragma once

namespace Halvoren {

// Notifications about this participant's own session; called on the Qt main thread. Listeners are
// not owned by the room and must be removed before they are destroyed.
class RoomStatusListener {
public:
    virtual ~RoomStatusListener() = default;
    virtual void OnKickedFromRoom() = 0;
    virtual void OnMuted() = 0;
};

} // namespace Halvoren
