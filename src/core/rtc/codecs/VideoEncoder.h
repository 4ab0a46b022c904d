#pragma once

#include "rtc/base/Units.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoCodecType.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

class EncodedImageCallback;
class VideoCodec;
class VideoFrame;

// A video encoder. Thread: all calls on the send stream's encoder queue, one at a time; the callback is
// called from inside Encode or from the encoder's own thread before Release returns.
class VideoEncoder {
public:
    struct QpThresholds {
        int low = 0;
        int high = 0;
    };

    struct ScalingSettings {
        ScalingSettings() = default;
        ScalingSettings(int low, int high) : thresholds(QpThresholds {low, high}) {}
        ScalingSettings(int low, int high, int min_pixels) : thresholds(QpThresholds {low, high}), min_pixels_per_frame(min_pixels) {}
        std::optional<QpThresholds> thresholds;
        int min_pixels_per_frame = 320 * 180;
    };

    struct ResolutionBitrateLimits {
        bool operator==(const ResolutionBitrateLimits&) const = default;
        int frame_size_pixels = 0;
        int min_start_bitrate_bps = 0;
        int min_bitrate_bps = 0;
        int max_bitrate_bps = 0;
    };

    // Fraction of the full frame rate each temporal layer runs at, in 1/255.
    static constexpr uint8_t kMaxFramerateFraction = 255;

    struct Resolution {
        int width = 0;
        int height = 0;
        bool operator==(const Resolution&) const = default;
    };

    struct EncoderInfo {
        EncoderInfo();
        ScalingSettings scaling_settings;
        int requested_resolution_alignment = 1;
        bool apply_alignment_to_all_simulcast_layers = false;
        bool supports_native_handle = false;
        std::string implementation_name = "unknown";
        bool has_trusted_rate_controller = false;
        bool is_hardware_accelerated = false;
        std::array<std::vector<uint8_t>, kMaxSpatialLayers> fps_allocation;
        std::vector<ResolutionBitrateLimits> resolution_bitrate_limits;
        bool supports_simulcast = false;
        std::vector<VideoFrameBuffer::Type> preferred_pixel_formats;
        std::optional<bool> is_qp_trusted;
        std::optional<int> min_qp;
        // The size the encoder really codes at, when it scales the input down itself.
        std::optional<Resolution> mapped_resolution;
    };

    struct RateControlParameters {
        RateControlParameters() = default;
        RateControlParameters(const VideoBitrateAllocation& bitrate, double framerate_fps)
            : target_bitrate(bitrate), bitrate(bitrate), framerate_fps(framerate_fps),
              bandwidth_allocation(DataRate::BitsPerSec(bitrate.get_sum_bps()))
        {
        }
        // What the encoder should aim for, and what it may use (may exceed the target).
        VideoBitrateAllocation target_bitrate;
        VideoBitrateAllocation bitrate;
        double framerate_fps = 0.0;
        DataRate bandwidth_allocation;
    };

    struct Capabilities {
        explicit Capabilities(bool loss_notification) : loss_notification(loss_notification) {}
        bool loss_notification;
    };

    struct Settings {
        Settings(const Capabilities& capabilities, int number_of_cores, size_t max_payload_size)
            : capabilities(capabilities), number_of_cores(number_of_cores), max_payload_size(max_payload_size)
        {
        }
        Capabilities capabilities;
        int number_of_cores;
        size_t max_payload_size;
        std::optional<int> encoder_thread_limit;
    };

    virtual ~VideoEncoder() = default;

    virtual int InitEncode(const VideoCodec* codec_settings, const Settings& settings) = 0;
    virtual int32_t RegisterEncodeCompleteCallback(EncodedImageCallback* callback) = 0;
    virtual int32_t Release() = 0;
    // frame_types: one per simulcast stream; kVideoFrameKey asks for a key frame.
    virtual int32_t Encode(const VideoFrame& frame, const std::vector<VideoFrameType>* frame_types) = 0;
    virtual void SetRates(const RateControlParameters& parameters) = 0;
    virtual void OnPacketLossRateUpdate(float /*packet_loss_rate*/) {}
    virtual void OnRttUpdate(int64_t /*rtt_ms*/) {}
    virtual EncoderInfo GetEncoderInfo() const;
};

} // namespace Halvoren::RTC
