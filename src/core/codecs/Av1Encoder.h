#pragma once

#include "rtc/base/ScopedRefptr.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoEncoder.h"

#include <memory>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

class ColorSpace;
class ScalableVideoController;
class VideoFrameBuffer;

// AV1 over libaom in real-time mode. The profile decides the chroma format of the stream (0: 4:2:0,
// 1: 4:4:4, 2: 4:2:2); frames of another format are resampled, 10-bit frames give a 10-bit stream.
// Temporal layers (L1T2, L1T3) follow our scalability structure through libaom's layer controls.
// Thread: every call on the sender's encoder thread (the VideoEncoder contract).
class Av1Encoder final : public VideoEncoder {
public:
    explicit Av1Encoder(int profile);
    ~Av1Encoder() override;

    int InitEncode(const VideoCodec* codec_settings, const Settings& settings) override;
    int32_t RegisterEncodeCompleteCallback(EncodedImageCallback* callback) override;
    int32_t Release() override;
    int32_t Encode(const VideoFrame& frame, const std::vector<VideoFrameType>* frame_types) override;
    void SetRates(const RateControlParameters& parameters) override;
    EncoderInfo GetEncoderInfo() const override;

    // Encoder threads for a picture size and the cores we may use.
    static int NumberOfThreads(int width, int height, int cores);

private:
    struct Context;

    bool CreateContext(int bitDepth, const std::optional<ColorSpace>& colour);
    void SetAllocation(const VideoBitrateAllocation& allocation);
    void ApplyRates();
    bool FillImage(const scoped_refptr<VideoFrameBuffer>& buffer);

    const int profile_;
    VideoCodec codec_;
    int cores_ = 1;
    EncodedImageCallback* callback_ = nullptr;
    std::unique_ptr<Context> context_;
    std::unique_ptr<ScalableVideoController> controller_;
    std::optional<ScalabilityMode> mode_;
    int temporalLayers_ = 1;
    bool initialized_ = false;
    int bitDepth_ = 8;
    VideoBitrateAllocation allocation_;
    double framerate_ = 30.0;
    bool paused_ = false;
    std::vector<uint8_t> planes8_;
    std::vector<uint16_t> planes16_;
    std::vector<uint8_t> output_;
    scoped_refptr<VideoFrameBuffer> sourceHold_;
};

} // namespace Halvoren::RTC
