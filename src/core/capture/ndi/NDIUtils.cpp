/*
 * Turns lent network video frames into planar buffers for the capture and writes single frames out
 * as still images. The FourCC decides the path: P216 and PA16 suit the 10-bit converters, while
 * the 8-bit layouts go through swscale or, for UYVY kept at its own size, libyuv. A frame passes
 * IsUsableFrame before its samples are read, since the plane offsets are worked out from
 * lineStride and yres. A failed conversion gives a null buffer. Frames are only read here, so
 * giving them back to the driver stays with the caller, and no state is kept between calls.
 */
#include "capture/ndi/NDIUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}
#include <libyuv.h>

#include "colour/VideoColorCharacteristics.h"
#include "log/LogUtils.h"
#include "log/Logger.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "video/StreamVideoFrame.h"
#include "video/VideoUtils.h"

namespace Halvoren::NDIUtils {

namespace {

const std::string kCategory = "NDICapture";
// Fast bilinear, full horizontal chroma interpolation, accurate rounding.
constexpr int kScaleFlags = SWS_FAST_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND;
// Larger than any picture a network source sends; keeps every size product inside 32 bits.
constexpr int kMaxDimension = 16384;

// Rounds up, so an odd size keeps a chroma sample for its last column or row: 5 gives 3, 4 gives
// 2.
int Half(int value)
{
    return (value + 1) / 2;
}

// The fewest bytes a line of the FourCC needs at the frame's width; 0 for a FourCC not handled.
int64_t MinLineStride(uint32_t fourCC, int width)
{
    switch (fourCC) {
    case FourCC::kBGRA:
    case FourCC::kBGRX:
    case FourCC::kRGBA:
    case FourCC::kRGBX:
        return int64_t(width) * 4;
    case FourCC::kUYVY:
    case FourCC::kUYVA:
        // UYVY stores two pixels in four bytes, and an odd last pixel still takes a whole group:
        // width 5 needs 3 × 4 = 12 bytes. The alpha plane of UYVA is not counted.
        return int64_t(Half(width)) * 4;
    case FourCC::kI420:
    case FourCC::kYV12:
    case FourCC::kNV12:
        // This is the luma line, rounded up to even so that half of it holds a chroma line: width
        // 5 needs 6 bytes, and 6 / 2 = 3 chroma samples.
        return int64_t(Half(width)) * 2;
    case FourCC::kP216:
    case FourCC::kPA16:
        // The interleaved chroma line sets the minimum: Half(width) pairs of two 16-bit samples,
        // which for an odd width is one sample longer than the luma line.
        return int64_t(Half(width)) * 4;
    default:
        return 0;
    }
}

// The stride counts bytes, so it is applied before the cast. The 64-bit product keeps large
// offsets from overflowing, and an even stride keeps the rows aligned for 16-bit reads.
const uint16_t* Row16(const uint8_t* base, int64_t stride, int row)
{
    return reinterpret_cast<const uint16_t*>(base + stride * row);
}

// The luma plane of a P216 frame, reduced to 10 bits, read with the frame's line stride.
void UnpackP216Luma(const HalvorenNDIVideoFrame& frame, uint16_t* luma, int lumaStride)
{
    // The source stride is in bytes but lumaStride is in 16-bit samples. Dropping the low 6 bits
    // maps 65535 to 1023 and 60160 to 940.
    for (int row = 0; row < frame.yres; ++row) {
        const uint16_t* source = Row16(frame.data, frame.lineStride, row);
        uint16_t* target = luma + int64_t(lumaStride) * row;
        for (int x = 0; x < frame.xres; ++x)
            target[x] = source[x] >> 6;
    }
}

// One swscale pass from the source planes into the buffer's planes.
bool Scale(AVPixelFormat sourceFormat, const uint8_t* const sourcePlanes[4], const int sourceStrides[4],
           int sourceWidth, int sourceHeight, AVPixelFormat targetFormat, uint8_t* const targetPlanes[4],
           const int targetStrides[4], int width, int height, int sourceRange)
{
    // The context is made for this one pass and freed below, so concurrent calls share nothing. A
    // null context means swscale cannot do this pair of formats and sizes.
    SwsContext* context = sws_getContext(sourceWidth, sourceHeight, sourceFormat, width, height, targetFormat,
                                         kScaleFlags, nullptr, nullptr, nullptr);
    if (!context)
        return false;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    // BT.709 coefficients are set on both sides, and the target is always limited range (the 0
    // after the second table). The last three values leave the picture alone: brightness 0, then
    // contrast and saturation of 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(context, coefficients, sourceRange, coefficients, 0, 0, 1 << 16, 1 << 16);
    const int rows = sws_scale(context, sourcePlanes, sourceStrides, 0, sourceHeight, targetPlanes, targetStrides);
    sws_freeContext(context);
    return rows > 0;
}

} // namespace

// Relies on the two enumerations listing these formats in the same order, with the stream values
// one higher. A value outside the range falls back to 8-bit 4:2:0; inserting a format in just one
// enumeration would shift the results.
StreamPixelFormat GetStreamPixelFormat(NDIPixelFormat format)
{
    return format >= kNDIPixelFormat8Bit420 && format <= kNDIPixelFormat10Bit422
               ? static_cast<StreamPixelFormat>(format + 1)
               : kStreamPixelFormat8Bit420;
}

// Not a full inverse of GetStreamPixelFormat: 10-bit 4:4:4 and 10-bit 4:2:2 share one result, and
// values not listed become 8-bit 4:2:0.
NDIPixelFormat GetNDIPixelFormat(StreamPixelFormat format)
{
    switch (format) {
    case kStreamPixelFormat8Bit422:
        return kNDIPixelFormat8Bit422;
    case kStreamPixelFormat8Bit444:
        return kNDIPixelFormat8Bit444;
    case kStreamPixelFormat10Bit420:
        return kNDIPixelFormat10Bit420;
    case kStreamPixelFormat10Bit422:
    case kStreamPixelFormat10Bit444:
        return kNDIPixelFormat10Bit422;
    default:
        return kNDIPixelFormat8Bit420;
    }
}

// The gate for frames from the driver. It reports the first problem found, so the order of the
// tests decides the logged reason.
bool IsUsableFrame(const HalvorenNDIVideoFrame& frame)
{
    const int64_t minStride = MinLineStride(frame.fourCC, frame.xres);
    // The FourCC is probed with width 1 because minStride is also 0 for a handled FourCC when the
    // width is 0; that case should be reported as a bad size. Odd strides are refused for the
    // 16-bit layouts because rows are read through uint16_t pointers.
    const char* problem = nullptr;
    if (!frame.data)
        problem = "no data";
    else if (MinLineStride(frame.fourCC, 1) == 0)
        problem = "a FourCC not handled";
    else if (frame.xres <= 0 || frame.yres <= 0 || frame.xres > kMaxDimension || frame.yres > kMaxDimension)
        problem = "a size out of range";
    else if (frame.lineStride < minStride)
        problem = "lines shorter than the width";
    else if ((frame.fourCC == FourCC::kP216 || frame.fourCC == FourCC::kPA16) && frame.lineStride % 2 != 0)
        problem = "16-bit lines of an odd byte count";
    if (!problem)
        return true;
    LOG(Logger::Error, kCategory, "Dropping a '%s' frame %dx%d with %d bytes a line: %s",
        LogUtils::FourCCToString(frame.fourCC).c_str(), frame.xres, frame.yres, frame.lineStride, problem);
    return false;
}

// Expects a P216 or PA16 frame, as the FourCC is not tested here. Chroma keeps its full height,
// and the alpha plane of PA16 is ignored. The result is built at the source size first and scaled
// afterwards when another size is asked for.
RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> P216ToI210(const HalvorenNDIVideoFrame& frame, int width, int height)
{
    if (!IsUsableFrame(frame))
        return nullptr;
    const int xres = frame.xres;
    const int yres = frame.yres;
    const int64_t stride = frame.lineStride;
    auto buffer = RTC::I210Buffer::Create(xres, yres);
    UnpackP216Luma(frame, buffer->MutableDataY(), buffer->StrideY());
    const uint8_t* chroma = frame.data + stride * yres;
    for (int row = 0; row < yres; ++row) {
        // Each pair is Cb then Cr. For width 1920 the loop reads 960 pairs, samples 0 to 1919 of
        // the line.
        const uint16_t* pairs = Row16(chroma, stride, row);
        uint16_t* u = buffer->MutableDataU() + int64_t(buffer->StrideU()) * row;
        uint16_t* v = buffer->MutableDataV() + int64_t(buffer->StrideV()) * row;
        for (int x = 0; x < Half(xres); ++x) {
            u[x] = pairs[2 * x] >> 6;
            v[x] = pairs[2 * x + 1] >> 6;
        }
    }
    if (width == xres && height == yres)
        return buffer;
    return ScaleYUVPlanar10BitBuffer(width, height, buffer);
}

// Has the same precondition as P216ToI210, but halves the chroma height by averaging each two
// source lines.
RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> P216ToI010(const HalvorenNDIVideoFrame& frame, int width, int height)
{
    if (!IsUsableFrame(frame))
        return nullptr;
    const int xres = frame.xres;
    const int yres = frame.yres;
    const int64_t stride = frame.lineStride;
    auto buffer = RTC::I010Buffer::Create(xres, yres);
    UnpackP216Luma(frame, buffer->MutableDataY(), buffer->StrideY());
    const uint8_t* chroma = frame.data + stride * yres;
    for (int row = 0; row < Half(yres); ++row) {
        const uint16_t* first = Row16(chroma, stride, 2 * row);
        uint16_t* u = buffer->MutableDataU() + int64_t(buffer->StrideU()) * row;
        uint16_t* v = buffer->MutableDataV() + int64_t(buffer->StrideV()) * row;
        if (2 * row + 1 < yres) {
            const uint16_t* second = Row16(chroma, stride, 2 * row + 1);
            for (int x = 0; x < Half(xres); ++x) {
                // Shifting by 7 halves the sum and drops 6 bits in one step, so rounding happens
                // once: 40000 and 40064 add up to 80064 and give 625. The largest sum, 131070,
                // gives 1023 and stays within 10 bits.
                u[x] = uint16_t((uint32_t(first[2 * x]) + second[2 * x]) >> 7);
                v[x] = uint16_t((uint32_t(first[2 * x + 1]) + second[2 * x + 1]) >> 7);
            }
        } else {
            for (int x = 0; x < Half(xres); ++x) {
                u[x] = first[2 * x] >> 6;
                v[x] = first[2 * x + 1] >> 6;
            }
        }
    }
    if (width == xres && height == yres)
        return buffer;
    return ScaleYUVPlanar10BitBuffer(width, height, buffer);
}

// Resizes I010 or I210 and keeps the chroma subsampling; other buffer types give null. The size
// limits are checked here, so the P216 converters rely on this for a zero or oversized target.
RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> ScaleYUVPlanar10BitBuffer(
    const int& width, const int& height, const RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>& buffer)
{
    if (!buffer || width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return nullptr;
    RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> target;
    AVPixelFormat format;
    uint16_t* planes[3];
    int strides[3];
    if (buffer->type() == RTC::VideoFrameBuffer::Type::kI010) {
        auto scaled = RTC::I010Buffer::Create(width, height);
        planes[0] = scaled->MutableDataY(), planes[1] = scaled->MutableDataU(), planes[2] = scaled->MutableDataV();
        strides[0] = scaled->StrideY(), strides[1] = scaled->StrideU(), strides[2] = scaled->StrideV();
        // The reference in target keeps the new buffer alive after scaled goes out of scope, while
        // the raw plane pointers are still used.
        target = scaled;
        format = AV_PIX_FMT_YUV420P10LE;
    } else if (buffer->type() == RTC::VideoFrameBuffer::Type::kI210) {
        auto scaled = RTC::I210Buffer::Create(width, height);
        planes[0] = scaled->MutableDataY(), planes[1] = scaled->MutableDataU(), planes[2] = scaled->MutableDataV();
        strides[0] = scaled->StrideY(), strides[1] = scaled->StrideU(), strides[2] = scaled->StrideV();
        target = scaled;
        format = AV_PIX_FMT_YUV422P10LE;
    } else {
        return nullptr;
    }
    const uint8_t* sourcePlanes[4] = {reinterpret_cast<const uint8_t*>(buffer->DataY()),
                                      reinterpret_cast<const uint8_t*>(buffer->DataU()),
                                      reinterpret_cast<const uint8_t*>(buffer->DataV()), nullptr};
    // The buffers count strides in 16-bit samples and swscale counts them in bytes, hence the
    // doubling here and for the target.
    const int sourceStrides[4] = {buffer->StrideY() * 2, buffer->StrideU() * 2, buffer->StrideV() * 2, 0};
    uint8_t* targetPlanes[4] = {reinterpret_cast<uint8_t*>(planes[0]), reinterpret_cast<uint8_t*>(planes[1]),
                                reinterpret_cast<uint8_t*>(planes[2]), nullptr};
    const int targetStrides[4] = {strides[0] * 2, strides[1] * 2, strides[2] * 2, 0};
    // The same format and limited range on both sides mean that only the size changes, not the
    // sample levels.
    if (!Scale(format, sourcePlanes, sourceStrides, buffer->width(), buffer->height(), format, targetPlanes,
               targetStrides, width, height, 0))
        return nullptr;
    return target;
}

// Converts and scales in one swscale pass, to limited range. P216 and PA16 frames and 10-bit
// targets give null. With fullRangeSource set, YUV levels are compressed on the way: luma 255
// becomes 235.
RTC::scoped_refptr<RTC::PlanarYuvBuffer> NDIToPlanar8Bit(const HalvorenNDIVideoFrame& frame, NDIPixelFormat target,
                                                         int width, int height, bool fullRangeSource)
{
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || !IsUsableFrame(frame))
        return nullptr;
    RTC::scoped_refptr<RTC::PlanarYuvBuffer> buffer;
    AVPixelFormat targetFormat;
    uint8_t* targetPlanes[4] = {};
    int targetStrides[4] = {};
    // The three buffer types differ, so a generic lambda notes their planes and strides. Storing
    // the buffer in the outer reference keeps those pointers valid until the scaling pass.
    auto take = [&](auto created) {
        targetPlanes[0] = created->MutableDataY(), targetPlanes[1] = created->MutableDataU();
        targetPlanes[2] = created->MutableDataV();
        targetStrides[0] = created->StrideY(), targetStrides[1] = created->StrideU();
        targetStrides[2] = created->StrideV();
        buffer = created;
    };
    switch (target) {
    case kNDIPixelFormat8Bit420:
        take(RTC::I420Buffer::Create(width, height));
        targetFormat = AV_PIX_FMT_YUV420P;
        break;
    case kNDIPixelFormat8Bit422:
        take(RTC::I422Buffer::Create(width, height));
        targetFormat = AV_PIX_FMT_YUV422P;
        break;
    case kNDIPixelFormat8Bit444:
        take(RTC::I444Buffer::Create(width, height));
        targetFormat = AV_PIX_FMT_YUV444P;
        break;
    default:
        return nullptr;
    }

    const int64_t stride = frame.lineStride;
    // Packed layouts use just this first plane; the planar cases below add their chroma planes.
    // For UYVA the alpha plane that follows is never handed to swscale.
    const uint8_t* luma = frame.data;
    const uint8_t* afterLuma = frame.data + stride * frame.yres;
    const uint8_t* planes[4] = {luma, nullptr, nullptr, nullptr};
    int strides[4] = {frame.lineStride, 0, 0, 0};
    AVPixelFormat sourceFormat;
    switch (frame.fourCC) {
    // The X layouts can share the alpha formats because the planar targets have no alpha, so the
    // fourth byte has no effect.
    case FourCC::kBGRA:
    case FourCC::kBGRX:
        sourceFormat = AV_PIX_FMT_BGRA;
        break;
    case FourCC::kRGBA:
    case FourCC::kRGBX:
        sourceFormat = AV_PIX_FMT_RGBA;
        break;
    case FourCC::kUYVY:
    case FourCC::kUYVA:
        sourceFormat = AV_PIX_FMT_UYVY422;
        break;
    case FourCC::kI420:
    case FourCC::kYV12: {
        // Two chroma planes of half the line stride follow the luma; YV12 has Cr first.
        const int chromaStride = frame.lineStride / 2;
        const uint8_t* first = afterLuma;
        // With a stride of 1920 and 1080 lines, the first chroma plane starts at byte 2073600 and
        // the second 960 × 540 = 518400 bytes later, at 2592000.
        const uint8_t* second = afterLuma + int64_t(chromaStride) * Half(frame.yres);
        const bool crFirst = frame.fourCC == FourCC::kYV12;
        planes[1] = crFirst ? second : first;
        planes[2] = crFirst ? first : second;
        strides[1] = strides[2] = chromaStride;
        sourceFormat = AV_PIX_FMT_YUV420P;
        break;
    }
    case FourCC::kNV12:
        // Interleaved chroma lines are as long as luma lines, so the full stride applies and the
        // third plane stays null.
        planes[1] = afterLuma;
        strides[1] = frame.lineStride;
        sourceFormat = AV_PIX_FMT_NV12;
        break;
    default:
        return nullptr;
    }
    if (!Scale(sourceFormat, planes, strides, frame.xres, frame.yres, targetFormat, targetPlanes, targetStrides, width,
               height, fullRangeSource ? 1 : 0))
        return nullptr;
    return buffer;
}

// Splits UYVY into planes at the frame's own size, without scaling or a change of range. The
// strides come from the frame and the buffer, so padding at the line ends is skipped.
RTC::scoped_refptr<RTC::PlanarYuvBuffer> NDI422FrameTo422WebRTCFrame(const HalvorenNDIVideoFrame& frame)
{
    if (!IsUsableFrame(frame) || (frame.fourCC != FourCC::kUYVY && frame.fourCC != FourCC::kUYVA))
        return nullptr;
    auto buffer = RTC::I422Buffer::Create(frame.xres, frame.yres);
    libyuv::UYVYToI422(frame.data, frame.lineStride, buffer->MutableDataY(), buffer->StrideY(),
                       buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(),
                       frame.xres, frame.yres);
    return buffer;
}

// Works like the 4:2:2 variant, but libyuv also merges the chroma of each two lines to halve its
// height.
RTC::scoped_refptr<RTC::PlanarYuvBuffer> NDI422FrameTo420WebRTCFrame(const HalvorenNDIVideoFrame& frame)
{
    if (!IsUsableFrame(frame) || (frame.fourCC != FourCC::kUYVY && frame.fourCC != FourCC::kUYVA))
        return nullptr;
    auto buffer = RTC::I420Buffer::Create(frame.xres, frame.yres);
    libyuv::UYVYToI420(frame.data, frame.lineStride, buffer->MutableDataY(), buffer->StrideY(),
                       buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(),
                       frame.xres, frame.yres);
    return buffer;
}

// Saves the frame as received, before any conversion by the capture. Frames that are not usable or
// cannot be wrapped are skipped without telling the caller.
void ExportNDIFrame(const HalvorenNDIVideoFrame& frame, const std::string& fileName)
{
    if (!IsUsableFrame(frame))
        return;
    const std::string name = fileName + "_BeforeConversion";
    const int stride = frame.lineStride;
    StreamVideoFrame::Ref wrapped;
    // Declared outside the switch so that the repacked samples still exist when the export below
    // reads the wrapped frame.
    std::vector<uint16_t> packed;
    switch (frame.fourCC) {
    case FourCC::kI420:
    case FourCC::kYV12: {
        const int chromaStride = stride / 2;
        uint8_t* first = frame.data + int64_t(stride) * frame.yres;
        uint8_t* second = first + int64_t(chromaStride) * Half(frame.yres);
        const bool crFirst = frame.fourCC == FourCC::kYV12;
        wrapped = StreamVideoFrame::FromCustomPlanar({frame.data, crFirst ? second : first, crFirst ? first : second,
                                                      nullptr},
                                                     {stride, chromaStride, chromaStride, 0}, kVFTPixelFormatYUV420P8,
                                                     frame.xres, frame.yres, false);
        break;
    }
    case FourCC::kNV12:
        wrapped = StreamVideoFrame::FromNV12(frame.data, frame.data + int64_t(stride) * frame.yres, stride,
                                             (stride + 1) / 2 * 2, frame.xres, frame.yres);
        break;
    case FourCC::kP216:
    case FourCC::kPA16:
        // The wrapper reads rows of width samples (one pair more on the last row of an odd width).
        packed.assign(size_t(frame.xres) * frame.yres * 2 + 2, 0);
        // Luma and chroma have equally long lines and follow each other, so one loop over 2 × yres
        // rows copies both and drops the line padding. The alpha plane of PA16 is left out.
        for (int row = 0; row < 2 * frame.yres; ++row)
            std::memcpy(packed.data() + size_t(row) * frame.xres, frame.data + int64_t(stride) * row,
                        size_t(frame.xres) * 2);
        wrapped = StreamVideoFrame::FromP216(packed.data(), frame.xres, frame.yres);
        break;
    case FourCC::kRGBA:
    case FourCC::kRGBX:
        wrapped = StreamVideoFrame::FromRGBA(frame.data, stride, frame.xres, frame.yres);
        break;
    case FourCC::kBGRA:
    case FourCC::kBGRX:
        wrapped = StreamVideoFrame::FromBGRA(frame.data, stride, frame.xres, frame.yres);
        break;
    case FourCC::kUYVY:
    case FourCC::kUYVA:
        wrapped = StreamVideoFrame::FromUYVY(frame.data, stride, frame.xres, frame.yres);
        break;
    default:
        return;
    }
    if (!wrapped)
        return;
    // The still is always described as BT.709, as the frame record carries no colour information.
    const auto color = VideoColorCharacteristics::BT709();
    // A wrapped frame may hold its picture as a WebRTC buffer or as bare planes, and each form has
    // its own export call.
    if (wrapped->webrtcBuffer)
        VideoUtils::ExportStillImageFromVideoFrameBuffer(name, wrapped->webrtcBuffer, color);
    else
        VideoUtils::ExportStillImageFromBuffer(name, wrapped->planes, wrapped->strides, wrapped->format, color,
                                               frame.xres, frame.yres);
}

} // namespace Halvoren::NDIUtils
