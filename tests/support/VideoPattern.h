#pragma once

#include "rtc/video/I420Buffer.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/base/TimeUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace Halvoren::Test {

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
                auto buffer = RTC::I420Buffer::Create(width, height);
                const int chroma = buffer->ChromaWidth() * buffer->ChromaHeight();
                std::fill_n(buffer->MutableDataY(), width * height, uint8_t(n * 5));
                std::fill_n(buffer->MutableDataU(), chroma, uint8_t(100));
                std::fill_n(buffer->MutableDataV(), chroma, uint8_t(150));
                OnFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(buffer)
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
