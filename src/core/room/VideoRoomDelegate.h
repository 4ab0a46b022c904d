/*
 * Abstract interface through which the core reports what happens in a room and asks the room model
 * for identity, primary stream settings and media sinks. Calls go two ways in meaning: the void
 * notifications push connection, stream and recording changes out, while the queries return a
 * value the caller goes on with. RoomConnectionLost and ParticipantListUpdated have empty bodies;
 * the other methods declared here are pure, so a concrete delegate must implement them.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "capture/CaptureRoomDelegate.h"
#include "capture/StreamSettings.h"

namespace Halvoren {

// Declared, not included: the interface uses these types only through pointers, references and
// template arguments.
class StreamCapture;
class VideoFrameBuffer;
struct VideoSourceInfo;
struct DataChannelMessage;
// The fixed underlying type lets the enum be passed by value without its enumerators; the
// definition must name the same int32_t.
enum class DAMIntegrationType : int32_t;
namespace Backend {
struct ConnectivityStatsEntity;
}

// The room's callback interface (the room-wide switches are those of CaptureRoomDelegate), implemented by the GUI's room model. The core holds it by weak
// reference and skips a call when it is gone. Room-level calls arrive on the Qt main thread.
class VideoRoomDelegate : public CaptureRoomDelegate {
    Q_OBJECT
public:
    using VideoFrameCallback = std::function<void(std::shared_ptr<VideoFrameBuffer>)>;
    using AudioSampleCallback = std::function<void(const void*, int, int, size_t, size_t, int64_t)>;
    using AudioLevelsCallback = std::function<void(const std::vector<double>&, double, double)>;

    virtual std::string GetRoomID() const = 0;
    virtual std::string GetUserID() const = 0;
    // Can arrive more than once, since a lost connection is made again, so an implementation must
    // bear repeated calls.
    virtual void RoomConnectionComplete() = 0;
    // The connection to the media server failed; it is being made again. Called at every failed
    // attempt until RoomConnectionComplete.
    virtual void RoomConnectionLost() {}
    virtual void RoomDoesNotExist() = 0;
    virtual void ParticipantListUpdated(const std::vector<std::string>& streamIds) { (void)streamIds; }
    // The capture comes as a shared_ptr by value, so an implementation that stores it shares
    // ownership and keeps it alive.
    virtual void AddOutgoingStream(std::shared_ptr<StreamCapture> capture, const std::string& streamId,
                                   const std::string& name) = 0;
    virtual void AddIncomingStream(const std::string& streamId) = 0;
    virtual void OnIncomingStreamAdded(const std::string& streamId) = 0;
    virtual void AddDummyStream(const std::string& streamId, const std::string& name) = 0;
    virtual void RemoveStream(const std::string& streamId) = 0;
    virtual void StartOutgoingStreams() = 0;
    virtual std::string GetPrimaryOutgoingStreamID() const = 0;
    virtual std::string GetPrimaryOutgoingStreamName() const = 0;
    virtual bool IsPrimaryOutgoingStreamUserCamera() const = 0;
    // Unlike the primary stream getters above it is not const, so an implementation may change its
    // state while producing the settings.
    virtual BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() = 0;
    virtual void BroadcastLocalStreamState() = 0;
    virtual void OnStreamStopped(const std::string& streamId) = 0;
    virtual bool HasStream(const std::string& streamId) = 0;
    virtual bool HasDAMStream(const std::string& streamId, DAMIntegrationType type) = 0;
    virtual bool IsStreamOwnedByUser(const StreamIdentifier& identifier) = 0;
    virtual std::string GetDisplayNameOfStreamOwner(const std::string& streamId) = 0;
    virtual void ProcessVideoSourceInfo(const VideoSourceInfo& info) = 0;
    // The std::function is returned by value and can be empty; invoking an empty one throws
    // std::bad_function_call.
    virtual VideoFrameCallback GetVideoFrameCallback(const std::string& streamId) = 0;
    virtual AudioSampleCallback GetAudioSampleCallback(const std::string& streamId) = 0;
    virtual AudioLevelsCallback GetAudioLevelsCallback(const std::string& streamId) = 0;
    virtual void OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues) = 0;
    virtual void OnDataChannelOpened(const std::string& streamId, bool open) = 0;
    // Passed by reference, so a handler that defers its work must copy the message first.
    virtual void OnDataChannelMessage(const DataChannelMessage& message) = 0;
    virtual void OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats) = 0;
    virtual void RecordingStateChanged(bool recording, int64_t startTime) = 0;
    virtual void RecordingAgentPresenceChanged(bool present) = 0;
};

} // namespace Halvoren
