#pragma once

#include "audio/AudioTypes.h"
#include "backend/AuthToken.h"
#include "colour/VideoColorCharacteristics.h"
#include "platform/FileLocation.h"
#include "video/StreamPixelFormat.h"

#include <functional>
#include <memory>
#include <optional>

namespace Halvoren {

class FFmpegVideoFile;

// What the source modals show and check of a media file or URL before it is published. Read opens
// the medium once; kept, the opened object goes to the cached-file receiver (the room's outgoing
// stream manager) so that the capture that follows need not open it again.
// Threads: Read blocks its caller for the whole open; the receiver is set and called under its own
// mutex.
struct VideoFileMetadata {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    StreamPixelFormat pixelFormat = kStreamPixelFormat8Bit420;
    VideoColorCharacteristics colorCharacteristics;
    StreamAudioSampleRate audioSampleRate = StreamAudioSampleRateNone;
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutUnset;
    bool hardwareAccelerationAvailable = false;

    static std::optional<VideoFileMetadata> Read(const FileLocation& location, bool keepFile,
                                                 const std::optional<Backend::AuthToken>& token);

    // The capture sits below the room: the room hands in where kept files go. Empty drops them.
    using CachedFileReceiver = std::function<void(const std::shared_ptr<FFmpegVideoFile>&)>;
    static void SetCachedFileReceiver(CachedFileReceiver receiver);
};

} // namespace Halvoren
