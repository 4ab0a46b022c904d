// Echo cancellation end to end: the room's playout plays speech into the test sound server's null
// sink, whose monitor is the microphone a participant capture records through the audio capturer.
// With echo cancellation the published audio is much quieter than without.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include "audio/AudioCapturer.h"
#include "audio/AudioPlaybackDeviceManager.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "capture/AudioPlaybackSink.h"
#include "rtc/audio/AudioTransport.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestCapture.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// The engine's own mix is silent: the speech comes from a mixer source.
struct SilentTransport : RTC::AudioTransport {
    // Recorded blocks are ignored and answered with 0, since the level is measured at the
    // capture's own sink.
    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t, int32_t, uint32_t, bool,
                                    uint32_t&) override
    {
        return 0;
    }
    int32_t NeedMorePlayData(size_t samples, size_t bytes, size_t channels, uint32_t, void* data, size_t& out, int64_t*,
                             int64_t*) override
    {
        std::memset(data, 0, samples * bytes * channels);
        // Reports the whole request as filled, so the zeros count as a complete mix and not as a
        // shortfall.
        out = samples;
        return 0;
    }
    void PullRenderData(int bits, int, size_t channels, size_t frames, void* data, int64_t*, int64_t*) override
    {
        // Bits are per sample, so 16 bits, 2 channels and 480 frames clear 2 * 2 * 480 = 1920
        // bytes.
        std::memset(data, 0, size_t(bits / 8) * channels * frames);
    }
};

// espeak-ng's speech as 48 kHz mono samples.
std::vector<int16_t> Speech()
{
    const std::string wav = TestHome() + "/speech.wav";
    const std::string raw = TestHome() + "/speech.raw";
    // The && makes the shell's status non-zero when either tool fails, which turns into an empty
    // result that the test's length check rejects.
    const std::string command = "espeak-ng -s 150 -w '" + wav +
                                "' 'The quick brown fox jumps over the lazy dog. Halvoren checks its echo canceller "
                                "with a sentence that keeps talking for a while, so the filter can learn the room.' && "
                                "sox '" + wav + "' -r 48000 -c 1 -b 16 -e signed-integer -t raw '" + raw + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream file(raw, std::ios::binary);
    const std::vector<char> bytes {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Integer division drops an odd last byte, and the copy below then moves whole samples only.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Position of the device in Qt's current input list, which the capture takes as its sourceID; -1
// when no device has the id.
int InputIndex(const char* id)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (int i = 0; i < inputs.size(); ++i)
        if (inputs[i].id() == QByteArray(id))
            return i;
    return -1;
}

// The level of what the capture publishes, over the blocks after a warm-up.
struct LevelSink : RTC::AudioTrackSinkInterface {
    void OnData(const void* data, int bits, int, size_t channels, size_t frames) override
    {
        // Blocks of another sample size count neither as warm-up nor towards the level.
        if (bits != 16)
            return;
        const auto* samples = static_cast<const int16_t*>(data);
        std::lock_guard lock(mutex);
        // The counter runs on through the warm-up, so the 801st block is the first one summed.
        if (++blocks <= kWarmUpBlocks)
            return;
        for (size_t i = 0; i < channels * frames; ++i)
            sum += double(samples[i]) * samples[i];
        count += channels * frames;
    }
    double LevelDB()
    {
        std::lock_guard lock(mutex);
        // Ten times the log of the mean square equals 20 log10 of the RMS in sample units: an RMS
        // of 100 gives 40 dB. The 1e-9 keeps pure silence finite at -90 dB, and -200 marks that
        // nothing was measured.
        return count ? 10 * std::log10(sum / double(count) + 1e-9) : -200;
    }
    int Blocks()
    {
        std::lock_guard lock(mutex);
        return blocks;
    }
    static constexpr int kWarmUpBlocks = 800; // 8 s for the canceller to learn the echo path
    // Guards the counters below, because the test polls Blocks() while audio is still arriving.
    std::mutex mutex;
    int blocks = 0;
    double sum = 0;
    size_t count = 0;
};

// Plays the speech into the room's playout in real time, 10 ms at a time, while it lives.
class Talker {
public:
    // The thread works on references to the sink and the speech, so both must outlive the Talker.
    // The speech must hold at least one block of 480 samples, or the wrap-around would divide by
    // zero.
    Talker(Stream::AudioPlaybackSink& sink, const std::vector<int16_t>& speech)
        : thread_([this, &sink, &speech] {
              // Deadlines advance from a fixed start, so time spent in OnData doesn't add up to
              // drift.
              auto next = std::chrono::steady_clock::now();
              // The wrap length is rounded down to whole blocks, so a read never passes the end:
              // 1000 samples give 960, and the offset goes 0, 480, 0.
              for (size_t at = 0; running_; at = (at + 480) % (speech.size() / 480 * 480)) {
                  sink.OnData(speech.data() + at, 16, 48000, 1, 480);
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~Talker()
    {
        // Must come before the join, which would otherwise wait forever.
        running_ = false;
        thread_.join();
    }

private:
    // Declared before the thread, since members are initialised in this order and the thread reads
    // the flag as soon as it starts.
    std::atomic<bool> running_ {true};
    std::thread thread_;
};

double PublishedLevel(bool echoCancellation, int microphone, const std::vector<int16_t>& speech)
{
    TestCapture capture;
    capture.settings.audio.sourceID = microphone;
    capture.settings.audio.sampleRate = StreamAudioSampleRate48000;
    capture.settings.audio.channelLayout = StreamAudioChannelLayoutMono;
    capture.settings.audio.enableEchoCancellation = echoCancellation;
    capture.ApplySettings(capture.settings);
    LevelSink level;
    capture.AddBroadcastSink(&level);

    const auto manager = Stream::AudioPlaybackDeviceManager::Instance();
    Stream::AudioPlaybackSink voice;
    manager->AddSource(&voice);
    {
        // Speech is already playing when recording starts. At the end of this scope the capturer
        // goes first and the talker is joined next, both before the voice leaves the manager.
        Talker talker(voice, speech);
        Stream::AudioCapturer capturer(&capture);
        capturer.Start(capture.settings.audio);
        // 1300 blocks of 10 ms take about 13 s, well inside the 30 s limit. A timeout is recorded
        // without leaving the function, so the clean-up below still runs.
        EXPECT_TRUE(WaitFor([&] { return level.Blocks() >= LevelSink::kWarmUpBlocks + 500; }, 30000));
        capturer.Stop();
    }
    manager->RemoveSource(&voice);
    capture.RemoveSink(&level);
    return level.LevelDB();
}

TEST(EchoCancellationTest, CancellingMakesThePublishedEchoTenDecibelsQuieter)
{
    const auto speech = Speech();
    ASSERT_GT(speech.size(), 48000u * 3) << "espeak-ng and sox make the speech";
    const int microphone = InputIndex(PulseAudio::kMicrophone);
    ASSERT_GE(microphone, 0);

    const auto manager = Stream::AudioPlaybackDeviceManager::Instance();
    ASSERT_TRUE(manager->Init());
    SilentTransport transport;
    // The module keeps being called back through this pointer, so the transport has to stay alive
    // until Deinit at the end.
    ASSERT_EQ(manager->AudioDeviceModule()->RegisterAudioCallback(&transport), 0);
    manager->StartIfNeeded();
    ASSERT_TRUE(manager->SelectDevice({1, true}, false));

    const double off = PublishedLevel(false, microphone, speech);
    const double on = PublishedLevel(true, microphone, speech);
    std::printf("published echo: %.1f dB without cancellation, %.1f dB with\n", off, on);
    // Without this check a microphone that hears nothing could make the comparison meaningless. 40
    // dB is an RMS of 100 sample units.
    EXPECT_GT(off, 40.0) << "the microphone hears the speech";
    // 10 dB less means at most a tenth of the power.
    EXPECT_GE(off - on, 10.0);
    manager->Deinit();
}

} // namespace
} // namespace Halvoren::Test
