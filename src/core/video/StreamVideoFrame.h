#pragma once

#include "rtc/base/RefCountInterface.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"
#include "video/VFTPixelFormat.h"

#include <array>
#include <cstdint>

struct AVFrame;

namespace Halvoren {

namespace RTC {
class VideoFrameBuffer;
class PlanarYuv8Buffer;
class PlanarYuv16BBuffer;
} // namespace RTC

// A planar picture for the frame transformer: up to four planes with byte strides and the layout
// code that says how to read them. It wraps caller memory, an FFmpeg frame or a WebRTC buffer, or
// owns planes it unpacked itself. Built on a capture or decoding thread, read by the transformer's
// tasks while the caller waits; the count is atomic so any thread may drop the last reference.
class StreamVideoFrame : public RTC::RefCountInterface {
public:
    // The frame plane (0 to 3) that receives a given plane of an FFmpeg frame.
    using ChannelOrderValue = int;
    enum ARGBOrderValue : int { kAlpha = 0, kRed = 1, kGreen = 2, kBlue = 3 };
    enum RGBOrderValue : int { kRGBRed = 0, kRGBGreen = 1, kRGBBlue = 2 };
    using ChannelOrder = std::array<ChannelOrderValue, 4>;

    static constexpr ChannelOrder IDENTITY_CHANNEL_ORDER{0, 1, 2, 3};
    // FFmpeg's planar G, B, R(, A) become R, G, B(, A).
    static constexpr ChannelOrder GBR_CHANNEL_ORDER{1, 2, 0, 3};

    using Ref = RTC::scoped_refptr<StreamVideoFrame>;
    using Planes = std::array<unsigned char*, 4>;
    using Strides = std::array<int, 4>;

    // With owns set the planes must come from RTC::AlignedMalloc and are freed with the frame.
    static Ref FromCustomPlanar(const Planes& planes, const Strides& strides, VFTPixelFormat format, int width,
                                int height, bool owns);
    static Ref FromCustomPlanar(const RTC::scoped_refptr<RTC::PlanarYuv8Buffer>& buffer, StreamPixelFormat format);
    static Ref FromCustomPlanar(const RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>& buffer,
                                StreamPixelFormat format);
    // Keeps a new reference of the FFmpeg frame; its plane i becomes frame plane order[i].
    static Ref FromPlanarAVFrame(const AVFrame* frame, VFTPixelFormat format, const ChannelOrder& order);

    // Packed 32-bit pixels: order[i] is the channel of byte i in memory. Unpacked into R, G, B, A planes.
    static Ref FromAnyARGB(const uint8_t* pixels, int stride, int width, int height,
                           const std::array<ARGBOrderValue, 4>& order);
    static Ref FromARGB(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromBGRA(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromRGBA(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromABGR(const uint8_t* pixels, int stride, int width, int height);
    // Packed 24-bit pixels, likewise into R, G, B planes.
    static Ref FromAnyRGB(const uint8_t* pixels, int stride, int width, int height,
                          const std::array<RGBOrderValue, 3>& order);
    static Ref FromRGB(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromBGR(const uint8_t* pixels, int stride, int width, int height);

    // Semi-planar and packed Y′CbCr, converted into a WebRTC buffer the frame keeps. Strides of the
    // 16-bit forms are in samples.
    static Ref FromP010(const uint16_t* y, const uint16_t* uv, int strideY, int strideUV, int width, int height);
    static Ref FromP016(const uint16_t* y, const uint16_t* uv, int strideY, int strideUV, int width, int height);
    static Ref FromNV12(const uint8_t* y, const uint8_t* uv, int strideY, int strideUV, int width, int height);
    static Ref FromNV21(const uint8_t* y, const uint8_t* uv, int strideY, int strideUV, int width, int height);
    static Ref FromYUY2(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromYUYV(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromYVYU(const uint8_t* pixels, int stride, int width, int height);
    static Ref FromUYVY(const uint8_t* pixels, int stride, int width, int height);
    // 16-bit 4:2:2 semi-planar without row padding: height rows of luma, then height rows of CbCr pairs.
    static Ref FromP216(const uint16_t* pixels, int width, int height);

    // Releases owned planes and the FFmpeg frame now, so destruction does not release them again.
    void Free();
    bool DataIsUnreferenced() const;

    bool ownsPlanes = false;
    Planes planes{};
    Strides strides{};
    RTC::scoped_refptr<RTC::VideoFrameBuffer> webrtcBuffer;
    AVFrame* avFrame = nullptr;
    VFTPixelFormat format = kVFTPixelFormatNone;
    int width = 0;
    int height = 0;

protected:
    StreamVideoFrame() = default;
    ~StreamVideoFrame() override;
    StreamVideoFrame(const StreamVideoFrame&) = delete;
    StreamVideoFrame& operator=(const StreamVideoFrame&) = delete;

private:
    static Ref Create();
    // A new WebRTC buffer of the type filled by convert, kept by the frame.
    template <typename Buffer, typename Convert>
    static Ref Converted(VFTPixelFormat format, int width, int height, Convert convert);
};

} // namespace Halvoren
