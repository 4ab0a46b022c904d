#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/StreamCapture.h"
#include "room/OutgoingStreamManager.h"
#include "audio/AudioSegment.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/base/TimeUtils.h"
#include "support/AudioTone.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestCapture.h"
#include "support/VideoPattern.h"

namespace Halvoren::Test {

// A video source a test pushes frames into, standing for a remote stream's.
class PushedVideoSource : public RTC::AdaptedVideoTrackSource {};

// A capture that generates its media: a moving grey ramp at 30 frames per second and a 48 kHz
// stereo tone in 10 ms blocks, both on one thread of its own that stops with the capture, handed to
// the capture base like any source's.
class GeneratedCapture : public TestCapture {
public:
    GeneratedCapture(int width, int height, double toneHz, bool withAudio = true) : withAudio_(withAudio)
    {
        settings.audio.sourceID = withAudio ? 0 : -1;
        settings.audio.sampleRate = StreamAudioSampleRate48000;
        settings.audio.channelLayout = StreamAudioChannelLayoutStereo;
        SetAudioSampleRate(StreamAudioSampleRate48000);
        SetAudioChannelLayout(StreamAudioChannelLayoutStereo);
        thread = std::thread([this, width, height, toneHz] { Run(width, height, toneHz); });
    }
    ~GeneratedCapture() override
    {
        running = false;
        thread.join();
    }

    // A factory for the outgoing stream manager: every stream gets a capture of this size, sounding
    // the tone that toneOf gives for its stream ID.
    static OutgoingStreamManager::CaptureFactory Factory(
        int width, int height,
        std::function<double(const std::string&)> toneOf = [](const std::string&) { return 440.0; },
        std::function<bool(const std::string&)> withAudio = [](const std::string&) { return true; })
    {
        return [width, height, toneOf, withAudio](const std::string& streamId, const StreamSettings&) {
            return std::static_pointer_cast<StreamCapture>(
                std::make_shared<GeneratedCapture>(width, height, toneOf(streamId), withAudio(streamId)));
        };
    }

private:
    void Run(int width, int height, double toneHz)
    {
        constexpr int kRate = 48000;
        constexpr size_t kFrames = kRate / 100;
        auto next = std::chrono::steady_clock::now();
        for (int tick = 0; running; ++tick) {
            if (withAudio_) {
                auto block = Tone(kRate, 2, toneHz, 8000, size_t(tick) * kFrames, kFrames);
                BroadcastAudio(S16Segment(block, kRate, 2, RTC::TimeMillis()), false);
            }
            if (tick % 3 == 0) {
                BroadcastVideoFrame(RTC::VideoFrame::Builder()
                                        .set_video_frame_buffer(GreyRamp(width, height, tick))
                                        .set_timestamp_us(RTC::TimeMicros())
                                        .build(),
                                    false);
            }
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    const bool withAudio_;
    std::atomic<bool> running {true};
    std::thread thread;
};

// Counts what arrives on a remote stream's tracks.
struct MediaCounter : RTC::VideoSinkInterface<RTC::VideoFrame>, RTC::AudioTrackSinkInterface {
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        ++frames;
        width = frame.width();
    }
    void OnData(const void* data, int bits, int sampleRate, size_t channels, size_t count) override
    {
        if (bits != 16)
            return;
        const auto* samples = static_cast<const int16_t*>(data);
        int peak = 0;
        for (size_t i = 0; i < channels * count; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        std::lock_guard lock(mutex);
        ++audioBlocks;
        if (peak <= 1000)
            return;
        ++loudBlocks;
        // The last half second of loud sound, first channel only.
        audioRate = sampleRate;
        for (size_t i = 0; i < count; ++i)
            loudSound.push_back(samples[i * channels]);
        const size_t keep = size_t(sampleRate / 2);
        if (loudSound.size() > keep)
            loudSound.erase(loudSound.begin(), loudSound.end() - long(keep));
    }
    int Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    // The width of the last frame, 0 before any.
    int Width()
    {
        std::lock_guard lock(mutex);
        return width;
    }
    int LoudBlocks()
    {
        std::lock_guard lock(mutex);
        return loudBlocks;
    }
    // The frequency of the loud sound heard last, 0 before any.
    double ToneHz()
    {
        std::lock_guard lock(mutex);
        return loudSound.empty() ? 0 : PulseAudio::ChannelFrequency(loudSound, 1, 0, audioRate);
    }

    std::mutex mutex;
    int frames = 0;
    int width = 0;
    int audioBlocks = 0;
    int loudBlocks = 0;
    int audioRate = 0;
    std::vector<int16_t> loudSound;
};

} // namespace Halvoren::Test
