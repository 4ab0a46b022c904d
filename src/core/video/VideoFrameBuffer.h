#pragma once

#include "colour/VideoColorCharacteristics.h"

#include <cstdint>
#include <memory>

namespace Halvoren {

namespace RTC {
class VideoFrame;
}

// 0 packed RGB; 1 to 6 the planar formats, the same numbers as StreamPixelFormat.
enum PixelFormat : int32_t {
    kPixelFormatRGB = 0,
    kPixelFormatYUV8_420 = 1,
    kPixelFormatYUV8_422 = 2,
    kPixelFormatYUV8_444 = 3,
    kPixelFormatYUV16_420 = 4,
    kPixelFormatYUV16_422 = 5,
    kPixelFormatYUV16_444 = 6,
};

// One picture in CPU memory. Filled once right after construction on one thread, then only read,
// by any number of threads through shared pointers; no locks.
class VideoFrameBuffer {
public:
    VideoFrameBuffer() = default;
    VideoFrameBuffer(int width, int height) : width(width), height(height) {}
    virtual ~VideoFrameBuffer() = default;

    virtual PixelFormat GetFormat() const = 0;
    virtual void SetBlackFrame() = 0;

    // Null for buffer kinds other than I420, I422, I444, I010, I210 and I410.
    static std::shared_ptr<VideoFrameBuffer> FromWebRTCFrame(const RTC::VideoFrame& frame);

    // Free picture blocks kept for reuse, at most kPooledBlockBytes: a few of each recent size.
    static constexpr size_t kPooledBlockBytes = size_t(256) << 20;
    static size_t PooledBlockBytes();

    int width = 0;
    int height = 0;
    VideoColorCharacteristics colorCharacteristics = VideoColorCharacteristics::BT709();
    int64_t timestamp = 0; // microseconds

protected:
    VideoFrameBuffer(const VideoFrameBuffer&) = default;
    VideoFrameBuffer& operator=(const VideoFrameBuffer&) = default;
};

// Four 8-bit channels a pixel, rows packed without padding.
class RGBFrameBuffer : public VideoFrameBuffer {
public:
    RGBFrameBuffer() = default;
    RGBFrameBuffer(int width, int height);
    // Copies and moves carry the pixels, never the colour characteristics or the timestamp.
    RGBFrameBuffer(const RGBFrameBuffer& other);
    RGBFrameBuffer(RGBFrameBuffer&& other) noexcept;
    RGBFrameBuffer& operator=(const RGBFrameBuffer& other);
    RGBFrameBuffer& operator=(RGBFrameBuffer&& other) noexcept;
    ~RGBFrameBuffer() override;

    PixelFormat GetFormat() const override { return kPixelFormatRGB; }
    void SetBlackFrame() override;

    unsigned char* GetBuffer() const { return buffer; }
    void CopyToBuffer(unsigned char* destination) const;

    unsigned char* buffer = nullptr;

private:
    size_t ByteCount() const;
};

class PlanarYUVFrameBuffer : public VideoFrameBuffer {
public:
    PlanarYUVFrameBuffer(int width, int height, ChromaSubsampling subsampling);
    PlanarYUVFrameBuffer(const PlanarYUVFrameBuffer&) = delete;
    PlanarYUVFrameBuffer& operator=(const PlanarYUVFrameBuffer&) = delete;

    // Strides rounded up to 64 samples; the planes are left uninitialised.
    virtual void AllocateBuffers() = 0;
    // Copies the planes and adopts the source's strides (in samples), padding included.
    virtual void SetData(const void* y, int strideY, const void* u, int strideU, const void* v, int strideV) = 0;

    int GetStrideY() const { return strideY; }
    int GetStrideU() const { return strideU; }
    int GetStrideV() const { return strideV; }
    ChromaSubsampling GetSubsamplingMode() const { return subsamplingMode; }
    int GetChromaWidth() const;
    int GetChromaHeight() const;
    // The format as a StreamPixelFormat value: 1 to 6, else 0.
    int GetStreamPixelFormat() const;

    int strideY = 0;
    int strideU = 0;
    int strideV = 0;
    ChromaSubsampling subsamplingMode = ChromaSubsampling::Subsampling420;

protected:
    // 0 for 4:2:0 (and any value out of range), 1 for 4:2:2, 2 for 4:4:4.
    int SubsamplingIndex() const;
    size_t AllocatedSampleCount() const;
    size_t SampleCountForStrides(int y, int u, int v) const;
    void ComputeAlignedStrides();
};

class YUV8FrameBuffer : public PlanarYUVFrameBuffer {
public:
    YUV8FrameBuffer(int width, int height, ChromaSubsampling subsampling);
    ~YUV8FrameBuffer() override;

    PixelFormat GetFormat() const override;
    void SetBlackFrame() override;
    void AllocateBuffers() override;
    void SetData(const void* y, int strideY, const void* u, int strideU, const void* v, int strideV) override;

    unsigned char* GetDataY() const;
    unsigned char* GetDataU() const;
    unsigned char* GetDataV() const;

    unsigned char* data = nullptr;
};

// 16-bit words in host order whose low 10 bits hold the value.
class YUV16FrameBuffer : public PlanarYUVFrameBuffer {
public:
    YUV16FrameBuffer(int width, int height, ChromaSubsampling subsampling);
    ~YUV16FrameBuffer() override;

    PixelFormat GetFormat() const override;
    void SetBlackFrame() override;
    void AllocateBuffers() override;
    void SetData(const void* y, int strideY, const void* u, int strideU, const void* v, int strideV) override;

    uint16_t* GetDataY() const;
    uint16_t* GetDataU() const;
    uint16_t* GetDataV() const;

    uint16_t* data = nullptr;
};

} // namespace Halvoren
