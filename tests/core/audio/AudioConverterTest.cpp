/*
 * Runs AudioConverter on real libavutil frames and checks the samples that come out. The
 * converting tests fill a frame with a constant level per channel, call InitFilter with source and
 * target parameters, then pass the frame to FilterFrame, which leaves its result in that same
 * frame. Graph rebuilds are observed by counting the log line "Source channel layout". Expected
 * levels rest on two volumes: 0.75 leaves samples unchanged, and 0.5 scales them by 0.1.
 */
#include <cmath>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioConverter.h"
#include "log/Logger.h"
#include "support/LogTail.h"

using namespace Halvoren;
using Halvoren::Test::CountLogLines;

namespace {

struct FrameDeleter {
    // av_frame_free takes the address of a pointer and nulls it; here that is only the parameter's
    // copy, which is enough because unique_ptr is done with its own pointer by then.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A stereo frame whose left channel holds `left` and right `right`, in the given float or s16 format.
FramePtr MakeFrame(AVSampleFormat format, int rate, int samples, float left, float right)
{
    FramePtr frame(av_frame_alloc());
    // Format, sample count and channel layout must be set before av_frame_get_buffer, which sizes
    // the sample planes from them.
    frame->format = format;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_channel_layout_from_mask(&frame->ch_layout, AV_CH_LAYOUT_STEREO);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    for (int i = 0; i < samples; ++i) {
        // FLTP is planar, one plane per channel, so left goes to data[0] and right to data[1]. The
        // s16 branch is interleaved: both channels share data[0], left at even and right at odd
        // indices.
        if (format == AV_SAMPLE_FMT_FLTP) {
            reinterpret_cast<float*>(frame->data[0])[i] = left;
            reinterpret_cast<float*>(frame->data[1])[i] = right;
        } else {
            // Levels must stay within -1 to 1 to fit int16_t. The cast truncates: 0.25 * 32767 =
            // 8191.75 is stored as 8191.
            reinterpret_cast<int16_t*>(frame->data[0])[2 * i] = static_cast<int16_t>(left * 32767);
            reinterpret_cast<int16_t*>(frame->data[0])[2 * i + 1] = static_cast<int16_t>(right * 32767);
        }
    }
    return frame;
}

const AVChannelLayout kStereo = AV_CHANNEL_LAYOUT_STEREO;

} // namespace

class AudioConverterTest : public testing::Test {
protected:
    void SetUp() override
    {
        Logger::SetFileLogLevel(Logger::Debug);
        LOG(Logger::Info, "Test", "start");
    }
};

TEST_F(AudioConverterTest, RebuildsOnlyWhenAParameterChanges)
{
    AudioConverter converter;
    EXPECT_FALSE(converter.SetVolume(0.5f)) << "never built";
    // Later counts are compared with this baseline, so lines already in the log do not matter.
    const int before = CountLogLines("Source channel layout");
    EXPECT_EQ(CountLogLines("Source channel layout"), before);

    ASSERT_TRUE(converter.InitFilter(AV_SAMPLE_FMT_S16, 48000, StreamAudioSampleRate48000, &kStereo,
                                     StreamAudioChannelLayoutStereo, "", 0.75f));
    ASSERT_TRUE(converter.InitFilter(AV_SAMPLE_FMT_S16, 48000, StreamAudioSampleRate48000, &kStereo,
                                     StreamAudioChannelLayoutStereo, "", 0.75f));
    // Two identical InitFilter calls add one line: the second finds the graph already built for
    // these parameters and still returns true.
    EXPECT_EQ(CountLogLines("Source channel layout"), before + 1);

    auto frame = MakeFrame(AV_SAMPLE_FMT_S16, 48000, 480, 0.25f, 0.25f);
    ASSERT_TRUE(converter.FilterFrame(frame.get()));
    // Index 100 in interleaved stereo is the left sample of frame 50.
    const int16_t unity = reinterpret_cast<int16_t*>(frame->data[0])[100];
    EXPECT_NEAR(unity, 0.25 * 32767, 2);

    // Only the gain changes: rebuilt once more, -20 dB.
    ASSERT_TRUE(converter.SetVolume(0.5f));
    EXPECT_EQ(CountLogLines("Source channel layout"), before + 2);
    // A new frame is needed because the previous one now holds filter output rather than the test
    // input.
    frame = MakeFrame(AV_SAMPLE_FMT_S16, 48000, 480, 0.25f, 0.25f);
    ASSERT_TRUE(converter.FilterFrame(frame.get()));
    // -20 dB is a factor of 0.1, so 8191 becomes about 819.
    EXPECT_NEAR(reinterpret_cast<int16_t*>(frame->data[0])[100], 0.025 * 32767, 2);
    EXPECT_EQ(frame->ch_layout.nb_channels, 2);

    // After a clean-up the same parameters build a graph again instead of claiming one is there.
    converter.CleanUp();
    EXPECT_FALSE(converter.FilterFrame(frame.get()));
    // 0.5f repeats the volume set last, so all parameters equal those of the graph that was just
    // dropped.
    EXPECT_TRUE(converter.InitFilter(AV_SAMPLE_FMT_S16, 48000, StreamAudioSampleRate48000, &kStereo,
                                     StreamAudioChannelLayoutStereo, "", 0.5f));
    frame = MakeFrame(AV_SAMPLE_FMT_S16, 48000, 480, 0.25f, 0.25f);
    EXPECT_TRUE(converter.FilterFrame(frame.get()));
}

TEST_F(AudioConverterTest, RefusesIncompleteParameters)
{
    AudioConverter converter;
    // A zeroed layout has no channels and is not valid, which makes it a different case from the
    // null pointer in the last row.
    const AVChannelLayout invalid{};
    struct Case {
        int format, rate, target, layout;
        const AVChannelLayout* input;
    };
    // Each row spoils one field of {S16, 48000, 48000, 2, &kStereo}, so a refusal can be traced to
    // that field. Layouts 0 and -1 are refused, unlike the unlisted layout 3 in the next test,
    // which falls back to stereo.
    const Case cases[] = {
        {AV_SAMPLE_FMT_NONE, 48000, 48000, 2, &kStereo}, {AV_SAMPLE_FMT_S16, 0, 48000, 2, &kStereo},
        {AV_SAMPLE_FMT_S16, 48000, 0, 2, &kStereo},      {AV_SAMPLE_FMT_S16, 48000, 48000, -1, &kStereo},
        {AV_SAMPLE_FMT_S16, 48000, 48000, 0, &kStereo},  {AV_SAMPLE_FMT_S16, 48000, 48000, 2, &invalid},
        {AV_SAMPLE_FMT_S16, 48000, 48000, 2, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(converter.InitFilter(c.format, c.rate, static_cast<StreamAudioSampleRate>(c.target), c.input,
                                          static_cast<StreamAudioChannelLayout>(c.layout), "", 0.75f));
}

TEST_F(AudioConverterTest, ConvertsRateFormatAndLayout)
{
    AudioConverter converter;
    // Layout 3 is no stream layout: the output is stereo.
    ASSERT_TRUE(converter.InitFilter(AV_SAMPLE_FMT_FLTP, 44100, StreamAudioSampleRate48000, &kStereo,
                                     static_cast<StreamAudioChannelLayout>(3), "", 0.75f));
    int produced = 0;
    for (int block = 0; block < 10; ++block) {
        auto frame = MakeFrame(AV_SAMPLE_FMT_FLTP, 44100, 441, 0.5f, -0.5f);
        frame->pts = block * 441;
        if (!converter.FilterFrame(frame.get()))
            continue; // the resampler may hold the first block back
        EXPECT_EQ(frame->format, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(frame->sample_rate, 48000);
        EXPECT_EQ(frame->ch_layout.nb_channels, 2);
        const auto* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
        const int middle = frame->nb_samples / 2;
        // The first outputs may still carry the resampler's onset, so levels are checked from the
        // fourth block on, and in the middle of the block. Opposite signs on the two channels
        // would expose a swap or a downmix.
        if (block > 2) {
            EXPECT_NEAR(samples[2 * middle], 16384, 40);
            EXPECT_NEAR(samples[2 * middle + 1], -16384, 40);
        }
        produced += frame->nb_samples;
    }
    // Ten blocks of 441 samples at 44100 Hz last 100 ms, or 4800 samples at 48000 Hz. The bound
    // leaves 800 for what the resampler still holds.
    EXPECT_GT(produced, 4000);
}

TEST_F(AudioConverterTest, ChannelMapSwapsBeforeTheGain)
{
    AudioConverter converter;
    ASSERT_TRUE(converter.InitFilter(AV_SAMPLE_FMT_S16, 48000, StreamAudioSampleRate48000, &kStereo,
                                     StreamAudioChannelLayoutStereo, "1|0", 0.5f));
    auto frame = MakeFrame(AV_SAMPLE_FMT_S16, 48000, 480, 0.5f, 0.0f);
    ASSERT_TRUE(converter.FilterFrame(frame.get()));
    const auto* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
    // The map "1|0" feeds output left from input right, which is silent. Input left at 0.5 arrives
    // on the right, scaled by 0.1 to 0.05, about 1638.
    EXPECT_EQ(samples[200], 0);
    EXPECT_NEAR(samples[201], 0.05 * 32767, 2);

    // A map the filter rejects keeps the working graph.
    EXPECT_FALSE(converter.InitFilter(AV_SAMPLE_FMT_S16, 48000, StreamAudioSampleRate48000, &kStereo,
                                      StreamAudioChannelLayoutStereo, "nonsense-map", 0.5f));
    frame = MakeFrame(AV_SAMPLE_FMT_S16, 48000, 480, 0.5f, 0.0f);
    ASSERT_TRUE(converter.FilterFrame(frame.get()));
    // Silence on the left shows that the swapping graph is still in use; without the map this
    // sample would be near 1638.
    EXPECT_EQ(reinterpret_cast<const int16_t*>(frame->data[0])[200], 0);
}
