/*
 * Translates the records and frames of the shared-memory channels into the capture's own types.
 * One group of functions maps format codes and fills the metadata structures, either from the
 * stream's record or from the header of a single frame or segment; unknown codes get a fallback
 * value instead of an error. The frame conversion checks that the rows fit the format and width
 * before it builds a StreamVideoFrame, and gives null for a frame it cannot use. Nothing is
 * remembered between calls; the 10-bit unpacking borrows the transformer's thread pool.
 */
#include "capture/editor/OVLUtils.h"

#include <cstring>

#include "audio/AudioUtils.h"
#include "log/LogUtils.h"
#include "log/Logger.h"
#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/I210Buffer.h"
#include "video/PackedPixels.h"
#include "video/VideoFrameTransformer.h"

namespace Halvoren::OVLUtils {

namespace {

const std::string kCaptureCategory = "OVLCapture";

// Any nonzero fullRange means full range and zero means limited, so the range never stays
// unspecified. The other three are plain casts, which need the writer's codes to be numbered like
// the enums.
VideoColorCharacteristics ColorOf(uint8_t primaries, uint8_t transfer, uint8_t matrix, uint8_t fullRange)
{
    VideoColorCharacteristics color;
    color.colorSpacePrimaries = static_cast<ColorSpacePrimaries>(primaries);
    color.transferCharacteristic = static_cast<TransferCharacteristic>(transfer);
    color.lumaChromaMatrix = static_cast<LumaChromaMatrix>(matrix);
    color.videoRange = fullRange ? VideoRange::Full : VideoRange::Limited;
    return color;
}

// Why a frame's rows cannot be read as its format and width; null when they can.
const char* RowProblem(const TessalineSync::VideoFrameMetadata& header)
{
    // Comes first so that the size_t conversions below see only positive numbers.
    if (header.width <= 0 || header.height <= 0 || header.rowBytes <= 0)
        return "no rows";
    const int64_t rowBytes = header.rowBytes;
    switch (header.pixelFormat) {
    case TessalineSync::kPixelFormatV210:
        // V210 packs six pixels into 16 bytes, so a row has to be a whole number of such groups.
        if (rowBytes % 16 != 0)
            return "rows not whole V210 groups";
        return size_t(rowBytes) < PackedPixels::V210MinRowBytes(header.width) ? "rows shorter than the width" : nullptr;
    case TessalineSync::kPixelFormatRX30:
    case TessalineSync::kPixelFormatBGRA:
        // Four bytes a pixel: a width of 1920 needs 7680. The product is taken in 64 bits so that
        // a huge width cannot wrap.
        return rowBytes < int64_t(header.width) * 4 ? "rows shorter than the width" : nullptr;
    case TessalineSync::kPixelFormatUYVY:
        // Two pixels share four bytes, and an odd last pixel takes a whole pair: width 1919 gives
        // 960 pairs, or 3840 bytes.
        return rowBytes < (int64_t(header.width) + 1) / 2 * 4 ? "rows shorter than the width" : nullptr;
    // Formats without a row rule pass here, P210 among them; the converter's own default case
    // turns them down.
    default:
        return nullptr;
    }
}

} // namespace

OVLPixelFormat GetPixelFormat(TessalineSync::PixelFormat fourCC)
{
    switch (fourCC) {
    case TessalineSync::kPixelFormatBGRA:
        return kOVLPixelFormatBGRA;
    case TessalineSync::kPixelFormatUYVY:
        return kOVLPixelFormatUYVY;
    case TessalineSync::kPixelFormatRX30:
        return kOVLPixelFormatRGB10X2LE;
    case TessalineSync::kPixelFormatV210:
        return kOVLPixelFormatV210;
    case TessalineSync::kPixelFormatP210:
        return kOVLPixelFormatP210;
    default:
        return kOVLPixelFormatUnknown;
    }
}

StreamPixelFormat GetStreamPixelFormat(OVLPixelFormat format)
{
    switch (format) {
    case kOVLPixelFormatUYVY:
        return kStreamPixelFormat8Bit422;
    case kOVLPixelFormatRGB10X2LE:
        return kStreamPixelFormat10Bit444;
    case kOVLPixelFormatV210:
    case kOVLPixelFormatP210:
        return kStreamPixelFormat10Bit422;
    // Unknown shares this result with BGRA and so counts as 8-bit 4:4:4.
    default:
        return kStreamPixelFormat8Bit444;
    }
}

int BitDepthForPixelFormat(OVLPixelFormat format)
{
    // Relies on the 10-bit formats being numbered 3 to 5 without a gap, so a format added to the
    // enum means checking this range again.
    return format >= kOVLPixelFormatRGB10X2LE && format <= kOVLPixelFormatP210 ? 10 : 8;
}

std::string PixelFormatName(OVLPixelFormat format)
{
    switch (format) {
    case kOVLPixelFormatBGRA:
        return "BGRA";
    case kOVLPixelFormatUYVY:
        return "UYVY";
    case kOVLPixelFormatRGB10X2LE:
        return "RGB10X2LE";
    case kOVLPixelFormatV210:
        return "V210";
    case kOVLPixelFormatP210:
        return "P210";
    default:
        return "Unknown";
    }
}

OVLAudioSampleFormat GetAudioSampleFormat(TessalineSync::AudioSampleFormat code)
{
    // Channel codes run one ahead of the enum: 1 becomes S16I (0) and 5 becomes S32P (4). Code 6
    // would land on F32P (5), which is also the fallback for 0 and everything else.
    return code >= 1 && code <= 5 ? static_cast<OVLAudioSampleFormat>(code - 1) : kOVLAudioSampleFormatF32P;
}

size_t GetAudioSampleSizeBytes(TessalineSync::AudioSampleFormat code)
{
    // Codes 1 and 4 are the 16-bit formats, S16I and S16P after the shift by one. The rest count
    // as four bytes, unknown codes included, which agrees with their F32P fallback.
    return code == 1 || code == 4 ? 2 : 4;
}

std::string AudioSampleFormatToString(OVLAudioSampleFormat format)
{
    // The order must follow OVLAudioSampleFormat, whose value is the index.
    static const char* const names[] = {"s16i", "s32i", "f32i", "s16p", "s32p", "f32p"};
    return format >= 0 && format <= 5 ? names[format] : "unknown";
}

// Describes the stream as a whole, so what belongs to a single frame or segment gets a fixed
// value: position 0, planar float samples, sample size 0. Position is among the fields OVLMetadata
// compares, and a constant keeps it from making two records differ. The validity flags are set
// whatever the record says about having video or audio; OVLSource::HasVideo and HasAudio answer
// that.
OVLMetadata GetMetadata(const TessalineSync::StreamMetadata& record)
{
    OVLMetadata metadata;
    metadata.contentID = record.contentID;
    metadata.video.valid = true;
    metadata.video.position = 0.0f;
    metadata.video.width = record.width;
    metadata.video.height = record.height;
    metadata.video.frameRate = record.frameRate;
    metadata.video.pixelFormat = GetPixelFormat(record.pixelFormat);
    metadata.video.colorCharacteristics = ColorOf(record.primaries, record.transfer, record.matrix, record.fullRange);
    metadata.audio.valid = true;
    metadata.audio.sampleFormat = kOVLAudioSampleFormatF32P;
    metadata.audio.bytesPerSample = 0;
    metadata.audio.sampleRate = record.sampleRate;
    metadata.audio.channelCount = record.channelCount;
    metadata.audio.channelLayout = AudioUtils::GetClosestSupportedChannelLayoutForCount(record.channelCount);
    return metadata;
}

OVLVideoMetadata GetVideoMetadata(const TessalineSync::VideoFrameMetadata& header)
{
    OVLVideoMetadata video;
    video.valid = true;
    // A header time of 3605.5 with a start time of 3600 gives position 5.5.
    video.position = header.time - header.startTime;
    video.width = header.width;
    video.height = header.height;
    video.frameRate = header.frameRate;
    video.pixelFormat = GetPixelFormat(header.pixelFormat);
    video.colorCharacteristics = ColorOf(header.primaries, header.transfer, header.matrix, header.fullRange);
    if (header.hasHDRMetadata) {
        // The writer has to fill the twelve floats in this order: four x, y pairs, minimum then
        // maximum luminance, maxFALL, then maxCLL. Without the flag, hdrMetadata stays as ColorOf
        // left it.
        const float* v = header.hdrMetadata;
        HDRMetadata hdr;
        auto& display = hdr.masteringDisplay;
        display.chromaticities = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
        display.minLuminance = v[8];
        display.maxLuminance = v[9];
        hdr.maxFALL = v[10];
        hdr.maxCLL = v[11];
        video.colorCharacteristics.hdrMetadata = hdr;
    }
    return video;
}

OVLAudioMetadata GetAudioMetadata(const TessalineSync::AudioSegmentMetadata& header)
{
    OVLAudioMetadata audio;
    audio.valid = true;
    // Unlike GetMetadata, this takes the sample format and size from the segment's own code, so
    // both describe the data that came with it.
    audio.sampleFormat = GetAudioSampleFormat(header.sampleFormat);
    audio.bytesPerSample = GetAudioSampleSizeBytes(header.sampleFormat);
    audio.sampleRate = header.sampleRate;
    audio.channelCount = header.channelCount;
    audio.channelLayout = AudioUtils::GetClosestSupportedChannelLayoutForCount(header.channelCount);
    return audio;
}

// Gives null for a frame without data, with rows that RowProblem objects to, of a format not
// handled here, or whose unpacking fails. Only the row and format cases are logged here.
StreamVideoFrame::Ref ConvertOVLVideoFrameToPlanar(const TessalineSync::VideoFrame& frame)
{
    const auto& header = frame.metadata;
    if (!frame.data)
        return nullptr;
    // Has to come before any conversion, which could otherwise read past the end of a row shorter
    // than its width claims.
    if (const char* problem = RowProblem(header)) {
        LOG(Logger::Error, kCaptureCategory, "Dropping %s frame %dx%d with %d bytes a row: %s",
            LogUtils::FourCCToString(header.pixelFormat).c_str(), header.width, header.height, header.rowBytes,
            problem);
        return nullptr;
    }
    const int width = header.width;
    const int height = header.height;
    switch (header.pixelFormat) {
    case TessalineSync::kPixelFormatV210: {
        auto buffer = RTC::I210Buffer::Create(width, height);
        const PackedPixels::Planes16 planes{{buffer->MutableDataY(), buffer->MutableDataU(), buffer->MutableDataV()},
                                            {buffer->StrideY(), buffer->StrideU(), buffer->StrideV()}};
        if (!PackedPixels::UnpackV210(frame.data, size_t(header.rowBytes), width, height, planes,
                                      VideoFrameTransformer::GetThreadPool().get()))
            return nullptr;
        return StreamVideoFrame::FromCustomPlanar(RTC::scoped_refptr<RTC::PlanarYuv16BBuffer>(buffer),
                                                  kStreamPixelFormat10Bit422);
    }
    case TessalineSync::kPixelFormatRX30: {
        // A sample takes two bytes, so 1920x1080 needs 4147200 bytes for each of the three planes.
        // The factors are widened first so that the product is not formed in int.
        const size_t planeBytes = size_t(width) * size_t(height) * sizeof(uint16_t);
        StreamVideoFrame::Planes planes{};
        for (int i = 0; i < 3; ++i)
            planes[i] = static_cast<unsigned char*>(RTC::AlignedMalloc(planeBytes, 32));
        const StreamVideoFrame::Strides strides{width * 2, width * 2, width * 2, 0};
        // Wraps the planes before they are filled; unpacking then writes through the same
        // pointers. Nothing in this function frees them, so their release rests with this frame,
        // also when unpacking fails.
        auto converted = StreamVideoFrame::FromCustomPlanar(planes, strides, kVFTPixelFormatRGBP10, width, height, true);
        // Same rows in another unit: the strides above count bytes, 3840 for a width of 1920,
        // while these count uint16_t samples, 1920.
        const PackedPixels::Planes16 target{{reinterpret_cast<uint16_t*>(planes[0]),
                                             reinterpret_cast<uint16_t*>(planes[1]),
                                             reinterpret_cast<uint16_t*>(planes[2])},
                                            {width, width, width}};
        if (!PackedPixels::UnpackRGB10(PackedPixels::RGB10Layout::kR10l, frame.data, size_t(header.rowBytes), width,
                                       height, target, VideoFrameTransformer::GetThreadPool().get()))
            return nullptr;
        return converted;
    }
    case TessalineSync::kPixelFormatBGRA:
        return StreamVideoFrame::FromBGRA(frame.data, header.rowBytes, width, height);
    case TessalineSync::kPixelFormatUYVY:
        return StreamVideoFrame::FromUYVY(frame.data, header.rowBytes, width, height);
    default:
        LOG(Logger::Error, kCaptureCategory, "Unexpected FourCC for pixel format: '%s' (0x%08x)",
            LogUtils::FourCCToString(header.pixelFormat).c_str(), header.pixelFormat);
        return nullptr;
    }
}

void ExportOVLFrame(const TessalineSync::VideoFrame&, const std::string&)
{
}

} // namespace Halvoren::OVLUtils
