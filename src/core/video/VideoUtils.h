#pragma once

#include "colour/VideoColorCharacteristics.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"
#include "video/StreamVideoFrame.h"
#include "video/VFTPixelFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct SwsContext;

namespace Halvoren {

class VideoFrameBuffer;
class VideoFrameTransformer;

namespace RTC {
class VideoFrame;
class VideoFrameBuffer;
} // namespace RTC

// Helpers around frames: FFmpeg scaling and conversion into capture frames, colour from FFmpeg
// frames, packed 10-bit words, layout mappings, plane copies and WebRTC buffers for capture
// converters. FFmpeg pixel formats are passed as their AVPixelFormat values. No shared state except
// the still-image transformer (serialised by its own mutex); a scale context belongs to one caller.
namespace VideoUtils {

// One swscale context, reused while source and target stay the same.
struct FFmpegScaleContext {
    FFmpegScaleContext() = default;
    ~FFmpegScaleContext();
    FFmpegScaleContext(const FFmpegScaleContext&) = delete;
    FFmpegScaleContext& operator=(const FFmpegScaleContext&) = delete;

    SwsContext* context = nullptr;
};

bool SetUpSwsContext(FFmpegScaleContext& context, int sourceWidth, int sourceHeight, int sourceFormat,
                     int targetWidth, int targetHeight, int targetFormat);
// Returns the image block it allocated for the target (free with av_free), or null.
uint8_t* ScaleFrameWithSwsContext(FFmpegScaleContext& context, const AVFrame* source, AVFrame* target,
                                  int targetWidth, int targetHeight, int targetFormat);
// offeredFormats ends with -1.
int FindGPUPixelFormat(AVCodecContext* codecContext, const int* offeredFormats, int wantedFormat);
bool IsGPUFrame(const AVFrame* frame, int hardwareFormat);

RTC::scoped_refptr<RTC::VideoFrameBuffer> GetBufferFromFrame(const AVFrame* frame, StreamPixelFormat format);
// References the FFmpeg frame where its layout is one the transformer reads; null otherwise.
StreamVideoFrame::Ref ConvertPlanarFrame(const AVFrame* frame);
// As above, but converts other layouts first (the result then holds its own copy).
StreamVideoFrame::Ref ConvertPlanarFrame(FFmpegScaleContext& context, const AVFrame* frame);

VideoColorCharacteristics GetColorCharacteristics(int primaries, int transfer, int colorSpace, int range);
VideoColorCharacteristics GetFrameColorCharacteristics(const AVFrame* frame);

// Packed 10-bit words; bits 1 and 0 (RGB) or 30 and 31 (v210) are ignored.
void UnpackRGB10X2LEWord(uint32_t word, unsigned short& red, unsigned short& green, unsigned short& blue);
void UnpackRGB10X2BEWord(uint32_t word, unsigned short& red, unsigned short& green, unsigned short& blue);
void UnpackV210Word(uint32_t word, unsigned short& first, unsigned short& second, unsigned short& third);
// Four words carry six 4:2:2 pixels.
void UnpackV210Block(const uint32_t* words, std::array<unsigned short, 6>& luma, std::array<unsigned short, 3>& cb,
                     std::array<unsigned short, 3>& cr);

// The largest size of the source's aspect that fits the box (scaling up as well as down), rounded
// to whole pixels, halves away from zero.
void ScaleResolutionProportionally(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight, int& width,
                                   int& height);

VFTPixelFormat GetPixelFormat(StreamPixelFormat format);
StreamPixelFormat GetStreamPixelFormat(VFTPixelFormat format);

void CopyPlane8(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int width, int height);
// Strides and width in samples.
void CopyPlane16(const uint16_t* source, int sourceStride, uint16_t* target, int targetStride, int width,
                 int height);

// A WebRTC buffer of the format for a capture converter to fill; planes and byte strides 0 to 2 are
// written, entry 3 is left alone.
bool CreateFrameBuffer(StreamPixelFormat format, std::array<unsigned char*, 4>& planes, std::array<int, 4>& strides,
                       RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer, int width, int height);

// Still-image export: converts to planar RGB; writing a file is not part of the product yet.
bool ExportStillImageFromRGBBuffer(const std::string& path, unsigned char* r, unsigned char* g, unsigned char* b,
                                   int width, int height, int stride);
bool ExportStillImageFromBuffer(const std::string& path, const std::array<unsigned char*, 4>& planes,
                                const std::array<int, 4>& strides, VFTPixelFormat format,
                                const VideoColorCharacteristics& color, int width, int height);
bool ExportStillImageFromVideoFrameBuffer(const std::string& path, const std::shared_ptr<VideoFrameBuffer>& buffer);
bool ExportStillImageFromVideoFrameBuffer(const std::string& path, const RTC::VideoFrame& frame);
bool ExportStillImageFromVideoFrameBuffer(const std::string& path,
                                          const RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer,
                                          const VideoColorCharacteristics& color);

extern VideoFrameTransformer outputVideoTransformer;

} // namespace VideoUtils
} // namespace Halvoren
