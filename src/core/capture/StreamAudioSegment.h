#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/AudioSegment.h"

namespace Halvoren::Stream {

// The description of one block of raw audio.
struct AudioSegmentMetadata {
    int sampleFormat = -1; // AVSampleFormat
    int sampleRate = 0;
    int channelCount = 0;
    uint64_t channelMask = 0;
    int sampleCount = 0; // per channel
    int64_t timestamp = 0; // ms, capture time of the first sample
};

// Cuts blocks of any size into 10 ms segments with running timestamps, so that the capture and its
// echo canceller always see 10 ms. The caller keeps one current object per stream and passes every
// block; when a segment is full its callback runs and reads the segment through the same pointer,
// which is then replaced by a fresh object. The object owns the segment's planes. One caller thread.
class StreamAudioSegment {
public:
    std::vector<AudioSegment> segments; // at most one: the one being filled
    int filledBytes = 0; // per plane

    static void CreateOrAddFromRawData(std::shared_ptr<StreamAudioSegment>& current,
                                       const std::vector<const uint8_t*>& planes, const AudioSegmentMetadata& metadata,
                                       const std::function<void()>& onSegmentFull);

private:
    std::vector<std::unique_ptr<uint8_t[]>> buffers_;
};

} // namespace Halvoren::Stream
