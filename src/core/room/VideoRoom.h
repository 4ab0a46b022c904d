#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "room/ConnectionParameters.h"
#include "room/RoomStreams.h"
#include "capture/StreamSettings.h"

namespace Halvoren {

class IncomingStreamManager;
class OutgoingStreamManager;
class RoomStatusListener;
class VideoRoomConnection;
class VideoRoomDelegate;

// The process-wide entry point of the room core: owns the two stream managers, holds the one
// current room connection and forwards every room operation to it. Any thread may call; mutex
// (recursive, as a forwarded call can come back in) guards connection and every call on it.
// The frame transformer's thread pool and the playback device manager live from Init to Terminate.
class VideoRoom {
public:
    static std::shared_ptr<VideoRoom> Instance();

    VideoRoom();
    ~VideoRoom();

    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void Terminate();
    void CloseConnection();
    std::shared_ptr<IncomingStreamManager> GetIncomingStreamManager() const { return incomingStreamManager_; }
    std::shared_ptr<OutgoingStreamManager> GetOutgoingStreamManager() const { return outgoingStreamManager_; }
    // What each connection is given to reach the room.
    RoomStreams Streams() const { return {incomingStreamManager_, outgoingStreamManager_}; }

    int StartConnection(std::weak_ptr<VideoRoomDelegate> delegate, const ServerConnectionParameters& server,
                        const TokenConnectionParameters& parameters, bool publishPrimaryStream,
                        const SubscriptionOptions& options);
    int StartConnection(std::weak_ptr<VideoRoomDelegate> delegate, const ServerConnectionParameters& server,
                        const StreamKeyConnectionParameters& parameters, bool publishPrimaryStream,
                        const SubscriptionOptions& options);
    int StartConnection(std::weak_ptr<VideoRoomDelegate> delegate, const ServerConnectionParameters& server,
                        const GenericJanusVideoRoomParameters& parameters, bool publishPrimaryStream,
                        const SubscriptionOptions& options);
    int RetryConnection(const std::function<std::shared_ptr<VideoRoomConnection>()>& factory);

    bool StartOutgoingStream(const StreamSettings& settings, std::string streamId);
    void StopAllStreamsOfType(StreamType type);

    void RestartInboundPeerConnection(const std::string& streamId, const StreamComponentConfiguration& configuration);
    void ConfigureIncomingStream(const std::string& streamId, const StreamComponentConfiguration& configuration);
    void ConfigureOutgoingStream(const std::string& streamId, const StreamComponentConfiguration& configuration);
    void ConfigureOutgoingStreamBitrateCap(const std::string& streamId, int bitrate);
    void RenegotiateOutboundPeerConnection(const std::string& streamId, bool reconfigure);
    std::string GetUserID();
    void StopOutgoingStream(const std::string& streamId);
    bool SendDataChannelMessage(const std::string& text);
    void AddRoomStatusListener(RoomStatusListener* listener);
    void RemoveRoomStatusListener(RoomStatusListener* listener);
    void StartRecording();
    void StopRecording();
    bool IsPublisherStream(const std::string& streamId);
    std::string GetIncomingStreamDisplayName(const std::string& streamId);
    // Which appearance of a media participant ID is in the room now; 0 while none is.
    uint64_t GetParticipantAppearance(const std::string& participantId);
    std::string GetRecordingID();
    std::string GetRoomID();
    std::string GetPrimaryOutgoingStreamID();
    bool GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded);
    void KickFromRoom(const std::string& participant);
    void MuteParticipant(const std::string& participant);
    void MuteAll();

    // The current connection, for tests and diagnostics; empty when none.
    std::shared_ptr<VideoRoomConnection> GetConnection();

private:
    std::recursive_mutex mutex;
    std::shared_ptr<VideoRoomConnection> connection;
    std::shared_ptr<IncomingStreamManager> incomingStreamManager_;
    std::shared_ptr<OutgoingStreamManager> outgoingStreamManager_;
};

} // namespace Halvoren
