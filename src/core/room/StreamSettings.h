#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioTypes.h"
#include "colour/VideoColorCharacteristics.h"
#include "room/stream/StreamTypes.h"
#include "room/StreamIdentifier.h"

namespace Halvoren {

// The source-independent settings of a published stream.
struct BasicStreamSettings {
    StreamType streamType = StreamType::Participant;
    StreamVideoResolution resolution = k720p;
    double frameRate = 30.0;
    VideoColorCharacteristics colorCharacteristics = VideoColorCharacteristics::BT709();
    StreamAudioChannelLayout audioChannelLayout = StreamAudioChannelLayoutStereo;
    int32_t minBitrate = 0;
    int32_t bitrate = 3000000;
};

// Per-source settings; each source kind generates the identifiers of its new streams.
class StreamSettings {
public:
    virtual ~StreamSettings() = default;
    virtual StreamIdentifier GenerateStreamID(const std::string& ownerId) const = 0;
    virtual BasicStreamSettings GetBasicSettings() const = 0;
    virtual std::string GetSourceName() const = 0;
    virtual std::shared_ptr<StreamSettings> Clone() const = 0;
};

} // namespace Halvoren
