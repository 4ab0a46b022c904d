/*
 * Plays a generated 440 Hz tone through AudioResource while the null sink's monitor is recorded,
 * then looks for the tone in the recording. Play names the output and returns the sound's length
 * in milliseconds, or 0 while that is not known.
 */
#include <cstdlib>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "audio/AudioResource.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

using namespace Halvoren;
namespace Pulse = Halvoren::Test::PulseAudio;
using Halvoren::Test::WaitFor;

namespace {

std::string MakeToneFile()
{
    const std::string path = Halvoren::Test::TestHome() + "/tone.wav";
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=1.5:sample_rate=48000 -ac 2 " + path;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

} // namespace

TEST(AudioResource, PlaysOnTheChosenOutputOnly)
{
    AudioResource sound("file://" + MakeToneFile());
    EXPECT_EQ(sound.Play(""), 0);
    EXPECT_EQ(sound.Play("no-such-output"), 0);

    // Recording runs on its own thread and gets a 100 ms head start, so that the beginning of the
    // tone is captured.
    auto recording = std::async(std::launch::async, [] { return Pulse::Record("halvoren_null.monitor", 48000, 2, 1200); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sound.Play(Pulse::kNullSink);
    WaitFor([&] { return recording.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    std::vector<int16_t> samples = recording.get();
    // Skip to where the sound begins.
    size_t start = 0;
    // Steps of two stay on the left sample of each stereo pair, so channel 0 is still the left one
    // in the cut-out. The 48000 samples taken are 24000 frames, half a second.
    while (start < samples.size() && std::abs(samples[start]) < 100)
        start += 2;
    ASSERT_LT(start + 48000, samples.size()) << "the tone reached the sink";
    const std::vector<int16_t> tone(samples.begin() + static_cast<long>(start),
                                    samples.begin() + static_cast<long>(start) + 48000);
    EXPECT_NEAR(Pulse::ChannelFrequency(tone, 2, 0, 48000), 440.0, 5.0);

    // Once loaded, the player knows the length; playing again restarts from the beginning. A
    // loaded machine may take a while to report it.
    int length = 0;
    for (int tries = 0; tries < 50 && length == 0; ++tries) {
        // A condition that is never true turns WaitFor into a 100 ms pause, giving up to about
        // five seconds in all.
        WaitFor([] { return false; }, 100);
        length = sound.Play(Pulse::kNullSink);
    }
    EXPECT_NEAR(length, 1500, 50);
}
