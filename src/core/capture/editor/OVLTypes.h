#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "capture/StreamTypes.h"
#include "colour/VideoColorCharacteristics.h"

namespace Halvoren {

// The pixel formats an editing application's plug-in publishes.
enum OVLPixelFormat : int32_t {
    kOVLPixelFormatUnknown = 0,
    kOVLPixelFormatBGRA = 1,
    kOVLPixelFormatUYVY = 2,
    kOVLPixelFormatRGB10X2LE = 3,
    kOVLPixelFormatV210 = 4,
    kOVLPixelFormatP210 = 5,
};

enum OVLAudioSampleFormat : int32_t {
    kOVLAudioSampleFormatS16I = 0,
    kOVLAudioSampleFormatS32I = 1,
    kOVLAudioSampleFormatF32I = 2,
    kOVLAudioSampleFormatS16P = 3,
    kOVLAudioSampleFormatS32P = 4,
    kOVLAudioSampleFormatF32P = 5,
};

struct OVLVideoMetadata {
    bool valid = false;
    float position = 0.0f; // seconds into the writer's timeline
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 0.0;
    OVLPixelFormat pixelFormat = kOVLPixelFormatUnknown;
    VideoColorCharacteristics colorCharacteristics{ColorSpacePrimaries::Unspecified,
                                                   TransferCharacteristic::Unspecified,
                                                   LumaChromaMatrix::Unspecified, VideoRange::Unspecified, {}};
};

struct OVLAudioMetadata {
    bool valid = false;
    OVLAudioSampleFormat sampleFormat = kOVLAudioSampleFormatF32P;
    size_t bytesPerSample = 0;
    int32_t sampleRate = 0;
    int32_t channelCount = 0;
    StreamAudioChannelLayout channelLayout = StreamAudioChannelLayoutNone;
};

// A source's stream as its plug-in describes it, or one frame's and one segment's own description.
struct OVLMetadata {
    int32_t contentID = 0; // -1: no content
    OVLVideoMetadata video;
    OVLAudioMetadata audio;

    // The fields observers are told about; the validity flags and sample size are not among them.
    bool operator==(const OVLMetadata& other) const
    {
        return contentID == other.contentID && video.position == other.video.position &&
               video.width == other.video.width && video.height == other.video.height &&
               video.frameRate == other.video.frameRate && video.pixelFormat == other.video.pixelFormat &&
               video.colorCharacteristics == other.video.colorCharacteristics &&
               audio.sampleFormat == other.audio.sampleFormat && audio.sampleRate == other.audio.sampleRate &&
               audio.channelCount == other.audio.channelCount && audio.channelLayout == other.audio.channelLayout;
    }
};

struct OVLSourceInfo {
    std::string id; // stem of the source's channel names
    OVLSourceType type = kOVLSourceTest;
    std::string name;
    OVLMetadata metadata;
};

// Called on the discovery thread with the sources found by each pass; must return quickly.
class OVLSourceListenerInterface {
public:
    virtual ~OVLSourceListenerInterface() = default;
    virtual void OnSourcesUpdated(const std::vector<OVLSourceInfo>& sources) = 0;
};

} // namespace Halvoren
