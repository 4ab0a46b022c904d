#pragma once

#include "rtc/base/ScopedRefptr.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <climits>
#include <list>

namespace Halvoren::RTC {

class I420Buffer;
class I422Buffer;
class I444Buffer;
class I010Buffer;
class I210Buffer;
class I410Buffer;
class NV12Buffer;

// Reuses buffers of one size and kind that nobody holds any more. The Create calls return null when
// max_number_of_buffers are all in use. Thread: one producer thread; the buffers it hands out may be
// released anywhere (their counts are atomic).
class VideoFrameBufferPool {
public:
    VideoFrameBufferPool();
    explicit VideoFrameBufferPool(bool zero_initialize, int max_number_of_buffers = INT_MAX);
    ~VideoFrameBufferPool();

    scoped_refptr<I420Buffer> CreateI420Buffer(int width, int height);
    scoped_refptr<I422Buffer> CreateI422Buffer(int width, int height);
    scoped_refptr<I444Buffer> CreateI444Buffer(int width, int height);
    scoped_refptr<I010Buffer> CreateI010Buffer(int width, int height);
    scoped_refptr<I210Buffer> CreateI210Buffer(int width, int height);
    scoped_refptr<I410Buffer> CreateI410Buffer(int width, int height);
    scoped_refptr<NV12Buffer> CreateNV12Buffer(int width, int height);

    // Changes the limit; false when more buffers than that are in use.
    bool Resize(int max_number_of_buffers);
    // Forgets all buffers; those still in use stay alive with their holders.
    void Release();

private:
    template <typename T>
    scoped_refptr<T> Create(VideoFrameBuffer::Type type, int width, int height);

    const bool zeroInitialize_;
    int maxNumberOfBuffers_;
    std::list<scoped_refptr<VideoFrameBuffer>> buffers_;
};

} // namespace Halvoren::RTC
