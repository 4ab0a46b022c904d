/*
 * Defines how an encoder hands over each finished image and what it gets back: an error code, a
 * frame number and a flag about dropping the next frame.
 */
#pragma once

#include <cstdint>

namespace Halvoren::RTC {

class EncodedImage;
struct CodecSpecificInfo;

// Receives the encoder's output on the encoder's thread.
class EncodedImageCallback {
public:
    struct Result {
        enum Error { OK, ERROR_SEND_FAILED };
        explicit Result(Error error) : error(error) {}
        Result(Error error, uint32_t frame_id) : error(error), frame_id(frame_id) {}
        Error error;
        uint32_t frame_id = 0;
        bool drop_next_frame = false;
    };
    enum class DropReason : uint8_t { kDroppedByMediaOptimizations, kDroppedByEncoder };

    virtual ~EncodedImageCallback() = default;
    virtual Result OnEncodedImage(const EncodedImage& encoded_image, const CodecSpecificInfo* codec_specific_info) = 0;
    // Does nothing by default, so receivers that do not care about drops need not override it.
    virtual void OnDroppedFrame(DropReason) {}
};

} // namespace Halvoren::RTC
