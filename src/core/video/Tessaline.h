#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Pixel-layout conversion between frame descriptions (layout, range, matrix and size in one call).
// The capture and card code treats it as a GPU device; here it is done on the CPU (swscale, plus
// our own unpack and pack steps for layouts swscale does not know), so the callers' GPU paths run
// on every machine. Colour primaries and transfer pass unchanged.
namespace Tessaline {

// Results of Device::Create and VideoConverter::Convert.
enum Result : int {
    kSuccess = 0,
    kErrorInvalidDescription = -1,  // null data, zero size, strides too small, planes outside the data size
    kErrorUnsupportedFormat = -2,   // a pixel-format code this converter does not take
    kErrorConversionFailed = -3,    // the conversion itself could not be set up or run
    kErrorNoDevice = -4,            // no device could be created
};

// Pixel-format codes. Not every code of the family is taken yet: FindFormat (TessalineFormats.h)
// lists the ones a converter accepts; any other gives kErrorUnsupportedFormat.
enum PixelFormat : uint32_t {
    kPixelFormatBGRA8 = 0,
    kPixelFormatRGBA8 = 1,
    kPixelFormatARGB8 = 2,
    kPixelFormatYUV420P8 = 3,
    kPixelFormatYV12 = 4,      // planar 8-bit 4:2:0 with the Cr plane before the Cb plane
    kPixelFormatYUV422P8 = 5,
    kPixelFormatYUV444P8 = 6,
    kPixelFormatNV12 = 7,
    kPixelFormatUYVY = 8,
    kPixelFormatRGB10BE = 9,
    kPixelFormatRGB10LE = 10,
    kPixelFormatR210 = 11,
    kPixelFormatX2RGB10 = 12,  // 10-bit R, G, B in a little-endian 32-bit word, B in the low bits
    kPixelFormatX2BGR10 = 14,  // the same with R in the low bits
    kPixelFormatYUV420P10 = 15,
    kPixelFormatYUV422P10 = 16,
    kPixelFormatYUV444P10 = 17,
    kPixelFormatP210 = 19,     // 10-bit 4:2:2, Y plane and interleaved CbCr plane, samples in the high bits of 16
    kPixelFormatP410 = 20,     // 10-bit 4:4:4, Y plane and interleaved CbCr plane, in 16-bit words
    kPixelFormatV210 = 21,
    kPixelFormatRGB12BE = 22,
    kPixelFormatRGB12LE = 23,
    kPixelFormatP216 = 24,     // 16-bit 4:2:2, Y plane and interleaved CbCr plane
};

// Matrix codes are H.273 code points.
inline constexpr uint32_t kMatrixBT709 = 1;
inline constexpr uint32_t kMatrixBT2020NCL = 9;

// One frame as the converter sees it. Without plane offsets the data is a one-plane image or a
// planar image whose planes follow one another (Y; the next plane at firstStride × height further;
// a third at secondStride × chroma height further). With offsets, plane i starts at
// data + planeOffsets[i]. firstStride is plane 0's row length in bytes, secondStride every other
// plane's. A non-zero dataSize bounds every plane.
struct FrameDescription {
    void* data = nullptr;
    size_t dataSize = 0;
    std::vector<size_t> planeOffsets;
    uint32_t firstStride = 0;
    uint32_t secondStride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelFormat = 0;
    uint8_t fullRange = 0;
    uint32_t matrix = kMatrixBT709;
};

// Intrusive reference count of devices and converters.
class RefCounted {
public:
    void AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseRef() const
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int> refs_{0};
};

// A counted reference; Release drops it early (owners release the converter, then the device).
template <typename T>
class RefCountPtr {
public:
    RefCountPtr() = default;
    explicit RefCountPtr(T* object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    RefCountPtr(const RefCountPtr& other) : RefCountPtr(other.object_) {}
    RefCountPtr(RefCountPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefCountPtr& operator=(RefCountPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefCountPtr() { Release(); }

    void Release()
    {
        if (T* object = std::exchange(object_, nullptr))
            object->ReleaseRef();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// Converts between two descriptions. One thread at a time per converter: it keeps the set-up of
// the last conversion for the next one with the same parameters.
class VideoConverter : public RefCounted {
public:
    // kSuccess, or a Result (the target is then not completely written).
    virtual int Convert(const FrameDescription& source, const FrameDescription& target) = 0;
};

class Device : public RefCounted {
public:
    // kSuccess and a device, or an error and none.
    static int Create(RefCountPtr<Device>& device);
    // None when the device cannot make one.
    virtual RefCountPtr<VideoConverter> CreateVideoConverter() = 0;
};

} // namespace Tessaline
