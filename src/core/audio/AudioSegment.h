#pragma once

#include <cstdint>
#include <vector>

namespace Halvoren::Stream {

// One block of audio handed to a capture; the planes are not owned.
struct AudioSegment {
    std::vector<uint8_t*> planes;
    int sampleFormat = -1; // AVSampleFormat
    int sampleRate = 0;
    int channelCount = 0;
    uint64_t channelMask = 0; // FFmpeg channel mask
    int sampleCount = 0; // per channel
    int64_t timestamp = 0; // ms on the monotonic clock
};

} // namespace Halvoren::Stream
