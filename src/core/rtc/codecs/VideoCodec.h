/*
 * Holds the settings an encoder is configured with, as public fields plus a few accessors.
 * SimulcastRateAllocator takes a VideoCodec and reads the rates, active flags and layer counts
 * from it. The VP8, VP9 and H.264 settings are stored side by side whatever codecType says, so
 * check codecType before relying on one of them. For a single stream, the allocator lets a
 * scalability mode, when set, take precedence over the codec-specific temporal layer counts.
 */
#pragma once

#include "rtc/codecs/ScalabilityMode.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoCodecType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Halvoren::RTC {

enum class VideoCodecMode { kRealtimeVideo, kScreensharing };

enum class VideoCodecComplexity { kComplexityLow = -1, kComplexityNormal = 0, kComplexityHigh = 1, kComplexityHigher = 2, kComplexityMax = 3 };

enum class InterLayerPredMode { kOff = 0, kOn = 1, kOnKeyPic = 2 };

// These numbers differ from the SDP packetization-mode values, where 0 is single NAL unit and 1 is
// non-interleaved, so convert by name and not by cast.
enum class H264PacketizationMode { NonInterleaved = 0, SingleNalUnit };

// Also serves as SimulcastStream, so a change here affects both uses. Its rates are in kbit/s,
// unlike the bit/s of VideoBitrateAllocation.
struct SpatialLayer {
    bool operator==(const SpatialLayer&) const = default;
    int width = 0;
    int height = 0;
    float maxFramerate = 0; // fps
    unsigned char numberOfTemporalLayers = 1;
    unsigned int maxBitrate = 0; // kbit/s
    unsigned int targetBitrate = 0;
    unsigned int minBitrate = 0;
    unsigned int qpMax = 0;
    bool active = true;
};

using SimulcastStream = SpatialLayer;

struct VideoCodecVP8 {
    bool operator==(const VideoCodecVP8&) const = default;
    unsigned char numberOfTemporalLayers = 1;
    bool denoisingOn = false;
    bool automaticResizeOn = false;
    int keyFrameInterval = 3000;
};

struct VideoCodecVP9 {
    bool operator==(const VideoCodecVP9&) const = default;
    unsigned char numberOfTemporalLayers = 1;
    bool denoisingOn = false;
    int keyFrameInterval = 3000;
    bool adaptiveQpMode = true;
    bool automaticResizeOn = false;
    unsigned char numberOfSpatialLayers = 1;
    bool flexibleMode = false;
    InterLayerPredMode interLayerPred = InterLayerPredMode::kOn;
};

struct VideoCodecH264 {
    bool operator==(const VideoCodecH264&) const = default;
    int keyFrameInterval = 3000;
    uint8_t numberOfTemporalLayers = 1;
};

// What an encoder is configured with: sizes, rates in kbit/s, layers and the codec-specific settings.
class VideoCodec {
public:
    VideoCodec();

    std::optional<ScalabilityMode> GetScalabilityMode() const { return scalabilityMode_; }
    void SetScalabilityMode(ScalabilityMode mode) { scalabilityMode_ = mode; }
    void UnsetScalabilityMode() { scalabilityMode_.reset(); }

    VideoCodecComplexity GetVideoEncoderComplexity() const { return complexity_; }
    void SetVideoEncoderComplexity(VideoCodecComplexity complexity) { complexity_ = complexity; }
    bool GetFrameDropEnabled() const { return frameDropEnabled_; }
    void SetFrameDropEnabled(bool enabled) { frameDropEnabled_ = enabled; }

    // The pointer overload is for changing the settings and the const one for reading them; a
    // const VideoCodec gives only the reference. The VP9 and H.264 pairs work the same way.
    VideoCodecVP8* VP8() { return &vp8_; }
    const VideoCodecVP8& VP8() const { return vp8_; }
    VideoCodecVP9* VP9() { return &vp9_; }
    const VideoCodecVP9& VP9() const { return vp9_; }
    VideoCodecH264* H264() { return &h264_; }
    const VideoCodecH264& H264() const { return h264_; }

    std::string ToString() const;

    VideoCodecType codecType = kVideoCodecGeneric;
    uint16_t width = 0;
    uint16_t height = 0;
    unsigned int startBitrate = 0; // kbit/s
    // The rate allocator takes 0 as no limit.
    unsigned int maxBitrate = 0;
    unsigned int minBitrate = 0;
    uint32_t maxFramerate = 0;
    bool active = true;
    unsigned int qpMax = 0;
    // To the rate allocator 0 and 1 both mean a single stream, which uses the rates of the codec
    // itself and not those of simulcastStream[0].
    unsigned char numberOfSimulcastStreams = 0;
    // Keep these in order from lowest to highest, since the allocator fills them by rising index.
    SimulcastStream simulcastStream[kMaxSimulcastStreams];
    SpatialLayer spatialLayers[kMaxSpatialLayers];
    VideoCodecMode mode = VideoCodecMode::kRealtimeVideo;
    bool expect_encode_from_texture = false;

private:
    VideoCodecVP8 vp8_;
    VideoCodecVP9 vp9_;
    VideoCodecH264 h264_;
    std::optional<ScalabilityMode> scalabilityMode_;
    VideoCodecComplexity complexity_ = VideoCodecComplexity::kComplexityNormal;
    bool frameDropEnabled_ = false;
};

} // namespace Halvoren::RTC
