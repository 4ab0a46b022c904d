/*
 * Wraps planes owned by the caller in reference-counted frame buffers and reports through a
 * callback when the last reference goes. Each public Wrap function is stamped out by one macro and
 * passes its arguments through the Wrap template to a wrapper class chosen by an alias. I420 uses
 * the plain wrapper; the other formats use a subclass that first copies the planes into a buffer
 * of their own kind and lets that copy convert or scale.
 */
#include "rtc/video/WrappedYuvBuffer.h"

#include "rtc/base/RefCountedObject.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/PlanarView.h"

#include <utility>

namespace Halvoren::RTC {

namespace {

// Calls no_longer_used once the last reference is gone.
template <class Interface, typename Pixel>
class WrappedPlanes : public PlanarView<Interface, Pixel> {
public:
    WrappedPlanes(int width, int height, const Pixel* y, int stride_y, const Pixel* u, int stride_u, const Pixel* v,
                  int stride_v, std::function<void()> no_longer_used)
        : PlanarView<Interface, Pixel>(width, height, y, stride_y, u, stride_u, v, stride_v),
          noLongerUsed_(std::move(no_longer_used))
    {
    }

protected:
    // Protected, so outside code cannot delete a wrapper directly; it dies with the counted object
    // that Wrap made. The callback runs inside a destructor and therefore must not throw, or the
    // process terminates.
    ~WrappedPlanes() override
    {
        // The callback is optional: calling an empty std::function would throw.
        if (noLongerUsed_)
            noLongerUsed_();
    }

private:
    const std::function<void()> noLongerUsed_;
};

// The kinds libyuv cannot read as I420 in place convert through a copy of their own kind.
template <class Interface, typename Pixel, class Concrete>
class ConvertibleWrappedPlanes : public WrappedPlanes<Interface, Pixel> {
public:
    using WrappedPlanes<Interface, Pixel>::WrappedPlanes;
    scoped_refptr<I420BufferInterface> ToI420() override
    {
        // The copy has planes of its own, so the result does not depend on the wrapped ones. A
        // failed copy gives null, which callers must expect.
        auto copy = Concrete::Copy(*this);
        return copy ? copy->ToI420() : nullptr;
    }
    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override
    {
        // The whole picture is copied before cropping: taking 320x180 out of 1920x1080 still
        // copies all of 1920x1080.
        auto copy = Concrete::Copy(*this);
        return copy ? copy->CropAndScale(offset_x, offset_y, crop_width, crop_height, scaled_width, scaled_height)
                    : nullptr;
    }
};

template <class Wrapper, typename Pixel>
scoped_refptr<Wrapper> Wrap(int width, int height, const Pixel* y, int stride_y, const Pixel* u, int stride_u,
                            const Pixel* v, int stride_v, std::function<void()> no_longer_used)
{
    return make_ref_counted<Wrapper>(width, height, y, stride_y, u, stride_u, v, stride_v, std::move(no_longer_used));
}

using WrappedI420 = WrappedPlanes<I420BufferInterface, uint8_t>;
using WrappedI422 = ConvertibleWrappedPlanes<I422BufferInterface, uint8_t, I422Buffer>;
using WrappedI444 = ConvertibleWrappedPlanes<I444BufferInterface, uint8_t, I444Buffer>;
using WrappedI010 = ConvertibleWrappedPlanes<I010BufferInterface, uint16_t, I010Buffer>;
using WrappedI210 = ConvertibleWrappedPlanes<I210BufferInterface, uint16_t, I210Buffer>;
using WrappedI410 = ConvertibleWrappedPlanes<I410BufferInterface, uint16_t, I410Buffer>;

} // namespace

// For Kind I420 this defines WrapI420Buffer, which builds a WrappedI420 and returns it as an
// I420BufferInterface. A new kind needs a matching Wrapped alias above and a declaration in the
// header.
#define HALVOREN_WRAP(Kind, Pixel)                                                                                   \
    scoped_refptr<Kind##BufferInterface> Wrap##Kind##Buffer(int width, int height, const Pixel* y, int stride_y,   \
                                                            const Pixel* u, int stride_u, const Pixel* v,          \
                                                            int stride_v, std::function<void()> no_longer_used)    \
    {                                                                                                              \
        return Wrap<Wrapped##Kind>(width, height, y, stride_y, u, stride_u, v, stride_v, std::move(no_longer_used)); \
    }
// The pixel type must agree with the one in the alias, otherwise the plane pointers do not convert
// and the build fails.
HALVOREN_WRAP(I420, uint8_t)
HALVOREN_WRAP(I422, uint8_t)
HALVOREN_WRAP(I444, uint8_t)
HALVOREN_WRAP(I010, uint16_t)
HALVOREN_WRAP(I210, uint16_t)
HALVOREN_WRAP(I410, uint16_t)
#undef HALVOREN_WRAP

} // namespace Halvoren::RTC
