/*
 * Checks the stateless conversions of AudioUtils with tables of input and expected output: volume
 * scales, rounding to supported rates and channel counts, and translation to FFmpeg layouts. The
 * tables concentrate on the borders and on values outside the valid range.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "audio/AudioUtils.h"

using namespace Halvoren;

TEST(AudioUtils, VolumeScale)
{
    struct Case {
        double position, db, gain;
    };
    // The dB value is linear, 80 * (position - 0.75): 0.5 gives -20, and -0.1 runs on to -68
    // without a clamp. Gain is 10^(dB / 20), so 20 dB gives 10, except that position 0 and below
    // are fully silent instead of 0.001.
    const Case cases[] = {{0.75, 0.0, 1.0}, {1.0, 20.0, 10.0}, {0.5, -20.0, 0.1}, {0.0, -60.0, 0.0}, {-0.1, -68.0, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(AudioUtils::ConvertVolumePositionToDB(c.position), c.db) << c.position;
        EXPECT_NEAR(AudioUtils::ConvertVolumePositionToGain(c.position), c.gain, 1e-12) << c.position;
    }
    EXPECT_EQ(AudioUtils::ConvertVolumePositionToGain(0.0), 0.0);
    EXPECT_DOUBLE_EQ(AudioUtils::GetDefaultVolumePosition(), 0.75);
    EXPECT_DOUBLE_EQ(AudioUtils::GetMinGainDB(), -60.0);
    EXPECT_DOUBLE_EQ(AudioUtils::GetMaxGainDB(), 20.0);
}

TEST(AudioUtils, AverageVolume)
{
    // The mean, (-70 - 30 + 10) / 3 = -30, lies halfway between -60 and 0. An empty list gives 0
    // and not a division by zero.
    EXPECT_FLOAT_EQ(AudioUtils::CalculateAverageVolume({-70, -30, 10}, -60, 0), 0.5f);
    EXPECT_FLOAT_EQ(AudioUtils::CalculateAverageVolume({}, -60, 0), 0.0f);
    EXPECT_FLOAT_EQ(AudioUtils::CalculateAverageVolume({-15}, -60, 0), 0.75f);
}

TEST(AudioUtils, SupportedRatesAndLayouts)
{
    // Everything up to 44100 maps to 44100; a single hertz more moves to 48000, which is also the
    // ceiling.
    const std::pair<int, int> rates[] = {{-1, 44100}, {0, 44100}, {32000, 44100}, {44100, 44100},
                                         {44101, 48000}, {48000, 48000}, {96000, 48000}};
    for (auto [in, out] : rates)
        EXPECT_EQ(AudioUtils::GetClosestSupportedSampleRate(in), out) << in;

    // Counts round up to the next of 1, 2, 6 and 8, so 3 becomes 6 and 7 becomes 8. Below 1 the
    // answer is 1, above 8 it stays 8.
    const std::pair<int, int> counts[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 6},
                                          {4, 6}, {6, 6}, {7, 8}, {8, 8}, {16, 8}};
    for (auto [in, out] : counts) {
        EXPECT_EQ(AudioUtils::GetClosestSupportedChannelLayoutForCount(in), out) << in;
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, std::max(in, 1));
        // Counts below 1 have no layout of their own, so they are checked by number only.
        if (in >= 1) {
            EXPECT_EQ(AudioUtils::GetClosestSupportedChannelLayout(&layout), out) << in;
        }
        av_channel_layout_uninit(&layout);
    }

    // Unlike the rounding above, layout values must match exactly: 3 and 4 count as "Other" with
    // no channels.
    const std::tuple<int, int, const char*> layouts[] = {{-1, 0, "Other"}, {0, 0, "None"}, {1, 1, "Mono"},
                                                        {2, 2, "Stereo"}, {3, 0, "Other"}, {4, 0, "Other"},
                                                        {6, 6, "5.1"}, {8, 8, "7.1"}};
    for (auto [layout, channels, name] : layouts) {
        const auto value = static_cast<StreamAudioChannelLayout>(layout);
        EXPECT_EQ(AudioUtils::GetChannelCountForLayout(value), channels) << layout;
        EXPECT_EQ(AudioUtils::GetAudioChannelLayoutName(value), name) << layout;
    }
}

TEST(AudioUtils, FFmpegLayouts)
{
    // Each mask has one bit per speaker, so its bit count equals the channel count. 0x63f is the
    // 0x3f of 5.1 plus the two side speakers, 0x600.
    const std::pair<int, uint64_t> table[] = {{1, 0x4}, {2, 0x3}, {6, 0x3f}, {8, 0x63f}};
    for (auto [layout, mask] : table) {
        AVChannelLayout target{};
        ASSERT_TRUE(AudioUtils::GetFFmpegChannelLayout(&target, static_cast<StreamAudioChannelLayout>(layout)));
        EXPECT_EQ(target.order, AV_CHANNEL_ORDER_NATIVE);
        EXPECT_EQ(target.u.mask, mask) << layout;
        EXPECT_EQ(target.nb_channels, layout);
    }
    for (int bad : {-1, 0, 3, 4, 5, 7, 16}) {
        AVChannelLayout target{};
        // An arbitrary mark that would show if a refused call had written to the target.
        target.nb_channels = 42;
        EXPECT_FALSE(AudioUtils::GetFFmpegChannelLayout(&target, static_cast<StreamAudioChannelLayout>(bad)));
        EXPECT_EQ(target.nb_channels, 42) << "left untouched";
    }
    AVChannelLayout fromMask{};
    // The overload for a mask also takes layouts the enum version refuses, here 5.0 with five
    // channels.
    EXPECT_TRUE(AudioUtils::GetFFmpegChannelLayout(&fromMask, AudioChannelLayout{AV_CH_LAYOUT_5POINT0}));
    EXPECT_EQ(fromMask.nb_channels, 5);

    EXPECT_EQ(AudioUtils::GetCaptureLayoutForChannelCount(1), AV_CH_LAYOUT_MONO);
    EXPECT_EQ(AudioUtils::GetCaptureLayoutForChannelCount(2), AV_CH_LAYOUT_STEREO);
    EXPECT_EQ(AudioUtils::GetCaptureLayoutForChannelCount(12), AudioUtils::GetCaptureLayoutForChannelCount(8));
}
