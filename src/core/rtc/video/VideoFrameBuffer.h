#pragma once

#include "rtc/base/RefCountInterface.h"
#include "rtc/base/ScopedRefptr.h"

#include <cstdint>

namespace Halvoren::RTC {

class I420BufferInterface;
class I420ABufferInterface;
class I422BufferInterface;
class I444BufferInterface;
class I010BufferInterface;
class I210BufferInterface;
class I410BufferInterface;
class NV12BufferInterface;

// Pixel data of a video frame; shared between threads by reference and never written once shared.
class VideoFrameBuffer : public RefCountInterface {
public:
    enum class Type { kNative, kI420, kI420A, kI422, kI444, kI010, kI210, kI410, kNV12 };

    virtual Type type() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;

    // An 8-bit 4:2:0 view or copy; null when the conversion is impossible (e.g. a native buffer that
    // cannot be read back).
    virtual scoped_refptr<I420BufferInterface> ToI420() = 0;

    // Crops the rectangle and scales it to the size, keeping the pixel format where it can.
    virtual scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width,
                                                         int crop_height, int scaled_width,
                                                         int scaled_height);
    scoped_refptr<VideoFrameBuffer> Scale(int scaled_width, int scaled_height)
    {
        return CropAndScale(0, 0, width(), height(), scaled_width, scaled_height);
    }

    // The typed views: null unless type() matches (GetI420 also accepts kI420A).
    virtual const I420BufferInterface* GetI420() const;
    const I420ABufferInterface* GetI420A() const;
    const I422BufferInterface* GetI422() const;
    const I444BufferInterface* GetI444() const;
    const I010BufferInterface* GetI010() const;
    const I210BufferInterface* GetI210() const;
    const I410BufferInterface* GetI410() const;
    const NV12BufferInterface* GetNV12() const;

protected:
    ~VideoFrameBuffer() override = default;
};

const char* VideoFrameBufferTypeToString(VideoFrameBuffer::Type type);

class PlanarYuvBuffer : public VideoFrameBuffer {
public:
    virtual int ChromaWidth() const = 0;
    virtual int ChromaHeight() const = 0;
    // Strides in samples of the plane's sample type.
    virtual int StrideY() const = 0;
    virtual int StrideU() const = 0;
    virtual int StrideV() const = 0;

protected:
    ~PlanarYuvBuffer() override = default;
};

class PlanarYuv8Buffer : public PlanarYuvBuffer {
public:
    virtual const uint8_t* DataY() const = 0;
    virtual const uint8_t* DataU() const = 0;
    virtual const uint8_t* DataV() const = 0;

protected:
    ~PlanarYuv8Buffer() override = default;
};

// 16-bit samples holding 10 significant bits (the "B" is for the 16-bit container).
class PlanarYuv16BBuffer : public PlanarYuvBuffer {
public:
    virtual const uint16_t* DataY() const = 0;
    virtual const uint16_t* DataU() const = 0;
    virtual const uint16_t* DataV() const = 0;

protected:
    ~PlanarYuv16BBuffer() override = default;
};

class I420BufferInterface : public PlanarYuv8Buffer {
public:
    Type type() const override { return Type::kI420; }
    int ChromaWidth() const final { return (width() + 1) / 2; }
    int ChromaHeight() const final { return (height() + 1) / 2; }
    scoped_refptr<I420BufferInterface> ToI420() final;
    const I420BufferInterface* GetI420() const final { return this; }

protected:
    ~I420BufferInterface() override = default;
};

class I420ABufferInterface : public I420BufferInterface {
public:
    Type type() const final { return Type::kI420A; }
    virtual const uint8_t* DataA() const = 0;
    virtual int StrideA() const = 0;

protected:
    ~I420ABufferInterface() override = default;
};

class I422BufferInterface : public PlanarYuv8Buffer {
public:
    Type type() const final { return Type::kI422; }
    int ChromaWidth() const final { return (width() + 1) / 2; }
    int ChromaHeight() const final { return height(); }

protected:
    ~I422BufferInterface() override = default;
};

class I444BufferInterface : public PlanarYuv8Buffer {
public:
    Type type() const final { return Type::kI444; }
    int ChromaWidth() const final { return width(); }
    int ChromaHeight() const final { return height(); }

protected:
    ~I444BufferInterface() override = default;
};

class I010BufferInterface : public PlanarYuv16BBuffer {
public:
    Type type() const final { return Type::kI010; }
    int ChromaWidth() const final { return (width() + 1) / 2; }
    int ChromaHeight() const final { return (height() + 1) / 2; }

protected:
    ~I010BufferInterface() override = default;
};

class I210BufferInterface : public PlanarYuv16BBuffer {
public:
    Type type() const final { return Type::kI210; }
    int ChromaWidth() const final { return (width() + 1) / 2; }
    int ChromaHeight() const final { return height(); }

protected:
    ~I210BufferInterface() override = default;
};

class I410BufferInterface : public PlanarYuv16BBuffer {
public:
    Type type() const final { return Type::kI410; }
    int ChromaWidth() const final { return width(); }
    int ChromaHeight() const final { return height(); }

protected:
    ~I410BufferInterface() override = default;
};

class BiplanarYuvBuffer : public VideoFrameBuffer {
public:
    virtual int ChromaWidth() const = 0;
    virtual int ChromaHeight() const = 0;
    virtual int StrideY() const = 0;
    virtual int StrideUV() const = 0;

protected:
    ~BiplanarYuvBuffer() override = default;
};

class BiplanarYuv8Buffer : public BiplanarYuvBuffer {
public:
    virtual const uint8_t* DataY() const = 0;
    virtual const uint8_t* DataUV() const = 0;

protected:
    ~BiplanarYuv8Buffer() override = default;
};

class NV12BufferInterface : public BiplanarYuv8Buffer {
public:
    Type type() const override { return Type::kNV12; }
    int ChromaWidth() const final { return (width() + 1) / 2; }
    int ChromaHeight() const final { return (height() + 1) / 2; }

protected:
    ~NV12BufferInterface() override = default;
};

} // namespace Halvoren::RTC
