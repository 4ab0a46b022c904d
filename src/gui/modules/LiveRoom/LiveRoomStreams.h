#pragma once

#include <functional>
#include <string>

namespace Halvoren {
struct StreamComponentConfiguration;
}
class StreamItem;
class StreamRoom;

// The live room's stream switches: what a stream's capture and playback are set to as it enters the
// room, the user's choice for the local camera, microphone and speaker (switched on the local stream when
// there is one, else kept for it until it is added), and restarting a stream's connection on trouble,
// which the room does through the restarts it hands in. GUI thread: the core's stream calls arrive there.
class LiveRoomStreams {
public:
    struct Restarts {
        std::function<void(const std::string& streamId, const Halvoren::StreamComponentConfiguration&)> inbound;
        std::function<void(const std::string& streamId)> outbound;
    };

    LiveRoomStreams(StreamRoom& room, Restarts restarts);

    // Sets a stream about to be added as the room's mode and its owner want it; false: it is not added.
    bool PrepareToAdd(StreamItem& item);
    // The local stream's own switch changed: the choice kept for it follows.
    void FollowLocalCamera(const std::string& streamId);
    void FollowLocalMic(const std::string& streamId);

    void SetCameraEnabled(bool on);
    void SetMicEnabled(bool on);
    void SetSpeakerEnabled(bool on);
    bool IsCameraEnabled(bool ownOnly);
    bool IsMicEnabled(bool ownOnly);
    bool IsSpeakerEnabled(bool ownOnly);

    // Trouble on a stream restarts its connection: the local camera's by renegotiating, any other's by
    // subscribing again with the switches it has.
    void OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues);

private:
    StreamRoom& room_;
    const Restarts restarts_;
    bool mainStreamCameraEnabled_ = true;
    bool mainStreamMicEnabled_ = true;
    bool mainStreamSpeakerEnabled_ = true;
};
