#pragma once

#include <string>

// The stage's choice of streams as the tiles and the thumbnails follow it: the stream the stage shows
// first, the active speaker, and a stream held in the active speaker's place. The room model
// implements it (the live room fills it in); its changes are announced by the room's stream list
// (RoomStreamList::PrimaryStreamChanged). GUI thread only.
class RoomStage {
public:
    virtual std::string GetPrimaryStreamID() const = 0;
    virtual std::string GetActiveSpeakerID() const = 0;
    virtual void LockStreamToActiveSpeaker(const std::string& streamId, bool lock) = 0;

protected:
    ~RoomStage() = default;
};
