/*
 * Converts captured pictures into the planar YUV buffers of the stream, either with swscale or
 * with a GPU converter, and works out the target size. The desktop-frame entry points fit the size
 * first, then map the frame's pixel code, create a target buffer and fill it. One stream format
 * decides three things that must agree: the buffer class, the swscale format and the converter's
 * code. An unsupported format or a failed conversion gives a null buffer rather than an exception,
 * which lets the caller fall back or skip the frame. Nothing is kept between calls here; pools and
 * scratch memory belong to the caller.
 */
#include "capture/screen/ScreenCaptureUtils.h"

#include "capture/StreamUtils.h"
#include "log/Logger.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/VideoFrameBufferPool.h"
#include "video/SwsContext.h"
#include "video/Tessaline.h"

#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace Halvoren {

namespace {

constexpr const char* kCategory = "ScreenCapture";
// SWS_FAST_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND
constexpr int kSwsFlags = SWS_FAST_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND;

// What a stream pixel format means to each converter.
struct TargetKind {
    AVPixelFormat swsFormat;
    uint32_t tessalineCode;
    int bytesPerSample;
};

// The gate for supported stream formats: the switches further down rely on it having turned away
// everything but these six. A new format has to be added here, in CreateTargetBuffer and in both
// cast switches.
std::optional<TargetKind> GetTargetKind(StreamPixelFormat format)
{
    switch (format) {
    case kStreamPixelFormat8Bit420:
        return TargetKind{AV_PIX_FMT_YUV420P, Tessaline::kPixelFormatYUV420P8, 1};
    case kStreamPixelFormat8Bit422:
        return TargetKind{AV_PIX_FMT_YUV422P, Tessaline::kPixelFormatYUV422P8, 1};
    case kStreamPixelFormat8Bit444:
        return TargetKind{AV_PIX_FMT_YUV444P, Tessaline::kPixelFormatYUV444P8, 1};
    case kStreamPixelFormat10Bit420:
        return TargetKind{AV_PIX_FMT_YUV420P10LE, Tessaline::kPixelFormatYUV420P10, 2};
    case kStreamPixelFormat10Bit422:
        return TargetKind{AV_PIX_FMT_YUV422P10LE, Tessaline::kPixelFormatYUV422P10, 2};
    case kStreamPixelFormat10Bit444:
        return TargetKind{AV_PIX_FMT_YUV444P10LE, Tessaline::kPixelFormatYUV444P10, 2};
    default:
        return std::nullopt;
    }
}

// The swscale step shared by all buffer classes. The picture is scaled as well when the target's
// size differs from the source's. The target format must match the buffer class, because the
// strides come from the class while swscale writes by the format.
template <class BufferT>
bool ScaleInto(AVPixelFormat targetFormat, AVPixelFormat sourceFormat, VideoRange sourceRange,
               const uint8_t* const planes[], const int strides[], int sourceWidth, int sourceHeight,
               LumaChromaMatrix matrix, BufferT& target)
{
    SwsContext* context = ScreenCaptureUtils::PrepareSWSContext(sourceFormat, sourceRange, sourceWidth, sourceHeight,
                                                                targetFormat, target.width(), target.height(), matrix);
    if (!context)
        return false;
    // The buffers count strides in samples; swscale wants bytes.
    constexpr int bytes = sizeof(typename BufferT::Pixel);
    // swscale takes up to four planes; the fourth entry stays empty, as these targets have no
    // alpha.
    uint8_t* const targetPlanes[] = {reinterpret_cast<uint8_t*>(target.MutableDataY()),
                                     reinterpret_cast<uint8_t*>(target.MutableDataU()),
                                     reinterpret_cast<uint8_t*>(target.MutableDataV()), nullptr};
    // A 10-bit buffer with a luma stride of 1920 samples is passed as 1920 * 2 = 3840 bytes.
    const int targetStrides[] = {target.StrideY() * bytes, target.StrideU() * bytes, target.StrideV() * bytes, 0};
    // Returns the number of rows written, so zero or a negative error code counts as failure.
    const int rows = sws_scale(context, planes, strides, 0, sourceHeight, targetPlanes, targetStrides);
    // The context is made for this one call and must be freed on success and failure alike.
    sws_freeContext(context);
    return rows > 0;
}

// Fills in only the luma pointer, two byte strides and the size. The stride of U is given as the
// chroma stride; the pointers of U and V are not passed on.
template <class BufferT>
void Describe(BufferT& buffer, Tessaline::FrameDescription& description)
{
    constexpr int bytes = sizeof(typename BufferT::Pixel);
    description.data = buffer.MutableDataY();
    description.firstStride = uint32_t(buffer.StrideY() * bytes);
    description.secondStride = uint32_t(buffer.StrideU() * bytes);
    description.width = uint32_t(buffer.width());
    description.height = uint32_t(buffer.height());
}

// Makes a pixel code readable for the log, lowest byte first: 0x30335258 gives "XR30". Bytes
// outside printable ASCII become '?', so a broken code cannot garble the log line.
std::string FourCCText(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xff);
        text[size_t(i)] = (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

} // namespace

// Maps a desktop frame's pixel code to the matching swscale and converter formats. Any code but
// these three is logged as an error and gives no value, and the frame is then not converted.
std::optional<ScreenCaptureUtils::DesktopFormat> ScreenCaptureUtils::MapDesktopFormat(uint32_t fourcc)
{
    const std::string text = FourCCText(fourcc);
    LOG(Logger::Debug, kCategory, "Pixel format: %c%c%c%c", text[0], text[1], text[2], text[3]);
    if (fourcc == RTC::MakeDesktopFourCC('X', 'B', '3', '0'))
        return DesktopFormat{AV_PIX_FMT_X2BGR10LE, Tessaline::kPixelFormatX2BGR10};
    if (fourcc == RTC::MakeDesktopFourCC('X', 'R', '3', '0'))
        return DesktopFormat{AV_PIX_FMT_X2RGB10LE, Tessaline::kPixelFormatX2RGB10};
    // ARGB names the order within a little-endian 32-bit word; in memory the bytes run B, G, R, A,
    // hence the BGRA formats.
    if (fourcc == RTC::DesktopFrame::kPixelFormatARGB)
        return DesktopFormat{AV_PIX_FMT_BGRA, Tessaline::kPixelFormatBGRA8};
    LOG(Logger::Error, kCategory, "Unexpected pixel format: %c%c%c%c", text[0], text[1], text[2], text[3]);
    return std::nullopt;
}

// Builds a context that the caller owns and must free with sws_freeContext, as ScaleInto does.
// ScaleInto treats a null result as a failed conversion.
SwsContext* ScreenCaptureUtils::PrepareSWSContext(AVPixelFormat sourceFormat, VideoRange sourceRange, int sourceWidth,
                                                  int sourceHeight, AVPixelFormat targetFormat, int targetWidth,
                                                  int targetHeight, LumaChromaMatrix matrix)
{
    const int colorspace = SwsColorspaceForMatrix(int(matrix));
    SwsContextParameters parameters;
    parameters.sourceWidth = sourceWidth;
    parameters.sourceHeight = sourceHeight;
    parameters.sourceFormat = sourceFormat;
    parameters.sourceFullRange = sourceRange == VideoRange::Full;
    parameters.targetWidth = targetWidth;
    parameters.targetHeight = targetHeight;
    parameters.targetFormat = targetFormat;
    parameters.flags = kSwsFlags;
    // Source and target get the same colour space, so the chosen matrix applies to both sides of
    // the conversion.
    parameters.sourceColorspace = colorspace;
    parameters.targetColorspace = colorspace;
    return CreateSwsContext(parameters);
}

// Makes one overload per buffer class for callers that already have a target buffer. The class and
// the swscale format in each line below must belong together: a 10-bit format paired with an 8-bit
// class would write two bytes per sample into rows sized for one.
#define HALVOREN_SCREEN_CONVERT_OVERLOAD(BufferT, swsTarget)                                                        \
    bool ScreenCaptureUtils::ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange,              \
                                                  const uint8_t* const planes[], const int strides[],              \
                                                  int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,      \
                                                  RTC::BufferT& target)                                            \
    {                                                                                                              \
        return ScaleInto(swsTarget, sourceFormat, sourceRange, planes, strides, sourceWidth, sourceHeight, matrix, \
                         target);                                                                                  \
    }
HALVOREN_SCREEN_CONVERT_OVERLOAD(I420Buffer, AV_PIX_FMT_YUV420P)
HALVOREN_SCREEN_CONVERT_OVERLOAD(I422Buffer, AV_PIX_FMT_YUV422P)
HALVOREN_SCREEN_CONVERT_OVERLOAD(I444Buffer, AV_PIX_FMT_YUV444P)
HALVOREN_SCREEN_CONVERT_OVERLOAD(I010Buffer, AV_PIX_FMT_YUV420P10LE)
HALVOREN_SCREEN_CONVERT_OVERLOAD(I210Buffer, AV_PIX_FMT_YUV422P10LE)
HALVOREN_SCREEN_CONVERT_OVERLOAD(I410Buffer, AV_PIX_FMT_YUV444P10LE)
#undef HALVOREN_SCREEN_CONVERT_OVERLOAD

ScreenCaptureUtils::Buffer ScreenCaptureUtils::ConvertVideoFrameCPU(const uint8_t* const planes[], const int strides[],
                                                                    int sourceWidth, int sourceHeight,
                                                                    AVPixelFormat sourceFormat, VideoRange sourceRange,
                                                                    int targetWidth, int targetHeight,
                                                                    StreamPixelFormat targetFormat,
                                                                    LumaChromaMatrix matrix, RTC::VideoFrameBufferPool* pool)
{
    // Unsupported formats leave here, before a buffer is created.
    const auto kind = GetTargetKind(targetFormat);
    if (!kind)
        return nullptr;
    auto buffer = CreateTargetBuffer(targetFormat, targetWidth, targetHeight, pool);
    if (!buffer)
        return nullptr;
    // Generic, because ScaleInto needs the concrete buffer class to learn its sample size and
    // plane accessors.
    const auto convert = [&](auto& target) {
        return ScaleInto(kind->swsFormat, sourceFormat, sourceRange, planes, strides, sourceWidth, sourceHeight, matrix,
                         target);
    };
    bool converted = false;
    // The casts are unchecked. They hold because CreateTargetBuffer picks its class by the same
    // format value.
    switch (targetFormat) {
    case kStreamPixelFormat8Bit420:
        converted = convert(static_cast<RTC::I420Buffer&>(*buffer));
        break;
    case kStreamPixelFormat8Bit422:
        converted = convert(static_cast<RTC::I422Buffer&>(*buffer));
        break;
    case kStreamPixelFormat8Bit444:
        converted = convert(static_cast<RTC::I444Buffer&>(*buffer));
        break;
    case kStreamPixelFormat10Bit420:
        converted = convert(static_cast<RTC::I010Buffer&>(*buffer));
        break;
    case kStreamPixelFormat10Bit422:
        converted = convert(static_cast<RTC::I210Buffer&>(*buffer));
        break;
    // Only 10-bit 4:4:4 gets this far, since GetTargetKind has refused the formats outside its
    // list.
    default:
        converted = convert(static_cast<RTC::I410Buffer&>(*buffer));
        break;
    }
    // A failed conversion drops the buffer, so a half-written picture is not handed on.
    return converted ? buffer : nullptr;
}

// With a pool the buffer may reuse earlier frame memory; without one it is newly allocated. Either
// way its contents are not to be relied on until a conversion has filled it.
ScreenCaptureUtils::Buffer ScreenCaptureUtils::CreateTargetBuffer(StreamPixelFormat format, int width, int height,
                                                                  RTC::VideoFrameBufferPool* pool)
{
    switch (format) {
    case kStreamPixelFormat8Bit420:
        return pool ? Buffer(pool->CreateI420Buffer(width, height)) : Buffer(RTC::I420Buffer::Create(width, height));
    case kStreamPixelFormat8Bit422:
        return pool ? Buffer(pool->CreateI422Buffer(width, height)) : Buffer(RTC::I422Buffer::Create(width, height));
    case kStreamPixelFormat8Bit444:
        return pool ? Buffer(pool->CreateI444Buffer(width, height)) : Buffer(RTC::I444Buffer::Create(width, height));
    case kStreamPixelFormat10Bit420:
        return pool ? Buffer(pool->CreateI010Buffer(width, height)) : Buffer(RTC::I010Buffer::Create(width, height));
    case kStreamPixelFormat10Bit422:
        return pool ? Buffer(pool->CreateI210Buffer(width, height)) : Buffer(RTC::I210Buffer::Create(width, height));
    case kStreamPixelFormat10Bit444:
        return pool ? Buffer(pool->CreateI410Buffer(width, height)) : Buffer(RTC::I410Buffer::Create(width, height));
    // Null tells callers that the stream format is not supported.
    default:
        return nullptr;
    }
}

// Describes a buffer as the place the GPU converter writes to. The format must be the one the
// buffer was created with, since it alone selects the cast below. On false the description is left
// untouched.
bool ScreenCaptureUtils::DescribeTargetBuffer(const Buffer& buffer, StreamPixelFormat format, uint32_t matrixCode,
                                              Tessaline::FrameDescription& description)
{
    const auto kind = GetTargetKind(format);
    if (!buffer || !kind)
        return false;
    // Clears what an earlier use may have left, because Describe does not set every field.
    description = {};
    description.pixelFormat = kind->tessalineCode;
    // The output is marked as limited range, whatever the range of the source.
    description.fullRange = 0;
    description.matrix = matrixCode;
    switch (format) {
    case kStreamPixelFormat8Bit420:
        Describe(static_cast<RTC::I420Buffer&>(*buffer), description);
        break;
    case kStreamPixelFormat8Bit422:
        Describe(static_cast<RTC::I422Buffer&>(*buffer), description);
        break;
    case kStreamPixelFormat8Bit444:
        Describe(static_cast<RTC::I444Buffer&>(*buffer), description);
        break;
    case kStreamPixelFormat10Bit420:
        Describe(static_cast<RTC::I010Buffer&>(*buffer), description);
        break;
    case kStreamPixelFormat10Bit422:
        Describe(static_cast<RTC::I210Buffer&>(*buffer), description);
        break;
    // Reached by 10-bit 4:4:4 alone, as the check at the top let only the six listed formats pass.
    default:
        Describe(static_cast<RTC::I410Buffer&>(*buffer), description);
        break;
    }
    return true;
}

// Wraps the frame as a one-plane picture and uses the general swscale path. No pool is passed on,
// so the call does not reuse a caller's frame memory.
ScreenCaptureUtils::Buffer ScreenCaptureUtils::ConvertDesktopFrameCPU(const RTC::DesktopFrame& frame, int targetWidth,
                                                                      int targetHeight, StreamPixelFormat targetFormat,
                                                                      VideoRange sourceRange, LumaChromaMatrix matrix)
{
    const auto format = MapDesktopFormat(frame.pixel_format());
    if (!format)
        return nullptr;
    // Desktop frames are packed, so all the pixels sit in the first plane. The arrays still have
    // four entries because swscale looks at four.
    const uint8_t* const planes[] = {frame.data(), nullptr, nullptr, nullptr};
    const int strides[] = {frame.stride(), 0, 0, 0};
    return ConvertVideoFrameCPU(planes, strides, frame.size().width(), frame.size().height(), format->cpuFormat,
                                sourceRange, targetWidth, targetHeight, targetFormat, matrix);
}

// The GPU counterpart of ConvertDesktopFrameCPU. It returns null for an unknown frame format, a
// missing converter, an unsupported target or a failed conversion, and OnCaptureResult then tries
// the CPU with the same frame.
ScreenCaptureUtils::Buffer ScreenCaptureUtils::ConvertDesktopFrameGPU(const RTC::DesktopFrame& frame, int targetWidth,
                                                                      int targetHeight, StreamPixelFormat targetFormat,
                                                                      Tessaline::VideoConverter* converter)
{
    const auto format = MapDesktopFormat(frame.pixel_format());
    if (!format)
        return nullptr;
    if (!converter) {
        LOG(Logger::Error, kCategory, "Trying to perform GPU video conversion with no converter");
        return nullptr;
    }
    auto buffer = CreateTargetBuffer(targetFormat, targetWidth, targetHeight);
    Tessaline::FrameDescription target;
    // The buffer is tested first; both a missing buffer and a format that cannot be described end
    // in the same error.
    if (!buffer || !DescribeTargetBuffer(buffer, targetFormat, Tessaline::kMatrixBT709, target)) {
        LOG(Logger::Error, kCategory, "Unexpected target pixel format: %d", int(targetFormat));
        return nullptr;
    }
    Tessaline::FrameDescription source;
    source.data = frame.data();
    source.firstStride = uint32_t(frame.stride());
    source.width = uint32_t(frame.size().width());
    source.height = uint32_t(frame.size().height());
    // The frame's own code: packed 10-bit frames are not BGRA.
    source.pixelFormat = format->tessalineCode;
    // The source is described as full-range BT.709 for any desktop frame; the colour settings of
    // the stream are not consulted on this path.
    source.fullRange = 1;
    source.matrix = Tessaline::kMatrixBT709;
    if (converter->Convert(source, target) != Tessaline::kSuccess)
        return nullptr;
    return buffer;
}

// Gives the size a picture is sent at for the chosen stream resolution.
void ScreenCaptureUtils::FitIntoResolution(int width, int height, StreamVideoResolution resolution, int& targetWidth,
                                           int& targetHeight)
{
    // Starts from the source size, so a resolution that yields no box leaves the picture as it is:
    // 2560x1440 stays 2560x1440.
    targetWidth = width;
    targetHeight = height;
    int boxWidth = 0;
    int boxHeight = 0;
    StreamUtils::GetDimensionsForResolution(resolution, boxWidth, boxHeight);
    // Both sides have to be positive; a box with a zero side counts as no limit.
    if (boxWidth > 0 && boxHeight > 0)
        StreamUtils::ScaleResolutionProportionally(width, height, boxWidth, boxHeight, targetWidth, targetHeight);
}

// Takes range and matrix from the stream's settings, whereas the GPU overload below uses fixed
// ones.
ScreenCaptureUtils::Buffer ScreenCaptureUtils::ConvertVideoFrameCPU(const RTC::DesktopFrame& frame,
                                                                    const VideoCaptureSettings& settings)
{
    int width = 0;
    int height = 0;
    FitIntoResolution(frame.size().width(), frame.size().height(), settings.resolution, width, height);
    return ConvertDesktopFrameCPU(frame, width, height, settings.pixelFormat, settings.colorCharacteristics.videoRange,
                                  settings.colorCharacteristics.lumaChromaMatrix);
}

// Uses the same size calculation as the CPU overload, so a frame that falls back to swscale keeps
// its dimensions.
ScreenCaptureUtils::Buffer ScreenCaptureUtils::ConvertVideoFrameGPU(const RTC::DesktopFrame& frame,
                                                                    const VideoCaptureSettings& settings,
                                                                    Tessaline::VideoConverter* converter)
{
    int width = 0;
    int height = 0;
    FitIntoResolution(frame.size().width(), frame.size().height(), settings.resolution, width, height);
    return ConvertDesktopFrameGPU(frame, width, height, settings.pixelFormat, converter);
}

// Hands a BGRA picture to a capturer's frame handler, scaled to the box when needed. The handler
// gets pointers into the caller's data or into scratch, so scratch must not be changed until the
// handler returns, and two threads must not share it.
void ScreenCaptureUtils::DeliverBGRAInBox(const HVScreenCapturer::VideoFrameHandler& handler, const uint8_t* data,
                                          int stride, int width, int height, int boxWidth, int boxHeight,
                                          std::vector<uint8_t>& scratch)
{
    int targetWidth = width;
    int targetHeight = height;
    // Without a positive box the picture goes out at its own size.
    if (boxWidth > 0 && boxHeight > 0)
        StreamUtils::ScaleResolutionProportionally(width, height, boxWidth, boxHeight, targetWidth, targetHeight);
    const uint8_t* plane = data;
    // When the size already fits, the caller's memory is passed on directly, with no copy and with
    // its own stride, padding included.
    if (targetWidth != width || targetHeight != height) {
        // Scaled rows are packed at four bytes per pixel. A target of 1920x1080 has a stride of
        // 7680 and takes 7680 * 1080 = 8,294,400 bytes.
        const int scaledStride = targetWidth * 4;
        // Widened to size_t before multiplying, so a large picture does not overflow int. The
        // vector keeps its memory between calls, so pictures of the same size need no new
        // allocation.
        scratch.resize(size_t(scaledStride) * targetHeight);
        libyuv::ARGBScale(data, stride, width, height, scratch.data(), scaledStride, targetWidth, targetHeight,
                          libyuv::kFilterBilinear);
        plane = scratch.data();
        // The stride has to change along with the plane pointer, as the arrays and the data size
        // below are built from both.
        stride = scaledStride;
    }
    const uint8_t* const planes[] = {plane, nullptr, nullptr, nullptr};
    const int strides[] = {stride, 0, 0, 0};
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = ColorSpacePrimaries::BT709;
    colour.transferCharacteristic = TransferCharacteristic::IEC61966_2_1;
    colour.lumaChromaMatrix = LumaChromaMatrix::BT709;
    colour.videoRange = VideoRange::Limited;
    // The size passed is stride times height, so it counts row padding when the source rows have
    // any.
    handler(kScreenPixelFormatBGRA, targetWidth, targetHeight, size_t(stride) * targetHeight, planes, strides, colour);
}

} // namespace Halvoren
