#pragma once

#include "rtc/codecs/H264BitstreamParser.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/video/VideoFrameBufferPool.h"

struct AVCodecContext;
struct AVFrame;

namespace Halvoren {

namespace RTC {
class ColorSpace;
}

// H.264 decoder over FFmpeg's software decoder: FFmpeg writes each picture straight into a pooled
// buffer (8 or 10 bits, 4:2:0, 4:2:2 or 4:4:4) and the frame handed on wraps the same memory, so a
// decoded picture is never copied. Thread: every call on the stream's decoding thread (FFmpeg runs
// one thread there, and AVGetBuffer2 is called from inside Decode); the callback runs inside Decode.
class FFmpegAVCDecoder final : public RTC::VideoDecoder {
public:
    FFmpegAVCDecoder();
    ~FFmpegAVCDecoder() override;

    bool Configure(const Settings& settings) override;
    int32_t Decode(const RTC::EncodedImage& input_image, int64_t render_time_ms) override;
    int32_t Decode(const RTC::EncodedImage& input_image, bool missing_frames, int64_t render_time_ms) override;
    int32_t RegisterDecodeCompleteCallback(RTC::DecodedImageCallback* callback) override;
    int32_t Release() override;
    const char* ImplementationName() const override;

    bool IsInitialized() const;

    // The codec context's frame allocator: hands FFmpeg a pool buffer that stays alive while FFmpeg or
    // anyone downstream holds the picture.
    static int AVGetBuffer2(AVCodecContext* context, AVFrame* av_frame, int flags);

    // Colour description from the stream's VUI, H.273 code points; values outside the known ranges
    // become unspecified.
    static RTC::ColorSpace ExtractColorSpace(const AVCodecContext* context);

private:
    RTC::VideoFrameBufferPool ffmpeg_buffer_pool_;
    AVCodecContext* av_context_ = nullptr;
    AVFrame* av_frame_ = nullptr;
    RTC::DecodedImageCallback* decoded_image_callback_ = nullptr;
    RTC::H264BitstreamParser h264_bitstream_parser_;
};

} // namespace Halvoren
