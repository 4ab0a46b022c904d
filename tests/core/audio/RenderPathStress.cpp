// Built with ThreadSanitizer from the render path's own sources only: the copy worker, the
// real-time side, output reconfiguration, source registration and transport changes all run at
// once for a while. Any data race makes ThreadSanitizer fail the process.
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioOutputLayout.h"
#include "audio/AudioRenderPath.h"
#include "log/Logger.h"
#include "rtc/audio/AudioFrame.h"
#include "rtc/audio/AudioTransport.h"

// The logger of the core is not linked in: log lines are only counted.
static std::atomic<int> g_logLines{0};
// Several of the threads in main may log at the same moment, so the count has to be atomic; a
// plain int would itself be a race for ThreadSanitizer to report. The format arguments are not
// read.
void LOG(Halvoren::Logger::Level, const std::string&, const char*, ...)
{
    ++g_logLines;
}

using namespace Halvoren;
using namespace Halvoren::Stream;

namespace {

class RampTransport : public RTC::AudioTransport {
public:
    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t, int32_t, uint32_t, bool,
                                    uint32_t&) override
    {
        return 0;
    }
    int32_t NeedMorePlayData(size_t, size_t, size_t, uint32_t, void*, size_t& out, int64_t*, int64_t*) override
    {
        out = 0;
        return 0;
    }
    // Writes channels * frames 16-bit samples from a running counter, so a stereo pull of 240
    // frames stores 480 values and the next pull carries on from there.
    void PullRenderData(int, int, size_t channels, size_t frames, void* data, int64_t*, int64_t*) override
    {
        auto* samples = static_cast<int16_t*>(data);
        for (size_t i = 0; i < channels * frames; ++i)
            samples[i] = static_cast<int16_t>(next_++);
    }

private:
    // Unsigned, so the ramp wraps from 65535 to 0 with defined behaviour. It is not atomic, so two
    // pulls on one object must not overlap unsynchronised.
    uint16_t next_ = 0;
};

class StereoSource : public RTC::AudioMixer::Source {
public:
    // Delivers 10 ms of constant stereo at the requested rate: 48000 gives 480 frames per channel
    // and a vector of 960 samples. The vector dies on return, so this relies on UpdateFrame
    // copying the data.
    AudioFrameInfo GetAudioFrameWithInfo(int rate, RTC::AudioFrame* frame) override
    {
        std::vector<int16_t> samples(static_cast<size_t>(rate / 100) * 2, 100);
        frame->UpdateFrame(0, samples.data(), static_cast<size_t>(rate / 100), rate, RTC::AudioFrame::kNormalSpeech,
                           RTC::AudioFrame::kVadUnknown, 2);
        return AudioFrameInfo::kNormal;
    }
    int Ssrc() const override { return 0; }
    int PreferredSampleRate() const override { return 48000; }
};

// Entries from the channel count upwards stay at -1. With reorder set the channels are reversed,
// so six channels map to 5, 4, 3, 2, 1, 0. The count must fit into map, as the loop does not check
// it.
AudioOutputLayout::ChannelMapping Mapping(int channels, bool reorder)
{
    AudioOutputLayout::ChannelMapping mapping;
    mapping.map.fill(-1);
    for (int i = 0; i < channels; ++i)
        mapping.map[i] = reorder ? channels - 1 - i : i;
    mapping.useMap = reorder;
    return mapping;
}

} // namespace

int main()
{
    auto buffer = std::make_shared<AudioDeviceBuffer>(nullptr);
    AudioRenderPath path;
    if (!path.Initialize())
        return 1;
    path.AttachBuffer(buffer);
    const auto sizes = AudioOutputLayout::ComputeOutputBufferSizes(48000, 14, 4096, 2);
    path.Configure(48000, 2, sizes, Mapping(2, false));

    RampTransport transport;
    StereoSource sources[3];
    std::atomic<int32_t> alive{1};
    std::atomic<bool> running{true};
    std::atomic<uint64_t> rendered{0};

    // The loop ends only when CopyStep returns false, so the final join depends on alive being
    // cleared first.
    std::thread worker([&] {
        while (path.CopyStep(alive)) {
        }
    });
    // Plays the device callback. It asks for 240 frames, 5 ms at 48000 Hz, with sleeps of only 0.5
    // ms between calls, and counts just the calls that Render reports as successful.
    std::thread callback([&] {
        std::vector<int16_t> sink;
        while (running) {
            size_t readable = 0;
            // Captures nothing, so it can convert to a plain function pointer; the sink travels
            // through the context argument instead.
            const auto write = [](const int16_t* data, size_t frames, void* context) {
                auto* into = static_cast<std::vector<int16_t>*>(context);
                into->assign(data, data + frames);
                return true;
            };
            if (path.Render(240, write, &sink, readable))
                ++rendered;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    // The notification thread: the device's format changes while playout runs.
    std::thread configure([&] {
        // Five layouts meet a reorder cycle of 2 and a Free cycle of 7. These share no factor, so
        // the combinations repeat only after 70 rounds, about 210 ms of sleeping.
        const int counts[] = {2, 6, 8, 1, 16};
        for (int round = 0; running; ++round) {
            const int channels = counts[round % 5];
            path.Configure(48000, static_cast<uint8_t>(channels),
                           AudioOutputLayout::ComputeOutputBufferSizes(48000, 14, 4096, channels),
                           Mapping(channels, round % 2 == 0));
            (void)path.Mapping();
            if (round % 7 == 0)
                path.Free();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    // WebRTC and the outgoing streams: transport and sources come and go.
    std::thread room([&] {
        // Rounds 0, 4, 8 install the transport and rounds 2, 6, 10 remove it, each time between
        // StopPlayout and StartPlayout. Odd rounds change only the source, which stays registered
        // across the sleep.
        for (int round = 0; running; ++round) {
            StereoSource& source = sources[round % 3];
            buffer->AddSource(&source);
            if (round % 2 == 0) {
                buffer->StopPlayout();
                buffer->RegisterAudioCallback(round % 4 == 0 ? &transport : nullptr);
                buffer->StartPlayout();
            }
            (void)buffer->PlayoutChannels();
            (void)path.Deliveries();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            buffer->RemoveSource(&source);
        }
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    running = false;
    // The threads that watch running are joined before the last Configure, since a late round of
    // configure could otherwise replace or free that configuration again.
    callback.join();
    configure.join();
    room.join();
    // The last configuration must be a live one for the worker to see the device die.
    path.Configure(48000, 2, sizes, Mapping(2, false));
    alive = 0;
    worker.join();
    buffer->StopPlayout();

    std::printf("%llu render calls, %llu deliveries, %d log lines\n", static_cast<unsigned long long>(rendered.load()),
                static_cast<unsigned long long>(path.Deliveries()), g_logLines.load());
    // A run in which nothing was rendered or delivered also fails, because it would have exercised
    // no concurrent path.
    return rendered > 0 && path.Deliveries() > 0 ? 0 : 1;
}
