// What an editing application's plug-in writes into its shared-memory channels, whatever it holds:
// the first input byte picks the stream metadata, video or audio channel, the rest is written over the
// channel's start (header, then payload) as the plug-in would, with the header marked complete and
// newer. The reading side takes it and converts its header.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "capture/editor/OVLUtils.h"
#include "capture/editor/TessalineSyncSharedMemory.h"
#include "fuzz/FuzzSupport.h"

namespace Halvoren::Fuzz {
namespace {

using namespace TessalineSync;

struct Channels {
    Channels()
    {
        const std::string source = "halvoren-fuzz-" + std::to_string(getpid());
        metadataWriter.Open(source, true, true, false);
        videoWriter.Open(source, true, true, false);
        audioWriter.Open(source, true, true, false);
        metadata.Open(source, false, false, false);
        video.Open(source, false, false, false);
        audio.Open(source, false, false, false);
    }
    SharedStreamMetadata metadataWriter, metadata;
    SharedVideoFrame videoWriter, video;
    SharedAudioSegment audioWriter, audio;
    int64_t stamp = 0;
    int64_t metadataStamp = 0, videoStamp = 0, audioStamp = 0;
};

// Writes the bytes over the channel's start and marks the header complete and newer than the last.
void Write(SharedChannel& channel, size_t channelSize, const uint8_t* data, size_t size, int64_t stamp)
{
    unsigned char* mapping = channel.Mapping();
    if (!mapping)
        return;
    std::memcpy(mapping, data, std::min(size, channelSize));
    Header header;
    std::memcpy(&header, mapping, sizeof(header));
    header.writing = 0;
    header.stamp = stamp;
    std::memcpy(mapping, &header, sizeof(header));
}

template <typename Record>
Record HeaderOf(const uint8_t* data, size_t size)
{
    Record record {};
    std::memcpy(&record, data, std::min(size, sizeof(record)));
    return record;
}

} // namespace
} // namespace Halvoren::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    using namespace TessalineSync;
    static Fuzz::Channels channels;
    if (size < 1)
        return 0;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    const int64_t stamp = ++channels.stamp;
    switch (data[0] % 3) {
    case 0:
        Fuzz::Write(channels.metadataWriter, kMetadataChannelSize, record, length, stamp);
        if (channels.metadata.Take(channels.metadataStamp))
            (void)OVLUtils::GetMetadata(channels.metadata.Record());
        break;
    case 1: {
        Fuzz::Write(channels.videoWriter, kVideoChannelSize, record, length, stamp);
        // The buffer the capture would size from the header; a header that sizes nothing gets a byte.
        const size_t payload = SharedVideoFrame::PayloadSize(Fuzz::HeaderOf<VideoFrameMetadata>(record, length));
        std::vector<unsigned char> target(std::max<size_t>(payload, 1));
        if (channels.video.Receive(target.data(), target.size(), 0, channels.videoStamp) == kSuccess)
            (void)OVLUtils::GetVideoMetadata(channels.video.Current().metadata);
        break;
    }
    default: {
        Fuzz::Write(channels.audioWriter, kAudioChannelSize, record, length, stamp);
        const size_t payload = SharedAudioSegment::PayloadSize(Fuzz::HeaderOf<AudioSegmentMetadata>(record, length));
        std::vector<unsigned char> target(std::max<size_t>(payload, 1));
        if (channels.audio.Receive(target.data(), target.size(), 0, channels.audioStamp) == kSuccess)
            (void)OVLUtils::GetAudioMetadata(channels.audio.Current().metadata);
        break;
    }
    }
    return 0;
}
