#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "modules/Room/RoomParts.h"

class RoomDataChannel;
class RoomDrawings;
class RoomInformation;
class RoomServices;
class StreamItem;
class StreamRoom;

// The room as the items of its streams see it: what an item hands the views over its stream, and how
// it reaches the stage's choices, the pins of the viewer order, the room's own playback switch and the
// moderation of its stream. The room model derives from it and fills the links in when it is made, so
// that an item asks its room without knowing the model (which makes the items, and reads them). An item
// holds its room weakly and follows a link only while the room is there. GUI thread.
class StreamItemRoom {
public:
    struct Links {
        // The room's parts; each keeps the room alive while held.
        std::function<std::shared_ptr<RoomInformation>()> information;
        std::function<std::shared_ptr<RoomDrawings>()> drawings;
        std::function<std::shared_ptr<RoomDataChannel>()> dataChannel;
        std::function<std::shared_ptr<RoomServices>()> services;
        // The whole room model, for the views that still take it from their stream, and its parts.
        std::function<std::shared_ptr<StreamRoom>()> whole;
        std::function<RoomParts()> parts;
        // The stage's choices, as stream IDs (empty for none).
        std::function<std::string()> activeSpeaker;
        std::function<std::string()> primaryStream;
        // The viewer order's pins; without the order nothing is pinned.
        std::function<bool(const std::string& streamId)> isPinned;
        std::function<void(const std::string& streamId, bool pinned)> pin;
        // The room's playback switch, which the local participant's speaker toggles.
        std::function<bool()> isPlaybackMuted;
        std::function<void(bool muted)> mutePlayback;
        // One stream's moderation; each acts only with the matching right.
        std::function<void(const std::string& streamId)> remove;
        std::function<void(const std::string& streamId)> muteForAll;
        // What the room announces reaches a new item.
        std::function<void(StreamItem& item)> follow;
    };

    const Links& GetItemLinks() const { return itemLinks_; }

protected:
    StreamItemRoom() = default;
    ~StreamItemRoom() = default;
    void SetItemLinks(Links links) { itemLinks_ = std::move(links); }

private:
    Links itemLinks_;
};
