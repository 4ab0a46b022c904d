/*
 * Checks how AudioDeviceBuffer produces a playout block: RequestPlayoutData pulls the registered
 * transport's mix, adds the registered sources and shows the sum to the audio processor, then
 * GetPlayoutData copies the block out. The fakes emit constant values, so an expected sample is a
 * plain sum and any index of a channel will do. Transports and sources are registered by raw
 * pointer and stay owned by the test.
 */
#include <gtest/gtest.h>

#include "audio/AudioDeviceBuffer.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "rtc/audio/AudioFrame.h"
#include "rtc/audio/AudioTransport.h"
#include "rtc/base/RefCountedObject.h"

using namespace Halvoren;
using Halvoren::Test::CountLogLines;
using namespace Halvoren::Stream;

namespace {

// WebRTC's mix: a constant value on every sample.
class ConstantTransport : public RTC::AudioTransport {
public:
    explicit ConstantTransport(int16_t value) : value_(value) {}
    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t, int32_t, uint32_t, bool,
                                    uint32_t&) override
    {
        return 0;
    }
    // Reports success without writing a sample or setting the count, so a constant seen in the
    // output can only have come through PullRenderData.
    int32_t NeedMorePlayData(size_t, size_t, size_t, uint32_t, void*, size_t&, int64_t*, int64_t*) override
    {
        return 0;
    }
    void PullRenderData(int, int, size_t channels, size_t frames, void* data, int64_t*, int64_t*) override
    {
        // The count is in samples, not frames: 480 stereo frames fill 960 values.
        std::fill_n(static_cast<int16_t*>(data), channels * frames, value_);
    }

private:
    int16_t value_;
};

class ConstantSource : public RTC::AudioMixer::Source {
public:
    ConstantSource(int16_t value, size_t channels, AudioFrameInfo info = AudioFrameInfo::kNormal)
        : value_(value), channels_(channels), info_(info)
    {
    }
    // Delivers 10 ms per call, 480 frames at 48000 Hz. The frame is filled with real samples even
    // when info_ says muted or error, so a mixer that ignored the status would give a wrong sum.
    AudioFrameInfo GetAudioFrameWithInfo(int rate, RTC::AudioFrame* frame) override
    {
        std::vector<int16_t> samples(static_cast<size_t>(rate / 100) * channels_, value_);
        frame->UpdateFrame(0, samples.data(), static_cast<size_t>(rate / 100), rate, RTC::AudioFrame::kNormalSpeech,
                           RTC::AudioFrame::kVadActive, channels_);
        return info_;
    }
    // Every source reports the same value, so sources are told apart by object and not by Ssrc;
    // otherwise the twelve-source case could not mix ten of them.
    int Ssrc() const override { return 0; }
    int PreferredSampleRate() const override { return 48000; }

private:
    int16_t value_;
    size_t channels_;
    AudioFrameInfo info_;
};

// Remembers the reverse stream it was given.
class RecordingProcessor : public RTC::AudioProcessing {
public:
    void ApplyConfig(const Config&) override {}
    Config GetConfig() const override { return {}; }
    int Initialize() override { return 0; }
    int ProcessStream(const int16_t*, const StreamConfig&, const StreamConfig&, int16_t*) override { return 0; }
    int ProcessReverseStream(const int16_t* src, const StreamConfig& input, const StreamConfig&, int16_t*) override
    {
        // Copies the samples so the test can inspect them after the call. num_samples() counts all
        // channels, so six channels of 480 frames give 2880 values.
        reverse.assign(src, src + input.num_samples());
        config = input;
        return 0;
    }
    int set_stream_delay_ms(int) override { return 0; }
    int stream_delay_ms() const override { return 0; }
    void set_stream_analog_level(int) override {}
    int recommended_stream_analog_level() const override { return 0; }

    std::vector<int16_t> reverse;
    StreamConfig config;
};

// Performs one full playout cycle of 480 frames. The request has to come first, since it prepares
// the block that GetPlayoutData hands over. `frames` receives what the request reported, which may
// be 0, while the copy is still expected to return 480.
std::vector<int16_t> Pull(AudioDeviceBuffer& buffer, int32_t* frames = nullptr)
{
    const int32_t got = buffer.RequestPlayoutData(480);
    if (frames)
        *frames = got;
    std::vector<int16_t> out(480 * buffer.PlayoutChannels());
    EXPECT_EQ(buffer.GetPlayoutData(out.data()), 480);
    return out;
}

} // namespace

class AudioDeviceBufferTest : public testing::Test {
protected:
    // Rate and channel count are set before any pull because Pull sizes its output from
    // PlayoutChannels().
    void SetUp() override
    {
        LOG(Logger::Info, "Test", "start");
        buffer.SetPlayoutSampleRate(48000);
        buffer.SetPlayoutChannels(2);
    }
    // With no processor the mix is still produced; the reverse stream has its own test below.
    AudioDeviceBuffer buffer{nullptr};
};

TEST_F(AudioDeviceBufferTest, WithoutTransportNothingNewAndSilence)
{
    int32_t frames = -1;
    const auto samples = Pull(buffer, &frames);
    // The request reports 0 new frames, yet the device still gets a full block: 480 stereo frames,
    // 960 zeros.
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 960);
    EXPECT_EQ(CountLogLines("Invalid audio transport"), 1);
}

TEST_F(AudioDeviceBufferTest, MixingRules)
{
    ConstantTransport transport(1000);
    ASSERT_EQ(buffer.RegisterAudioCallback(&transport), 0);
    int32_t frames = 0;
    EXPECT_EQ(Pull(buffer, &frames)[7], 1000) << "no sources: the mix goes straight through";
    EXPECT_EQ(frames, 480);

    struct Case {
        const char* what;
        std::vector<std::tuple<int16_t, size_t, RTC::AudioMixer::Source::AudioFrameInfo>> sources;
        int16_t left, right;
    };
    using Info = RTC::AudioMixer::Source::AudioFrameInfo;
    std::vector<std::tuple<int16_t, size_t, Info>> twelve(12, {100, 2, Info::kNormal});
    // The transport contributes 1000 to every sum. Twelve sources of 100 give 1000 + 10 * 100 =
    // 2000, as only ten are mixed. A nine-channel source is dropped, while a mono one is added to
    // both sides. Sums are clamped to the int16_t range: 1000 + 32000 becomes 32767, and 1000 -
    // 64000 becomes -32768.
    const Case cases[] = {
        {"one stereo source", {{200, 2, Info::kNormal}}, 1200, 1200},
        {"twelve sources: ten mixed", twelve, 2000, 2000},
        {"muted and too wide ignored", {{200, 2, Info::kMuted}, {300, 9, Info::kNormal}, {50, 2, Info::kNormal}}, 1050, 1050},
        {"failing source skipped", {{200, 2, Info::kError}, {50, 2, Info::kNormal}}, 1050, 1050},
        {"mono source on both channels", {{70, 1, Info::kNormal}}, 1070, 1070},
        {"saturates", {{32000, 2, Info::kNormal}}, 32767, 32767},
        {"saturates down", {{-32000, 2, Info::kNormal}, {-32000, 2, Info::kNormal}}, -32768, -32768},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ConstantSource>> sources;
        for (auto [value, channels, info] : c.sources) {
            sources.push_back(std::make_unique<ConstantSource>(value, channels, info));
            buffer.AddSource(sources.back().get());
        }
        const auto samples = Pull(buffer);
        // Indices 100 and 101 are the left and right samples of frame 50.
        EXPECT_EQ(samples[100], c.left) << c.what;
        EXPECT_EQ(samples[101], c.right) << c.what;
        // The buffer outlives each case while the sources die at the end of the iteration, so they
        // must be removed first. Otherwise the buffer would keep dangling pointers and the next
        // case would start with extra sources.
        for (auto& source : sources)
            buffer.RemoveSource(source.get());
        EXPECT_EQ(buffer.SourceCount(), 0u);
    }
}

TEST_F(AudioDeviceBufferTest, SourceListAndTransportRules)
{
    ConstantSource source(1, 2);
    buffer.AddSource(&source);
    // The duplicate is logged and ignored; a source listed twice would be mixed twice, giving 7
    // instead of 6 in the first pull below.
    buffer.AddSource(&source);
    EXPECT_EQ(buffer.SourceCount(), 1u);
    EXPECT_EQ(CountLogLines("Source already added to mixer"), 1);
    ConstantSource stranger(1, 2);
    // The stranger has the same value and width as the listed source, but removal goes by object,
    // so the list stays as it is.
    buffer.RemoveSource(&stranger);
    EXPECT_EQ(CountLogLines("Source not present in mixer"), 1);
    EXPECT_EQ(buffer.SourceCount(), 1u);

    // A transport is replaced also while playing, and the next request pulls the new one: a device that
    // kept the old one would pull a transport whose owner has gone.
    ConstantTransport transport(5), next(7);
    ASSERT_EQ(buffer.RegisterAudioCallback(&transport), 0);
    buffer.StartPlayout();
    EXPECT_EQ(Pull(buffer)[0], 5 + 1);
    EXPECT_EQ(buffer.RegisterAudioCallback(&next), 0);
    EXPECT_EQ(Pull(buffer)[0], 7 + 1);
    // Null is accepted as well and detaches the transport, even before playout stops.
    EXPECT_EQ(buffer.RegisterAudioCallback(nullptr), 0);
    buffer.StopPlayout();
    EXPECT_EQ(buffer.RegisterAudioCallback(&transport), 0);
}

TEST(AudioDeviceBuffer, ReverseStreamHearsTheFinalMix)
{
    auto processor = RTC::make_ref_counted<RecordingProcessor>();
    AudioDeviceBuffer buffer(processor);
    buffer.SetPlayoutSampleRate(48000);
    buffer.SetPlayoutChannels(6);
    ConstantTransport transport(10);
    ConstantSource source(20, 6);
    buffer.RegisterAudioCallback(&transport);
    buffer.AddSource(&source);
    // The processor is fed during the request itself, before any GetPlayoutData call. It receives
    // 10 + 20 = 30 per sample, so echo cancellation gets the transport's mix with the sources
    // already added.
    ASSERT_EQ(buffer.RequestPlayoutData(480), 480);
    ASSERT_EQ(processor->reverse.size(), 2880u);
    EXPECT_EQ(processor->reverse[1000], 30);
    EXPECT_EQ(processor->config.num_channels(), 6u);
    EXPECT_EQ(processor->config.sample_rate_hz(), 48000);

    std::vector<int16_t> mapped(2880);
    const int map[6] = {1, 0, 2, 3, 4, 5};
    // Reads the block mixed by the request above; no second request is needed for the mapped copy.
    EXPECT_EQ(buffer.GetPlayoutDataMapped(mapped.data(), map), 480);
    EXPECT_EQ(mapped[0], 30);
}
