#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace Halvoren::Stream {

// Cuts audio of any length into the 10 ms blocks the capture base sends on, keeping what is left
// for the next call. Planar formats keep one buffer per channel. A change of format, rate or channel
// count drops the part block of the old one. One thread at a time.
class AudioBlockCutter {
public:
    using Emit = std::function<void(const std::vector<uint8_t*>& planes, int frames, int64_t timestampMs)>;

    void Add(const std::vector<const uint8_t*>& planes, int sampleFormat, int sampleRate, int channels, int frames,
             int64_t timestampMs, const Emit& emit)
    {
        const auto format = static_cast<AVSampleFormat>(sampleFormat);
        const int sampleBytes = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const size_t planeCount = planar ? size_t(channels) : 1;
        if (sampleBytes <= 0 || sampleRate < 100 || channels <= 0 || frames <= 0 || planes.size() < planeCount)
            return;
        if (sampleFormat != format_ || sampleRate != rate_ || channels != channels_) {
            format_ = sampleFormat;
            rate_ = sampleRate;
            channels_ = channels;
            pending_.assign(planeCount, {});
            pendingFrames_ = 0;
        }
        const size_t frameBytes = size_t(sampleBytes) * (planar ? 1 : size_t(channels));
        if (pendingFrames_ == 0)
            timestamp_ = timestampMs;
        for (size_t p = 0; p < planeCount; ++p)
            pending_[p].insert(pending_[p].end(), planes[p], planes[p] + frameBytes * size_t(frames));
        pendingFrames_ += frames;

        const int block = sampleRate / 100;
        int used = 0;
        std::vector<uint8_t*> blockPlanes(planeCount);
        while (pendingFrames_ - used >= block) {
            for (size_t p = 0; p < planeCount; ++p)
                blockPlanes[p] = pending_[p].data() + frameBytes * size_t(used);
            emit(blockPlanes, block, timestamp_);
            used += block;
            timestamp_ += 10;
        }
        for (auto& plane : pending_)
            plane.erase(plane.begin(), plane.begin() + long(frameBytes * size_t(used)));
        pendingFrames_ -= used;
    }

private:
    int format_ = -1;
    int rate_ = 0;
    int channels_ = 0;
    std::vector<std::vector<uint8_t>> pending_;
    int pendingFrames_ = 0;
    int64_t timestamp_ = 0;
};

} // namespace Halvoren::Stream
