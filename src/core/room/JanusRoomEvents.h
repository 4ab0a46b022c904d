#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "room/JanusVideoRoomClient.h"

namespace Halvoren {

// The video-room plug-in's events and errors as the signalling client receives them (participants
// leaving, unpublishing or announced, recording, kick, mute, room reallocated; errors 423, 426, 428),
// and the moderation requests our own servers take. Qt main thread only, as its client.
class JanusRoomEvents {
public:
    using json = nlohmann::json;

    explicit JanusRoomEvents(JanusVideoRoomClient& client);

    // True when the message was an event handled here.
    bool HandlePluginEvent(const json& message);
    void HandlePluginError(const json& message);

    void StartRecording();
    void StopRecording();
    void KickFromRoom(const std::string& participant);
    void MuteParticipant(const std::string& participant);
    void MuteAll();

    const std::string& RecordingID() const { return recordingId_; }

private:
    using Client = JanusVideoRoomClient;

    void HandleRecordingEvent(const json& data);
    void HandleKickEvent(const json& data);
    void HandleMuteEvent(const json& data);
    void HandleRoomReallocatedEvent(const json& data);
    void SendModerationRequest(json body);

    JanusVideoRoomClient& client_;
    std::string recordingId_;
};

} // namespace Halvoren
