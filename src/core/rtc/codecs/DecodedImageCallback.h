#pragma once

#include <cstdint>
#include <optional>

namespace Halvoren::RTC {

class VideoFrame;

// Receives decoded pictures on the decoder's thread. Override one of the forms; the others forward.
class DecodedImageCallback {
public:
    virtual ~DecodedImageCallback() = default;
    virtual int32_t Decoded(VideoFrame& decoded_image) = 0;
    virtual int32_t Decoded(VideoFrame& decoded_image, int64_t /*decode_time_ms*/) { return Decoded(decoded_image); }
    virtual void Decoded(VideoFrame& decoded_image, std::optional<int32_t> decode_time_ms, std::optional<uint8_t> /*qp*/)
    {
        Decoded(decoded_image, decode_time_ms.value_or(-1));
    }
};

} // namespace Halvoren::RTC
