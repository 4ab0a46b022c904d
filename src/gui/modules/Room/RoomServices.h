#pragma once

#include <memory>

namespace Halvoren {
class DAMIntegrationService;
class ForensicWatermark;
class RecordingManagerInterface;
class VideoFrameMetadataManager;
class VideoQualityAdapter;
namespace Backend {
class ChatService;
class ConnectivityStatsClient;
class ModerationService;
} // namespace Backend
} // namespace Halvoren

class DAMSidecarPlaybackManager;
class OVLPlaybackManager;
class PinnedStreamsBroadcastHandler;
class SharedPlaybackManager;
class StreamsOrderingHandler;

// The services a room's session makes, for the panels that use one of them without the rest of the
// room model. Each is null until the session has made it (and again after the session's end); the
// getters may be called from any thread.
class RoomServices {
public:
    // The room's one forensic watermark, following the room's ID and its access flag; made at the start.
    virtual std::shared_ptr<Halvoren::ForensicWatermark> GetForensicWatermark() const = 0;
    virtual std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> GetConnectivityStatsClient() const = 0;
    virtual std::shared_ptr<Halvoren::RecordingManagerInterface> GetRecordingManager() const = 0;
    virtual std::shared_ptr<Halvoren::Backend::ChatService> GetChatService() const = 0;
    // Made when the room connection completes; the asset-library ones only where the room allows it.
    virtual std::shared_ptr<SharedPlaybackManager> GetStreamPlaybackManager() const = 0;
    virtual std::shared_ptr<DAMSidecarPlaybackManager> GetSidecarPlaybackManager() const = 0;
    virtual std::shared_ptr<OVLPlaybackManager> GetOVLPlaybackManager() const = 0;
    virtual std::shared_ptr<Halvoren::DAMIntegrationService> GetBoxService() const = 0;
    virtual std::shared_ptr<Halvoren::DAMIntegrationService> GetFrameIOService() const = 0;
    // The stage's order of streams and the pins shared with the room.
    virtual std::shared_ptr<StreamsOrderingHandler> GetStreamsOrderingHandler() const = 0;
    virtual std::shared_ptr<PinnedStreamsBroadcastHandler> GetPinnedStreamsHandler() const = 0;
    virtual std::shared_ptr<Halvoren::Backend::ModerationService> GetModerationService() const = 0;
    // Made at the start; the video views register their metadata handlers with it.
    virtual std::shared_ptr<Halvoren::VideoFrameMetadataManager> GetVideoFrameMetadataManager() const = 0;
    // The own camera's quality against the room's load; made with the own participant stream.
    virtual std::shared_ptr<Halvoren::VideoQualityAdapter> GetVideoQualityAdapter() const = 0;

protected:
    ~RoomServices() = default;
};
