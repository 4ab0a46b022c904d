#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren::Test {

// The timestamps of the 10 ms segments a capture sends.
class SegmentTimes : public RTC::AudioTrackSinkInterface {
public:
    void OnData(const void*, int, int, size_t, size_t) override {}
    void OnData(const void*, int, int, size_t, size_t, std::optional<int64_t> timestamp) override
    {
        std::lock_guard lock(mutex);
        times.push_back(timestamp.value_or(-1));
    }
    std::vector<int64_t> Times()
    {
        std::lock_guard lock(mutex);
        return times;
    }

    // Each segment of 480 samples at 48 kHz, cut from blocks of blockSamples stamped blockUs apart,
    // carries the time of its first sample's block plus that sample's place in it, to within the whole
    // milliseconds times are given in: up to 2 ms early, never late.
    static void ExpectTheBlocksTimes(const std::vector<int64_t>& times, size_t count, int64_t blockSamples,
                                     int64_t blockUs)
    {
        ASSERT_GE(times.size(), count);
        for (size_t k = 1; k < count; ++k) {
            const int64_t sample = int64_t(k) * 480;
            const int64_t block = sample / blockSamples;
            const int64_t due = block * blockUs + (sample - block * blockSamples) * 1000000 / 48000;
            const int64_t offset = (times[k] - times[0]) * 1000 - due;
            ASSERT_GE(offset, -3000) << "segment " << k;
            ASSERT_LE(offset, 1000) << "segment " << k;
        }
    }

    std::mutex mutex;
    std::vector<int64_t> times;
};

} // namespace Halvoren::Test
