#pragma once

#include "codecs/H264EncoderSettings.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/H264BitstreamParser.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoEncoder.h"

#include <memory>
#include <optional>
#include <vector>

class ISVCEncoder;

namespace Halvoren {

namespace RTC {
class I420Buffer;
}

// H.264 software encoder over openh264: one openh264 encoder per simulcast layer (at most three), layer 0
// at full resolution, lower layers box-scaled from the one above; each layer's output is one Annex B
// access unit. Thread: every call on the send stream's encoder queue, one at a time (no lock); the
// callback runs inside Encode.
class OpenH264Encoder final : public RTC::VideoEncoder {
public:
    struct LayerConfig {
        // A layer that starts sending asks for a key frame.
        void SetStreamState(bool send_stream);

        int simulcast_idx = 0;
        int width = -1;
        int height = -1;
        bool sending = true;
        bool key_frame_request = false;
        float max_frame_rate = 0;
        uint32_t target_bps = 0;
        uint32_t max_bps = 0;
        bool frame_dropping_on = false;
        int key_frame_interval = 0;
        int num_temporal_layers = 1;
    };

    explicit OpenH264Encoder(const H264EncoderSettings& settings);
    ~OpenH264Encoder() override;

    int InitEncode(const RTC::VideoCodec* codec_settings, const Settings& settings) override;
    int32_t RegisterEncodeCompleteCallback(RTC::EncodedImageCallback* callback) override;
    int32_t Release() override;
    int32_t Encode(const RTC::VideoFrame& frame, const std::vector<RTC::VideoFrameType>* frame_types) override;
    void SetRates(const RateControlParameters& parameters) override;
    EncoderInfo GetEncoderInfo() const override;

    // openh264 threads for a layer of this size: 1 without a thread limit, else by size and cores.
    static int NumberOfThreads(std::optional<int> encoder_thread_limit, int width, int height, int number_of_cores);

private:
    struct Layer;

    const H264EncoderSettings settings_;
    size_t max_payload_size_ = 0;
    int number_of_cores_ = 0;
    std::optional<int> encoder_thread_limit_;
    RTC::EncodedImageCallback* encoded_image_callback_ = nullptr;
    RTC::VideoCodec codec_;
    std::vector<Layer> layers_;
    std::vector<RTC::scoped_refptr<RTC::I420Buffer>> downscaled_buffers_;
    RTC::H264BitstreamParser h264_bitstream_parser_;
};

} // namespace Halvoren
