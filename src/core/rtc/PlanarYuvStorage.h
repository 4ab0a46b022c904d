/*
 * Lays out the Y, U and V planes back to back in a single allocation and serves their pointers,
 * strides and size through the given interface. A derived class supplies the chroma height, which
 * is how one template can fit different vertical subsampling. The geometry is fixed at
 * construction, and each plane's address is computed from it on request.
 */
#pragma once

#include "rtc/AlignedMalloc.h"

#include <cstdint>
#include <memory>

namespace Halvoren::RTC {

// One aligned allocation holding the three planes of a concrete planar buffer, Y then U then V.
template <class Interface, typename Pixel>
class PlanarYuvStorage : public Interface {
public:
    // Applies to the start of the allocation, so to the Y plane. U and V follow directly and are
    // aligned only if the preceding plane sizes allow it.
    static constexpr size_t kBufferAlignment = 64;

    int width() const override { return width_; }
    int height() const override { return height_; }
    const Pixel* DataY() const override { return data_.get(); }
    // Strides count pixels, not bytes, since the arithmetic is on Pixel pointers. With strideY
    // 1280 and height 720, U starts at element 921600.
    const Pixel* DataU() const override { return data_.get() + size_t(strideY_) * height_; }
    const Pixel* DataV() const override { return DataU() + size_t(strideU_) * chromaHeight_; }
    int StrideY() const override { return strideY_; }
    int StrideU() const override { return strideU_; }
    int StrideV() const override { return strideV_; }

    // The const_cast is legal because data_ points to non-const pixels; the const is added only by
    // DataY.
    Pixel* MutableDataY() { return const_cast<Pixel*>(DataY()); }
    Pixel* MutableDataU() { return const_cast<Pixel*>(DataU()); }
    Pixel* MutableDataV() { return const_cast<Pixel*>(DataV()); }

protected:
    // Does not validate, so callers run ValidSize first. The sum is done in size_t because
    // accepted sizes can pass the int range: 65536 * 16384 luma samples alone are 1073741824,
    // before chroma.
    PlanarYuvStorage(int width, int height, int strideY, int strideU, int strideV, int chromaHeight)
        : width_(width), height_(height), strideY_(strideY), strideU_(strideU), strideV_(strideV),
          chromaHeight_(chromaHeight),
          data_(AlignedMalloc<Pixel>(
              (size_t(strideY) * height + (size_t(strideU) + strideV) * chromaHeight) * sizeof(Pixel),
              kBufferAlignment))
    {
    }
    ~PlanarYuvStorage() override = default;

    // Sizes come from decoders and the network: refuse what cannot be a picture rather than allocate it.
    static bool ValidSize(int width, int height, int strideY, int strideUV, int chromaWidth)
    {
        return width > 0 && height > 0 && width <= 16384 && height <= 16384 && strideY >= width
            && strideUV >= chromaWidth && strideY <= 65536 && strideUV <= 65536;
    }

private:
    const int width_;
    const int height_;
    const int strideY_;
    const int strideU_;
    const int strideV_;
    const int chromaHeight_;
    const std::unique_ptr<Pixel, AlignedFreeDeleter> data_;
};

} // namespace Halvoren::RTC
