#pragma once

#include "capture/StreamSettings.h"
#include "capture/screen/HVScreenCapturer.h"
#include "colour/VideoColorCharacteristics.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct SwsContext;

namespace Tessaline {
class VideoConverter;
struct FrameDescription;
}

namespace Halvoren::RTC {
class DesktopFrame;
class I420Buffer;
class I422Buffer;
class I444Buffer;
class I010Buffer;
class I210Buffer;
class I410Buffer;
class VideoFrameBuffer;
class VideoFrameBufferPool;
}

namespace Halvoren {

// Converts captured desktop pixels into the planar buffer of a stream's pixel format: on the CPU
// with swscale (a context per frame) or through a Tessaline converter. Stateless; every function
// runs on the thread that delivers the frame. Failures give a null buffer.
class ScreenCaptureUtils {
public:
    using Buffer = RTC::scoped_refptr<RTC::VideoFrameBuffer>;

    // The desktop frame's own four-character code mapped to what reads it.
    struct DesktopFormat {
        AVPixelFormat cpuFormat = AV_PIX_FMT_NONE;
        uint32_t tessalineCode = 0;
    };
    // Logs the code at debug level, and at error level when it is not one we read.
    static std::optional<DesktopFormat> MapDesktopFormat(uint32_t fourcc);
    // Hands a desktop picture in BGRA to a capturer's frame handler, scaled first (into scratch) into the
    // box of the share's resolution, as platform capturers deliver them; no box when a side is 0. The
    // colour is what desktops draw: sRGB, BT.709.
    static void DeliverBGRAInBox(const HVScreenCapturer::VideoFrameHandler& handler, const uint8_t* data, int stride,
                                 int width, int height, int boxWidth, int boxHeight, std::vector<uint8_t>& scratch);

    // Creates the buffer of the target format at the destination size (from the pool when given) and
    // scales and converts the source into it. A target outside 1 to 6 gives null without a log line.
    static Buffer ConvertVideoFrameCPU(const uint8_t* const planes[], const int strides[], int sourceWidth,
                                       int sourceHeight, AVPixelFormat sourceFormat, VideoRange sourceRange,
                                       int targetWidth, int targetHeight, StreamPixelFormat targetFormat,
                                       LumaChromaMatrix matrix, RTC::VideoFrameBufferPool* pool = nullptr);
    // One per buffer kind: scale and convert into the given buffer at its own size.
    static bool ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange, const uint8_t* const planes[],
                                     const int strides[], int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,
                                     RTC::I420Buffer& target);
    static bool ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange, const uint8_t* const planes[],
                                     const int strides[], int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,
                                     RTC::I422Buffer& target);
    static bool ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange, const uint8_t* const planes[],
                                     const int strides[], int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,
                                     RTC::I444Buffer& target);
    static bool ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange, const uint8_t* const planes[],
                                     const int strides[], int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,
                                     RTC::I010Buffer& target);
    static bool ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange, const uint8_t* const planes[],
                                     const int strides[], int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,
                                     RTC::I210Buffer& target);
    static bool ConvertVideoFrameCPU(AVPixelFormat sourceFormat, VideoRange sourceRange, const uint8_t* const planes[],
                                     const int strides[], int sourceWidth, int sourceHeight, LumaChromaMatrix matrix,
                                     RTC::I410Buffer& target);

    // A context from the source to the target with the colour details set; the caller frees it. Input
    // range full only for VideoRange::Full, output always limited.
    static SwsContext* PrepareSWSContext(AVPixelFormat sourceFormat, VideoRange sourceRange, int sourceWidth,
                                         int sourceHeight, AVPixelFormat targetFormat, int targetWidth,
                                         int targetHeight, LumaChromaMatrix matrix);

    // A desktop frame at the target size, by its own pixel-format code.
    static Buffer ConvertDesktopFrameCPU(const RTC::DesktopFrame& frame, int targetWidth, int targetHeight,
                                         StreamPixelFormat targetFormat, VideoRange sourceRange,
                                         LumaChromaMatrix matrix);
    static Buffer ConvertDesktopFrameGPU(const RTC::DesktopFrame& frame, int targetWidth, int targetHeight,
                                         StreamPixelFormat targetFormat, Tessaline::VideoConverter* converter);

    // A desktop frame fitted into the box of the settings' resolution, in their pixel format (range
    // and matrix from their colour characteristics on the CPU; BT.709 through the converter).
    static Buffer ConvertVideoFrameCPU(const RTC::DesktopFrame& frame, const VideoCaptureSettings& settings);
    static Buffer ConvertVideoFrameGPU(const RTC::DesktopFrame& frame, const VideoCaptureSettings& settings,
                                       Tessaline::VideoConverter* converter);
    // A size fitted into the box of a resolution; the size itself without a box.
    static void FitIntoResolution(int width, int height, StreamVideoResolution resolution, int& targetWidth,
                                  int& targetHeight);

    // The empty buffer of a target format, and the converter's description of it (limited range,
    // strides in bytes). Null for a format outside 1 to 6.
    static Buffer CreateTargetBuffer(StreamPixelFormat format, int width, int height,
                                     RTC::VideoFrameBufferPool* pool = nullptr);
    static bool DescribeTargetBuffer(const Buffer& buffer, StreamPixelFormat format, uint32_t matrixCode,
                                     Tessaline::FrameDescription& description);
};

} // namespace Halvoren
