#include "rtc/video/VideoFrameBuffer.h"

#include "rtc/video/I420Buffer.h"

namespace Halvoren::RTC {

scoped_refptr<VideoFrameBuffer> VideoFrameBuffer::CropAndScale(int offset_x, int offset_y, int crop_width,
                                                               int crop_height, int scaled_width,
                                                               int scaled_height)
{
    const auto i420 = ToI420();
    if (!i420)
        return nullptr;
    auto result = I420Buffer::Create(scaled_width, scaled_height);
    if (!result)
        return nullptr;
    result->CropAndScaleFrom(*i420, offset_x, offset_y, crop_width, crop_height);
    return result;
}

const I420BufferInterface* VideoFrameBuffer::GetI420() const
{
    return nullptr;
}

template <typename T>
static const T* As(const VideoFrameBuffer* buffer, VideoFrameBuffer::Type type)
{
    return buffer->type() == type ? static_cast<const T*>(buffer) : nullptr;
}

const I420ABufferInterface* VideoFrameBuffer::GetI420A() const { return As<I420ABufferInterface>(this, Type::kI420A); }
const I422BufferInterface* VideoFrameBuffer::GetI422() const { return As<I422BufferInterface>(this, Type::kI422); }
const I444BufferInterface* VideoFrameBuffer::GetI444() const { return As<I444BufferInterface>(this, Type::kI444); }
const I010BufferInterface* VideoFrameBuffer::GetI010() const { return As<I010BufferInterface>(this, Type::kI010); }
const I210BufferInterface* VideoFrameBuffer::GetI210() const { return As<I210BufferInterface>(this, Type::kI210); }
const I410BufferInterface* VideoFrameBuffer::GetI410() const { return As<I410BufferInterface>(this, Type::kI410); }
const NV12BufferInterface* VideoFrameBuffer::GetNV12() const { return As<NV12BufferInterface>(this, Type::kNV12); }

scoped_refptr<I420BufferInterface> I420BufferInterface::ToI420()
{
    return scoped_refptr<I420BufferInterface>(this);
}

const char* VideoFrameBufferTypeToString(VideoFrameBuffer::Type type)
{
    switch (type) {
    case VideoFrameBuffer::Type::kNative: return "kNative";
    case VideoFrameBuffer::Type::kI420: return "kI420";
    case VideoFrameBuffer::Type::kI420A: return "kI420A";
    case VideoFrameBuffer::Type::kI422: return "kI422";
    case VideoFrameBuffer::Type::kI444: return "kI444";
    case VideoFrameBuffer::Type::kI010: return "kI010";
    case VideoFrameBuffer::Type::kI210: return "kI210";
    case VideoFrameBuffer::Type::kI410: return "kI410";
    case VideoFrameBuffer::Type::kNV12: return "kNV12";
    }
    return "unknown";
}

} // namespace Halvoren::RTC
