/*
 * Turns pictures of many memory layouts into reference-counted frames that describe them as up to
 * four plane pointers with strides. Pixels arrive in one of three ways: the caller's planes are
 * taken as they are, a reference to an AVFrame or WebRTC buffer is held, or the samples are
 * rearranged into new memory. Packed RGB is split into planes the frame allocates itself, while
 * most YUV layouts go through Converted, which fills a new buffer and hands it to Adopt. Free
 * later decides from ownsPlanes, avFrame and webrtcBuffer what has to be released.
 */
#include "video/StreamVideoFrame.h"

#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/base/RefCountedObject.h"
#include "video/PlaneAlignment.h"
#include "video/VideoUtils.h"

extern "C" {
#include <libavutil/frame.h>
}
#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>

#include <cstdlib>

namespace Halvoren {

namespace {

// Matches the multiple used by RoundUp64: an aligned plane start plus a stride divisible by 64
// keeps each following row aligned too, so change both together.
constexpr size_t kPlaneAlignment = 64;

// R, G, B, A planes in that order.
int PlaneOfChannel(StreamVideoFrame::ARGBOrderValue channel)
{
    switch (channel) {
    case StreamVideoFrame::kRed:
        return 0;
    case StreamVideoFrame::kGreen:
        return 1;
    case StreamVideoFrame::kBlue:
        return 2;
    // Alpha lands here, as does any value that is not red, green or blue.
    default:
        return 3;
    }
}

// Frames store byte pointers whatever the sample size, so 8-bit and 16-bit buffers both pass
// through here. The const is cast away without a copy: writing through the resulting plane changes
// the buffer that is being shared.
template <typename Buffer>
unsigned char* Bytes(const Buffer* data)
{
    return reinterpret_cast<unsigned char*>(const_cast<Buffer*>(data));
}

// Gives the frame its own planar RGB planes (count 3 or 4) of width x |height| bytes each, rows
// padded to 64 bytes; returns their common stride.
int AllocateOwnedRGBPlanes(StreamVideoFrame& frame, int count, int width, int height)
{
    // A width of 100 gives a stride of 128; a negative width counts as 0.
    const int planeStride = RoundUp64(std::max(width, 0));
    // Both factors are widened before multiplying so that large pictures don't overflow int. The
    // magnitude of the height counts: stride 128 and height -50 need 6400 bytes.
    const size_t bytes = size_t(planeStride) * size_t(std::abs(height));
    for (int p = 0; p < count; ++p) {
        // An empty picture still requests one byte per plane. The memory is not cleared, and it
        // must come from AlignedMalloc because Free releases it with AlignedFree.
        frame.planes[p] = RTC::AlignedMalloc<unsigned char>(std::max<size_t>(bytes, 1), kPlaneAlignment);
        frame.strides[p] = planeStride;
    }
    frame.ownsPlanes = true;
    frame.format = kVFTPixelFormatRGBP8;
    frame.width = width;
    frame.height = height;
    return planeStride;
}

} // namespace

StreamVideoFrame::~StreamVideoFrame()
{
    Free();
}

StreamVideoFrame::Ref StreamVideoFrame::Create()
{
    return Ref(new RTC::RefCountedObject<StreamVideoFrame>());
}

void StreamVideoFrame::Free()
{
    // Plane pointers may be freed only if they are the frame's own allocations; with an AVFrame or
    // WebRTC buffer present they point into memory managed there. This test has to run before
    // av_frame_free below, which sets avFrame to null.
    if (ownsPlanes && !avFrame && !webrtcBuffer) {
        for (auto*& plane : planes) {
            RTC::AlignedFree(plane);
            plane = nullptr;
        }
    }
    // Clearing the flag makes a second call, such as the one from the destructor after an explicit
    // Free, skip the planes.
    ownsPlanes = false;
    if (avFrame)
        av_frame_free(&avFrame);
}

// True means that no AVFrame or WebRTC buffer backs the planes. It does not mean that the frame
// owns them: planes passed to FromCustomPlanar with owns false also give true.
bool StreamVideoFrame::DataIsUnreferenced() const
{
    return !avFrame && !webrtcBuffer;
}

// Copies the pointers, not the pixels. With owns true, Free hands each plane to RTC::AlignedFree,
// so they must have been allocated with the matching function; with owns false the caller has to
// keep them alive as long as the frame uses them.
StreamVideoFrame::Ref StreamVideoFrame::FromCustomPlanar(const Planes& planes, const Strides& strides,
                                                         VFTPixelFormat format, int width, int height, bool owns)
{
    auto frame = Create();
    frame->planes = planes;
    frame->strides = strides;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->ownsPlanes = owns;
    return frame;
}

StreamVideoFrame::Ref StreamVideoFrame::FromCustomPlanar(const RTC::scoped_refptr<RTC::PlanarYuv8Buffer>& buffer,
                                                         StreamPixelFormat format)
{
    auto frame = Create();
    frame->format = VideoUtils::GetPixelFormat(format);
    // A null buffer yields a frame that carries the format but no picture, so callers get a
    // non-null Ref and must look at the planes or size.
    if (!buffer)
        return frame;
    // Holding the buffer keeps the plane pointers taken from it below valid.
    frame->webrtcBuffer = buffer;
    frame->planes = {Bytes(buffer->DataY()), Bytes(buffer->DataU()), Bytes(buffer->DataV()), nullptr};
    frame->strides = {buffer->StrideY(), buffer->StrideU(), buffer->StrideV(), 0};
    frame->width = buffer->width();
    frame->height = buffer->height();
    return frame;
}

StreamVideoFrame::Ref StreamVideoFrame::FromCustomPlanar(const RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>& buffer,
                                                         StreamPixelFormat format)
{
    auto frame = Create();
    frame->format = VideoUtils::GetPixelFormat(format);
    if (!buffer)
        return frame;
    frame->webrtcBuffer = buffer;
    frame->planes = {Bytes(buffer->DataY()), Bytes(buffer->DataU()), Bytes(buffer->DataV()), nullptr};
    // The 16-bit buffer counts strides in samples while the frame's plane pointers address bytes,
    // so a stride of 1920 samples becomes 3840.
    frame->strides = {buffer->StrideY() * 2, buffer->StrideU() * 2, buffer->StrideV() * 2, 0};
    frame->width = buffer->width();
    frame->height = buffer->height();
    return frame;
}

// Takes a reference through FFmpeg instead of converting, then sorts the planes. order[i] names
// the frame plane that receives AVFrame plane i: for FFmpeg's planar GBR, which stores G, B, R,
// the order 1, 2, 0 yields R, G, B.
StreamVideoFrame::Ref StreamVideoFrame::FromPlanarAVFrame(const AVFrame* source, VFTPixelFormat format,
                                                          const ChannelOrder& order)
{
    auto frame = Create();
    frame->format = format;
    if (!source)
        return frame;
    frame->avFrame = av_frame_alloc();
    if (!frame->avFrame || av_frame_ref(frame->avFrame, source) < 0) {
        // av_frame_free accepts a null frame and resets the pointer, so both failures end in a
        // frame with only its format set and nothing for Free to release.
        av_frame_free(&frame->avFrame);
        return frame;
    }
    for (int i = 0; i < 4; ++i) {
        const int target = order[i];
        // An entry outside 0 to 3 drops that source plane.
        if (target < 0 || target > 3)
            continue;
        frame->planes[target] = frame->avFrame->data[i];
        frame->strides[target] = frame->avFrame->linesize[i];
    }
    frame->width = frame->avFrame->width;
    frame->height = frame->avFrame->height;
    return frame;
}

// order[n] names the channel stored in memory byte n of a pixel. The planes end up as R, G, B, A
// for each order, so readers need not know the source layout.
StreamVideoFrame::Ref StreamVideoFrame::FromAnyARGB(const uint8_t* pixels, int stride, int width, int height,
                                                    const std::array<ARGBOrderValue, 4>& order)
{
    auto frame = Create();
    const int planeStride = AllocateOwnedRGBPlanes(*frame, 4, width, height);
    // libyuv splits memory bytes 2, 1, 0, 3 into its r, g, b and a targets.
    auto target = [&](int byte) { return frame->planes[PlaneOfChannel(order[byte])]; };
    // With no pixels or an empty size the planes stay allocated but unwritten. A negative height
    // makes libyuv flip the picture vertically.
    if (pixels && width > 0 && height != 0)
        libyuv::SplitARGBPlane(pixels, stride, target(2), planeStride, target(1), planeStride, target(0), planeStride,
                               target(3), planeStride, width, height);
    return frame;
}

StreamVideoFrame::Ref StreamVideoFrame::FromARGB(const uint8_t* pixels, int stride, int width, int height)
{
    // The orders here and in the siblings below list bytes by rising address, unlike libyuv's own
    // names, where ARGB means B, G, R, A in memory. Byte 0 is alpha here, so libyuv's blue target
    // receives plane 3.
    return FromAnyARGB(pixels, stride, width, height, {kAlpha, kRed, kGreen, kBlue});
}

StreamVideoFrame::Ref StreamVideoFrame::FromBGRA(const uint8_t* pixels, int stride, int width, int height)
{
    return FromAnyARGB(pixels, stride, width, height, {kBlue, kGreen, kRed, kAlpha});
}

StreamVideoFrame::Ref StreamVideoFrame::FromRGBA(const uint8_t* pixels, int stride, int width, int height)
{
    return FromAnyARGB(pixels, stride, width, height, {kRed, kGreen, kBlue, kAlpha});
}

StreamVideoFrame::Ref StreamVideoFrame::FromABGR(const uint8_t* pixels, int stride, int width, int height)
{
    return FromAnyARGB(pixels, stride, width, height, {kAlpha, kBlue, kGreen, kRed});
}

StreamVideoFrame::Ref StreamVideoFrame::FromAnyRGB(const uint8_t* pixels, int stride, int width, int height,
                                                   const std::array<RGBOrderValue, 3>& order)
{
    auto frame = Create();
    const int planeStride = AllocateOwnedRGBPlanes(*frame, 3, width, height);
    // libyuv splits memory bytes 0, 1, 2 into its r, g and b targets; planes are R, G, B.
    auto target = [&](int byte) { return frame->planes[static_cast<int>(order[byte])]; };
    if (pixels && width > 0 && height != 0)
        libyuv::SplitRGBPlane(pixels, stride, target(0), planeStride, target(1), planeStride, target(2), planeStride,
                              width, height);
    return frame;
}

StreamVideoFrame::Ref StreamVideoFrame::FromRGB(const uint8_t* pixels, int stride, int width, int height)
{
    return FromAnyRGB(pixels, stride, width, height, {kRGBRed, kRGBGreen, kRGBBlue});
}

StreamVideoFrame::Ref StreamVideoFrame::FromBGR(const uint8_t* pixels, int stride, int width, int height)
{
    return FromAnyRGB(pixels, stride, width, height, {kRGBBlue, kRGBGreen, kRGBRed});
}

namespace {

// Keeps the buffer in the frame and points the planes into it; heights are stored as magnitudes (a
// negative height only tells libyuv to read bottom-up).
template <typename Buffer>
void Adopt(StreamVideoFrame& frame, const RTC::scoped_refptr<Buffer>& buffer, int bytesPerSample)
{
    frame.webrtcBuffer = buffer;
    frame.planes = {Bytes(buffer->DataY()), Bytes(buffer->DataU()), Bytes(buffer->DataV()), nullptr};
    frame.strides = {buffer->StrideY() * bytesPerSample, buffer->StrideU() * bytesPerSample,
                     buffer->StrideV() * bytesPerSample, 0};
    frame.width = buffer->width();
    frame.height = buffer->height();
}

} // namespace

// Shared path of the libyuv conversions. The buffer is created with the height's magnitude, while
// the callback passes the signed height on to libyuv, which does the flipping. If no buffer is
// created, the frame returned has only its format.
template <typename Buffer, typename Convert>
StreamVideoFrame::Ref StreamVideoFrame::Converted(VFTPixelFormat format, int width, int height, Convert convert)
{
    auto frame = Create();
    frame->format = format;
    if (auto buffer = Buffer::Create(width, std::abs(height))) {
        convert(*buffer);
        // The sample type of the buffer gives 1 or 2 bytes here, which Adopt needs to turn sample
        // strides into byte strides.
        Adopt(*frame, buffer, sizeof(*buffer->DataY()));
    }
    return frame;
}

StreamVideoFrame::Ref StreamVideoFrame::FromNV12(const uint8_t* y, const uint8_t* uv, int strideY, int strideUV,
                                                 int width, int height)
{
    // The result has three planes: the interleaved chroma is split, so the frame's format is
    // planar 4:2:0 and not the source's.
    return Converted<RTC::I420Buffer>(kVFTPixelFormatYUV420P8, width, height, [&](RTC::I420Buffer& b) {
        libyuv::NV12ToI420(y, strideY, uv, strideUV, b.MutableDataY(), b.StrideY(), b.MutableDataU(), b.StrideU(),
                           b.MutableDataV(), b.StrideV(), width, height);
    });
}

StreamVideoFrame::Ref StreamVideoFrame::FromNV21(const uint8_t* y, const uint8_t* vu, int strideY, int strideVU,
                                                 int width, int height)
{
    return Converted<RTC::I420Buffer>(kVFTPixelFormatYUV420P8, width, height, [&](RTC::I420Buffer& b) {
        libyuv::NV21ToI420(y, strideY, vu, strideVU, b.MutableDataY(), b.StrideY(), b.MutableDataU(), b.StrideU(),
                           b.MutableDataV(), b.StrideV(), width, height);
    });
}

StreamVideoFrame::Ref StreamVideoFrame::FromYUY2(const uint8_t* pixels, int stride, int width, int height)
{
    // Each four bytes hold Y, Cb, Y, Cr for two pixels; chroma is halved across but not down,
    // hence a 4:2:2 buffer.
    return Converted<RTC::I422Buffer>(kVFTPixelFormatYUV422P8, width, height, [&](RTC::I422Buffer& b) {
        libyuv::YUY2ToI422(pixels, stride, b.MutableDataY(), b.StrideY(), b.MutableDataU(), b.StrideU(),
                           b.MutableDataV(), b.StrideV(), width, height);
    });
}

StreamVideoFrame::Ref StreamVideoFrame::FromYUYV(const uint8_t* pixels, int stride, int width, int height)
{
    // YUYV and YUY2 are two names for the same byte order.
    return FromYUY2(pixels, stride, width, height);
}

StreamVideoFrame::Ref StreamVideoFrame::FromYVYU(const uint8_t* pixels, int stride, int width, int height)
{
    // YUY2 with Cb and Cr swapped: exchange the targets.
    return Converted<RTC::I422Buffer>(kVFTPixelFormatYUV422P8, width, height, [&](RTC::I422Buffer& b) {
        libyuv::YUY2ToI422(pixels, stride, b.MutableDataY(), b.StrideY(), b.MutableDataV(), b.StrideV(),
                           b.MutableDataU(), b.StrideU(), width, height);
    });
}

StreamVideoFrame::Ref StreamVideoFrame::FromUYVY(const uint8_t* pixels, int stride, int width, int height)
{
    return Converted<RTC::I422Buffer>(kVFTPixelFormatYUV422P8, width, height, [&](RTC::I422Buffer& b) {
        libyuv::UYVYToI422(pixels, stride, b.MutableDataY(), b.StrideY(), b.MutableDataU(), b.StrideU(),
                           b.MutableDataV(), b.StrideV(), width, height);
    });
}

StreamVideoFrame::Ref StreamVideoFrame::FromP010(const uint16_t* y, const uint16_t* uv, int strideY, int strideUV,
                                                 int width, int height)
{
    return Converted<RTC::I010Buffer>(kVFTPixelFormatYUV420P10, width, height, [&](RTC::I010Buffer& b) {
        // P010 keeps its ten bits at the top of each word and I010 at the bottom, so 65472 becomes
        // 1023. Source strides count 16-bit samples, not bytes.
        libyuv::P010ToI010(y, strideY, uv, strideUV, b.MutableDataY(), b.StrideY(), b.MutableDataU(), b.StrideU(),
                           b.MutableDataV(), b.StrideV(), width, height);
    });
}

StreamVideoFrame::Ref StreamVideoFrame::FromP016(const uint16_t* y, const uint16_t* uv, int strideY, int strideUV,
                                                 int width, int height)
{
    // The 10-bit buffer only serves as 16-bit storage here: the values keep all 16 bits.
    return Converted<RTC::I010Buffer>(kVFTPixelFormatYUV420P16, width, height, [&](RTC::I010Buffer& b) {
        libyuv::CopyPlane_16(y, strideY, b.MutableDataY(), b.StrideY(), width, height);
        const int chromaWidth = (width + 1) / 2;
        // Rounds the magnitude up and keeps the sign, so chroma flips together with luma: 5 gives
        // 3, and -5 gives -(6 / 2) = -3.
        const int chromaHeight = height >= 0 ? (height + 1) / 2 : -((1 - height) / 2);
        // A depth of 16 makes libyuv split the pairs without shifting the values.
        libyuv::SplitUVPlane_16(uv, strideUV, b.MutableDataU(), b.StrideU(), b.MutableDataV(), b.StrideV(),
                                chromaWidth, chromaHeight, 16);
    });
}

// Expects tightly packed rows: height rows of width luma samples, followed directly by height rows
// of interleaved chroma, also width samples each. The top ten bits of each sample are kept, so
// 65535 >> 6 becomes 1023.
StreamVideoFrame::Ref StreamVideoFrame::FromP216(const uint16_t* pixels, int width, int height)
{
    auto buffer = RTC::I210Buffer::Create(width, height);
    // The explicitly typed null pointer selects the 16-bit overload, which returns a frame with
    // just the format.
    if (!buffer)
        return FromCustomPlanar(RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>(), kStreamPixelFormat10Bit422);
    if (pixels && width > 0 && height > 0) {
        const int chromaWidth = (width + 1) / 2;
        for (int row = 0; row < height; ++row) {
            const uint16_t* luma = pixels + size_t(row) * width;
            uint16_t* y = buffer->MutableDataY() + size_t(row) * buffer->StrideY();
            for (int x = 0; x < width; ++x)
                y[x] = luma[x] >> 6;
            // For a 4 x 2 picture luma takes samples 0 to 7, so chroma row 0 starts at 8 and row 1
            // at 12.
            const uint16_t* pairs = pixels + size_t(height) * width + size_t(row) * width;
            uint16_t* u = buffer->MutableDataU() + size_t(row) * buffer->StrideU();
            uint16_t* v = buffer->MutableDataV() + size_t(row) * buffer->StrideV();
            // An odd width's last pair lies beyond the row: take only whole pairs from it.
            for (int x = 0; x < chromaWidth; ++x) {
                u[x] = pairs[2 * x] >> 6;
                v[x] = 2 * x + 1 < width ? pairs[2 * x + 1] >> 6 : u[x];
            }
        }
    }
    return FromCustomPlanar(RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>(buffer), kStreamPixelFormat10Bit422);
}

} // namespace Halvoren
