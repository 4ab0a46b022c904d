#pragma once

#include "rtc/base/AlignedMalloc.h"
#include "rtc/base/ScopedRefptr.h"

#include <cstdint>
#include <memory>

namespace Halvoren::RTC {

class I420BufferInterface;
class VideoFrameBuffer;

// What tells the planar kinds apart: the sample type, its significant bits and the chroma subsampling
// (a shift of 1 halves that side, rounding up so odd sizes keep their last column or row).
template <typename PixelType, int BitDepth, int ChromaShiftX, int ChromaShiftY>
struct PlanarYuvLayout {
    using Pixel = PixelType;
    static constexpr int kBitDepth = BitDepth;
    static constexpr int kChromaShiftX = ChromaShiftX;
    static constexpr int kChromaShiftY = ChromaShiftY;
    static constexpr int ChromaWidth(int width) { return (width + (1 << ChromaShiftX) - 1) >> ChromaShiftX; }
    static constexpr int ChromaHeight(int height) { return (height + (1 << ChromaShiftY) - 1) >> ChromaShiftY; }
};

// The concrete planar buffers (I420Buffer … I410Buffer): the three planes in one aligned allocation, Y then
// U then V, and everything that only differs by layout. Derived is the concrete class, whose protected
// constructor make_ref_counted reaches; the libyuv calls per kind live in PlanarYuvStorage.cpp, which
// instantiates the template once per kind.
template <class Derived, class Interface, class Layout>
class PlanarYuvStorage : public Interface {
public:
    using Pixel = typename Layout::Pixel;
    static constexpr size_t kBufferAlignment = 64;

    // Null for sizes that cannot be a picture.
    static scoped_refptr<Derived> Create(int width, int height);
    static scoped_refptr<Derived> Create(int width, int height, int stride_y, int stride_u, int stride_v);
    static scoped_refptr<Derived> Copy(const Interface& source);
    static scoped_refptr<Derived> Copy(int width, int height, const Pixel* data_y, int stride_y,
                                       const Pixel* data_u, int stride_u, const Pixel* data_v, int stride_v);

    // Fills with black in limited range.
    static void SetBlack(Derived* buffer);
    // Zeroes the padding too, so encoders reading whole strides see no uninitialised memory.
    void InitializeData();

    void CropAndScaleFrom(const Interface& source, int offset_x, int offset_y, int crop_width, int crop_height);
    void ScaleFrom(const Interface& source);
    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    const Pixel* DataY() const override { return data_.get(); }
    const Pixel* DataU() const override { return data_.get() + size_t(strideY_) * height_; }
    const Pixel* DataV() const override { return DataU() + size_t(strideU_) * chromaHeight_; }
    int StrideY() const override { return strideY_; }
    int StrideU() const override { return strideU_; }
    int StrideV() const override { return strideV_; }

    Pixel* MutableDataY() { return const_cast<Pixel*>(DataY()); }
    Pixel* MutableDataU() { return const_cast<Pixel*>(DataU()); }
    Pixel* MutableDataV() { return const_cast<Pixel*>(DataV()); }

protected:
    PlanarYuvStorage(int width, int height, int strideY, int strideU, int strideV);
    ~PlanarYuvStorage() override = default;

    // An 8-bit 4:2:0 copy; the kinds other than I420 answer ToI420 with it.
    scoped_refptr<I420BufferInterface> CopyToI420() const;

private:
    size_t SampleCount() const;

    const int width_;
    const int height_;
    const int strideY_;
    const int strideU_;
    const int strideV_;
    const int chromaHeight_;
    const std::unique_ptr<Pixel, AlignedFreeDeleter> data_;
};

} // namespace Halvoren::RTC
