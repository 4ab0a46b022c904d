#pragma once

#include <string>

#include "capture/ndi/NDIDriver.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"

namespace Halvoren {

namespace RTC {
class VideoFrameBuffer;
class PlanarYuvBuffer;
class PlanarYuv16BBuffer;
class I420Buffer;
class I422Buffer;
class I010Buffer;
class I210Buffer;
} // namespace RTC

// The formats a network stream is captured in.
enum NDIPixelFormat : int32_t {
    kNDIPixelFormat8Bit420 = 0,
    kNDIPixelFormat8Bit422 = 1,
    kNDIPixelFormat8Bit444 = 2,
    kNDIPixelFormat10Bit420 = 3,
    kNDIPixelFormat10Bit422 = 4,
};

// How much of a network stream is received: the receiver settings' bandwidth choice.
enum NDIBandwidth : int32_t {
    kNDIBandwidthHighest = 0,
    kNDIBandwidthLowest = 1,
    kNDIBandwidthAudioOnly = 2,
};

// Network video frames into planar WebRTC buffers on the processor. Stateless, any thread; each
// call makes and frees its own scaling context. Frames come from a driver: a frame whose size or
// line stride cannot describe its FourCC is refused (logged, no buffer) before anything is read.
namespace NDIUtils {

namespace FourCC {
constexpr uint32_t kUYVY = HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'Y');
constexpr uint32_t kUYVA = HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'A');
constexpr uint32_t kP216 = HALVOREN_NDI_FOURCC('P', '2', '1', '6');
constexpr uint32_t kPA16 = HALVOREN_NDI_FOURCC('P', 'A', '1', '6');
constexpr uint32_t kBGRA = HALVOREN_NDI_FOURCC('B', 'G', 'R', 'A');
constexpr uint32_t kBGRX = HALVOREN_NDI_FOURCC('B', 'G', 'R', 'X');
constexpr uint32_t kRGBA = HALVOREN_NDI_FOURCC('R', 'G', 'B', 'A');
constexpr uint32_t kRGBX = HALVOREN_NDI_FOURCC('R', 'G', 'B', 'X');
constexpr uint32_t kI420 = HALVOREN_NDI_FOURCC('I', '4', '2', '0');
constexpr uint32_t kYV12 = HALVOREN_NDI_FOURCC('Y', 'V', '1', '2');
constexpr uint32_t kNV12 = HALVOREN_NDI_FOURCC('N', 'V', '1', '2');
} // namespace FourCC

StreamPixelFormat GetStreamPixelFormat(NDIPixelFormat format);
NDIPixelFormat GetNDIPixelFormat(StreamPixelFormat format);

// False (and a log line) when the frame's data, size or line stride cannot hold its FourCC.
bool IsUsableFrame(const HalvorenNDIVideoFrame& frame);

// P216/PA16 to 10 bits (samples >> 6), read row by row with the frame's line stride, then scaled
// when width × height differs from the frame's size.
RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> P216ToI210(const HalvorenNDIVideoFrame& frame, int width, int height);
RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> P216ToI010(const HalvorenNDIVideoFrame& frame, int width, int height);
// I010 and I210 only; null for other buffers.
RTC::scoped_refptr<RTC::PlanarYuv16BBuffer> ScaleYUVPlanar10BitBuffer(
    const int& width, const int& height, const RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>& buffer);
// Any 8-bit FourCC to I420 (target 0), I422 (1) or I444 (2) of width × height, every plane of a
// planar source passed with its own stride; limited output range, BT.709.
RTC::scoped_refptr<RTC::PlanarYuvBuffer> NDIToPlanar8Bit(const HalvorenNDIVideoFrame& frame, NDIPixelFormat target,
                                                         int width, int height, bool fullRangeSource);
RTC::scoped_refptr<RTC::PlanarYuvBuffer> NDI422FrameTo422WebRTCFrame(const HalvorenNDIVideoFrame& frame);
RTC::scoped_refptr<RTC::PlanarYuvBuffer> NDI422FrameTo420WebRTCFrame(const HalvorenNDIVideoFrame& frame);

// Hands the unconverted frame to the still-image export under fileName + "_BeforeConversion".
void ExportNDIFrame(const HalvorenNDIVideoFrame& frame, const std::string& fileName);

} // namespace NDIUtils
} // namespace Halvoren
