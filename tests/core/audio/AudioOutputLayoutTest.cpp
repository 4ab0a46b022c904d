/*
 * Pins down the arithmetic between an output device and the playout stream with tables of inputs
 * and expected results. A device channel's label becomes a speaker position, the position becomes
 * a playout channel for a given channel count, and ComputeChannelMap joins both steps into one map
 * per device. PulseAudio positions enter the same chain by being translated to labels first. The
 * remaining tests cover buffer sizes and the ring buffer.
 */
#include <gtest/gtest.h>
#include <pulse/channelmap.h>

#include "audio/AudioOutputLayout.h"
#include "audio/AudioRingBuffer.h"

using namespace Halvoren::Stream;
using namespace Halvoren::Stream::AudioOutputLayout;

TEST(AudioOutputLayout, PositionTable)
{
    // Different labels may share a position: 16 and 52 both give 14, 18 and 54 both give 15.
    // Labels without a position give -1.
    const std::pair<uint32_t, int> table[] = {
        {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {33, 6},  {34, 7},  {35, 8},  {36, 9},
        {13, 10}, {15, 11}, {49, 12}, {51, 13}, {16, 14}, {52, 14}, {18, 15}, {54, 15}, {7, -1},  {9, -1},
        {42, -1}, {0, -1},  {LabelUnknown, -1}};
    for (auto [label, position] : table)
        EXPECT_EQ(SpeakerPosition(label), position) << label;
}

TEST(AudioOutputLayout, CountTable)
{
    // Rows: positions 0..15; columns: 2, 6, 8, 12, 16 and another count (4).
    const int counts[] = {2, 6, 8, 12, 16, 4};
    // A position's channel depends on the count. Positions 4 and 5 are channels 4 and 5 of six,
    // but move to 6 and 7 from eight channels up, where positions 6 and 7 take 4 and 5. With the
    // unlisted count 4, only position 0 has a channel.
    const int table[16][6] = {
        {0, 0, 0, 0, 0, 0},     {1, 1, 1, 1, 1, -1},    {-1, 2, 2, 2, 2, -1},   {-1, 3, 3, 3, 3, -1},
        {-1, 4, 6, 6, 6, -1},   {-1, 5, 7, 7, 7, -1},   {-1, -1, 4, 4, 4, -1},  {-1, -1, 5, 5, 5, -1},
        {-1, -1, -1, 8, 8, -1}, {-1, -1, -1, 9, 9, -1}, {-1, -1, -1, 10, 10, -1}, {-1, -1, -1, 11, 11, -1},
        {-1, -1, -1, -1, 12, -1}, {-1, -1, -1, -1, 13, -1}, {-1, -1, -1, -1, 14, -1}, {-1, -1, -1, -1, 15, -1},
    };
    for (int position = 0; position < 16; ++position)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(PlayoutChannelForPosition(position, counts[column]), table[position][column])
                << "position " << position << " count " << counts[column];
    // -1 passes through as -1, so a label without a position needs no check in between.
    EXPECT_EQ(PlayoutChannelForPosition(-1, 2), -1);
}

TEST(AudioOutputLayout, ChannelMaps)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> labels;
        int playout;
        bool use;
        std::vector<int> expected;
    };
    // Entry i of the expected map is the playout channel that device channel i plays. In the 7.1
    // case label 5 is position 4, which is channel 6 of eight, and label 33 is position 6, which
    // is channel 4. A map equal to the identity is reported as not needed. LabelUnknown keeps the
    // channel's own index, while a label without a position, such as 7, yields -1 and turns the
    // map off.
    const Case cases[] = {
        {"stereo right before left", {2, 1}, 2, true, {1, 0}},
        {"stereo in order", {1, 2}, 2, false, {0, 1}},
        {"7.1 device in 7.1", {1, 2, 3, 4, 5, 6, 33, 34}, 8, true, {0, 1, 2, 3, 6, 7, 4, 5}},
        {"5.1 device in 5.1", {1, 2, 3, 4, 5, 6}, 6, false, {0, 1, 2, 3, 4, 5}},
        {"unknown label keeps identity", {2, LabelUnknown, 1}, 2, true, {1, 1, 0}},
        {"unlisted label disables", {7, 1}, 2, false, {-1, 0}},
        {"mono device", {LabelMono}, 1, false, {-1}},
    };
    for (const Case& c : cases) {
        const ChannelMapping mapping = ComputeChannelMap(c.labels, c.playout);
        EXPECT_EQ(mapping.useMap, c.use) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(mapping.map[i], c.expected[i]) << c.what << " channel " << i;
        // Entries past the device's channels must be -1 up to kMaxChannels, so no stale channel
        // number is left there.
        for (size_t i = c.labels.size(); i < kMaxChannels; ++i)
            EXPECT_EQ(mapping.map[i], -1) << c.what;
    }
}

TEST(AudioOutputLayout, PulsePositions)
{
    // The server's 5.1 puts its surrounds on the rear; its 7.1 has rear and side pairs.
    const int fivePointOne[] = {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT,
                                PA_CHANNEL_POSITION_REAR_LEFT,  PA_CHANNEL_POSITION_REAR_RIGHT,
                                PA_CHANNEL_POSITION_FRONT_CENTER, PA_CHANNEL_POSITION_LFE};
    std::vector<uint32_t> labels;
    for (int position : fivePointOne)
        labels.push_back(LabelForPulsePosition(position, false));
    EXPECT_EQ(labels, (std::vector<uint32_t>{1, 2, 5, 6, 3, 4}));
    const ChannelMapping surround = ComputeChannelMap(labels, 6);
    EXPECT_TRUE(surround.useMap);
    // Labels 1, 2, 5, 6, 3, 4 are positions 0, 1, 4, 5, 2, 3, and with six channels each position
    // is its own channel. The third device channel therefore plays channel 4, which is why the map
    // is needed.
    EXPECT_EQ(std::vector<int>(surround.map.begin(), surround.map.begin() + 6), (std::vector<int>{0, 1, 4, 5, 2, 3}));

    // The flag decides what the rear pair means: rear left is label 5 without it, but 33 with it,
    // which leaves 5 and 6 to the side pair.
    EXPECT_EQ(LabelForPulsePosition(PA_CHANNEL_POSITION_REAR_LEFT, true), 33u);
    EXPECT_EQ(LabelForPulsePosition(PA_CHANNEL_POSITION_SIDE_RIGHT, true), 6u);
    EXPECT_EQ(LabelForPulsePosition(PA_CHANNEL_POSITION_TOP_REAR_RIGHT, false), 18u);
    EXPECT_EQ(LabelForPulsePosition(PA_CHANNEL_POSITION_AUX3, false), LabelUnknown);
    EXPECT_EQ(LabelForPulsePosition(PA_CHANNEL_POSITION_MONO, false), 42u);
}

TEST(AudioOutputLayout, BufferArithmetic)
{
    struct Case {
        double rate;
        uint32_t minimum, maximum;
        int channels;
        OutputBufferSizes expected;
    };
    // The device buffer is rate / 50 frames held within minimum and maximum: 48000 gives 960, and
    // 96000 gives 1920, cut to 512. The convert buffer is 16 * maximum samples, and the ring
    // rounds that up to a power of two, so 3000 gives 48000 and 65536. The delay offset is the
    // ring less maximum * channels: 65536 - 3000 * 2 = 59536.
    const Case cases[] = {
        {48000, 14, 4096, 2, {960, 65536, 65536, 57344}},
        {48000, 14, 4096, 16, {960, 65536, 65536, 0}},
        {44100, 14, 4096, 1, {882, 65536, 65536, 61440}},
        {48000, 1024, 4096, 2, {1024, 65536, 65536, 57344}},
        {96000, 14, 512, 8, {512, 8192, 8192, 4096}},
        {48000, 14, 3000, 2, {960, 48000, 65536, 59536}},
    };
    for (const Case& c : cases) {
        const OutputBufferSizes sizes = ComputeOutputBufferSizes(c.rate, c.minimum, c.maximum, c.channels);
        EXPECT_EQ(sizes.deviceBufferFrames, c.expected.deviceBufferFrames) << c.rate << " " << c.maximum;
        EXPECT_EQ(sizes.convertBufferSamples, c.expected.convertBufferSamples);
        EXPECT_EQ(sizes.ringSamples, c.expected.ringSamples);
        EXPECT_EQ(sizes.bufferDelayOffset, c.expected.bufferDelayOffset);
    }
}

TEST(AudioRingBuffer, WrapsAndBoundsReadsAndWrites)
{
    AudioRingBuffer ring;
    EXPECT_FALSE(ring.Initialize(0));
    // The requested size is a minimum: 6 becomes a capacity of 8, and all 8 slots can be filled.
    ASSERT_TRUE(ring.Initialize(6));
    EXPECT_EQ(ring.Capacity(), 8u);
    const int16_t first[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ring.Write(first, 6), 6u);
    int16_t out[8] = {};
    EXPECT_EQ(ring.Read(out, 4), 4u);
    const int16_t second[6] = {7, 8, 9, 10, 11, 12};
    // Two samples, 5 and 6, are still unread, so six more fill the ring exactly and run past the
    // end of its storage.
    EXPECT_EQ(ring.Write(second, 6), 6u) << "wraps around";
    EXPECT_EQ(ring.Write(second, 6), 0u) << "full";
    EXPECT_EQ(ring.ReadAvailable(), 8u);
    EXPECT_EQ(ring.Read(out, 8), 8u);
    EXPECT_EQ(std::vector<int16_t>(out, out + 8), (std::vector<int16_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    // Reading an empty ring returns 0 rather than repeating old samples.
    EXPECT_EQ(ring.Read(out, 1), 0u);
}
