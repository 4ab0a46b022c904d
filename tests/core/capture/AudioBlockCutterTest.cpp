/*
 * Checks that audio arriving in segments of varying length leaves AudioBlockCutter in blocks of a
 * hundredth of the sample rate, with timestamps that follow the audio. Add is called once per
 * segment and hands finished blocks to a callback, which the tests use to count and inspect them.
 * Frames left over stay in the cutter, so the order of the calls matters.
 */
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "capture/AudioBlockCutter.h"

using Halvoren::Stream::AudioBlockCutter;

// Segments of a source's frame length become whole 10 ms blocks; the rest waits for the next.
TEST(AudioBlockCutter, CutsIntoTenMillisecondBlocks)
{
    struct Case {
        int rate;
        std::vector<int> segments;
        int blocks;
        std::vector<int64_t> firstTimestamps;
    };
    // At 48000 a block is 480 frames: 1920 give 4 blocks, three times 1600 give 4800 and so 10,
    // and 100 give none. At 44100 it is 441 frames, and 220 + 221 fill the second block.
    const std::vector<Case> cases = {
        {48000, {1920}, 4, {1000, 1010, 1020, 1030}},
        {48000, {1600, 1600, 1600}, 10, {1000, 1010, 1020}},
        {44100, {441, 220, 221}, 2, {1000, 1010}},
        {48000, {100}, 0, {}},
    };
    for (const auto& c : cases) {
        // A new cutter for each case, so that no leftover frames run into the next one.
        AudioBlockCutter cutter;
        std::vector<int64_t> timestamps;
        int64_t start = 1000;
        for (int frames : c.segments) {
            // Two samples per frame, because the interleaved format holds both channels in one
            // plane.
            std::vector<int16_t> samples(size_t(frames) * 2, 7);
            cutter.Add({reinterpret_cast<const uint8_t*>(samples.data())}, AV_SAMPLE_FMT_S16, c.rate, 2, frames, start,
                       [&](const std::vector<uint8_t*>& planes, int blockFrames, int64_t timestamp) {
                           EXPECT_EQ(blockFrames, c.rate / 100);
                           EXPECT_EQ(planes.size(), 1u);
                           timestamps.push_back(timestamp);
                       });
            // The division drops fractions: 1600 frames at 48000 advance the start by 33 ms, not
            // 33.3.
            start += frames * 1000 / c.rate;
        }
        EXPECT_EQ(int(timestamps.size()), c.blocks) << c.rate;
        // Only the leading timestamps are listed, three of ten in the second case. at() throws if
        // fewer blocks came, as the EXPECT above does not stop the test.
        for (size_t i = 0; i < c.firstTimestamps.size(); ++i)
            EXPECT_EQ(timestamps.at(i), c.firstTimestamps[i]);
    }
}

TEST(AudioBlockCutter, PlanarChannelsStayApartAndAFormatChangeDropsThePart)
{
    AudioBlockCutter cutter;
    std::vector<int16_t> left(300, 100), right(300, -100);
    int blocks = 0;
    auto check = [&](const std::vector<uint8_t*>& planes, int frames, int64_t) {
        ++blocks;
        // In a lambda, ASSERT leaves only the lambda, which is enough to protect the access to
        // planes[1].
        ASSERT_EQ(planes.size(), 2u);
        const auto* l = reinterpret_cast<const int16_t*>(planes[0]);
        const auto* r = reinterpret_cast<const int16_t*>(planes[1]);
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(l[i], 100);
            ASSERT_EQ(r[i], -100);
        }
    };
    const std::vector<const uint8_t*> planes = {reinterpret_cast<const uint8_t*>(left.data()),
                                                reinterpret_cast<const uint8_t*>(right.data())};
    cutter.Add(planes, AV_SAMPLE_FMT_S16P, 48000, 2, 300, 0, check);
    cutter.Add(planes, AV_SAMPLE_FMT_S16P, 48000, 2, 300, 6, check);
    // 300 + 300 frames hold one block of 480 and leave 120.
    EXPECT_EQ(blocks, 1);
    // 120 frames wait; another rate starts afresh and needs 441 frames of its own.
    cutter.Add(planes, AV_SAMPLE_FMT_S16P, 44100, 2, 300, 20, check);
    EXPECT_EQ(blocks, 1);
    cutter.Add(planes, AV_SAMPLE_FMT_S16P, 44100, 2, 300, 27, check);
    // The two segments at 44100 make 600 frames: one block of 441, with 159 left waiting.
    EXPECT_EQ(blocks, 2);
}
