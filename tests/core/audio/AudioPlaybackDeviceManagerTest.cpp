#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioPlaybackDeviceManager.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "log/Logger.h"
#include "rtc/audio/AudioTransport.h"
#include "rtc/base/Thread.h"
#include "support/AudioTone.h"
#include "support/LogTail.h"
#include "support/PulseAudioTestServer.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Stream;
using Halvoren::Test::CountLogLines;
using Halvoren::Test::LogTail;
using Halvoren::Test::WaitFor;
using Halvoren::Test::WaitForLogLines;
namespace Pulse = Halvoren::Test::PulseAudio;
using Pulse::ScopedSink;

namespace {

// The room's mix as the device buffer pulls it: a sine on every channel, channel c at
// ToneFrequency(c), so a recording shows which playout channel reached which speaker.
class ToneTransport : public RTC::AudioTransport {
public:
    static double ToneFrequency(size_t channel) { return 300.0 + 150.0 * static_cast<double>(channel); }
    static constexpr double kAmplitude = 0.3;

    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t, int32_t, uint32_t, bool,
                                    uint32_t&) override
    {
        return -1;
    }
    int32_t NeedMorePlayData(size_t, size_t, size_t, uint32_t, void*, size_t& samplesOut, int64_t*, int64_t*) override
    {
        samplesOut = 0;
        return -1;
    }
    // Only the device's copy worker calls this, one worker at a time.
    void PullRenderData(int, int sampleRate, size_t channels, size_t frames, void* data, int64_t*, int64_t*) override
    {
        std::vector<double> frequencies;
        for (size_t c = 0; c < channels; ++c)
            frequencies.push_back(ToneFrequency(c));
        const auto block = Halvoren::Test::Tones(sampleRate, frequencies, 32767.0 * kAmplitude, frame_, frames);
        std::copy(block.begin(), block.end(), static_cast<int16_t*>(data));
        frame_ += frames;
        pulls_++;
    }

    std::atomic<int> pulls_{0};

private:
    uint64_t frame_ = 0;
};

class TestManager : public AudioPlaybackDeviceManager {
public:
    TestManager() = default;
};

bool AllChannelsSound(const std::vector<int16_t>& recording, int channels)
{
    bool sounding = !recording.empty();
    for (int c = 0; c < channels && sounding; ++c)
        sounding = Pulse::ChannelLevel(recording, channels, c) > 0.1;
    return sounding;
}

// Waits until every channel carries sound (a stream may take a moment to reach a sink that was
// idle), then returns the next whole recording, so the sound's onset is never measured; the last
// recording when the sound never settles.
std::vector<int16_t> RecordSound(const std::string& source, int channels, const std::string& map = {})
{
    std::vector<int16_t> recording;
    bool heard = false;
    for (int attempt = 0; attempt < 25; ++attempt) {
        recording = Pulse::Record(source, 48000, channels, 300, map);
        const bool sounding = AllChannelsSound(recording, channels);
        if (sounding && heard)
            return recording;
        heard = sounding;
    }
    return recording;
}

void ExpectTones(const std::vector<int16_t>& recording, int channels, const std::vector<int>& playoutChannelOf)
{
    ASSERT_FALSE(recording.empty());
    const double expectedLevel = ToneTransport::kAmplitude / std::numbers::sqrt2;
    for (int c = 0; c < channels; ++c) {
        EXPECT_NEAR(Pulse::ChannelLevel(recording, channels, c), expectedLevel, 0.05) << "speaker " << c;
        const double frequency = ToneTransport::ToneFrequency(static_cast<size_t>(playoutChannelOf[c]));
        EXPECT_NEAR(Pulse::ChannelFrequency(recording, channels, c, 48000), frequency, frequency * 0.03)
            << "speaker " << c;
    }
}

// The loudest channel of the second half of a recording (the first may still hold what a stream
// that just ended left in the sink).
double LoudestAtTheEnd(const std::vector<int16_t>& recording, int channels)
{
    const std::vector<int16_t> end(recording.begin() + static_cast<long>(recording.size() / channels / 2 * channels),
                                   recording.end());
    double loudest = 0;
    for (int c = 0; c < channels; ++c)
        loudest = std::max(loudest, Pulse::ChannelLevel(end, channels, c));
    return loudest;
}

} // namespace

class AudioPlaybackDeviceManagerTest : public testing::Test {
protected:
    void SetUp() override { Logger::SetFileLogLevel(Logger::Debug); }
    void TearDown() override { manager.Deinit(); }

    void InitWithTone()
    {
        ASSERT_TRUE(manager.Init());
        ASSERT_EQ(manager.AudioDeviceModule()->RegisterAudioCallback(&tone), 0);
    }
    size_t PlayoutChannels() { return manager.AudioDeviceModule()->Buffer()->PlayoutChannels(); }

    ToneTransport tone;
    TestManager manager;
};

TEST_F(AudioPlaybackDeviceManagerTest, LifecycleAndDeviceList)
{
    // Before Init every query answers its failure value without a device thread.
    std::string name, id;
    EXPECT_EQ(manager.DeviceThread(), nullptr);
    EXPECT_EQ(manager.GetDevice(0, name, id), -1);
    EXPECT_FALSE(manager.GetDefaultDevice());
    EXPECT_EQ(manager.GetOutputDelayMillis(), 0);
    int index = 0;
    EXPECT_EQ(manager.GetActualDeviceIndex(&index), 0);
    manager.AddSource(nullptr);
    manager.Deinit();
    EXPECT_EQ(CountLogLines("Deinitializing audio playback device manager"), 0);

    ASSERT_TRUE(manager.Init());
    const auto thread = manager.DeviceThread();
    const auto module = manager.AudioDeviceModule();
    ASSERT_TRUE(thread && module && manager.AudioProcessor());
    ASSERT_TRUE(manager.Init());
    EXPECT_EQ(manager.DeviceThread(), thread) << "a second Init creates nothing";
    EXPECT_EQ(manager.AudioDeviceModule(), module);
    EXPECT_EQ(CountLogLines("Audio playback device manager initialized"), 1);

    const std::vector<AudioPlaybackDeviceInfo> expected = {{0, Pulse::kNullSink, "Default: HalvorenNull"},
                                                           {1, Pulse::kNullSink, "HalvorenNull"}};
    EXPECT_EQ(manager.GetDevices(), expected);
    EXPECT_EQ(manager.GetDefaultDevice(), expected[0]);
    EXPECT_EQ(manager.GetDeviceWithIndex(1), expected[1]);
    EXPECT_FALSE(manager.GetDeviceWithIndex(2));
    EXPECT_EQ(manager.GetDeviceWithName("HalvorenNull"), expected[1]);
    EXPECT_EQ(manager.GetDeviceWithName("Default: HalvorenNull"), expected[0]) << "the default only by its prefix";
    EXPECT_FALSE(manager.GetDeviceWithName("halvoren_null"));
    EXPECT_EQ(manager.GetActualDevice(0), expected[0]);
    EXPECT_EQ(manager.GetActualDevice(7), AudioPlaybackDeviceInfo{}) << "index 0 and empty texts";
    EXPECT_EQ(manager.GetDevice(-1, name, id), -1);

    bool ran = false;
    manager.InvokeOnDeviceThread([&] { ran = thread->IsCurrent(); });
    EXPECT_TRUE(ran);

    manager.Deinit();
    EXPECT_EQ(manager.DeviceThread(), nullptr);
    EXPECT_EQ(manager.AudioDeviceModule(), nullptr);
    EXPECT_EQ(manager.AudioProcessor(), nullptr);
    EXPECT_EQ(manager.GetDevice(0, name, id), -1);
    ASSERT_TRUE(manager.Init()) << "a later Init builds everything anew";
    EXPECT_NE(manager.DeviceThread(), thread);
    EXPECT_NE(manager.AudioDeviceModule(), module);
}

TEST_F(AudioPlaybackDeviceManagerTest, SelectionRestartsOnlyWhenSomethingChanged)
{
    InitWithTone();
    QSignalSpy changed(&manager, &AudioPlaybackDeviceManager::SpeakerDeviceIndexChanged);
    EXPECT_FALSE(manager.HasSelectedDevice());

    // Started without a speaker: the manager counts as started, the device stays stopped.
    manager.StartIfNeeded();
    EXPECT_FALSE(manager.AudioDeviceModule()->Playing());

    // Selecting while started starts the device.
    EXPECT_TRUE(manager.SelectDevice({1, true}, false));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(manager.HasSelectedDevice());
    EXPECT_TRUE(manager.AudioDeviceModule()->Playing());
    EXPECT_EQ(PlayoutChannels(), 2u);

    const int starts = CountLogLines("Starting playback");
    EXPECT_TRUE(manager.SelectDevice({1, true}, false));
    EXPECT_EQ(changed.count(), 1) << "the same choice does nothing";
    EXPECT_EQ(CountLogLines("Starting playback"), starts);
    EXPECT_TRUE(manager.SelectDevice({1, true}, true));
    EXPECT_EQ(changed.count(), 2) << "forced: restarts and tells";
    EXPECT_EQ(CountLogLines("Starting playback"), starts + 1);

    // WebRTC's own stop request is refused while the manager holds playout running.
    EXPECT_EQ(manager.AudioDeviceModule()->StopPlayout(), -1);
    EXPECT_TRUE(manager.AudioDeviceModule()->Playing());

    EXPECT_TRUE(manager.SelectDevice({-1, true}, false));
    EXPECT_FALSE(manager.HasSelectedDevice());
    EXPECT_FALSE(manager.AudioDeviceModule()->Playing()) << "no speaker: playout stays stopped";
    EXPECT_EQ(changed.count(), 3);

    // Stopped: a choice is only stored.
    manager.Stop();
    EXPECT_TRUE(manager.SelectDevice({0, false}, false));
    EXPECT_FALSE(manager.AudioDeviceModule()->Playing());
    manager.Start();
    EXPECT_TRUE(manager.AudioDeviceModule()->Playing());
    EXPECT_TRUE(WaitFor([&] { return manager.GetOutputDelayMillis() > 0; }, 5000))
        << "the first callbacks measure the delay";
}

TEST_F(AudioPlaybackDeviceManagerTest, SurroundNegotiationFollowsTheDeviceChannels)
{
    struct Case {
        int sinkChannels;
        bool surround;
        size_t playoutChannels;
        const char* chosen; // the log line of the winning layout, or null for stereo or mono
    };
    const Case cases[] = {
        {2, true, 2, nullptr},      {6, true, 6, "5.1 is playback available"},
        {8, true, 8, "7.1 playback is available"}, {10, true, 8, "7.1 playback is available"},
        {12, true, 12, "7.1.4 playback is available"}, {16, true, 16, "9.1.6 playback is available"},
        {8, false, 2, nullptr},     {1, true, 1, nullptr},
    };
    InitWithTone();
    manager.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sinkChannels << " channels, surround " << c.surround);
        ScopedSink sink("probe" + std::to_string(c.sinkChannels), c.sinkChannels);
        const LogTail log;
        // The new sink is the last in the list; force, as the index may be the one chosen before.
        ASSERT_TRUE(manager.SelectDevice({static_cast<int>(manager.GetDevices().size()) - 1, c.surround}, true));
        EXPECT_TRUE(manager.AudioDeviceModule()->Playing());
        EXPECT_EQ(PlayoutChannels(), c.playoutChannels);
        if (c.chosen) {
            EXPECT_TRUE(log.Contains(c.chosen));
        } else {
            EXPECT_TRUE(log.Contains(c.sinkChannels > 1 ? "Stereo playback is available"
                                                        : "Stereo playback is not available"));
        }
        if (!c.surround) {
            EXPECT_FALSE(log.Contains("7.1 playback is available") || log.Contains("5.1 is playback available"))
                << "no surround probe at all";
        }
        if (c.playoutChannels == 12) {
            EXPECT_FALSE(log.Contains("7.1 playback is available")) << "7.1.4 wins before 7.1 is tried";
        }
        manager.SelectDevice({-1, true}, false);
    }
}

// The whole stack on the sound server: tone transport → module → device buffer → output device →
// null sink, read back from the sink's monitor.
TEST_F(AudioPlaybackDeviceManagerTest, PlaysTheRoomThroughTheChosenSpeakerAndFollowsDeviceChanges)
{
    InitWithTone();
    QSignalSpy changed(&manager, &AudioPlaybackDeviceManager::SpeakerDeviceIndexChanged);
    ASSERT_TRUE(manager.SelectDevice({0, true}, false));
    manager.Start();
    ExpectTones(RecordSound("halvoren_null.monitor", 2), 2, {0, 1});

    // The delay handed to echo cancellation is what is queued ahead of the speaker: the ring (at
    // most the largest device buffer, 85 ms) and the stream's short buffer, never a stale
    // figure that grows between the server's timing updates.
    for (int reading = 0; reading < 15; ++reading) {
        const int delay = manager.GetOutputDelayMillis();
        EXPECT_GT(delay, 0);
        EXPECT_LT(delay, 300);
        QTest::qWait(100);
    }

    // Switch while playing: the tone moves to the new sink and leaves the old one.
    auto second = std::make_unique<ScopedSink>("second", 2);
    ASSERT_EQ(manager.GetDevices().size(), 3u);
    ASSERT_TRUE(manager.SelectDevice({2, true}, false));
    ExpectTones(RecordSound(second->Monitor(), 2), 2, {0, 1});
    EXPECT_LT(LoudestAtTheEnd(Pulse::Record("halvoren_null.monitor", 48000, 2, 400), 2), 1e-3);

    // Remove the playing device: the device notices, the system's output list changes and the
    // manager restarts on the choice it holds, which no longer exists; nothing crashes.
    // The log is the whole run's: earlier removals and stops wrote these lines too.
    const int changesBefore = changed.count();
    const int removals = CountLogLines("Render device is not alive (probably removed)");
    const int workerStops = CountLogLines("Device no longer alive, stopping transport copy worker");
    second->Unload();
    EXPECT_TRUE(WaitForLogLines("Render device is not alive (probably removed)", removals + 1));
    EXPECT_TRUE(WaitForLogLines("Device no longer alive, stopping transport copy worker", workerStops + 1));
    EXPECT_TRUE(WaitFor([&] { return changed.count() > changesBefore; }, 10000))
        << "the output-change handler ran";
    EXPECT_TRUE(WaitForLogLines("Failed to select speaker with index 2", 1));
    EXPECT_FALSE(manager.AudioDeviceModule()->Playing());

    // Choosing a speaker that exists brings the sound back.
    ASSERT_TRUE(manager.SelectDevice({1, true}, false));
    EXPECT_TRUE(manager.AudioDeviceModule()->Playing());
    ExpectTones(RecordSound("halvoren_null.monitor", 2), 2, {0, 1});
    EXPECT_GT(tone.pulls_.load(), 0);
}

// Every playout channel of 7.1 reaches the speaker its position names.
TEST_F(AudioPlaybackDeviceManagerTest, SurroundPlayoutReachesEverySpeaker)
{
    struct Case {
        const char* map;
        std::vector<int> playoutChannelOf; // per sink channel
    };
    const Case cases[] = {
        // Rear pair before the centre: the playout order (rear at 4 and 5) is re-ordered.
        {"front-left,front-right,rear-left,rear-right,front-center,lfe,side-left,side-right", {0, 1, 4, 5, 2, 3, 6, 7}},
        {"front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right", {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    InitWithTone();
    manager.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        ScopedSink sink("surround", 8, c.map);
        ASSERT_TRUE(manager.SelectDevice({static_cast<int>(manager.GetDevices().size()) - 1, true}, true));
        ASSERT_EQ(PlayoutChannels(), 8u);
        ExpectTones(RecordSound(sink.Monitor(), 8, c.map), 8, c.playoutChannelOf);
        manager.SelectDevice({-1, true}, false);
    }
}
