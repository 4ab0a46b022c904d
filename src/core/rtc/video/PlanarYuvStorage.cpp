#include "rtc/video/PlanarYuvStorage.h"

#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/base/RefCountedObject.h"

#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cstring>

namespace Halvoren::RTC {

namespace {

// The libyuv functions of each kind: a plain copy, a scale within the kind and the conversion to I420.
template <class Buffer>
struct Libyuv;

template <>
struct Libyuv<I420Buffer> {
    static constexpr auto Copy = &libyuv::I420Copy;
    static constexpr auto Scale = &libyuv::I420Scale;
    static constexpr auto ToI420 = &libyuv::I420Copy;
};
template <>
struct Libyuv<I422Buffer> {
    static constexpr auto Copy = &libyuv::I422Copy;
    static constexpr auto Scale = &libyuv::I422Scale;
    static constexpr auto ToI420 = &libyuv::I422ToI420;
};
template <>
struct Libyuv<I444Buffer> {
    static constexpr auto Copy = &libyuv::I444Copy;
    static constexpr auto Scale = &libyuv::I444Scale;
    static constexpr auto ToI420 = &libyuv::I444ToI420;
};
template <>
struct Libyuv<I010Buffer> {
    static constexpr auto Copy = &libyuv::I010Copy;
    static constexpr auto Scale = &libyuv::I420Scale_16;
    static constexpr auto ToI420 = &libyuv::I010ToI420;
};
template <>
struct Libyuv<I210Buffer> {
    static constexpr auto Copy = &libyuv::I210Copy;
    static constexpr auto Scale = &libyuv::I422Scale_16;
    static constexpr auto ToI420 = &libyuv::I210ToI420;
};
template <>
struct Libyuv<I410Buffer> {
    static constexpr auto Copy = &libyuv::I410Copy;
    static constexpr auto Scale = &libyuv::I444Scale_16;
    static constexpr auto ToI420 = &libyuv::I410ToI420;
};

} // namespace

template <class Derived, class Interface, class Layout>
PlanarYuvStorage<Derived, Interface, Layout>::PlanarYuvStorage(int width, int height, int strideY, int strideU,
                                                               int strideV)
    : width_(width), height_(height), strideY_(strideY), strideU_(strideU), strideV_(strideV),
      chromaHeight_(Layout::ChromaHeight(height)),
      data_(AlignedMalloc<Pixel>(
          (size_t(strideY) * height + (size_t(strideU) + strideV) * Layout::ChromaHeight(height)) * sizeof(Pixel),
          kBufferAlignment))
{
}

template <class Derived, class Interface, class Layout>
size_t PlanarYuvStorage<Derived, Interface, Layout>::SampleCount() const
{
    return size_t(strideY_) * height_ + (size_t(strideU_) + strideV_) * chromaHeight_;
}

template <class Derived, class Interface, class Layout>
scoped_refptr<Derived> PlanarYuvStorage<Derived, Interface, Layout>::Create(int width, int height)
{
    const int chromaWidth = Layout::ChromaWidth(width);
    return Create(width, height, width, chromaWidth, chromaWidth);
}

template <class Derived, class Interface, class Layout>
scoped_refptr<Derived> PlanarYuvStorage<Derived, Interface, Layout>::Create(int width, int height, int stride_y,
                                                                            int stride_u, int stride_v)
{
    // Sizes come from decoders and the network: refuse what cannot be a picture rather than allocate it.
    const int strideUV = std::min(stride_u, stride_v);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || stride_y < width
        || strideUV < Layout::ChromaWidth(width) || stride_y > 65536 || std::max(stride_u, stride_v) > 65536)
        return nullptr;
    return make_ref_counted<Derived>(width, height, stride_y, stride_u, stride_v);
}

template <class Derived, class Interface, class Layout>
scoped_refptr<Derived> PlanarYuvStorage<Derived, Interface, Layout>::Copy(const Interface& source)
{
    return Copy(source.width(), source.height(), source.DataY(), source.StrideY(), source.DataU(), source.StrideU(),
                source.DataV(), source.StrideV());
}

template <class Derived, class Interface, class Layout>
scoped_refptr<Derived> PlanarYuvStorage<Derived, Interface, Layout>::Copy(int width, int height, const Pixel* data_y,
                                                                          int stride_y, const Pixel* data_u,
                                                                          int stride_u, const Pixel* data_v,
                                                                          int stride_v)
{
    auto buffer = Create(width, height);
    if (!buffer)
        return nullptr;
    Libyuv<Derived>::Copy(data_y, stride_y, data_u, stride_u, data_v, stride_v, buffer->MutableDataY(),
                          buffer->StrideY(), buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(),
                          buffer->StrideV(), width, height);
    return buffer;
}

template <class Derived, class Interface, class Layout>
scoped_refptr<I420BufferInterface> PlanarYuvStorage<Derived, Interface, Layout>::CopyToI420() const
{
    auto i420 = I420Buffer::Create(width(), height());
    if (!i420)
        return nullptr;
    Libyuv<Derived>::ToI420(DataY(), StrideY(), DataU(), StrideU(), DataV(), StrideV(), i420->MutableDataY(),
                            i420->StrideY(), i420->MutableDataU(), i420->StrideU(), i420->MutableDataV(),
                            i420->StrideV(), width(), height());
    return i420;
}

template <class Derived, class Interface, class Layout>
void PlanarYuvStorage<Derived, Interface, Layout>::SetBlack(Derived* buffer)
{
    // Limited range: luma 16 and neutral chroma 128 at 8 bits, scaled up for deeper samples.
    constexpr Pixel kBlackY = Pixel(16 << (Layout::kBitDepth - 8));
    constexpr Pixel kNeutralUV = Pixel(128 << (Layout::kBitDepth - 8));
    const int chromaWidth = Layout::ChromaWidth(buffer->width());
    for (int row = 0; row < buffer->height(); ++row)
        std::fill_n(buffer->MutableDataY() + size_t(row) * buffer->StrideY(), buffer->width(), kBlackY);
    for (int row = 0; row < buffer->chromaHeight_; ++row) {
        std::fill_n(buffer->MutableDataU() + size_t(row) * buffer->StrideU(), chromaWidth, kNeutralUV);
        std::fill_n(buffer->MutableDataV() + size_t(row) * buffer->StrideV(), chromaWidth, kNeutralUV);
    }
}

template <class Derived, class Interface, class Layout>
void PlanarYuvStorage<Derived, Interface, Layout>::InitializeData()
{
    std::memset(MutableDataY(), 0, SampleCount() * sizeof(Pixel));
}

template <class Derived, class Interface, class Layout>
void PlanarYuvStorage<Derived, Interface, Layout>::CropAndScaleFrom(const Interface& source, int offset_x,
                                                                    int offset_y, int crop_width, int crop_height)
{
    // Keep the crop inside the source and on chroma sample boundaries of a subsampled side.
    offset_x = std::clamp(offset_x, 0, source.width() - 1) & ~((1 << Layout::kChromaShiftX) - 1);
    offset_y = std::clamp(offset_y, 0, source.height() - 1) & ~((1 << Layout::kChromaShiftY) - 1);
    crop_width = std::clamp(crop_width, 1, source.width() - offset_x);
    crop_height = std::clamp(crop_height, 1, source.height() - offset_y);
    const int uvOffsetX = offset_x >> Layout::kChromaShiftX;
    const int uvOffsetY = offset_y >> Layout::kChromaShiftY;
    const Pixel* y = source.DataY() + size_t(source.StrideY()) * offset_y + offset_x;
    const Pixel* u = source.DataU() + size_t(source.StrideU()) * uvOffsetY + uvOffsetX;
    const Pixel* v = source.DataV() + size_t(source.StrideV()) * uvOffsetY + uvOffsetX;
    Libyuv<Derived>::Scale(y, source.StrideY(), u, source.StrideU(), v, source.StrideV(), crop_width, crop_height,
                           MutableDataY(), StrideY(), MutableDataU(), StrideU(), MutableDataV(), StrideV(), width(),
                           height(), libyuv::kFilterBox);
}

template <class Derived, class Interface, class Layout>
void PlanarYuvStorage<Derived, Interface, Layout>::ScaleFrom(const Interface& source)
{
    CropAndScaleFrom(source, 0, 0, source.width(), source.height());
}

template <class Derived, class Interface, class Layout>
scoped_refptr<VideoFrameBuffer> PlanarYuvStorage<Derived, Interface, Layout>::CropAndScale(
    int offset_x, int offset_y, int crop_width, int crop_height, int scaled_width, int scaled_height)
{
    auto result = Create(scaled_width, scaled_height);
    if (!result)
        return nullptr;
    result->CropAndScaleFrom(*this, offset_x, offset_y, crop_width, crop_height);
    return result;
}

template class PlanarYuvStorage<I420Buffer, I420BufferInterface, PlanarYuvLayout<uint8_t, 8, 1, 1>>;
template class PlanarYuvStorage<I422Buffer, I422BufferInterface, PlanarYuvLayout<uint8_t, 8, 1, 0>>;
template class PlanarYuvStorage<I444Buffer, I444BufferInterface, PlanarYuvLayout<uint8_t, 8, 0, 0>>;
template class PlanarYuvStorage<I010Buffer, I010BufferInterface, PlanarYuvLayout<uint16_t, 10, 1, 1>>;
template class PlanarYuvStorage<I210Buffer, I210BufferInterface, PlanarYuvLayout<uint16_t, 10, 1, 0>>;
template class PlanarYuvStorage<I410Buffer, I410BufferInterface, PlanarYuvLayout<uint16_t, 10, 0, 0>>;

} // namespace Halvoren::RTC
