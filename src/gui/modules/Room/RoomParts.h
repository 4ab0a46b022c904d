#pragma once

#include <memory>

class LiveSession;
class RoomDataChannel;
class RoomDrawings;
class RoomInformation;
class RoomModeration;
class RoomOwnMedia;
class RoomServices;
class RoomSession;
class RoomStage;
class RoomStreamList;
class StreamOwnership;

// The room model's parts as the panels, bars and windows of the live screen take them, in place of the
// whole room. Each shares the room's ownership: a panel that must not keep the room alive holds them
// as WeakRoomParts. All are set, or none (no room).
struct RoomParts {
    std::shared_ptr<RoomInformation> information;
    std::shared_ptr<RoomStreamList> streams;
    std::shared_ptr<RoomModeration> moderation;
    std::shared_ptr<RoomDrawings> drawings;
    std::shared_ptr<RoomDataChannel> dataChannel;
    std::shared_ptr<const RoomServices> services;
    std::shared_ptr<RoomOwnMedia> ownMedia;
    std::shared_ptr<RoomStage> stage;
    std::shared_ptr<StreamOwnership> ownership;
    std::shared_ptr<RoomSession> session;
    // The live screen's session when the room is shown as one; null for a room model alone.
    std::shared_ptr<LiveSession> liveSession;

    explicit operator bool() const { return information != nullptr; }
};

// The parts held without the room's ownership; Lock gives them all while the room lives, none after.
struct WeakRoomParts {
    WeakRoomParts() = default;
    WeakRoomParts(const RoomParts& parts)
        : information(parts.information), streams(parts.streams), moderation(parts.moderation),
          drawings(parts.drawings), dataChannel(parts.dataChannel), services(parts.services),
          ownMedia(parts.ownMedia), stage(parts.stage), ownership(parts.ownership), session(parts.session), liveSession(parts.liveSession)
    {
    }

    RoomParts Lock() const
    {
        // One control block for all: the first locked keeps the rest alive.
        auto info = information.lock();
        if (!info)
            return {};
        return {std::move(info),      streams.lock(), moderation.lock(), drawings.lock(), dataChannel.lock(),
                services.lock(),      ownMedia.lock(), stage.lock(),     ownership.lock(), session.lock(),
                liveSession.lock()};
    }
    bool Expired() const { return information.expired(); }

    std::weak_ptr<RoomInformation> information;
    std::weak_ptr<RoomStreamList> streams;
    std::weak_ptr<RoomModeration> moderation;
    std::weak_ptr<RoomDrawings> drawings;
    std::weak_ptr<RoomDataChannel> dataChannel;
    std::weak_ptr<const RoomServices> services;
    std::weak_ptr<RoomOwnMedia> ownMedia;
    std::weak_ptr<RoomStage> stage;
    std::weak_ptr<StreamOwnership> ownership;
    std::weak_ptr<RoomSession> session;
    std::weak_ptr<LiveSession> liveSession;
};
