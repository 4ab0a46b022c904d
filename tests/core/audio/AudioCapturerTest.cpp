#include <atomic>
#include <cmath>
#include <thread>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioCaptureWorker.h"
#include "audio/AudioCapturer.h"
#include "audio/AudioSegment.h"
#include "capture/StreamCapture.h"
#include "support/AudioTone.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Stream;
namespace Pulse = Halvoren::Test::PulseAudio;
using Halvoren::Test::WaitFor;

namespace {

// A capture that keeps every block it is given (copied as s16 when it is s16).
class RecordingCapture : public Halvoren::Test::TestCapture {
public:
    void BroadcastAudio(const AudioSegment& segment, bool force) override
    {
        std::lock_guard lock(mutex);
        segments.push_back(segment);
        forced = forced || force;
        if (segment.sampleFormat == AV_SAMPLE_FMT_S16) {
            const auto* data = reinterpret_cast<const int16_t*>(segment.planes[0]);
            samples.insert(samples.end(), data, data + segment.sampleCount * segment.channelCount);
        }
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return segments.size();
    }

    std::mutex mutex;
    std::vector<AudioSegment> segments;
    std::vector<int16_t> samples;
    bool forced = false;
};

int MicrophoneIndex()
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (int i = 0; i < inputs.size(); ++i)
        if (inputs[i].id() == QByteArray(Pulse::kMicrophone))
            return i;
    return -1;
}

std::vector<int16_t> CapturerTone(double frequency, int milliseconds)
{
    return Halvoren::Test::Tone(48000, 2, frequency, 8000, 0, size_t(48 * milliseconds));
}


} // namespace

TEST(AudioCaptureWorker, ChannelConfigurationTable)
{
    const std::pair<uint32_t, uint64_t> table[] = {{0x6, 0x3},     {0x8, 0x4},     {0xe, 0x7},
                                                   {0x16, 0xb},    {0x1e, 0xf},    {0x6e, 0x607},
                                                   {0x7e, 0x60f},  {0xc6e, 0x637}, {0xc7e, 0x63f},
                                                   {0x2, 0}};
    for (auto [qt, ffmpeg] : table)
        EXPECT_EQ(AudioCaptureWorker::FFmpegMaskForChannelConfig(static_cast<QAudioFormat::ChannelConfig>(qt)), ffmpeg)
            << std::hex << qt;
}

TEST(AudioCapturer, DeliversATonePlayedIntoTheSinkIn10MsBlocks)
{
    const int monitor = MicrophoneIndex();
    ASSERT_GE(monitor, 0) << "the test microphone is an audio input";

    RecordingCapture capture;
    AudioCapturer capturer(&capture);
    AudioCaptureSettings settings;
    settings.sourceID = monitor;
    settings.sampleRate = StreamAudioSampleRate48000;
    settings.channelLayout = StreamAudioChannelLayoutStereo;
    capturer.Start(settings);
    EXPECT_EQ(capture.GetAudioSampleRate(), 48000) << "unset rate taken from the device";
    EXPECT_EQ(capture.GetAudioChannelLayout(), StreamAudioChannelLayoutStereo);

    std::thread player([] { Pulse::Play(Pulse::kNullSink, CapturerTone(1000, 1500), 48000, 2); });
    EXPECT_TRUE(WaitFor([&] { return capture.Count() >= 100; }, 5000));
    player.join();
    capturer.Stop();
    const size_t afterStop = capture.Count();

    std::lock_guard lock(capture.mutex);
    ASSERT_GE(capture.segments.size(), 100u);
    for (size_t i = 0; i < capture.segments.size(); ++i) {
        const AudioSegment& segment = capture.segments[i];
        EXPECT_EQ(segment.sampleRate, 48000);
        EXPECT_EQ(segment.channelCount, 2);
        EXPECT_EQ(segment.channelMask, AV_CH_LAYOUT_STEREO);
        EXPECT_EQ(segment.sampleCount, 480);
        EXPECT_GT(segment.timestamp, 0);
    }
    EXPECT_FALSE(capture.forced);
    // The tone is somewhere in what was captured: find its loudest stretch.
    std::vector<int16_t> loud;
    for (size_t f = 0; f + 1 < capture.samples.size(); f += 2)
        if (std::abs(capture.samples[f]) > 0 || !loud.empty())
            loud.insert(loud.end(), {capture.samples[f], capture.samples[f + 1]});
    ASSERT_GT(loud.size(), 48000u);
    loud.resize(48000);
    EXPECT_NEAR(Pulse::ChannelFrequency(loud, 2, 0, 48000), 1000.0, 10.0);
    EXPECT_GT(Pulse::ChannelLevel(loud, 2, 1), 0.1);
    EXPECT_EQ(capture.segments.size(), afterStop) << "nothing after Stop";
}

TEST(AudioCapturer, DeliveryOffDropsDataAndABadSourceCapturesNothing)
{
    RecordingCapture capture;
    {
        AudioCapturer capturer(&capture);
        AudioCaptureSettings settings;
        settings.sourceID = MicrophoneIndex();
        capturer.Start(settings);
        capturer.SetCaptureEnabled(false);
        std::thread player([] { Pulse::Play(Pulse::kNullSink, CapturerTone(500, 300), 48000, 2); });
        player.join();
        WaitFor([] { return false; }, 200);
        EXPECT_EQ(capture.Count(), 0u);
        capturer.SetCaptureEnabled(true);
        EXPECT_TRUE(WaitFor([&] { return capture.Count() > 5; }, 3000)) << "delivery resumes";
    }

    RecordingCapture other;
    AudioCapturer capturer(&other);
    AudioCaptureSettings settings;
    settings.sourceID = 1000;
    capturer.Start(settings);
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_EQ(other.GetAudioSampleRate(), StreamAudioSampleRateNone);
}
