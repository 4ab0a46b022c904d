#pragma once

#include "capture/StreamSettings.h"
#include "colour/VideoColorCharacteristics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Halvoren {

// Pixel formats of captured pictures handed to onVideoFrame (four characters, first in the most
// significant byte).
constexpr uint32_t MakeScreenPixelFormat(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}
constexpr uint32_t kScreenPixelFormatBGRA = MakeScreenPixelFormat('B', 'G', 'R', 'A');
constexpr uint32_t kScreenPixelFormatNV12Full = MakeScreenPixelFormat('4', '2', '0', 'f');
constexpr uint32_t kScreenPixelFormatNV12Video = MakeScreenPixelFormat('4', '2', '0', 'v');
constexpr uint32_t kScreenPixelFormatX2RGB10 = MakeScreenPixelFormat('l', '1', '0', 'r');
constexpr uint32_t kScreenPixelFormatP410Full = MakeScreenPixelFormat('x', 'f', '4', '4');

// What the screen-capture facade speaks to, whichever capturer it chose. The handlers are copied
// when set; a capturer calls them on its own threads, and list completions on a thread of the list. settings_ and the handlers are guarded by
// mutex_ (the setters and getters from any thread).
class HVScreenCapturer {
public:
    using SourceList = std::vector<std::pair<int, std::string>>;
    // Pixel format, width, height, data size, plane starts, row strides in bytes, the colour of
    // the stream the conversion is to make. The planes are valid only during the call.
    using VideoFrameHandler = std::function<void(uint32_t pixelFormat, int width, int height, size_t dataSize,
                                                 const uint8_t* const planes[], const int strides[],
                                                 VideoColorCharacteristics colour)>;
    // Planes, AVSampleFormat, rate, channel count, FFmpeg channel mask, frames per channel, capture
    // time in microseconds. The planes are valid only during the call.
    using AudioSegmentHandler = std::function<void(const std::vector<uint8_t*>& planes, int sampleFormat,
                                                   int sampleRate, int channelCount, uint64_t channelMask,
                                                   int frames, int64_t captureTimeUs)>;
    using WindowClosedHandler = std::function<void()>;
    // The sources, and an error text that is empty on success.
    using ListCompletion = std::function<void(SourceList sources, std::string error)>;

    virtual ~HVScreenCapturer() = default;

    void SetSettings(const ScreenshareSettings& settings)
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    ScreenshareSettings GetSettings() const
    {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    void SetOnVideoFrame(VideoFrameHandler handler)
    {
        std::lock_guard lock(mutex_);
        onVideoFrame_ = std::move(handler);
    }
    void SetOnAudioSegment(AudioSegmentHandler handler)
    {
        std::lock_guard lock(mutex_);
        onAudioSegment_ = std::move(handler);
    }
    void SetOnWindowClosed(WindowClosedHandler handler)
    {
        std::lock_guard lock(mutex_);
        onWindowClosed_ = std::move(handler);
    }

    virtual void AvailableScreens(ListCompletion completion) = 0;
    virtual void AvailableWindows(ListCompletion completion) = 0;
    // Starts capture of the screen or window the settings name; may finish asynchronously.
    virtual void StartCapture(const ScreenshareSettings& settings) = 0;
    // Stops capture, and a start still pending; harmless when nothing runs.
    virtual void StopCapture() = 0;

protected:
    // List requests run on a thread of their own, which nothing waits for: the completion may
    // release the last reference to the capturer.
    template <typename F>
    static void RunList(F&& work)
    {
        std::thread(std::forward<F>(work)).detach();
    }

    VideoFrameHandler OnVideoFrame() const
    {
        std::lock_guard lock(mutex_);
        return onVideoFrame_;
    }
    AudioSegmentHandler OnAudioSegment() const
    {
        std::lock_guard lock(mutex_);
        return onAudioSegment_;
    }
    WindowClosedHandler OnWindowClosed() const
    {
        std::lock_guard lock(mutex_);
        return onWindowClosed_;
    }

private:
    mutable std::mutex mutex_;
    ScreenshareSettings settings_;
    VideoFrameHandler onVideoFrame_;
    AudioSegmentHandler onAudioSegment_;
    WindowClosedHandler onWindowClosed_;
};

} // namespace Halvoren
