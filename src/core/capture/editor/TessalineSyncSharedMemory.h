#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/editor/TessalineSyncRecords.h"

// The reading side of an editing application's shared-memory channels.
//
// Exchange with the writer (another process; no lock is shared, the header's writing byte and stamp
// are the whole agreement): the writer sets writing, writes the record and its payload, gives stamp a
// value above every earlier one and clears writing. The reader takes a record only when its stamp is
// above the last one taken and writing is 0, both read with acquire loads before the copy and again
// after it: a record that changed under the copy is dropped, not handed on half old, half new. Every
// header is checked against its channel before anything is sized or copied from it; a header whose
// payload cannot lie in the channel is logged and dropped (kBadHeader). Objects shorter than their
// channel are never mapped, and objects this side creates are for this user only.
//
// A channel object or wrapper is used by one thread at a time.
namespace TessalineSync {

class SharedMemory {
public:
    SharedMemory(const std::string& name, size_t size, bool keep);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    int Open(bool writable, bool create);

    const std::string& Name() const { return name_; }
    unsigned char* Mapping() const { return mapping_; }
    size_t Size() const { return size_; }
    bool Created() const { return created_; }
    int LastError() const { return lastError_; }

private:
    int Fail(int code);

    std::string name_;
    unsigned char* mapping_ = nullptr;
    size_t size_;
    bool keep_;
    bool created_ = false;
    int descriptor_ = -1;
    int lastError_ = 0;
};

// One channel of a source: at most one open object, and the local copy of its record.
class SharedChannel {
public:
    bool IsOpen() const { return memory_ != nullptr; }
    unsigned char* Mapping() const { return memory_ ? memory_->Mapping() : nullptr; }
    std::string ObjectName() const;
    void Close() { memory_.reset(); }

    // Copies the header when it is newer than lastStamp and not being written; afterwards checks
    // that it did not change under the copy. kSuccess, kNothingNewer or kBeingWritten.
    int CopyHeader(void* target, size_t bytes, int64_t lastStamp, int64_t& stamp) const;
    // True when the header read by CopyHeader still stands after the payload was copied.
    bool Unchanged(int64_t stamp) const;

protected:
    SharedChannel(const char* suffix, size_t size)
        : suffix_(suffix)
        , size_(size)
    {
    }
    ~SharedChannel() = default;

    // The writable form copies initial (initialBytes) over the start of the mapping.
    int Open(const std::string& sourceId, bool writable, bool create, bool keep, const void* initial,
             size_t initialBytes);

    const char* suffix_;
    size_t size_;
    std::unique_ptr<SharedMemory> memory_;
    std::string sourceId_;
};

class SharedStreamMetadata : public SharedChannel {
public:
    SharedStreamMetadata();
    int Open(const std::string& sourceId, bool writable, bool create, bool keep);
    // Takes a newer, unchanged, sound record into Record(); lastStamp follows the taken or dropped record.
    bool Take(int64_t& lastStamp);
    const StreamMetadata& Record() const { return record_; }

private:
    StreamMetadata record_{};
};

class SharedStreamControl : public SharedChannel {
public:
    SharedStreamControl();
    int Open(const std::string& sourceId, bool writable, bool create, bool keep);
    // Stores the record and writes it over the start of the mapping at once.
    bool Write(const StreamControlParams& record);
    const StreamControlParams& Record() const { return record_; }

private:
    StreamControlParams record_{};
};

class SharedVideoFrame : public SharedChannel {
public:
    SharedVideoFrame();
    int Open(const std::string& sourceId, bool writable, bool create, bool keep);
    // Copies a newer frame's payload into target, which must hold exactly the header's payload.
    // timeoutUs above 0 polls every 0.5 ms for a newer stamp. The header of a sound frame that
    // did not fit (kBufferMismatch) stays readable through Current() and is taken again by a retry.
    int Receive(unsigned char* target, size_t targetSize, int timeoutUs, int64_t& lastStamp);
    const VideoFrame& Current() const { return current_; }
    // |height| × rowBytes, or 0 when the header cannot describe a frame of this channel.
    static size_t PayloadSize(const VideoFrameMetadata& header);

private:
    VideoFrame current_{};
};

class SharedAudioSegment : public SharedChannel {
public:
    SharedAudioSegment();
    int Open(const std::string& sourceId, bool writable, bool create, bool keep);
    int Receive(unsigned char* target, size_t targetSize, int timeoutUs, int64_t& lastStamp);
    const AudioSegment& Current() const { return current_; }
    // channels × frames × sample size, or 0 when the header cannot describe a segment of this channel.
    static size_t PayloadSize(const AudioSegmentMetadata& header);

private:
    AudioSegment current_{};
};

} // namespace TessalineSync
