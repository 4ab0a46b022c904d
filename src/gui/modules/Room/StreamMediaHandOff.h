#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/StreamSettings.h"
#include "colour/VideoColorCharacteristics.h"
#include "room/VideoRoomDelegate.h"

namespace Halvoren {
class VideoFrameBuffer;
class VideoQualityAdapter;
struct VideoSourceInfo;
enum class DeckLinkConnectionType : int32_t;
enum class DeckLinkSDILinkConfig : int32_t;
enum class DeckLinkDisplayMode : uint32_t;
} // namespace Halvoren

class PreviewFrameRoute;
class StreamRoom;

// The room's media between the core and the stream items: which way a stream's received frames go
// (a preview's route, else the stream's item), the frames and audio handed to the items, the own
// outgoing streams started with their settings, and a stream's output to a video card. Made and
// owned by its room, which it reaches for the streams.
// Threads: the frame and audio functions it hands out run on media threads and hold the room while
// they run; HandleVideoFrame and HandleAudioSegment run there too and take only the room's stream
// look-up. The preview routes are added on the GUI thread and read where the core wires a stream
// (routesMutex_). The rest runs on the GUI thread.
class StreamMediaHandOff {
public:
    explicit StreamMediaHandOff(StreamRoom& room);

    // Asked in this order before the stream's item; the route's owner keeps it as long as the room.
    void AddPreviewFrameRoute(PreviewFrameRoute* route);
    // Chosen once, when the core wires the stream: a preview's route if one claims the stream, else
    // the stream's item. The common way takes no lock of the previews.
    Halvoren::VideoRoomDelegate::VideoFrameCallback GetVideoFrameCallback(const std::string& streamId);
    Halvoren::VideoRoomDelegate::AudioSampleCallback GetAudioSampleCallback(const std::string& streamId);

    // Media threads: the item of the stream ID gets the frame or the audio; unknown IDs drop them.
    void HandleVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    void HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample, int sampleRate,
                            size_t channels, size_t frames, int64_t timestamp);
    void ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info);

    // The own streams other than the camera and the asset streams, with the settings they have.
    void StartOutgoingStreams();
    // Settings the camera's stream already has (a reconnection) stand; a first join takes the saved
    // devices.
    Halvoren::BasicStreamSettings ApplyPrimaryOutgoingStreamSettings();
    // The adapter of the local camera's quality, set on its capture with the mirrored picture; empty
    // without a local stream.
    std::shared_ptr<Halvoren::VideoQualityAdapter> SetUpLocalParticipantStreamProcessing();

    void StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                             Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                             Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                             bool allowApproximateGamma, bool useTessaline);
    void StopDeckLinkOutput(const std::string& streamId);

private:
    StreamRoom& room_;
    std::mutex routesMutex_;
    std::vector<PreviewFrameRoute*> previewRoutes_;
};
