/*
 * Gives the CPU picture classes their pixel memory and copies decoded WebRTC pictures into it. A
 * frame owns a single block, taken through AllocateBlock and returned through FreeBlock, which
 * share one process-wide pool of free blocks. Planar frames store only the block's start and their
 * strides; plane addresses are worked out from height and strides on each call, so those fields
 * must not change while the block is in use. A planar frame has no block until AllocateBuffers or
 * SetData runs, while a sized RGB frame gets one in its constructor.
 */
#include "video/VideoFrameBuffer.h"

#include "log/Logger.h"
#include "rtc/video/VideoFrame.h"
#include "video/PlaneAlignment.h"

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>
#include <new>

namespace Halvoren {

namespace {

// Aligned new and aligned delete must be given the same alignment, so both sides use this
// constant.
constexpr std::align_val_t kBlockAlignment{64};
constexpr size_t kHeader = 64; // keeps the block's size, and the block 64-byte aligned behind it

// Large picture blocks are kept for reuse: a fresh one of a 2160p 16-bit frame comes from the system
// page by page, and faulting those pages in costs several times the copy into them. A few free
// blocks of each size are kept, and no more than kKeptBytes in all: a window share being resized
// brings a new size every few frames, and the sizes it left are given back first (the least recently
// given block goes). mutex guards the list, as frames are freed on any thread.
class BlockPool {
public:
    // Smaller blocks skip the lock and the list. An 8-bit 4:2:0 picture of 1280x720 takes
    // 1,382,400 bytes and is pooled; one of 640x360 takes 345,600 and is not.
    static constexpr size_t kPooledFrom = size_t(1) << 20;
    static constexpr size_t kKeptPerSize = 4;
    static constexpr size_t kKeptBytes = VideoFrameBuffer::kPooledBlockBytes;

    // The size excludes the header and must match a kept block exactly; a larger one is not cut
    // down. A reused block still holds its old pixels.
    void* Take(size_t bytes)
    {
        if (bytes >= kPooledFrom) {
            std::lock_guard lock(mutex_);
            // Newest first: the size a stream is sending now was given back last.
            for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
                if (it->bytes == bytes) {
                    void* block = it->block;
                    keptBytes_ -= bytes;
                    // A reverse iterator's base() points one element past it, so the next one's
                    // base() is the element itself. Erasing ends the life of the iterator, which
                    // is why the block was read before and the loop is left at once.
                    free_.erase(std::next(it).base());
                    return block;
                }
            }
        }
        return ::operator new[](bytes + kHeader, kBlockAlignment);
    }
    // Takes ownership of the block. The pointer is the true start of the allocation, header
    // included, and the size is the one recorded in that header.
    void Give(void* base, size_t bytes)
    {
        // A block larger than the whole budget would push out every other block and then itself,
        // so it goes straight back to the system.
        if (bytes >= kPooledFrom && bytes <= kKeptBytes) {
            // Evicted blocks are collected here and deleted once the lock is released, so other
            // threads do not wait while the system frees them.
            std::vector<void*> released;
            {
                std::lock_guard lock(mutex_);
                const auto sameSize = std::count_if(free_.begin(), free_.end(),
                                                    [bytes](const Entry& entry) { return entry.bytes == bytes; });
                if (size_t(sameSize) < kKeptPerSize) {
                    free_.push_back({bytes, base});
                    keptBytes_ += bytes;
                    // Null marks the block as owned by the list. If four of its size were kept
                    // already, the pointer stays set and the block is deleted at the end.
                    base = nullptr;
                    // With 250 MiB kept, giving 10 MiB makes 260, and blocks leave from the front
                    // until at most 256 remain. The new block is last and fits the budget alone,
                    // so it survives.
                    while (keptBytes_ > kKeptBytes) {
                        released.push_back(free_.front().block);
                        keptBytes_ -= free_.front().bytes;
                        free_.pop_front();
                    }
                }
            }
            for (void* block : released)
                ::operator delete[](block, kBlockAlignment);
            if (!base)
                return;
        }
        ::operator delete[](base, kBlockAlignment);
    }
    size_t KeptBytes()
    {
        std::lock_guard lock(mutex_);
        return keptBytes_;
    }

private:
    struct Entry {
        size_t bytes;
        void* block;
    };
    std::mutex mutex_;
    std::list<Entry> free_; // given back last at the end
    // Sum of the entries' sizes without their headers; it changes together with the list, under
    // the mutex.
    size_t keptBytes_ = 0;
};

BlockPool& Pool()
{
    // Never destroyed: frames may still be freed while the process exits.
    static auto* pool = new BlockPool;
    return *pool;
}

// At least one sample is allocated, so an empty picture still gets a non-null block. The byte size
// is written at the start, and the caller receives the address 64 bytes further on.
template <typename T>
T* AllocateBlock(size_t samples)
{
    const size_t bytes = std::max<size_t>(samples, 1) * sizeof(T);
    auto* base = static_cast<unsigned char*>(Pool().Take(bytes));
    std::memcpy(base, &bytes, sizeof(bytes));
    return reinterpret_cast<T*>(base + kHeader);
}

// Accepts only pointers made by AllocateBlock, or null: it steps back over the header to find the
// size. The caller's pointer is cleared, so a second call does nothing.
template <typename T>
void FreeBlock(T*& block)
{
    if (block) {
        auto* base = reinterpret_cast<unsigned char*>(block) - kHeader;
        size_t bytes;
        std::memcpy(&bytes, base, sizeof(bytes));
        Pool().Give(base, bytes);
    }
    block = nullptr;
}

// A negative int cast directly to size_t would become a huge count; here it counts as zero.
size_t NonNegative(int value)
{
    return value > 0 ? static_cast<size_t>(value) : 0;
}

} // namespace

size_t VideoFrameBuffer::PooledBlockBytes()
{
    return Pool().KeptBytes();
}

std::shared_ptr<VideoFrameBuffer> VideoFrameBuffer::FromWebRTCFrame(const RTC::VideoFrame& frame)
{
    const auto webrtcBuffer = frame.video_frame_buffer();
    using Type = RTC::VideoFrameBuffer::Type;
    // A frame without a buffer is treated as a native one, so it ends in the default case with the
    // same log line and null result.
    const Type type = webrtcBuffer ? webrtcBuffer->type() : Type::kNative;
    const RTC::PlanarYuv8Buffer* eight = nullptr;
    const RTC::PlanarYuv16BBuffer* sixteen = nullptr;
    // I420 and I010 keep this value; the other accepted types replace it.
    ChromaSubsampling subsampling = ChromaSubsampling::Subsampling420;
    switch (type) {
    case Type::kI420:
        eight = webrtcBuffer->GetI420();
        break;
    case Type::kI422:
        eight = webrtcBuffer->GetI422();
        subsampling = ChromaSubsampling::Subsampling422;
        break;
    case Type::kI444:
        eight = webrtcBuffer->GetI444();
        subsampling = ChromaSubsampling::Subsampling444;
        break;
    case Type::kI010:
        sixteen = webrtcBuffer->GetI010();
        break;
    case Type::kI210:
        sixteen = webrtcBuffer->GetI210();
        subsampling = ChromaSubsampling::Subsampling422;
        break;
    case Type::kI410:
        sixteen = webrtcBuffer->GetI410();
        subsampling = ChromaSubsampling::Subsampling444;
        break;
    default:
        LOG(Logger::Error, "VideoFrameBuffer", "Failed to parse WebRTC frame");
        return nullptr;
    }

    std::shared_ptr<PlanarYUVFrameBuffer> buffer;
    if (eight) {
        auto yuv8 = std::make_shared<YUV8FrameBuffer>(frame.width(), frame.height(), subsampling);
        // The pixels are copied, so the new frame does not depend on how long the WebRTC buffer
        // lives.
        yuv8->SetData(eight->DataY(), eight->StrideY(), eight->DataU(), eight->StrideU(), eight->DataV(),
                      eight->StrideV());
        buffer = yuv8;
    } else if (sixteen) {
        auto yuv16 = std::make_shared<YUV16FrameBuffer>(frame.width(), frame.height(), subsampling);
        yuv16->SetData(sixteen->DataY(), sixteen->StrideY(), sixteen->DataU(), sixteen->StrideU(),
                       sixteen->DataV(), sixteen->StrideV());
        buffer = yuv16;
    } else {
        return nullptr;
    }
    buffer->timestamp = frame.timestamp_us();
    // Without a colour space the frame keeps the BT.709 default of its base class.
    if (frame.color_space())
        buffer->colorCharacteristics = VideoColorCharacteristics::FromWebRTC(*frame.color_space());
    return buffer;
}

// RGB

RGBFrameBuffer::RGBFrameBuffer(int width, int height) : VideoFrameBuffer(width, height)
{
    // The pixels are left uninitialised.
    buffer = AllocateBlock<unsigned char>(ByteCount());
}

RGBFrameBuffer::RGBFrameBuffer(const RGBFrameBuffer& other) : VideoFrameBuffer(other.width, other.height)
{
    buffer = AllocateBlock<unsigned char>(ByteCount());
    if (other.buffer && ByteCount() > 0)
        std::memcpy(buffer, other.buffer, ByteCount());
}

RGBFrameBuffer::RGBFrameBuffer(RGBFrameBuffer&& other) noexcept : VideoFrameBuffer(other.width, other.height)
{
    buffer = other.buffer;
    // The source must give up the pointer, or both destructors would return the same block.
    other.buffer = nullptr;
    other.width = 0;
    other.height = 0;
}

RGBFrameBuffer& RGBFrameBuffer::operator=(const RGBFrameBuffer& other)
{
    // Without this check, assigning a frame to itself would free the pixels it is about to copy.
    if (this == &other)
        return *this;
    // Freeing first lets the pool hand the same block back when the size is unchanged. It also
    // clears the pointer, so a failed allocation leaves nothing to be freed twice.
    FreeBlock(buffer);
    width = other.width;
    height = other.height;
    buffer = AllocateBlock<unsigned char>(ByteCount());
    if (other.buffer && ByteCount() > 0)
        std::memcpy(buffer, other.buffer, ByteCount());
    return *this;
}

RGBFrameBuffer& RGBFrameBuffer::operator=(RGBFrameBuffer&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeBlock(buffer);
    buffer = other.buffer;
    width = other.width;
    height = other.height;
    other.buffer = nullptr;
    other.width = 0;
    other.height = 0;
    return *this;
}

RGBFrameBuffer::~RGBFrameBuffer()
{
    FreeBlock(buffer);
}

// The product is formed in size_t, not int. A 1920x1080 picture gives 8,294,400 bytes.
size_t RGBFrameBuffer::ByteCount() const
{
    return NonNegative(width) * NonNegative(height) * 4;
}

void RGBFrameBuffer::SetBlackFrame()
{
    if (buffer && ByteCount() > 0)
        std::memset(buffer, 0, ByteCount());
}

// The destination must have room for width x height x 4 bytes; a null one is ignored.
void RGBFrameBuffer::CopyToBuffer(unsigned char* destination) const
{
    if (destination && buffer && ByteCount() > 0)
        std::memcpy(destination, buffer, ByteCount());
}

// Planar

PlanarYUVFrameBuffer::PlanarYUVFrameBuffer(int width, int height, ChromaSubsampling subsampling)
    : VideoFrameBuffer(width, height), subsamplingMode(subsampling)
{
}

// The result is also added to the first format of each depth in GetFormat, so its order must match
// the PixelFormat values.
int PlanarYUVFrameBuffer::SubsamplingIndex() const
{
    switch (subsamplingMode) {
    case ChromaSubsampling::Subsampling422:
        return 1;
    case ChromaSubsampling::Subsampling444:
        return 2;
    default:
        return 0;
    }
}

// Rounds up, so the last column of an odd width has chroma: 1921 luma columns give 961.
int PlanarYUVFrameBuffer::GetChromaWidth() const
{
    return SubsamplingIndex() == 2 ? width : (width + 1) / 2;
}

// Only 4:2:0 halves the rows, again rounding up; 4:2:2 and 4:4:4 keep them all.
int PlanarYUVFrameBuffer::GetChromaHeight() const
{
    return SubsamplingIndex() == 0 ? (height + 1) / 2 : height;
}

int PlanarYUVFrameBuffer::GetStreamPixelFormat() const
{
    const int format = GetFormat();
    return format >= 1 && format <= 6 ? format : 0;
}

// Counts samples, not bytes. For 1920x1080 4:2:0 with strides 1920, 960 and 960 it is 2,073,600 +
// 518,400 + 518,400 = 3,110,400.
size_t PlanarYUVFrameBuffer::SampleCountForStrides(int y, int u, int v) const
{
    const size_t chromaRows = NonNegative(GetChromaHeight());
    return NonNegative(height) * NonNegative(y) + chromaRows * NonNegative(u) + chromaRows * NonNegative(v);
}

size_t PlanarYUVFrameBuffer::AllocatedSampleCount() const
{
    return SampleCountForStrides(strideY, strideU, strideV);
}

// A width of 1366 gives a luma stride of 1408 and, with 683 chroma columns, chroma strides of 704.
// As the block itself is 64-byte aligned, every plane and row then starts on such a boundary too.
void PlanarYUVFrameBuffer::ComputeAlignedStrides()
{
    strideY = RoundUp64(std::max(width, 0));
    strideU = strideV = RoundUp64(std::max(GetChromaWidth(), 0));
}

namespace {

// Plane offsets of one block: Y, then U, then V.
template <typename T>
T* PlaneU(T* data, int height, int strideY)
{
    return data ? data + NonNegative(height) * NonNegative(strideY) : nullptr;
}

// Offsets are in samples of T, so one formula serves both depths. In 1080p 4:2:0 without padding,
// V starts at 2,073,600 + 518,400 = 2,592,000.
template <typename T>
T* PlaneV(T* data, int height, int strideY, int chromaHeight, int strideU)
{
    return data ? PlaneU(data, height, strideY) + NonNegative(chromaHeight) * NonNegative(strideU) : nullptr;
}

// True only when there is a block and no plane is empty; otherwise both black fills leave the
// frame untouched.
bool PlanesFillable(const PlanarYUVFrameBuffer& b, const void* data)
{
    return data && b.height * b.strideY > 0 && b.GetChromaHeight() * b.strideU > 0
        && b.GetChromaHeight() * b.strideV > 0;
}

} // namespace

// 8-bit

YUV8FrameBuffer::YUV8FrameBuffer(int width, int height, ChromaSubsampling subsampling)
    : PlanarYUVFrameBuffer(width, height, subsampling)
{
}

YUV8FrameBuffer::~YUV8FrameBuffer()
{
    FreeBlock(data);
}

PixelFormat YUV8FrameBuffer::GetFormat() const
{
    return static_cast<PixelFormat>(kPixelFormatYUV8_420 + SubsamplingIndex());
}

void YUV8FrameBuffer::AllocateBuffers()
{
    FreeBlock(data);
    // The strides must be set before the allocation, which takes its size from them.
    ComputeAlignedStrides();
    data = AllocateBlock<unsigned char>(AllocatedSampleCount());
}

void YUV8FrameBuffer::SetData(const void* y, int srcStrideY, const void* u, int srcStrideU, const void* v,
                              int srcStrideV)
{
    FreeBlock(data);
    // A source stride shorter than its row would make the rows overlap in our block.
    strideY = std::max(srcStrideY, width);
    // Each chroma plane keeps a stride of its own, since the source's two may differ.
    strideU = std::max(srcStrideU, GetChromaWidth());
    strideV = std::max(srcStrideV, GetChromaWidth());
    data = AllocateBlock<unsigned char>(AllocatedSampleCount());
    // Reads with the source's stride and writes with ours. Only the picture's columns are copied,
    // so the row padding has no defined content.
    libyuv::CopyPlane(static_cast<const uint8_t*>(y), srcStrideY, GetDataY(), strideY, width, height);
    libyuv::CopyPlane(static_cast<const uint8_t*>(u), srcStrideU, GetDataU(), strideU, GetChromaWidth(),
                      GetChromaHeight());
    libyuv::CopyPlane(static_cast<const uint8_t*>(v), srcStrideV, GetDataV(), strideV, GetChromaWidth(),
                      GetChromaHeight());
}

void YUV8FrameBuffer::SetBlackFrame()
{
    if (!PlanesFillable(*this, data))
        return;
    const size_t chromaRows = GetChromaHeight();
    // The fill covers whole strides, padding included.
    std::memset(GetDataY(), 0, size_t(height) * strideY);
    // 128 is the middle of the 8-bit range, which means no colour; zero would tint the picture
    // green.
    std::memset(GetDataU(), 128, chromaRows * strideU);
    std::memset(GetDataV(), 128, chromaRows * strideV);
}

unsigned char* YUV8FrameBuffer::GetDataY() const
{
    return data;
}

unsigned char* YUV8FrameBuffer::GetDataU() const
{
    return PlaneU(data, height, strideY);
}

unsigned char* YUV8FrameBuffer::GetDataV() const
{
    return PlaneV(data, height, strideY, GetChromaHeight(), strideU);
}

// 16-bit

YUV16FrameBuffer::YUV16FrameBuffer(int width, int height, ChromaSubsampling subsampling)
    : PlanarYUVFrameBuffer(width, height, subsampling)
{
}

YUV16FrameBuffer::~YUV16FrameBuffer()
{
    FreeBlock(data);
}

PixelFormat YUV16FrameBuffer::GetFormat() const
{
    return static_cast<PixelFormat>(kPixelFormatYUV16_420 + SubsamplingIndex());
}

void YUV16FrameBuffer::AllocateBuffers()
{
    FreeBlock(data);
    ComputeAlignedStrides();
    data = AllocateBlock<uint16_t>(AllocatedSampleCount());
}

void YUV16FrameBuffer::SetData(const void* y, int srcStrideY, const void* u, int srcStrideU, const void* v,
                               int srcStrideV)
{
    FreeBlock(data);
    // A source stride shorter than its row would make the rows overlap in our block.
    strideY = std::max(srcStrideY, width);
    strideU = std::max(srcStrideU, GetChromaWidth());
    strideV = std::max(srcStrideV, GetChromaWidth());
    data = AllocateBlock<uint16_t>(AllocatedSampleCount());
    // Copied as bytes: libyuv's 16-bit plane copy runs a plain C loop, several times slower than its
    // byte copy, which a 2160p stream pays on every decoded frame.
    const auto copy = [](const void* source, int sourceStride, uint16_t* target, int targetStride, int columns, int rows) {
        // libyuv now counts bytes, so widths and strides double: a row of 1920 samples is copied
        // as 3840 bytes. Word order is unchanged, as both sides hold the same kind of words.
        libyuv::CopyPlane(static_cast<const uint8_t*>(source), sourceStride * 2, reinterpret_cast<uint8_t*>(target),
                          targetStride * 2, columns * 2, rows);
    };
    copy(y, srcStrideY, GetDataY(), strideY, width, height);
    copy(u, srcStrideU, GetDataU(), strideU, GetChromaWidth(), GetChromaHeight());
    copy(v, srcStrideV, GetDataV(), strideV, GetChromaWidth(), GetChromaHeight());
}

void YUV16FrameBuffer::SetBlackFrame()
{
    if (!PlanesFillable(*this, data))
        return;
    const size_t chromaRows = GetChromaHeight();
    std::fill_n(GetDataY(), size_t(height) * strideY, uint16_t(0));
    // 512 is the middle of the 10-bit range. Its two bytes differ, so this fill goes by words
    // where the 8-bit one can use memset.
    std::fill_n(GetDataU(), chromaRows * strideU, uint16_t(512));
    std::fill_n(GetDataV(), chromaRows * strideV, uint16_t(512));
}

uint16_t* YUV16FrameBuffer::GetDataY() const
{
    return data;
}

uint16_t* YUV16FrameBuffer::GetDataU() const
{
    return PlaneU(data, height, strideY);
}

uint16_t* YUV16FrameBuffer::GetDataV() const
{
    return PlaneV(data, height, strideY, GetChromaHeight(), strideU);
}

} // namespace Halvoren
