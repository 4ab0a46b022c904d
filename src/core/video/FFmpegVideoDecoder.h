#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;

namespace Halvoren {

// A small decoder of single compressed frames; one thread at a time.
class FFmpegVideoDecoder {
public:
    FFmpegVideoDecoder() = default;
    ~FFmpegVideoDecoder();
    FFmpegVideoDecoder(const FFmpegVideoDecoder&) = delete;
    FFmpegVideoDecoder& operator=(const FFmpegVideoDecoder&) = delete;

    // codecId is an AVCodecID. The caller owns the returned frame (av_frame_free); null on failure.
    AVFrame* Decode(int codecId, int width, int height, const unsigned char* data, size_t size,
                    std::optional<int64_t> presentationTimestamp = std::nullopt);
    bool SetUpCodec(int codecId, int width, int height);
    void Free();

private:
    AVCodecContext* codecContext_ = nullptr;
    const AVCodec* codec_ = nullptr;
    unsigned char* packetBuffer_ = nullptr;
    size_t packetCapacity_ = 0;
};

} // namespace Halvoren
