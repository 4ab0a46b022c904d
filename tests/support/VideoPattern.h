#pragma once

#include "rtc/video/I420Buffer.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/base/TimeUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

namespace Halvoren::Test {

// Camera-like content: a lit gradient drifting right, a textured square moving diagonally, fine detail
// that changes a little each frame. Deterministic for a frame index.
inline RTC::scoped_refptr<RTC::I420Buffer> MovingPattern(int width, int height, int frame)
{
    auto buffer = RTC::I420Buffer::Create(width, height);
    const int boxX = (frame * 7) % std::max(1, width - width / 4);
    const int boxY = (frame * 3) % std::max(1, height - height / 4);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buffer->MutableDataY() + size_t(y) * buffer->StrideY();
        for (int x = 0; x < width; ++x) {
            int value = 40 + ((x + frame * 4) * 160 / std::max(1, width) + y * 40 / std::max(1, height));
            if (x >= boxX && x < boxX + width / 4 && y >= boxY && y < boxY + height / 4)
                value = ((x - boxX) / 8 + (y - boxY) / 8) % 2 ? 210 : 60;
            value += ((x * 13 + y * 7 + frame) % 5) - 2;
            row[x] = uint8_t(std::clamp(value, 16, 235));
        }
    }
    for (int y = 0; y < buffer->ChromaHeight(); ++y) {
        uint8_t* u = buffer->MutableDataU() + size_t(y) * buffer->StrideU();
        uint8_t* v = buffer->MutableDataV() + size_t(y) * buffer->StrideV();
        for (int x = 0; x < buffer->ChromaWidth(); ++x) {
            u[x] = uint8_t(128 + 40 * std::sin((x + frame) * 0.05));
            v[x] = uint8_t(128 + 40 * std::cos((y + frame) * 0.04));
        }
    }
    return buffer;
}

// One flat colour: the given brightness, a fixed tint.
inline RTC::scoped_refptr<RTC::I420Buffer> FlatFrame(int width, int height, uint8_t luma)
{
    auto buffer = RTC::I420Buffer::Create(width, height);
    std::fill_n(buffer->MutableDataY(), buffer->StrideY() * height, luma);
    std::fill_n(buffer->MutableDataU(), buffer->StrideU() * buffer->ChromaHeight(), uint8_t(100));
    std::fill_n(buffer->MutableDataV(), buffer->StrideV() * buffer->ChromaHeight(), uint8_t(150));
    return buffer;
}

// A grey ramp down the picture that moves one step per frame, with neutral colour.
inline RTC::scoped_refptr<RTC::I420Buffer> GreyRamp(int width, int height, int frame)
{
    auto buffer = RTC::I420Buffer::Create(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(buffer->MutableDataY() + y * buffer->StrideY(), width, uint8_t((y + frame) & 0xff));
    std::fill_n(buffer->MutableDataU(), buffer->StrideU() * buffer->ChromaHeight(), 128);
    std::fill_n(buffer->MutableDataV(), buffer->StrideV() * buffer->ChromaHeight(), 128);
    return buffer;
}

// The frame number in 16 black or white blocks along the top of the picture (coarse enough to survive
// lossy coding), over the moving pattern below; what a decoder gives back is compared with the pattern
// of the number it reads.
constexpr int kNumberBits = 16;
constexpr int kNumberBlock = 16;

inline RTC::scoped_refptr<RTC::I420Buffer> NumberedPattern(int width, int height, int frame)
{
    auto buffer = MovingPattern(width, height, frame);
    for (int bit = 0; bit < kNumberBits; ++bit)
        for (int y = 0; y < kNumberBlock; ++y)
            std::fill_n(buffer->MutableDataY() + size_t(y) * buffer->StrideY() + bit * kNumberBlock, kNumberBlock,
                        uint8_t(frame >> bit & 1 ? 235 : 16));
    return buffer;
}

// A picture may come smaller than the source made it (a sender on a narrow link scales it down): the
// blocks are read where the scaling put them, and the pattern is compared scaled the same way.
// source: the size the pattern was made at, {0, 0} for the picture's own.
struct PatternSize {
    int width = 0;
    int height = 0;
};

inline int ReadFrameNumber(const RTC::I420BufferInterface& picture, PatternSize source = {})
{
    const double scale = source.width > 0 ? double(picture.width()) / source.width : 1.0;
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const int x = int((bit * kNumberBlock + kNumberBlock / 2) * scale);
        const int y = int(kNumberBlock / 2 * scale);
        if (picture.DataY()[ptrdiff_t(y) * picture.StrideY() + x] > 128)
            number |= 1 << bit;
    }
    return number;
}

// The mean absolute luma difference, below the number, between a decoded picture and the pattern of
// the number it carries: a few levels for a clean decode, tens for one made from missing references.
inline double PatternError(const RTC::I420BufferInterface& picture, PatternSize source = {})
{
    const bool scaled = source.width > 0 && (source.width != picture.width() || source.height != picture.height());
    RTC::scoped_refptr<RTC::I420BufferInterface> expected;
    if (scaled)
        expected = NumberedPattern(source.width, source.height, ReadFrameNumber(picture, source))
                       ->Scale(picture.width(), picture.height())
                       ->ToI420();
    else
        expected = NumberedPattern(picture.width(), picture.height(), ReadFrameNumber(picture));
    const int top = scaled ? int(std::ceil(kNumberBlock * 2.0 * picture.height() / source.height)) : kNumberBlock * 2;
    uint64_t sum = 0, count = 0;
    for (int y = top; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, ++count)
            sum += uint64_t(std::abs(int(picture.DataY()[ptrdiff_t(y) * picture.StrideY() + x])
                                     - int(expected->DataY()[ptrdiff_t(y) * expected->StrideY() + x])));
    return count ? double(sum) / double(count) : 0;
}

// A video source sending about 30 frames a second of NumberedPattern, numbered from 0, from its own
// thread while started.
class NumberedSource : public RTC::AdaptedVideoTrackSource {
public:
    ~NumberedSource() override { Stop(); }

    void Start(int width, int height)
    {
        Stop();
        running_ = true;
        thread_ = std::thread([this, width, height] {
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; running_; ++n) {
                OnFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(NumberedPattern(width, height, n))
                            .set_timestamp_us(RTC::TimeMicros())
                            .build());
                sent_ = n + 1;
                next += std::chrono::milliseconds(33);
                std::this_thread::sleep_until(next);
            }
        });
    }

    void Stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    int Sent() const { return sent_; }

private:
    std::atomic<bool> running_ {false};
    std::atomic<int> sent_ {0};
    std::thread thread_;
};

// A video source sending about 30 frames a second of flat colour whose brightness changes every
// frame (so encoders never see a still picture), from its own thread while started.
class VideoPattern : public RTC::AdaptedVideoTrackSource {
public:
    ~VideoPattern() override { Stop(); }

    void Start(int width, int height, std::optional<RTC::ColorSpace> colour = std::nullopt)
    {
        Stop();
        running_ = true;
        thread_ = std::thread([this, width, height, colour] {
            for (int n = 0; running_; ++n) {
                OnFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(FlatFrame(width, height, uint8_t(n * 5)))
                            .set_timestamp_us(RTC::TimeMicros())
                            .set_color_space(colour)
                            .build());
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
        });
    }

    void Stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> running_ {false};
    std::thread thread_;
};

} // namespace Halvoren::Test
