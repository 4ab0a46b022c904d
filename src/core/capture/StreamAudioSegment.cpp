#include "capture/StreamAudioSegment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "log/Logger.h"

namespace Halvoren::Stream {

namespace {
const char* kCategory = "AudioCapture";

struct BlockSizes {
    int planes = 0;
    int frameBytes = 0; // per plane and sample
    int samplesPerSegment = 0;
    int segmentBytes = 0; // per plane
};

bool SizesOf(const AudioSegmentMetadata& metadata, BlockSizes& sizes)
{
    // The number comes from the sender: one FFmpeg does not know is no AVSampleFormat at all.
    if (metadata.sampleFormat < 0 || metadata.sampleFormat >= AV_SAMPLE_FMT_NB)
        return false;
    const auto format = static_cast<AVSampleFormat>(metadata.sampleFormat);
    const int bytes = av_get_bytes_per_sample(format);
    if (bytes <= 0 || metadata.sampleRate <= 0 || metadata.channelCount <= 0 || metadata.sampleCount < 0)
        return false;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    sizes.planes = planar ? metadata.channelCount : 1;
    sizes.frameBytes = planar ? bytes : bytes * metadata.channelCount;
    sizes.samplesPerSegment = static_cast<int>(metadata.sampleRate * 10 / 1000.0);
    sizes.segmentBytes = sizes.samplesPerSegment * sizes.frameBytes;
    return sizes.samplesPerSegment > 0;
}

bool SameDescription(const AudioSegment& segment, const AudioSegmentMetadata& metadata)
{
    return segment.sampleFormat == metadata.sampleFormat && segment.sampleRate == metadata.sampleRate &&
           segment.channelCount == metadata.channelCount;
}
} // namespace

void StreamAudioSegment::CreateOrAddFromRawData(std::shared_ptr<StreamAudioSegment>& current,
                                                const std::vector<const uint8_t*>& planes,
                                                const AudioSegmentMetadata& metadata,
                                                const std::function<void()>& onSegmentFull)
{
    BlockSizes sizes;
    if (!SizesOf(metadata, sizes) || planes.size() < size_t(sizes.planes) ||
        (metadata.sampleCount > 0 && std::any_of(planes.begin(), planes.begin() + sizes.planes, [](auto* p) { return !p; }))) {
        LOG(Logger::Warning, kCategory, "Audio block dropped: format %d, %d Hz, %d channels, %zu planes",
            metadata.sampleFormat, metadata.sampleRate, metadata.channelCount, planes.size());
        return;
    }
    if (!current)
        current = std::make_shared<StreamAudioSegment>();
    // A partial segment keeps the description of its first block; a block of another format, rate or
    // channel count cannot complete it (its buffers are sized for the old one), so it is dropped.
    if (!current->segments.empty() && !SameDescription(current->segments.front(), metadata)) {
        const AudioSegment& old = current->segments.front();
        BlockSizes oldSizes;
        SizesOf({old.sampleFormat, old.sampleRate, old.channelCount, 0, 0, 0}, oldSizes);
        LOG(Logger::Warning, kCategory, "Audio format changed within a segment: %d samples dropped",
            current->filledBytes / std::max(1, oldSizes.frameBytes));
        current = std::make_shared<StreamAudioSegment>();
    }

    const int blockBytes = metadata.sampleCount * sizes.frameBytes;
    int64_t next = metadata.timestamp;
    if (!current->segments.empty()) {
        const int64_t delta = metadata.timestamp - current->segments.front().timestamp;
        if (std::llabs(delta) > 10)
            LOG(Logger::Warning, kCategory, "Capture data skipped: %lld ms delta from last segment",
                static_cast<long long>(delta));
        const int missing = (sizes.segmentBytes - current->filledBytes) / sizes.frameBytes;
        const int missingMs = static_cast<int>(missing * 1000.0 / metadata.sampleRate);
        LOG(Logger::Verbose, kCategory, "Adding remaining segment time: n=%d t=%d", missing, missingMs);
        next = metadata.timestamp + missingMs;
    }
    LOG(Logger::Verbose, kCategory, "Processing audio data: t=%lld last=%lld next=%lld", static_cast<long long>(metadata.timestamp),
        static_cast<long long>(current->segments.empty() ? 0 : current->segments.front().timestamp),
        static_cast<long long>(next));
    if (blockBytes == 0)
        return;

    int read = 0;
    while (read < blockBytes) {
        StreamAudioSegment& target = *current;
        if (target.segments.empty()) {
            LOG(Logger::Verbose, kCategory, "New segment: t=%lld", static_cast<long long>(next));
            AudioSegment segment;
            for (int p = 0; p < sizes.planes; ++p) {
                target.buffers_.push_back(std::make_unique<uint8_t[]>(size_t(sizes.segmentBytes)));
                segment.planes.push_back(target.buffers_.back().get());
            }
            segment.sampleFormat = metadata.sampleFormat;
            segment.sampleRate = metadata.sampleRate;
            segment.channelCount = metadata.channelCount;
            segment.channelMask = metadata.channelMask;
            segment.sampleCount = sizes.samplesPerSegment;
            segment.timestamp = next;
            target.segments.push_back(std::move(segment));
            target.filledBytes = 0;
            next += 10;
        }
        const int count = std::min(sizes.segmentBytes - target.filledBytes, blockBytes - read);
        for (int p = 0; p < sizes.planes; ++p)
            std::memcpy(target.segments.front().planes[size_t(p)] + target.filledBytes, planes[size_t(p)] + read,
                        size_t(count));
        target.filledBytes += count;
        read += count;
        if (target.filledBytes == sizes.segmentBytes) {
            if (onSegmentFull)
                onSegmentFull();
            current = std::make_shared<StreamAudioSegment>();
        }
    }
}

} // namespace Halvoren::Stream
