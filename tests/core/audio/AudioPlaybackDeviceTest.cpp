/*
 * Drives the playback device against a PulseAudio test server and checks its return codes together
 * with what the server and the log show. The calls follow one order: pick a sink by index, attach
 * a buffer, InitPlayout, StartPlayout, StopPlayout; preventPlaybackStart and preventPlaybackStop
 * hold back the last two. Sinks that a test adds live in a ScopedSink and are reached at index 2,
 * since 0 is the default entry and 1 the null sink. Server state and the log outlive a single
 * test, so tests put sinks back and often compare log counts with an earlier reading.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioPlaybackDevice.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "support/PulseAudioTestServer.h"

using namespace Halvoren;
using Halvoren::Test::CountLogLines;
using Halvoren::Test::WaitForLogLines;
using namespace Halvoren::Stream;
namespace Pulse = Halvoren::Test::PulseAudio;
using Pulse::ScopedSink;

namespace {

struct Names {
    char name[128];
    char guid[128];
};

Names DeviceName(AudioPlaybackDevice& device, uint16_t index)
{
    // Zeroed first, so a call that fails without writing still leaves terminated strings for the
    // callers to compare.
    Names names{};
    // An ASSERT would not compile here, because it returns without a value; a failure is recorded
    // with its index and the caller goes on.
    EXPECT_EQ(device.PlayoutDeviceName(index, names.name, names.guid), 0) << index;
    return names;
}

} // namespace

class AudioPlaybackDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Many checks count log lines, so the level is lowered before Init has a chance to log.
        Logger::SetFileLogLevel(Logger::Debug);
        LOG(Logger::Info, "Test", "start");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an
        // uninitialised device.
        ASSERT_EQ(device.Init(), RTC::AudioDeviceGeneric::InitStatus::OK);
    }

    // gtest builds a new fixture for each test, so the selected sink and the two prevent flags do
    // not carry over.
    AudioPlaybackDevice device;
};

TEST_F(AudioPlaybackDeviceTest, ListsTheDefaultDeviceFirstAndAgainUnderItsOwnIndex)
{
    // One sink gives two entries: the default alias at 0 and the sink itself at 1. Both carry the
    // same guid, and only the display name gets the prefix.
    EXPECT_EQ(device.PlayoutDevices(), 2);
    Names first = DeviceName(device, 0);
    EXPECT_STREQ(first.name, "Default: HalvorenNull");
    EXPECT_STREQ(first.guid, "halvoren_null");
    Names second = DeviceName(device, 1);
    EXPECT_STREQ(second.name, "HalvorenNull");
    EXPECT_STREQ(second.guid, "halvoren_null");
    Names defaultName{};
    EXPECT_EQ(device.DefaultPlayoutDeviceName(defaultName.name, defaultName.guid), 0);
    EXPECT_STREQ(defaultName.name, "Default: HalvorenNull");

    char name[128];
    // With two entries, 2 is the first index out of range. The next call has a valid index but no
    // name buffer.
    EXPECT_EQ(device.PlayoutDeviceName(2, name, nullptr), -1);
    EXPECT_EQ(device.PlayoutDeviceName(0, nullptr, nullptr), -1);
    EXPECT_EQ(device.RecordingDevices(), 2) << "the microphone, first as the default; monitors are no input devices";

    ScopedSink other("other", 2);
    // The same device sees the new sink without another Init, so the count follows the server: 1
    // alias + 2 sinks = 3.
    ASSERT_EQ(device.PlayoutDevices(), 3);
    EXPECT_STREQ(DeviceName(device, 2).name, "otherSink");
    ASSERT_TRUE(Pulse::SetDefaultSink("other"));
    EXPECT_STREQ(DeviceName(device, 0).name, "Default: otherSink");
    EXPECT_STREQ(DeviceName(device, 0).guid, "other");
    // The default sink is server state and would outlive this test, so it is put back before the
    // added sink goes.
    ASSERT_TRUE(Pulse::SetDefaultSink(Pulse::kNullSink));
}

TEST_F(AudioPlaybackDeviceTest, SelectsOpensAndAnswersChannelQueries)
{
    EXPECT_EQ(device.SetPlayoutDevice(2), -1);
    EXPECT_EQ(CountLogLines("Device index is out of range [0,1]"), 1);
    EXPECT_FALSE(device.SpeakerIsInitialized());

    // Starts as true, so the false expected below can only come from the call.
    bool available = true;
    EXPECT_EQ(device.SurroundSoundPlayoutIsAvailable(17, available), 0);
    EXPECT_FALSE(available);
    EXPECT_FALSE(device.SpeakerIsInitialized()) << "17 channels are refused without opening";

    ASSERT_EQ(device.SetPlayoutDevice(1), 0);
    // The query opens the selected device as a side effect: SpeakerIsInitialized was false before
    // it and is true afterwards.
    EXPECT_EQ(device.StereoPlayoutIsAvailable(available), 0);
    EXPECT_TRUE(available);
    EXPECT_TRUE(device.SpeakerIsInitialized());
    EXPECT_EQ(device.SurroundSoundPlayoutIsAvailable(6, available), 0);
    EXPECT_FALSE(available);
    EXPECT_EQ(CountLogLines("Output device:  | HalvorenNull"), 1);

    ScopedSink wide("wide", 12);
    // Another sink may be chosen while the speaker is open, unlike after InitPlayout, where the
    // selection is refused.
    ASSERT_EQ(device.SetPlayoutDevice(2), 0);
    ASSERT_EQ(device.InitSpeaker(), 0);
    // The limit is the sink's own channel count: 16 passes the general bound that stopped 17, but
    // exceeds the 12 of this sink.
    EXPECT_EQ(device.SurroundSoundPlayoutIsAvailable(16, available), 0);
    EXPECT_FALSE(available);
    EXPECT_EQ(device.SurroundSoundPlayoutIsAvailable(12, available), 0);
    EXPECT_TRUE(available);

    EXPECT_EQ(device.SetSurroundSoundPlayout(17, true), -1);
    EXPECT_EQ(device.SetSurroundSoundPlayout(12, true), 0);
    EXPECT_EQ(device.SurroundSoundPlayout(12, available), 0);
    EXPECT_TRUE(available);
    // The count passed when disabling need not match the one enabled: 12 was on, 6 is switched
    // off, and the device falls back to one channel. That is why the surround query for 1 answers
    // true below.
    EXPECT_EQ(device.SetSurroundSoundPlayout(6, false), 0);
    EXPECT_EQ(device.StereoPlayout(available), 0);
    EXPECT_FALSE(available) << "disabling surround plays mono";
    EXPECT_EQ(device.SurroundSoundPlayout(1, available), 0);
    EXPECT_TRUE(available);
}

TEST_F(AudioPlaybackDeviceTest, VolumeAndMuteReachTheSink)
{
    uint32_t volume = 0;
    EXPECT_EQ(device.SetSpeakerVolume(10), -1) << "no device open";
    EXPECT_EQ(device.SpeakerVolume(volume), -1);
    ASSERT_EQ(device.SetPlayoutDevice(0), 0);
    ASSERT_EQ(device.InitSpeaker(), 0);

    // Pairs of value set and value read back on a scale of 0 to 255. 1000 is clamped to 255, and
    // 128 survives the round trip unchanged. The row at full volume has to stay last, because the
    // pactl check after the loop expects 100%.
    const std::pair<uint32_t, uint32_t> table[] = {{255, 255}, {128, 128}, {0, 0}, {1000, 255}};
    for (auto [set, read] : table) {
        ASSERT_EQ(device.SetSpeakerVolume(set), 0);
        ASSERT_EQ(device.SpeakerVolume(volume), 0);
        EXPECT_EQ(volume, read) << set;
    }
    EXPECT_NE(Pulse::Pactl("get-sink-volume halvoren_null").find("100%"), std::string::npos);

    bool muted = false;
    // The flag holds availability here, not the mute state.
    EXPECT_EQ(device.SpeakerMuteIsAvailable(muted), 0);
    EXPECT_TRUE(muted);
    ASSERT_EQ(device.SetSpeakerMute(true), 0);
    ASSERT_EQ(device.SpeakerMute(muted), 0);
    EXPECT_TRUE(muted);
    // Asks the server itself, so the check does not depend on the device's own idea of its state.
    EXPECT_NE(Pulse::Pactl("get-sink-mute halvoren_null").find("yes"), std::string::npos);
    // Mute belongs to the sink on the shared server, so it is taken back before the test ends.
    ASSERT_EQ(device.SetSpeakerMute(false), 0);
    ASSERT_EQ(device.SpeakerMute(muted), 0);
    EXPECT_FALSE(muted);

    uint32_t limit = 0;
    EXPECT_EQ(device.MaxSpeakerVolume(limit), 0);
    EXPECT_EQ(limit, 255u);
    EXPECT_EQ(device.MinSpeakerVolume(limit), 0);
    EXPECT_EQ(limit, 0u);
}

TEST_F(AudioPlaybackDeviceTest, StartsAndStopsWithTheHandshake)
{
    EXPECT_EQ(device.InitPlayout(), -1) << "no device selected";
    ASSERT_EQ(device.SetPlayoutDevice(0), 0);
    auto buffer = std::make_shared<AudioDeviceBuffer>(nullptr);
    device.AttachAudioBuffer(buffer);
    // Attaching after the selection hands the buffer the format of the chosen device, before
    // InitPlayout has run.
    EXPECT_EQ(buffer->PlayoutSampleRate(), 48000u);
    EXPECT_EQ(buffer->PlayoutChannels(), 2u);

    ASSERT_EQ(device.InitPlayout(), 0);
    EXPECT_TRUE(device.PlayoutIsInitialized());
    EXPECT_EQ(device.SetPlayoutDevice(1), -1) << "refused while playout is initialised";

    // preventPlaybackStart is in force on a new device: although playout is initialised, the start
    // fails until the flag is cleared below.
    EXPECT_EQ(device.StartPlayout(), -1);
    EXPECT_EQ(CountLogLines("Playback cannot be started"), 1);
    EXPECT_FALSE(device.Playing());

    device.preventPlaybackStart = false;
    ASSERT_EQ(device.StartPlayout(), 0);
    EXPECT_TRUE(device.Playing());
    EXPECT_EQ(device.StartPlayout(), 0) << "already playing";
    EXPECT_EQ(device.Terminate(), -1) << "refused while playing";

    // Without a transport the buffer has nothing new: the device plays silence.
    const auto recorded = Pulse::Record("halvoren_null.monitor", 48000, 2, 300);
    // An empty recording would prove nothing about silence, so it is ruled out before the level is
    // measured.
    ASSERT_FALSE(recorded.empty());
    EXPECT_LT(Pulse::ChannelLevel(recorded, 2, 0), 1e-4);
    EXPECT_TRUE(WaitForLogLines("Invalid audio transport", 1));

    device.preventPlaybackStop = true;
    // A refused stop leaves the device playing, so the same call can succeed once the flag is
    // cleared.
    EXPECT_EQ(device.StopPlayout(), -1);
    EXPECT_EQ(CountLogLines("Playback cannot be stopped"), 1);
    device.preventPlaybackStop = false;

    // Read just before the stop, so that only the lines this stop adds are counted.
    const int stoppedBefore = CountLogLines("Playback stopped");
    ASSERT_EQ(device.StopPlayout(), 0);
    EXPECT_EQ(CountLogLines("Playback stopped"), stoppedBefore + 2) << "the callback stopped itself, then StopPlayout";
    EXPECT_EQ(CountLogLines("Timed out stopping render IOProc"), 0);
    EXPECT_FALSE(device.Playing());
    EXPECT_FALSE(device.PlayoutIsInitialized());
    // Stopping also drops the initialisation. The start fails for that reason now, as
    // preventPlaybackStart is still false.
    EXPECT_EQ(device.StartPlayout(), -1);
    EXPECT_EQ(CountLogLines("Playback isn't initialized"), 1);

    // And again, as every start follows a fresh initialisation.
    ASSERT_EQ(device.InitPlayout(), 0);
    ASSERT_EQ(device.StartPlayout(), 0);
    ASSERT_EQ(device.StopPlayout(), 0);
    EXPECT_EQ(device.Terminate(), 0);
    EXPECT_FALSE(device.Initialized());
}

TEST_F(AudioPlaybackDeviceTest, RemovedDeviceStopsTheWorkerAndStopsWithoutWaiting)
{
    ScopedSink doomed("doomed", 2);
    ASSERT_EQ(device.SetPlayoutDevice(2), 0);
    device.AttachAudioBuffer(std::make_shared<AudioDeviceBuffer>(nullptr));
    ASSERT_EQ(device.InitPlayout(), 0);
    device.preventPlaybackStart = false;
    ASSERT_EQ(device.StartPlayout(), 0);
    // Gives the stream time to run, so that the sink disappears under active playback and not
    // during the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The log is the whole run's: earlier tests' removals and stops wrote these lines too.
    const int removals = CountLogLines("Render device is not alive (probably removed)");
    const int workerStops = CountLogLines("Device no longer alive, stopping transport copy worker");
    // Unloads the sink ahead of the ScopedSink's own end of scope, while the device is still
    // playing on it.
    doomed.Unload();
    // Waits for one line more than the earlier count, since the removal is noticed asynchronously.
    // StopPlayout comes only after both the device and its copy worker have reacted.
    ASSERT_TRUE(WaitForLogLines("Render device is not alive (probably removed)", removals + 1));
    ASSERT_TRUE(WaitForLogLines("Device no longer alive, stopping transport copy worker", workerStops + 1));
    ASSERT_EQ(device.StopPlayout(), 0);
    EXPECT_EQ(CountLogLines("Playback uninitialized (output device)"), 1);
    EXPECT_EQ(CountLogLines("Timed out stopping render IOProc"), 0);
    EXPECT_FALSE(device.Playing());
}

// A stop right after the sink stopped asking for data: suspended, or removed before the device heard of
// it. The stream's write callbacks do not come again, and the stop must not wait for them.
TEST_F(AudioPlaybackDeviceTest, StopsWithoutWaitingForASinkThatAsksForNothing)
{
    const struct {
        const char* sink;
        // A plain function pointer, so the lambdas below cannot capture and get the sink as an
        // argument. In the pactl command, "suspended" is the sink's name; empty output counts as
        // success.
        bool (*silence)(ScopedSink& sink);
    } cases[] = {
        {"suspended", [](ScopedSink&) { return Pulse::Pactl("suspend-sink suspended 1").empty(); }},
        {"removed", [](ScopedSink& sink) { sink.Unload(); return true; }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.sink);
        ScopedSink quiet(test.sink, 2);
        // Each case plays on a device of its own, closed before its sink goes.
        AudioPlaybackDevice playing;
        ASSERT_EQ(playing.Init(), RTC::AudioDeviceGeneric::InitStatus::OK);
        ASSERT_EQ(playing.SetPlayoutDevice(2), 0);
        // Confirms that index 2 really is the sink about to be silenced; otherwise the stop would
        // be tested on a stream that still gets its callbacks.
        ASSERT_STREQ(DeviceName(playing, 2).guid, test.sink);
        playing.AttachAudioBuffer(std::make_shared<AudioDeviceBuffer>(nullptr));
        ASSERT_EQ(playing.InitPlayout(), 0);
        playing.preventPlaybackStart = false;
        ASSERT_EQ(playing.StartPlayout(), 0);

        const int timeouts = CountLogLines("Timed out stopping render IOProc");
        // The stop follows at once, without a pause, because a delay would give the device time to
        // hear of the change and take the other path.
        ASSERT_TRUE(test.silence(quiet));
        ASSERT_EQ(playing.StopPlayout(), 0);
        EXPECT_EQ(CountLogLines("Timed out stopping render IOProc"), timeouts);
        EXPECT_FALSE(playing.Playing());
        EXPECT_FALSE(playing.PlayoutIsInitialized());
    }
}

TEST_F(AudioPlaybackDeviceTest, SurroundSinkGetsItsChannelMap)
{
    // This sink has its rear pair at positions 2 and 3 and centre and lfe at 4 and 5. The expected
    // map 0 1 4 5 2 3 6 7 exchanges those two pairs and leaves fronts and sides alone. It is its
    // own inverse, so it reads the same from source to sink and from sink to source.
    ScopedSink surround("surround", 8, "front-left,front-right,rear-left,rear-right,front-center,lfe,side-left,side-right");
    ASSERT_EQ(device.SetPlayoutDevice(2), 0);
    bool available = false;
    ASSERT_EQ(device.SurroundSoundPlayoutIsAvailable(8, available), 0);
    ASSERT_TRUE(available);
    // Eight channels must be chosen before InitPlayout, after which the mapping is read.
    ASSERT_EQ(device.SetSurroundSoundPlayout(8, true), 0);
    ASSERT_EQ(device.InitPlayout(), 0);
    const auto mapping = device.CurrentChannelMapping();
    EXPECT_TRUE(mapping.useMap);
    EXPECT_EQ(std::vector<int>(mapping.map.begin(), mapping.map.begin() + 8),
              (std::vector<int>{0, 1, 4, 5, 2, 3, 6, 7}));
    EXPECT_EQ(CountLogLines("Output channel map: 0 1 4 5 2 3 6 7 "), 1);
    EXPECT_EQ(CountLogLines("Output channel layout: 1 2 33 34 3 4 5 6 "), 1);
}

TEST_F(AudioPlaybackDeviceTest, DestroyingAPlayingDeviceStopsItFirst)
{
    auto playing = std::make_unique<AudioPlaybackDevice>();
    ASSERT_EQ(playing->Init(), RTC::AudioDeviceGeneric::InitStatus::OK);
    ASSERT_EQ(playing->SetPlayoutDevice(0), 0);
    playing->AttachAudioBuffer(std::make_shared<AudioDeviceBuffer>(nullptr));
    ASSERT_EQ(playing->InitPlayout(), 0);
    playing->preventPlaybackStart = false;
    // With this flag set StopPlayout returns -1, so the destructor has to end playback in spite of
    // it.
    playing->preventPlaybackStop = true;
    ASSERT_EQ(playing->StartPlayout(), 0);
    playing.reset();
    // Reaching this line is the result: the destructor returned without a crash or a hang.
    SUCCEED();
}
