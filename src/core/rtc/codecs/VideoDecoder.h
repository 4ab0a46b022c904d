#pragma once

#include "rtc/codecs/VideoCodecType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Halvoren::RTC {

class DecodedImageCallback;
class EncodedImage;

// A video decoder. Thread: all calls on the receive stream's decoder thread; the callback is called
// from inside Decode or from the decoder's own thread before Release returns.
class VideoDecoder {
public:
    struct DecoderInfo {
        std::string implementation_name = "unknown";
        bool is_hardware_accelerated = false;
    };

    struct RenderResolution {
        RenderResolution() = default;
        RenderResolution(int width, int height) : width_(width), height_(height) {}
        bool Valid() const { return width_ > 0 && height_ > 0; }
        int Width() const { return width_; }
        int Height() const { return height_; }

    private:
        int width_ = 0;
        int height_ = 0;
    };

    class Settings {
    public:
        std::optional<int> buffer_pool_size() const { return bufferPoolSize_; }
        void set_buffer_pool_size(std::optional<int> size) { bufferPoolSize_ = size; }
        RenderResolution max_render_resolution() const { return maxRenderResolution_; }
        void set_max_render_resolution(RenderResolution resolution) { maxRenderResolution_ = resolution; }
        int number_of_cores() const { return numberOfCores_; }
        void set_number_of_cores(int cores) { numberOfCores_ = cores; }
        VideoCodecType codec_type() const { return codecType_; }
        void set_codec_type(VideoCodecType type) { codecType_ = type; }

    private:
        std::optional<int> bufferPoolSize_;
        RenderResolution maxRenderResolution_;
        int numberOfCores_ = 1;
        VideoCodecType codecType_ = kVideoCodecGeneric;
    };

    virtual ~VideoDecoder() = default;

    virtual bool Configure(const Settings& settings) = 0;
    // WEBRTC_VIDEO_CODEC_ERROR on a picture it cannot decode: the receiver then asks for a key frame.
    virtual int32_t Decode(const EncodedImage& input_image, int64_t render_time_ms) = 0;
    virtual int32_t Decode(const EncodedImage& input_image, bool /*missing_frames*/, int64_t render_time_ms)
    {
        return Decode(input_image, render_time_ms);
    }
    virtual int32_t RegisterDecodeCompleteCallback(DecodedImageCallback* callback) = 0;
    virtual int32_t Release() = 0;
    virtual DecoderInfo GetDecoderInfo() const { return DecoderInfo(); }
    virtual const char* ImplementationName() const { return "unknown"; }
};

} // namespace Halvoren::RTC
