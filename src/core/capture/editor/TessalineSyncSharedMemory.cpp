/*
 * Maps named POSIX shared-memory objects and takes stream metadata, video and audio records out of
 * them, while control records go the other way. SharedMemory holds the descriptor and the mapping;
 * SharedChannel adds the object name and the stamp check, and the four wrappers supply suffix,
 * size and record type. A receive runs in a fixed order: stamp and writing byte, header copy,
 * recheck, payload size from the copy, payload copy, recheck. The caller's lastStamp ties calls
 * together: it moves when a record is taken or dropped as unsound, and stays put when a retry
 * should see the same record again.
 */
#include "capture/editor/TessalineSyncSharedMemory.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/Logger.h"

namespace TessalineSync {

namespace {

const std::string kCategory = "OVLSource";
// Objects this side creates are for this user alone.
constexpr mode_t kMode = 0600;

// The mapping is page aligned and the stamp lies at offset 8, so the 8-byte load is aligned and
// cannot be torn. Acquire order keeps the record copy that follows from being read ahead of the
// stamp.
int64_t AcquireStamp(const unsigned char* mapping)
{
    return __atomic_load_n(reinterpret_cast<const int64_t*>(mapping + offsetof(Header, stamp)), __ATOMIC_ACQUIRE);
}

uint8_t AcquireWriting(const unsigned char* mapping)
{
    return __atomic_load_n(mapping + offsetof(Header, writing), __ATOMIC_ACQUIRE);
}

// Codes 1 and 4 are the 16-bit formats, interleaved and planar; the other listed codes take 4
// bytes a sample.
size_t AudioSampleBytes(AudioSampleFormat format)
{
    return format == 1 || format == 4 ? 2 : 4;
}

} // namespace

SharedMemory::SharedMemory(const std::string& name, size_t size, bool keep)
    : name_("/" + name)
    , size_(size)
    , keep_(keep)
{
}

SharedMemory::~SharedMemory()
{
    if (mapping_)
        munmap(mapping_, size_);
    if (descriptor_ >= 0)
        close(descriptor_);
    // Unlinking removes the name alone; a process that still has the object mapped keeps its
    // memory.
    if (!keep_ && created_)
        shm_unlink(name_.c_str());
}

// Turns a failed step into a result code and leaves no descriptor behind. Call it directly after
// the failing call, while errno still belongs to that call.
int SharedMemory::Fail(int code)
{
    // Saved first, because close may overwrite errno.
    lastError_ = errno;
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    return code;
}

int SharedMemory::Open(bool writable, bool create)
{
    created_ = create;
    const int access = writable ? O_RDWR : O_RDONLY;
    // Without O_EXCL an existing object of that name is opened too, so its size has to be checked
    // below.
    descriptor_ = shm_open(name_.c_str(), access | (create ? O_CREAT : 0), kMode);
    if (descriptor_ < 0)
        return Fail(create ? kCreateFailed : kOpenFailed);

    struct stat status {};
    if (fstat(descriptor_, &status) != 0)
        return Fail(create ? kCreateFailed : kOpenFailed);
    const auto objectSize = static_cast<unsigned long long>(status.st_size);
    // A larger object is accepted and its first size_ bytes are mapped.
    if (objectSize < size_) {
        if (!create) {
            // Mapping past the object's end would fault on the first read beyond it.
            LOG(Halvoren::Logger::Warning, kCategory, "Shared memory object %s holds %llu bytes, below its %zu",
                name_.c_str(), objectSize, size_);
            // No system call failed here, so errno is set by hand for Fail to store.
            errno = EINVAL;
            return Fail(kOpenFailed);
        }
        // A non-empty object that is too short is replaced, not grown. O_EXCL makes the second
        // open fail if another process has created the name since the unlink.
        if (objectSize != 0) {
            close(descriptor_);
            descriptor_ = -1;
            if (shm_unlink(name_.c_str()) != 0)
                return Fail(kCreateFailed);
            descriptor_ = shm_open(name_.c_str(), access | O_CREAT | O_EXCL, kMode);
            if (descriptor_ < 0)
                return Fail(kCreateFailed);
        }
        // The new bytes read as zero, so a reader that starts with lastStamp 0 finds nothing newer
        // until a record is written. The descriptor must be open for writing here, so creating a
        // new object also needs writable.
        if (ftruncate(descriptor_, static_cast<off_t>(size_)) != 0)
            return Fail(kCreateFailed);
    }

    void* mapping = mmap(nullptr, size_, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, descriptor_, 0);
    if (mapping == MAP_FAILED)
        return Fail(kMapFailed);
    mapping_ = static_cast<unsigned char*>(mapping);
    return kSuccess;
}

std::string SharedChannel::ObjectName() const
{
    return "/" + sourceId_ + suffix_;
}

int SharedChannel::Open(const std::string& sourceId, bool writable, bool create, bool keep, const void* initial,
                        size_t initialBytes)
{
    if (memory_)
        return kAlreadyOpen;
    // Set before the attempt, so ObjectName gives the name that was tried even when the open
    // fails.
    sourceId_ = sourceId;
    // Kept in a local until it is mapped: IsOpen stays false after a failure, and the failed
    // object is destroyed on return.
    auto memory = std::make_unique<SharedMemory>(sourceId + suffix_, size_, keep);
    const int result = memory->Open(writable, create);
    if (result != kSuccess)
        return result;
    // A record stored in the wrapper before the open is published here, over whatever an existing
    // object held.
    if (writable)
        std::memcpy(memory->Mapping(), initial, initialBytes);
    memory_ = std::move(memory);
    return kSuccess;
}

int SharedChannel::CopyHeader(void* target, size_t bytes, int64_t lastStamp, int64_t& stamp) const
{
    const unsigned char* mapping = Mapping();
    if (!mapping)
        return kNothingNewer;
    stamp = AcquireStamp(mapping);
    // With lastStamp 7, a stamp of 7 is the record already taken and 8 is a new one.
    if (stamp <= lastStamp)
        return kNothingNewer;
    if (AcquireWriting(mapping))
        return kBeingWritten;
    std::memcpy(target, mapping, bytes);
    // The copy's own stamp must be the one checked; otherwise the writer came in between.
    if (!Unchanged(stamp) || static_cast<const Header*>(target)->stamp != stamp)
        return kBeingWritten;
    return kSuccess;
}

// Needs an open channel, since the mapping is not tested here. The fence keeps the reads of the
// preceding copy from drifting past the two loads that judge it.
bool SharedChannel::Unchanged(int64_t stamp) const
{
    std::atomic_thread_fence(std::memory_order_acquire);
    const unsigned char* mapping = Mapping();
    return !AcquireWriting(mapping) && AcquireStamp(mapping) == stamp;
}

SharedStreamMetadata::SharedStreamMetadata()
    : SharedChannel("_metadata", kMetadataChannelSize)
{
}

int SharedStreamMetadata::Open(const std::string& sourceId, bool writable, bool create, bool keep)
{
    return SharedChannel::Open(sourceId, writable, create, keep, &record_, kStreamMetadataBytes);
}

bool SharedStreamMetadata::Take(int64_t& lastStamp)
{
    StreamMetadata record{};
    int64_t stamp = 0;
    if (CopyHeader(&record, kStreamMetadataBytes, lastStamp, stamp) != kSuccess)
        return false;
    // Zero passes, so a record without video or audio is still sound; negative numbers, NaN and
    // infinity do not.
    const bool sound = record.width >= 0 && record.height >= 0 && std::isfinite(record.frameRate) &&
                       record.frameRate >= 0 && record.sampleRate >= 0;
    // Moved before the verdict, so an unsound record is logged once and not on each later call.
    // Record() then still gives the previous one.
    lastStamp = stamp;
    if (!sound) {
        LOG(Halvoren::Logger::Error, kCategory,
            "Dropping stream metadata of %s: %dx%d %f fps, %d Hz", ObjectName().c_str(), record.width, record.height,
            static_cast<double>(record.frameRate), record.sampleRate);
        return false;
    }
    record_ = record;
    return true;
}

SharedStreamControl::SharedStreamControl()
    : SharedChannel("_control", kControlChannelSize)
{
}

int SharedStreamControl::Open(const std::string& sourceId, bool writable, bool create, bool keep)
{
    return SharedChannel::Open(sourceId, writable, create, keep, &record_, kControlBytes);
}

bool SharedStreamControl::Write(const StreamControlParams& record)
{
    // Stored even when the channel is closed; the false result then means the record waits for a
    // writable Open to copy it out.
    record_ = record;
    if (!Mapping())
        return false;
    std::memcpy(Mapping(), &record_, kControlBytes);
    return true;
}

namespace {

// The receive steps video and audio share; Channel is the wrapper, Metadata its header record.
template <typename Channel, typename Metadata>
int ReceivePayload(const unsigned char* mapping, size_t channelSize, size_t headerBytes, size_t payloadOffset,
                   Metadata& current, unsigned char* target, size_t targetSize, int timeoutUs, int64_t& lastStamp,
                   const Channel& channel, const char* kind)
{
    if (!mapping)
        return kNothingNewer;
    // Zero or a negative time-out skips the wait and looks once. The loop watches the stamp alone;
    // the writing byte is left to CopyHeader.
    if (timeoutUs > 0) {
        const auto start = std::chrono::steady_clock::now();
        while (AcquireStamp(mapping) <= lastStamp) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            if (waited.count() > timeoutUs)
                return kTimedOut;
        }
    }
    Metadata header{};
    int64_t stamp = 0;
    const int copied = channel.CopyHeader(&header, headerBytes, lastStamp, stamp);
    if (copied != kSuccess)
        return copied;
    // Computed from the local copy, so the other process cannot change the size between this check
    // and the copy below.
    const size_t payload = Channel::PayloadSize(header);
    // For video the limit is 104857600 - 264 = 104857336 bytes.
    if (payload == 0 || payload > channelSize - payloadOffset) {
        LOG(Halvoren::Logger::Error, kCategory, "Dropping %s with a header that does not fit %s", kind,
            channel.ObjectName().c_str());
        lastStamp = stamp;
        return kBadHeader;
    }
    // Published before the size test, so a caller can pass a null target, size its buffer from
    // Current() and call again; lastStamp has not moved, so the retry finds the same frame.
    current = header;
    if (!target || targetSize != payload)
        return kBufferMismatch;
    std::memcpy(target, mapping + payloadOffset, payload);
    // After this result target may hold parts of two payloads and must not be used.
    if (!channel.Unchanged(stamp))
        return kBeingWritten;
    lastStamp = stamp;
    return kSuccess;
}

} // namespace

SharedVideoFrame::SharedVideoFrame()
    : SharedChannel("_video", kVideoChannelSize)
{
}

int SharedVideoFrame::Open(const std::string& sourceId, bool writable, bool create, bool keep)
{
    return SharedChannel::Open(sourceId, writable, create, keep, &current_.metadata, kVideoPayloadOffset);
}

size_t SharedVideoFrame::PayloadSize(const VideoFrameMetadata& header)
{
    // INT_MIN has no positive int counterpart, so it is refused with the empty sizes. The width is
    // only tested for being positive, not against rowBytes.
    if (header.height == INT_MIN || header.height == 0 || header.width <= 0 || header.rowBytes <= 0)
        return 0;
    // Height -1080 with 5120 bytes a row gives 1080 × 5120 = 5529600 bytes. In 64 bits the product
    // of two 32-bit numbers cannot overflow.
    const auto rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(header.height)));
    const uint64_t bytes = rows * static_cast<uint64_t>(header.rowBytes);
    return bytes > kVideoChannelSize - kVideoPayloadOffset ? 0 : static_cast<size_t>(bytes);
}

int SharedVideoFrame::Receive(unsigned char* target, size_t targetSize, int timeoutUs, int64_t& lastStamp)
{
    return ReceivePayload(Mapping(), size_, kVideoHeaderBytes, kVideoPayloadOffset, current_.metadata, target,
                          targetSize, timeoutUs, lastStamp, *this, "video frame");
}

SharedAudioSegment::SharedAudioSegment()
    : SharedChannel("_audio", kAudioChannelSize)
{
}

int SharedAudioSegment::Open(const std::string& sourceId, bool writable, bool create, bool keep)
{
    return SharedChannel::Open(sourceId, writable, create, keep, &current_.metadata, kAudioPayloadOffset);
}

size_t SharedAudioSegment::PayloadSize(const AudioSegmentMetadata& header)
{
    if (header.channelCount == 0 || header.frameCount <= 0 || header.sampleRate <= 0)
        return 0;
    // Two channels of 1024 frames in f32 give 2 × 1024 × 4 = 8192 bytes.
    const uint64_t bytes = uint64_t(header.channelCount) * uint64_t(header.frameCount) *
                           AudioSampleBytes(header.sampleFormat);
    return bytes > kAudioChannelSize - kAudioPayloadOffset ? 0 : static_cast<size_t>(bytes);
}

int SharedAudioSegment::Receive(unsigned char* target, size_t targetSize, int timeoutUs, int64_t& lastStamp)
{
    return ReceivePayload(Mapping(), size_, kAudioHeaderBytes, kAudioPayloadOffset, current_.metadata, target,
                          targetSize, timeoutUs, lastStamp, *this, "audio segment");
}

} // namespace TessalineSync
