#pragma once

#include "rtc/base/ScopedRefptr.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <cstdint>
#include <functional>

namespace Halvoren::RTC {

// Frame buffers over planes someone else owns (a decoder's own picture buffers), so that a decoded
// picture reaches the frame callback without a copy. no_longer_used runs once, on whichever thread
// lets go of the last reference; the planes must stay valid and unchanged until then. The kinds other
// than I420 answer ToI420 and CropAndScale from a copy. Strides in samples of the plane's type.
scoped_refptr<I420BufferInterface> WrapI420Buffer(int width, int height, const uint8_t* y, int stride_y,
                                                  const uint8_t* u, int stride_u, const uint8_t* v, int stride_v,
                                                  std::function<void()> no_longer_used);
scoped_refptr<I422BufferInterface> WrapI422Buffer(int width, int height, const uint8_t* y, int stride_y,
                                                  const uint8_t* u, int stride_u, const uint8_t* v, int stride_v,
                                                  std::function<void()> no_longer_used);
scoped_refptr<I444BufferInterface> WrapI444Buffer(int width, int height, const uint8_t* y, int stride_y,
                                                  const uint8_t* u, int stride_u, const uint8_t* v, int stride_v,
                                                  std::function<void()> no_longer_used);
scoped_refptr<I010BufferInterface> WrapI010Buffer(int width, int height, const uint16_t* y, int stride_y,
                                                  const uint16_t* u, int stride_u, const uint16_t* v, int stride_v,
                                                  std::function<void()> no_longer_used);
scoped_refptr<I210BufferInterface> WrapI210Buffer(int width, int height, const uint16_t* y, int stride_y,
                                                  const uint16_t* u, int stride_u, const uint16_t* v, int stride_v,
                                                  std::function<void()> no_longer_used);
scoped_refptr<I410BufferInterface> WrapI410Buffer(int width, int height, const uint16_t* y, int stride_y,
                                                  const uint16_t* u, int stride_u, const uint16_t* v, int stride_v,
                                                  std::function<void()> no_longer_used);

} // namespace Halvoren::RTC
