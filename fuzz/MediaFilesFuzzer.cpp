// A media file opened through our reader, whatever it holds: its metadata, then up to a few dozen
// packets read, decoded and scaled as the file capture does, and a seek.
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "capture/file/FFmpegVideoFile.h"
#include "capture/file/VideoFileMetadata.h"
#include "fuzz/FuzzSupport.h"

// Writes the input to one path in the test home, reads its metadata, then opens it as a video file
// and decodes a bounded number of packets. A file that does not initialise ends the run before
// anything is allocated. One packet and one frame serve the whole loop, so each is unreferenced
// after use and freed once at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    const std::string path = Test::TestHome() + "/fuzz-media";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the readers open it.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    const FileLocation location {path, {}};
    (void)VideoFileMetadata::Read(location, false, std::nullopt);

    FFmpegVideoFile file(location, false, false, true, std::nullopt);
    if (!file.IsInitialized())
        return 0;
    (void)file.GetFileDuration();
    (void)file.GetColorCharacteristics();
    (void)file.GetBestPixelFormat();
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (int packets = 0; packets < 48; ++packets) {
        // Rounds 24 to 47 thus feed decoders that have already taken packets. A file with fewer
        // than 24 packets fails a read first and never seeks.
        if (packets == 24)
            file.Seek(0, true);
        if (file.ReadEncodedFrame(packet) < 0)
            break;
        if (packet->stream_index == file.GetVideoStreamIndex() && file.SendEncodedVideoPacket(packet) >= 0) {
            while (file.ReceiveDecodedVideoFrame(frame) == 0) {
                (void)file.GetVideoPresentationTime(frame->best_effort_timestamp);
                const auto colours = file.GetColorCharacteristics();
                (void)file.ScaleFrame(frame, colours, colours, 64, 48, file.GetBestPixelFormat(), false, "");
                av_frame_unref(frame);
            }
        } else if (packet->stream_index == file.GetAudioStreamIndex() && file.SendEncodedAudioPacket(packet) >= 0) {
            while (file.ReceiveDecodedAudioFrame(frame) == 0)
                av_frame_unref(frame);
        }
        // Packets of other streams and refused ones come through here too.
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return 0;
}
