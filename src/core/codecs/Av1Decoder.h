#pragma once

#include "rtc/codecs/VideoDecoder.h"

typedef struct Dav1dContext Dav1dContext;

namespace Halvoren::RTC {

// AV1 over dav1d, low latency (one picture out per temporal unit in). 8 and 10-bit 4:2:0, 4:2:2 and
// 4:4:4 come out in their own buffer kinds, monochrome as 4:2:0 with neutral chroma. The colour comes
// from the sequence header, or from the RTP extension when the header leaves it unspecified.
// Thread: every call on the receiver's decoder thread (the VideoDecoder contract).
class Av1Decoder final : public VideoDecoder {
public:
    Av1Decoder() = default;
    ~Av1Decoder() override;

    bool Configure(const Settings& settings) override;
    int32_t Decode(const EncodedImage& input_image, int64_t render_time_ms) override;
    int32_t RegisterDecodeCompleteCallback(DecodedImageCallback* callback) override;
    int32_t Release() override;
    DecoderInfo GetDecoderInfo() const override;
    const char* ImplementationName() const override { return "dav1d"; }

private:
    int32_t DeliverPictures(const EncodedImage& input, int64_t render_time_ms);

    Dav1dContext* context_ = nullptr;
    DecodedImageCallback* callback_ = nullptr;
};

} // namespace Halvoren::RTC
