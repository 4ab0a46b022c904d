#pragma once

#include <mutex>
#include <string>

#include "capture/editor/OVLTypes.h"
#include "capture/editor/TessalineSyncSharedMemory.h"

namespace Halvoren {

// The reading end of one editing application's four channels. No thread of its own: the video
// operations (ReceiveVideo, GetCurrentVideoFrame) are called from one thread, the audio ones from
// another, the metadata ones (ReceiveStreamMetadata, HasVideo, HasAudio) from any, serialised by
// metadataMutex_; SendStreamControlParams from one thread at a time. Channels open lazily and
// stay open until Close; the objects themselves are never unlinked here.
class OVLSource {
public:
    OVLSource(std::string id, OVLSourceType type);
    ~OVLSource();
    OVLSource(const OVLSource&) = delete;
    OVLSource& operator=(const OVLSource&) = delete;

    // False only when the metadata channel cannot be opened.
    bool Open();
    void Close();

    const std::string& GetID() const { return id_; }
    OVLSourceType GetType() const { return type_; }

    bool ReceiveStreamMetadata(OVLMetadata& metadata);
    bool HasVideo();
    bool HasAudio();

    // 0 or a TessalineSync::Result; timeouts in µs, 0 or less looks once.
    int ReceiveVideo(unsigned char* target, size_t size, int timeoutUs);
    int ReceiveAudio(unsigned char* target, size_t size, int timeoutUs);
    TessalineSync::VideoFrame GetCurrentVideoFrame() const;
    TessalineSync::AudioSegment GetCurrentAudioSegment() const;

    bool SendStreamControlParams(TessalineSync::StreamControlParams params);

private:
    // With metadataMutex_ held.
    bool TakeStreamMetadata();

    std::string id_;
    OVLSourceType type_;
    std::mutex metadataMutex_;
    TessalineSync::SharedStreamMetadata metadata_;
    int64_t metadataStamp_ = 0;
    TessalineSync::SharedStreamControl control_;
    TessalineSync::SharedVideoFrame video_;
    int64_t videoStamp_ = 0;
    TessalineSync::SharedAudioSegment audio_;
    int64_t audioStamp_ = 0;
};

} // namespace Halvoren
