#pragma once

#include <memory>
#include <string>

#include "capture/StreamIdentifier.h"

class RoomModalHost;
namespace Halvoren {
class StreamSettings;
}

// What the integration window asks of the room: whether a stream may start, publishing a local stream
// under an identifier of its own (so that exactly that stream can be stopped again), stopping local
// streams, whether a kind is being captured, and whether a source modal previews a video card. GUI
// thread only.
class AppIntegrationsStreams {
public:
    virtual ~AppIntegrationsStreams() = default;
    virtual bool IsStreamStartAllowed(Halvoren::StreamType type) = 0;
    // The new stream's identifier; empty when it could not start.
    virtual std::string StartOutgoingStream(const Halvoren::StreamSettings& settings) = 0;
    virtual void StopOutgoingStream(const std::string& streamId) = 0;
    virtual void StopAllStreamsOfType(Halvoren::StreamType type) = 0;
    virtual bool IsStreamTypeBeingCaptured(Halvoren::StreamType type) = 0;
    virtual void ShowNDIModal() = 0;
    virtual bool HasSourcePreviewForDevice(int deviceId) = 0;
};

// The live room's: a viewer may start nothing, else the room's rule (one own stream of each kind unless
// the room allows parallel streams).
std::unique_ptr<AppIntegrationsStreams> MakeRoomStreams(std::weak_ptr<RoomModalHost> room);
