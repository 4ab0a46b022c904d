// Desktop sound on a private PulseAudio daemon: a second process plays one tone, this process (as the
// room's playout would) another; the capture must hear only the second process.
#include "capture/screen/DesktopAudioCapture.h"
#include "support/AudioTone.h"
#include "support/PulseAudioTestServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryFile>

#include <pulse/channelmap.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Filled by Add on whatever thread the capture calls back from and read by the test's own thread,
// so both sides take the mutex. channels and mask hold what the latest block reported, loud or
// silent.
struct Recording {
    std::mutex mutex;
    std::vector<int16_t> samples;  // interleaved, the loud blocks only
    int channels = 0;
    uint64_t mask = 0;
    int blocks = 0;

    // Only planes[0] is read, because interleaved sound lies in one plane; it must hold frames *
    // channelCount floats. The format has to be float for the cast to make sense, which the
    // callback checks just before it calls this.
    void Add(const std::vector<uint8_t*>& planes, int channelCount, uint64_t channelMask, int frames)
    {
        const auto* data = reinterpret_cast<const float*>(planes[0]);
        std::lock_guard lock(mutex);
        channels = channelCount;
        mask = channelMask;
        ++blocks;
        double energy = 0;
        for (int i = 0; i < frames * channelCount; ++i)
            energy += double(data[i]) * data[i];
        // Mean square over the whole block: 1e-4 is an RMS of 0.01 of full scale. Dropping quieter
        // blocks keeps leading silence out of both the frame count and the pitch measurement. A
        // block of no frames gives 0/0, a NaN that fails this comparison, and then adds no samples
        // below.
        if (energy / (frames * channelCount) < 1e-4)
            return;  // silence before the tones start
        // The clamp comes before the conversion, as a float outside the range of int16_t has no
        // defined result there. Full scale becomes 32767 or -32767.
        for (int i = 0; i < frames * channelCount; ++i)
            samples.push_back(int16_t(std::clamp(data[i], -1.0f, 1.0f) * 32767));
    }
    size_t Frames()
    {
        std::lock_guard lock(mutex);
        // Zero until the first block has set channels, which also avoids dividing by zero. In
        // stereo, 96000 stored samples are 48000 frames, one second of loud sound.
        return channels ? samples.size() / size_t(channels) : 0;
    }
};

struct SinkCase {
    const char* name;
    int channels;
    const char* map;  // PulseAudio's text form, empty for the default sink of the daemon
};

const SinkCase kSinks[] = {
    {"stereo", 2, ""},
    {"mono", 1, "mono"},
    {"5.1", 6, "front-left,front-right,front-center,lfe,rear-left,rear-right"},
};

TEST(DesktopAudioCapture, OnlyOtherProcessesAreHeard)
{
    // Each round builds its sink, capture and player anew. Locals go in reverse order of
    // declaration, so the capture is destroyed before the recording its callback writes to, and
    // both before the extra sink.
    for (const auto& c : kSinks) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PulseAudio::ScopedSink> extra;
        std::string sink = PulseAudio::kNullSink;
        // An empty map means the daemon's standing null sink is used and no extra one is made.
        if (*c.map) {
            sink = std::string("desktop_") + (c.channels == 1 ? "mono" : "surround");
            extra = std::make_unique<PulseAudio::ScopedSink>(sink, c.channels, c.map);
        }
        // Start is given no sink name, so the default has to be in place before the capture
        // starts.
        ASSERT_TRUE(PulseAudio::SetDefaultSink(sink));

        Recording recording;
        DesktopAudioCapture capture;
        ASSERT_TRUE(capture.Start([&](const std::vector<uint8_t*>& planes, int format, int rate, int channels,
                                      uint64_t mask, int frames, int64_t) {
            EXPECT_EQ(format, 3);  // interleaved float
            EXPECT_EQ(rate, 48000);
            recording.Add(planes, channels, mask, frames);
        }));

        // This process's own playback: never part of the desktop's sound.
        std::atomic<bool> playing{true};
        // Chunks of 24000 frames, half a second each at 48 kHz, up to eight of them. The offset i
        // * 24000 lets each chunk carry on where the last one ended, and playing is looked at
        // between chunks, so the thread can stop early.
        std::thread own([&] {
            for (int i = 0; playing && i < 8; ++i)
                PulseAudio::Play(sink, Tone(48000, size_t(c.channels), 1000, 12000, size_t(i) * 24000, 24000),
                                 48000, c.channels);
        });

        // Another application: pacat playing 440 Hz.
        QTemporaryFile tone;
        ASSERT_TRUE(tone.open());
        // Three seconds of tone, against the one second of loud sound awaited below. Samples are
        // 16-bit, hence two bytes each in the write.
        const auto samples = Tone(48000, size_t(c.channels), 440, 12000, 0, 48000 * 3);
        tone.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 2));
        // pacat opens the file by name, so buffered bytes have to reach it before the process
        // starts.
        tone.flush();
        QProcess other;
        QStringList arguments{"--playback", "--raw", "--format=s16le", "--rate=48000",
                              QString("--channels=%1").arg(c.channels), "--device=" + QString::fromStdString(sink)};
        // PulseAudio routes channels by position. With pacat's default layout for six channels the
        // positions could differ from the sink's and the tone would be remixed instead of going
        // straight through.
        if (*c.map)
            arguments << QString("--channel-map=%1").arg(c.map);
        arguments << tone.fileName();
        other.start("pacat", arguments);
        ASSERT_TRUE(other.waitForStarted());

        ASSERT_TRUE(WaitFor([&] { return recording.Frames() >= 48000; }));
        capture.Stop();
        playing = false;
        own.join();
        other.waitForFinished();

        std::lock_guard lock(recording.mutex);
        EXPECT_EQ(recording.channels, c.channels);
        // One bit per speaker: front left 0x1, front right 0x2, front centre 0x4, LFE 0x8, back
        // left 0x10, back right 0x20. Mono counts as front centre, and the six of 5.1 add up to
        // 0x3f.
        EXPECT_EQ(recording.mask, c.channels == 1 ? 0x4u : c.channels == 2 ? 0x3u : 0x3fu);
        for (int channel = 0; channel < c.channels; ++channel) {
            if (c.channels == 6 && channel == 3)
                continue;  // the LFE channel of a null sink carries what it is given, no check of pitch there
            // This process's tone is at 1000 Hz, far outside 440 ± 15.
            EXPECT_NEAR(PulseAudio::ChannelFrequency(recording.samples, c.channels, channel, 48000), 440, 15)
                << "channel " << channel;
        }
    }
    PulseAudio::SetDefaultSink(PulseAudio::kNullSink);
}

TEST(DesktopAudioCapture, ChannelMasks)
{
    struct Case {
        std::vector<int> positions;
        uint64_t mask;
    };
    // Side speakers have bits of their own, 0x200 and 0x400, so this 5.1 layout gives 0x60f and
    // not the 0x3f of the one with rear speakers. A position given twice, or one with no speaker
    // such as AUX0, makes the whole mask 0.
    const Case cases[] = {
        {{PA_CHANNEL_POSITION_MONO}, 0x4},
        {{PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT}, 0x3},
        {{PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
          PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_SIDE_LEFT, PA_CHANNEL_POSITION_SIDE_RIGHT},
         0x60f},
        {{PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_LEFT}, 0},
        {{PA_CHANNEL_POSITION_AUX0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopAudioCapture::ChannelMask(c.positions), c.mask);
}

} // namespace
