/*
 * Hands out reference-counted frame buffers and learns by itself when they come back: a buffer is
 * free once the pool's list holds the only reference to it. The public call for each pixel format
 * forwards to the Create template, which walks the list, reuses a match, discards other free
 * buffers on its way and allocates only below the limit. Resize walks the same list to drop the
 * free ones. Nothing here locks the list, so these calls must not run concurrently.
 */
#include "rtc/video/VideoFrameBufferPool.h"

#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/NV12Buffer.h"
#include "rtc/base/RefCountedObject.h"

namespace Halvoren::RTC {

namespace {

// Every pooled buffer was made by make_ref_counted, so it is a RefCountedObject of its concrete class.
template <typename T>
bool HasOneRefAs(const VideoFrameBuffer* buffer)
{
    // Both downcasts are unchecked: T must be the class the buffer was really created as, which
    // HasOneRef below picks from type().
    return static_cast<const RefCountedObject<T>*>(static_cast<const T*>(buffer))->HasOneRef();
}

bool HasOneRef(const scoped_refptr<VideoFrameBuffer>& buffer)
{
    switch (buffer->type()) {
    case VideoFrameBuffer::Type::kI420: return HasOneRefAs<I420Buffer>(buffer.get());
    case VideoFrameBuffer::Type::kI422: return HasOneRefAs<I422Buffer>(buffer.get());
    case VideoFrameBuffer::Type::kI444: return HasOneRefAs<I444Buffer>(buffer.get());
    case VideoFrameBuffer::Type::kI010: return HasOneRefAs<I010Buffer>(buffer.get());
    case VideoFrameBuffer::Type::kI210: return HasOneRefAs<I210Buffer>(buffer.get());
    case VideoFrameBuffer::Type::kI410: return HasOneRefAs<I410Buffer>(buffer.get());
    case VideoFrameBuffer::Type::kNV12: return HasOneRefAs<NV12Buffer>(buffer.get());
    // A kind without a case counts as in use, so Create and Resize would neither reuse nor erase
    // it. A new format needs a case here as well as its own Create call.
    default: return false;
    }
}

} // namespace

VideoFrameBufferPool::VideoFrameBufferPool() : VideoFrameBufferPool(false) {}

VideoFrameBufferPool::VideoFrameBufferPool(bool zero_initialize, int max_number_of_buffers)
    : zeroInitialize_(zero_initialize), maxNumberOfBuffers_(max_number_of_buffers)
{
}

VideoFrameBufferPool::~VideoFrameBufferPool() = default;

template <typename T>
scoped_refptr<T> VideoFrameBufferPool::Create(VideoFrameBuffer::Type type, int width, int height)
{
    int inUse = 0;
    // The walk stops at the first match. With a free 1280x720 and then a free 640x480 I420 buffer,
    // a request for 640x480 I420 erases the first and returns the second; entries after it stay
    // untouched.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        const auto& buffer = *it;
        if (!HasOneRef(buffer)) {
            ++inUse;
            ++it;
        } else if (buffer->type() == type && buffer->width() == width && buffer->height() == height) {
            // The type() comparison makes this downcast valid, provided the caller passed the Type
            // that belongs to T. The extra reference returned is what marks the buffer as in use.
            return scoped_refptr<T>(static_cast<T*>(buffer.get()));
        } else {
            // A free buffer of another size or kind will not be wanted again soon.
            it = buffers_.erase(it);
        }
    }
    // Every free buffer has been erased by now, so inUse equals the length of the list. With a
    // limit of 3, two in use still allow an allocation and three give null.
    if (inUse >= maxNumberOfBuffers_)
        return nullptr;
    auto buffer = T::Create(width, height);
    if (!buffer)
        return nullptr;
    // Only a new allocation is cleared; a reused buffer keeps the samples of its last use.
    if (zeroInitialize_)
        buffer->InitializeData();
    buffers_.push_back(buffer);
    return buffer;
}

scoped_refptr<I420Buffer> VideoFrameBufferPool::CreateI420Buffer(int width, int height)
{
    return Create<I420Buffer>(VideoFrameBuffer::Type::kI420, width, height);
}
scoped_refptr<I422Buffer> VideoFrameBufferPool::CreateI422Buffer(int width, int height)
{
    return Create<I422Buffer>(VideoFrameBuffer::Type::kI422, width, height);
}
scoped_refptr<I444Buffer> VideoFrameBufferPool::CreateI444Buffer(int width, int height)
{
    return Create<I444Buffer>(VideoFrameBuffer::Type::kI444, width, height);
}
scoped_refptr<I010Buffer> VideoFrameBufferPool::CreateI010Buffer(int width, int height)
{
    return Create<I010Buffer>(VideoFrameBuffer::Type::kI010, width, height);
}
scoped_refptr<I210Buffer> VideoFrameBufferPool::CreateI210Buffer(int width, int height)
{
    return Create<I210Buffer>(VideoFrameBuffer::Type::kI210, width, height);
}
scoped_refptr<I410Buffer> VideoFrameBufferPool::CreateI410Buffer(int width, int height)
{
    return Create<I410Buffer>(VideoFrameBuffer::Type::kI410, width, height);
}
scoped_refptr<NV12Buffer> VideoFrameBufferPool::CreateNV12Buffer(int width, int height)
{
    return Create<NV12Buffer>(VideoFrameBuffer::Type::kNV12, width, height);
}

bool VideoFrameBufferPool::Resize(int max_number_of_buffers)
{
    int used = 0;
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (HasOneRef(*it)) {
            it = buffers_.erase(it);
        } else {
            ++used;
            ++it;
        }
    }
    // The new limit is stored even when the answer is false. With 5 buffers in use, Resize(3)
    // returns false, takes none of them back, and new allocations resume once fewer than 3 are in
    // use.
    maxNumberOfBuffers_ = max_number_of_buffers;
    return used <= max_number_of_buffers;
}

void VideoFrameBufferPool::Release()
{
    buffers_.clear();
}

} // namespace Halvoren::RTC
