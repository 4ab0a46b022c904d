/*
 * Moves pictures between FFmpeg frames, WebRTC buffers and the transformer's planar formats, and
 * unpacks 10-bit capture words. An incoming AVFrame is first matched with a layout that
 * StreamVideoFrame takes directly; where none fits, swscale converts it at the same size to one
 * that does, and the direct path runs again. Colour information is read apart from the pixels,
 * from the frame's tags and side data. The still-image functions reduce their inputs to raw planes
 * with byte strides and convert them through one transformer shared between calls. Scale contexts
 * belong to the caller and are reused from frame to frame.
 */
#include "video/VideoUtils.h"

#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace Halvoren::VideoUtils {

// Shared by the still-image exports below. Its mutex is held for a whole ProcessFrame call, so
// exports on different threads wait for each other, and a change of size, format or colour between
// calls costs a new set-up.
VideoFrameTransformer outputVideoTransformer;

namespace {

constexpr int kScaleFlags = SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;

// Returns a context for exactly these sizes and formats, keeping the present one while they match.
// On a change sws_getCachedContext frees the old context, so the result must be stored back even
// when it is null; otherwise the destructor would free a dangling pointer.
SwsContext* CachedContext(FFmpegScaleContext& context, int sourceWidth, int sourceHeight, int sourceFormat,
                          int targetWidth, int targetHeight, int targetFormat)
{
    int flags = kScaleFlags;
    // The fast bilinear filter is asked for only when the size really changes. A pure format
    // conversion, such as the one ConvertPlanarFrame makes, goes without it.
    if (sourceWidth != targetWidth || sourceHeight != targetHeight)
        flags |= SWS_FAST_BILINEAR;
    context.context = sws_getCachedContext(context.context, sourceWidth, sourceHeight,
                                           static_cast<AVPixelFormat>(sourceFormat), targetWidth, targetHeight,
                                           static_cast<AVPixelFormat>(targetFormat), flags, nullptr, nullptr, nullptr);
    return context.context;
}

// How the planes of an FFmpeg format are to be read: the sample layout, and whether the planes
// come in FFmpeg's planar RGB order, which is green, blue, red.
struct PlanarLayout {
    VFTPixelFormat format;
    bool gbr;
};

// FFmpeg layouts the transformer reads directly, by name (the numbers differ between FFmpeg versions).
const std::unordered_map<int, PlanarLayout>& PlanarLayouts()
{
    // Built once, on the first call, and only read afterwards. Alpha formats share the entry of
    // their opaque counterpart, so the alpha plane is not described. The YUVJ formats share the
    // entry of the plain ones, so full range has to come from the colour characteristics. Deep
    // formats are listed as little-endian only; big-endian ones miss here and go through swscale.
    // Any format that the swscale path picks as its target must have an entry.
    static const std::unordered_map<int, PlanarLayout> layouts = {
        {AV_PIX_FMT_YUV420P, {kVFTPixelFormatYUV420P8, false}},
        {AV_PIX_FMT_YUVJ420P, {kVFTPixelFormatYUV420P8, false}},
        {AV_PIX_FMT_YUVA420P, {kVFTPixelFormatYUV420P8, false}},
        {AV_PIX_FMT_YUV422P, {kVFTPixelFormatYUV422P8, false}},
        {AV_PIX_FMT_YUVJ422P, {kVFTPixelFormatYUV422P8, false}},
        {AV_PIX_FMT_YUVA422P, {kVFTPixelFormatYUV422P8, false}},
        {AV_PIX_FMT_YUV444P, {kVFTPixelFormatYUV444P8, false}},
        {AV_PIX_FMT_YUVJ444P, {kVFTPixelFormatYUV444P8, false}},
        {AV_PIX_FMT_YUVA444P, {kVFTPixelFormatYUV444P8, false}},
        {AV_PIX_FMT_YUV410P, {kVFTPixelFormatYUV410P8, false}},
        {AV_PIX_FMT_YUV411P, {kVFTPixelFormatYUV411P8, false}},
        {AV_PIX_FMT_YUVJ411P, {kVFTPixelFormatYUV411P8, false}},
        {AV_PIX_FMT_YUV440P, {kVFTPixelFormatYUV440P8, false}},
        {AV_PIX_FMT_YUVJ440P, {kVFTPixelFormatYUV440P8, false}},
        {AV_PIX_FMT_YUV420P9LE, {kVFTPixelFormatYUV420P9, false}},
        {AV_PIX_FMT_YUVA420P9LE, {kVFTPixelFormatYUV420P9, false}},
        {AV_PIX_FMT_YUV422P9LE, {kVFTPixelFormatYUV422P9, false}},
        {AV_PIX_FMT_YUVA422P9LE, {kVFTPixelFormatYUV422P9, false}},
        {AV_PIX_FMT_YUV444P9LE, {kVFTPixelFormatYUV444P9, false}},
        {AV_PIX_FMT_YUVA444P9LE, {kVFTPixelFormatYUV444P9, false}},
        {AV_PIX_FMT_YUV420P10LE, {kVFTPixelFormatYUV420P10, false}},
        {AV_PIX_FMT_YUVA420P10LE, {kVFTPixelFormatYUV420P10, false}},
        {AV_PIX_FMT_YUV422P10LE, {kVFTPixelFormatYUV422P10, false}},
        {AV_PIX_FMT_YUVA422P10LE, {kVFTPixelFormatYUV422P10, false}},
        {AV_PIX_FMT_YUV440P10LE, {kVFTPixelFormatYUV440P10, false}},
        {AV_PIX_FMT_YUV444P10LE, {kVFTPixelFormatYUV444P10, false}},
        {AV_PIX_FMT_YUVA444P10LE, {kVFTPixelFormatYUV444P10, false}},
        {AV_PIX_FMT_YUV420P12LE, {kVFTPixelFormatYUV420P12, false}},
        {AV_PIX_FMT_YUV422P12LE, {kVFTPixelFormatYUV422P12, false}},
        {AV_PIX_FMT_YUVA422P12LE, {kVFTPixelFormatYUV422P12, false}},
        {AV_PIX_FMT_YUV440P12LE, {kVFTPixelFormatYUV440P12, false}},
        {AV_PIX_FMT_YUV444P12LE, {kVFTPixelFormatYUV444P12, false}},
        {AV_PIX_FMT_YUVA444P12LE, {kVFTPixelFormatYUV444P12, false}},
        {AV_PIX_FMT_YUV420P14LE, {kVFTPixelFormatYUV420P14, false}},
        {AV_PIX_FMT_YUV422P14LE, {kVFTPixelFormatYUV422P14, false}},
        {AV_PIX_FMT_YUV444P14LE, {kVFTPixelFormatYUV444P14, false}},
        {AV_PIX_FMT_YUV420P16LE, {kVFTPixelFormatYUV420P16, false}},
        {AV_PIX_FMT_YUVA420P16LE, {kVFTPixelFormatYUV420P16, false}},
        {AV_PIX_FMT_YUV422P16LE, {kVFTPixelFormatYUV422P16, false}},
        {AV_PIX_FMT_YUVA422P16LE, {kVFTPixelFormatYUV422P16, false}},
        {AV_PIX_FMT_YUV444P16LE, {kVFTPixelFormatYUV444P16, false}},
        {AV_PIX_FMT_YUVA444P16LE, {kVFTPixelFormatYUV444P16, false}},
        {AV_PIX_FMT_GBRP, {kVFTPixelFormatRGBP8, true}},
        {AV_PIX_FMT_GBRAP, {kVFTPixelFormatRGBP8, true}},
        {AV_PIX_FMT_GBRP9LE, {kVFTPixelFormatRGBP9, true}},
        {AV_PIX_FMT_GBRP10LE, {kVFTPixelFormatRGBP10, true}},
        {AV_PIX_FMT_GBRAP10LE, {kVFTPixelFormatRGBP10, true}},
        {AV_PIX_FMT_GBRP12LE, {kVFTPixelFormatRGBP12, true}},
        {AV_PIX_FMT_GBRAP12LE, {kVFTPixelFormatRGBP12, true}},
        {AV_PIX_FMT_GBRP14LE, {kVFTPixelFormatRGBP14, true}},
        {AV_PIX_FMT_GBRP16LE, {kVFTPixelFormatRGBP16, true}},
        {AV_PIX_FMT_GBRAP16LE, {kVFTPixelFormatRGBP16, true}},
        {AV_PIX_FMT_GBRPF32LE, {kVFTPixelFormatRGBPF32, true}},
        {AV_PIX_FMT_GBRAPF32LE, {kVFTPixelFormatRGBPF32, true}},
    };
    return layouts;
}

// A zero denominator marks an unset value in FFmpeg and would divide by zero, so it gives 0. As an
// example, 34000/50000 gives 0.68.
float Ratio(AVRational value)
{
    return value.den ? static_cast<float>(av_q2d(value)) : 0.0f;
}

// Picks the planar RGB layout with the same bit depth as the source, so that no precision is lost:
// a 10-bit 4:2:0 picture becomes RGBP10 with two bytes per sample. Depths other than 8, 10 and 12
// give false and leave the outputs alone.
bool ExportLayout(VFTPixelFormat format, VFTPixelFormat& target, int& bytesPerSample)
{
    const auto d = VideoFrameTransformer::GetPixelFormatDescriptor(format);
    if (d.bitDepth == 8) {
        target = kVFTPixelFormatRGBP8;
        bytesPerSample = 1;
    } else if (d.bitDepth == 10) {
        target = kVFTPixelFormatRGBP10;
        bytesPerSample = 2;
    } else if (d.bitDepth == 12) {
        target = kVFTPixelFormatRGBP12;
        bytesPerSample = 2;
    } else {
        return false;
    }
    // A source that already has the chosen layout also answers false, although both outputs are
    // set by then.
    return target != format;
}

} // namespace

// The context is owned here, so a copy of the raw pointer kept elsewhere must not outlive this
// object.
FFmpegScaleContext::~FFmpegScaleContext()
{
    if (context)
        sws_freeContext(context);
}

// Creates the context ahead of the first frame and tells whether swscale supports the conversion.
// A later ScaleFrameWithSwsContext call with the same sizes and formats finds it ready; one with
// other values replaces it.
bool SetUpSwsContext(FFmpegScaleContext& context, int sourceWidth, int sourceHeight, int sourceFormat,
                     int targetWidth, int targetHeight, int targetFormat)
{
    return CachedContext(context, sourceWidth, sourceHeight, sourceFormat, targetWidth, targetHeight, targetFormat)
        != nullptr;
}

// Scales into a new block and points the target's planes at it. The caller owns the returned block
// and must release it with av_free once the planes are no longer used, because the target gets no
// buffer reference and av_frame_free will not release it. Null means that nothing was allocated
// for the caller to free.
uint8_t* ScaleFrameWithSwsContext(FFmpegScaleContext& context, const AVFrame* source, AVFrame* target,
                                  int targetWidth, int targetHeight, int targetFormat)
{
    if (!source || !target)
        return nullptr;
    SwsContext* sws =
        CachedContext(context, source->width, source->height, source->format, targetWidth, targetHeight, targetFormat);
    if (!sws)
        return nullptr;
    const auto format = static_cast<AVPixelFormat>(targetFormat);
    // Rows are aligned to 64 bytes, so an 8-bit plane 100 pixels wide takes 128 bytes per row. The
    // same alignment must be passed to av_image_fill_arrays below, or the planes would not fit the
    // block.
    const int size = av_image_get_buffer_size(format, targetWidth, targetHeight, 64);
    if (size < 0)
        return nullptr;
    auto* block = static_cast<uint8_t*>(av_malloc(size));
    if (!block)
        return nullptr;
    if (av_image_fill_arrays(target->data, target->linesize, block, format, targetWidth, targetHeight, 64) < 0) {
        av_free(block);
        return nullptr;
    }
    // The slice starts at row 0 and covers the full source height, so one call converts the whole
    // picture.
    sws_scale(sws, source->data, source->linesize, 0, source->height, target->data, target->linesize);
    target->format = targetFormat;
    target->width = targetWidth;
    target->height = targetHeight;
    // Timestamps, colour tags and side data come from the source. Format and size are not among
    // these properties, which is why they are set by hand above.
    av_frame_copy_props(target, source);
    return block;
}

// Chooses from the decoder's list, which ends with -1: the wanted format if offered, otherwise
// FFmpeg's default choice, otherwise the first entry. A missing or empty list gives -1.
int FindGPUPixelFormat(AVCodecContext* codecContext, const int* offeredFormats, int wantedFormat)
{
    if (!offeredFormats)
        return -1;
    const int defaultFormat = avcodec_default_get_format(codecContext,
                                                         reinterpret_cast<const AVPixelFormat*>(offeredFormats));
    for (const int* format = offeredFormats; *format != -1; ++format) {
        if (*format == wantedFormat)
            return wantedFormat;
    }
    if (defaultFormat != -1)
        return defaultFormat;
    return offeredFormats[0];
}

// A null frame counts as not being a GPU frame, so callers need no check of their own.
bool IsGPUFrame(const AVFrame* frame, int hardwareFormat)
{
    return frame && frame->format == hardwareFormat;
}

// Copies the picture, so the result does not depend on the frame's lifetime. The format argument
// alone decides how the planes are read; frame->format is not consulted, and the caller must pass
// one that matches the data. Null comes back for a null frame, an unlisted format or a failed
// allocation.
RTC::scoped_refptr<RTC::VideoFrameBuffer> GetBufferFromFrame(const AVFrame* frame, StreamPixelFormat format)
{
    if (!frame)
        return nullptr;
    const int w = frame->width;
    const int h = frame->height;
    auto* const* d = frame->data;
    const int* l = frame->linesize;
    auto words = [&](int i) { return reinterpret_cast<const uint16_t*>(d[i]); };
    // FFmpeg counts line sizes in bytes while the 16-bit libyuv functions count samples: 2560
    // bytes become 1280 samples.
    auto samples = [&](int i) { return (l[i] + 1) / 2; };
    switch (format) {
    case kStreamPixelFormat8Bit420:
        return RTC::I420Buffer::Copy(w, h, d[0], l[0], d[1], l[1], d[2], l[2]);
    case kStreamPixelFormat8Bit422:
        return RTC::I422Buffer::Copy(w, h, d[0], l[0], d[1], l[1], d[2], l[2]);
    case kStreamPixelFormat8Bit444:
        return RTC::I444Buffer::Copy(w, h, d[0], l[0], d[1], l[1], d[2], l[2]);
    case kStreamPixelFormat10Bit420: {
        auto b = RTC::I010Buffer::Create(w, h);
        if (b)
            libyuv::I010Copy(words(0), samples(0), words(1), samples(1), words(2), samples(2), b->MutableDataY(),
                             b->StrideY(), b->MutableDataU(), b->StrideU(), b->MutableDataV(), b->StrideV(), w, h);
        return b;
    }
    case kStreamPixelFormat10Bit422: {
        auto b = RTC::I210Buffer::Create(w, h);
        if (b)
            libyuv::I210Copy(words(0), samples(0), words(1), samples(1), words(2), samples(2), b->MutableDataY(),
                             b->StrideY(), b->MutableDataU(), b->StrideU(), b->MutableDataV(), b->StrideV(), w, h);
        return b;
    }
    case kStreamPixelFormat10Bit444: {
        auto b = RTC::I410Buffer::Create(w, h);
        if (b)
            libyuv::I410Copy(words(0), samples(0), words(1), samples(1), words(2), samples(2), b->MutableDataY(),
                             b->StrideY(), b->MutableDataU(), b->StrideU(), b->MutableDataV(), b->StrideV(), w, h);
        return b;
    }
    default:
        return nullptr;
    }
}

// Wraps or unpacks the frame without swscale. Planar formats are looked up in the table and packed
// or semi-planar ones go to the matching reader; null tells the caller that the format needs a
// conversion first.
StreamVideoFrame::Ref ConvertPlanarFrame(const AVFrame* frame)
{
    if (!frame)
        return nullptr;
    const auto& layouts = PlanarLayouts();
    if (const auto it = layouts.find(frame->format); it != layouts.end())
        return StreamVideoFrame::FromPlanarAVFrame(frame, it->second.format,
                                                   it->second.gbr ? StreamVideoFrame::GBR_CHANNEL_ORDER
                                                                  : StreamVideoFrame::IDENTITY_CHANNEL_ORDER);
    auto* const* d = frame->data;
    const int* l = frame->linesize;
    const int w = frame->width;
    const int h = frame->height;
    switch (frame->format) {
    case AV_PIX_FMT_YUYV422:
        return StreamVideoFrame::FromYUYV(d[0], l[0], w, h);
    case AV_PIX_FMT_YVYU422:
        return StreamVideoFrame::FromYVYU(d[0], l[0], w, h);
    case AV_PIX_FMT_UYVY422:
        return StreamVideoFrame::FromUYVY(d[0], l[0], w, h);
    case AV_PIX_FMT_RGB24:
        return StreamVideoFrame::FromRGB(d[0], l[0], w, h);
    case AV_PIX_FMT_BGR24:
        return StreamVideoFrame::FromBGR(d[0], l[0], w, h);
    // The formats with an unused byte have the same byte positions as their alpha counterparts, so
    // each pair shares one reader.
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_0RGB:
        return StreamVideoFrame::FromARGB(d[0], l[0], w, h);
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
        return StreamVideoFrame::FromRGBA(d[0], l[0], w, h);
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_0BGR:
        return StreamVideoFrame::FromABGR(d[0], l[0], w, h);
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
        return StreamVideoFrame::FromBGRA(d[0], l[0], w, h);
    case AV_PIX_FMT_NV12:
        return StreamVideoFrame::FromNV12(d[0], d[1], l[0], l[1], w, h);
    case AV_PIX_FMT_NV21:
        return StreamVideoFrame::FromNV21(d[0], d[1], l[0], l[1], w, h);
    case AV_PIX_FMT_P010LE:
        // P010 and P016 strides are passed in 16-bit samples, hence the halved byte line sizes;
        // the 8-bit readers above take bytes.
        return StreamVideoFrame::FromP010(reinterpret_cast<const uint16_t*>(d[0]),
                                          reinterpret_cast<const uint16_t*>(d[1]), l[0] / 2, l[1] / 2, w, h);
    case AV_PIX_FMT_P016LE:
        return StreamVideoFrame::FromP016(reinterpret_cast<const uint16_t*>(d[0]),
                                          reinterpret_cast<const uint16_t*>(d[1]), l[0] / 2, l[1] / 2, w, h);
    default:
        return nullptr;
    }
}

// Tries the direct path first and uses swscale only for the formats it refuses. The context is
// touched only in that second case, so a stream in a direct format never creates one.
StreamVideoFrame::Ref ConvertPlanarFrame(FFmpegScaleContext& context, const AVFrame* frame)
{
    if (!frame)
        return nullptr;
    if (auto direct = ConvertPlanarFrame(frame))
        return direct;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Hardware surface formats have a descriptor without components. Their pixels are not in plain
    // memory, so they must be downloaded to a software frame before they come here.
    if (!descriptor || descriptor->nb_components == 0)
        return nullptr;

    AVPixelFormat target = AV_PIX_FMT_NONE;
    // Gray, palette, packed RGB and XYZ sources go to planar RGB, as none of them has YUV planes
    // to keep. The deepest component sets the depth: RGB565 has components of 5, 6 and 5 bits, so
    // its depth is 6 and it becomes 8-bit GBRP, while 10-bit gray becomes GBRP10. A depth with no
    // match here, such as 32-bit float gray, gives null.
    if (descriptor->nb_components < 3 || (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))
        || std::strncmp(descriptor->name, "xyz", 3) == 0) {
        int depth = 0;
        for (int i = 0; i < descriptor->nb_components; ++i)
            depth = std::max(depth, descriptor->comp[i].depth);
        if (depth <= 8)
            target = AV_PIX_FMT_GBRP;
        else if (depth == 9)
            target = AV_PIX_FMT_GBRP9LE;
        else if (depth == 10)
            target = AV_PIX_FMT_GBRP10LE;
        else if (depth == 12)
            target = AV_PIX_FMT_GBRP12LE;
        else if (depth == 14)
            target = AV_PIX_FMT_GBRP14LE;
        else if (depth == 16)
            target = AV_PIX_FMT_GBRP16LE;
        else
            return nullptr;
    } else {
        // Remaining YUV formats go to the closest planar YUV one, chosen by FFmpeg. The list must
        // end with AV_PIX_FMT_NONE, and each entry also needs a line in PlanarLayouts, or the
        // converted frame would be refused by the direct path.
        static const AVPixelFormat candidates[] = {
            AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUV420P9LE,  AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P12LE,
            AV_PIX_FMT_YUV420P14LE, AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUV422P9LE,
            AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV422P12LE, AV_PIX_FMT_YUV422P14LE, AV_PIX_FMT_YUV422P16LE,
            AV_PIX_FMT_YUV444P,     AV_PIX_FMT_YUV444P9LE,  AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUV444P12LE,
            AV_PIX_FMT_YUV444P14LE, AV_PIX_FMT_YUV444P16LE, AV_PIX_FMT_YUV410P,     AV_PIX_FMT_YUV411P,
            AV_PIX_FMT_NONE};
        // This value is read as well as written: on entry it names the kinds of loss that the
        // comparison ignores, and on return it holds the losses of the chosen format. The 0 passed
        // before it says that losing alpha does not count.
        int loss = FF_LOSS_CHROMA;
        target = avcodec_find_best_pix_fmt_of_list(candidates, static_cast<AVPixelFormat>(frame->format), 0, &loss);
        if (target == AV_PIX_FMT_NONE)
            return nullptr;
    }

    AVFrame* scaled = av_frame_alloc();
    if (!scaled)
        return nullptr;
    // Source and target have the same size, so only the sample layout changes.
    uint8_t* block = ScaleFrameWithSwsContext(context, frame, scaled, frame->width, frame->height, target);
    StreamVideoFrame::Ref result;
    if (block) {
        // The scaled frame is not reference counted, so the capture frame's reference copies it.
        result = ConvertPlanarFrame(scaled);
        // The block may go only after the result has been built, since the scaled frame's planes
        // point into it. Freeing the frame afterwards releases the structure and its properties,
        // not the pixels.
        av_free(block);
    }
    av_frame_free(&scaled);
    return result;
}

// Turns numeric colour tags into the project's enums by casting, so the enum values must equal the
// FFmpeg numbers. Tags outside the accepted ranges, including 2 for unspecified, become BT.709,
// which means the first three fields always hold a definite value. For example, 9, 16, 9 is kept
// as BT.2020 primaries, PQ transfer and the BT.2020 matrix.
VideoColorCharacteristics GetColorCharacteristics(int primaries, int transfer, int colorSpace, int range)
{
    VideoColorCharacteristics c;
    c.colorSpacePrimaries = (primaries >= 4 && primaries <= 12) || primaries == 22
        ? static_cast<ColorSpacePrimaries>(primaries)
        : ColorSpacePrimaries::BT709;
    c.transferCharacteristic = transfer >= 4 && transfer <= 18 ? static_cast<TransferCharacteristic>(transfer)
                                                               : TransferCharacteristic::BT709;
    // Matrix 0 means that the planes hold RGB, so it needs its own case; letting it fall to BT.709
    // would treat RGB samples as luma and chroma.
    if (colorSpace == 0)
        c.lumaChromaMatrix = LumaChromaMatrix::Identity;
    else if (colorSpace >= 4 && colorSpace <= 14)
        c.lumaChromaMatrix = static_cast<LumaChromaMatrix>(colorSpace);
    else
        c.lumaChromaMatrix = LumaChromaMatrix::BT709;
    // Only an explicit full-range tag gives Full; an unspecified range is taken as limited.
    c.videoRange = range == AVCOL_RANGE_JPEG ? VideoRange::Full : VideoRange::Limited;
    return c;
}

// Reads the frame's tags and, for PQ pictures only, adds the mastering metadata. A null frame
// answers Unspecified in every field, unlike an untagged frame, which gets the BT.709 defaults.
VideoColorCharacteristics GetFrameColorCharacteristics(const AVFrame* frame)
{
    if (!frame) {
        VideoColorCharacteristics unknown;
        unknown.colorSpacePrimaries = ColorSpacePrimaries::Unspecified;
        unknown.transferCharacteristic = TransferCharacteristic::Unspecified;
        unknown.lumaChromaMatrix = LumaChromaMatrix::Unspecified;
        unknown.videoRange = VideoRange::Unspecified;
        return unknown;
    }
    auto c = GetColorCharacteristics(frame->color_primaries, frame->color_trc, frame->colorspace, frame->color_range);
    if (c.transferCharacteristic != TransferCharacteristic::SMPTE_ST2084)
        return c;
    const AVFrameSideData* masteringData = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
    // The size is checked before the cast, so that a short block is not read past its end. Without
    // usable mastering data the function stops here, and a content light level on its own is not
    // reported.
    if (!masteringData || masteringData->size < sizeof(AVMasteringDisplayMetadata))
        return c;
    const auto* mastering = reinterpret_cast<const AVMasteringDisplayMetadata*>(masteringData->data);
    HDRMetadata hdr;
    auto& chroma = hdr.masteringDisplay.chromaticities;
    // Primaries and luminance carry separate flags, and either may be missing. A missing group
    // keeps the defaults of HDRMetadata. FFmpeg stores the primaries in the order red, green,
    // blue, each as an x, y pair.
    if (mastering->has_primaries) {
        chroma.red = {Ratio(mastering->display_primaries[0][0]), Ratio(mastering->display_primaries[0][1])};
        chroma.green = {Ratio(mastering->display_primaries[1][0]), Ratio(mastering->display_primaries[1][1])};
        chroma.blue = {Ratio(mastering->display_primaries[2][0]), Ratio(mastering->display_primaries[2][1])};
        chroma.white = {Ratio(mastering->white_point[0]), Ratio(mastering->white_point[1])};
    }
    if (mastering->has_luminance) {
        hdr.masteringDisplay.minLuminance = Ratio(mastering->min_luminance);
        hdr.masteringDisplay.maxLuminance = Ratio(mastering->max_luminance);
    }
    const AVFrameSideData* lightData = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
    if (lightData && lightData->size >= sizeof(AVContentLightMetadata)) {
        const auto* light = reinterpret_cast<const AVContentLightMetadata*>(lightData->data);
        hdr.maxCLL = static_cast<float>(light->MaxCLL);
        hdr.maxFALL = static_cast<float>(light->MaxFALL);
    }
    c.hdrMetadata = hdr;
    return c;
}

// Red lies in bits 22 to 31, green in 12 to 21 and blue in 2 to 11; the two lowest bits are
// padding. The word must already be a host-order value, so 0xFFC00000 gives red 1023 and zero for
// the others.
void UnpackRGB10X2LEWord(uint32_t word, unsigned short& red, unsigned short& green, unsigned short& blue)
{
    red = static_cast<unsigned short>((word >> 22) & 0x3FF);
    green = static_cast<unsigned short>((word >> 12) & 0x3FF);
    blue = static_cast<unsigned short>((word >> 2) & 0x3FF);
}

// Works on the bytes in memory order, so the word must be loaded as it lies in the buffer, without
// a byte swap, and the result is the same on any host. The bytes 80 50 14 04 (hex) give red
// 128*4+1 = 513, green 16*16+1 = 257 and blue 4*64+1 = 257.
void UnpackRGB10X2BEWord(uint32_t word, unsigned short& red, unsigned short& green, unsigned short& blue)
{
    unsigned char b[4];
    std::memcpy(b, &word, 4);
    red = static_cast<unsigned short>(b[0] * 4 + (b[1] >> 6));
    green = static_cast<unsigned short>((b[1] & 0x3F) * 16 + (b[2] >> 4));
    blue = static_cast<unsigned short>((b[2] & 0x0F) * 64 + (b[3] >> 2));
}

// Splits a host-order word into three 10-bit samples from the lowest bits up and ignores the top
// two bits. The word 0x20040200 gives 512, 256 and 512. Which component each sample is depends on
// the word's place in its block.
void UnpackV210Word(uint32_t word, unsigned short& first, unsigned short& second, unsigned short& third)
{
    first = static_cast<unsigned short>(word & 0x3FF);
    second = static_cast<unsigned short>((word >> 10) & 0x3FF);
    third = static_cast<unsigned short>((word >> 20) & 0x3FF);
}

// Four words hold six pixels of 4:2:2, so luma i belongs with chroma i/2. The components follow
// each other as Cb Y Cr Y across word borders, which is why the argument order differs in each of
// the four calls. The caller must provide four readable words, 16 bytes, even at the end of a row.
void UnpackV210Block(const uint32_t* words, std::array<unsigned short, 6>& luma, std::array<unsigned short, 3>& cb,
                     std::array<unsigned short, 3>& cr)
{
    UnpackV210Word(words[0], cb[0], luma[0], cr[0]);
    UnpackV210Word(words[1], luma[1], cb[1], luma[2]);
    UnpackV210Word(words[2], cr[1], luma[3], cb[2]);
    UnpackV210Word(words[3], luma[4], cr[2], luma[5]);
}

// Finds the largest size with the source's aspect ratio that fits the box; small sources are
// enlarged too. A very flat or narrow source can round to 0 on one side: 10000x1 in a 100x100 box
// gives 100x0, so callers that need an area must check.
void ScaleResolutionProportionally(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight, int& width,
                                   int& height)
{
    // A source with no area (a capture that has not told its size yet) has no aspect ratio to keep;
    // its ratio would be 0/0, and a NaN cast to int is undefined.
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        width = 0;
        height = 0;
        return;
    }
    const float sourceAspect = float(sourceWidth) / float(sourceHeight);
    const float boxAspect = float(maxWidth) / float(maxHeight);
    // A box wider than the source is limited by its height: 640x480 in 1920x1080 gives 1440x1080.
    // Otherwise the width limits it: 1280x720 in 640x640 gives 640x360.
    if (boxAspect > sourceAspect) {
        height = maxHeight;
        width = static_cast<int>(std::roundf(float(maxHeight) * sourceAspect));
    } else {
        width = maxWidth;
        height = static_cast<int>(std::roundf(float(maxWidth) / sourceAspect));
    }
}

VFTPixelFormat GetPixelFormat(StreamPixelFormat format)
{
    switch (format) {
    case kStreamPixelFormat8Bit420:
        return kVFTPixelFormatYUV420P8;
    case kStreamPixelFormat8Bit422:
        return kVFTPixelFormatYUV422P8;
    case kStreamPixelFormat8Bit444:
        return kVFTPixelFormatYUV444P8;
    case kStreamPixelFormat10Bit420:
        return kVFTPixelFormatYUV420P10;
    case kStreamPixelFormat10Bit422:
        return kVFTPixelFormatYUV422P10;
    case kStreamPixelFormat10Bit444:
        return kVFTPixelFormatYUV444P10;
    default:
        return kVFTPixelFormatNone;
    }
}

// Gives the nearest stream format rather than an exact inverse of GetPixelFormat. Depths from 9
// bits up all become 10-bit, so YUV420P12 answers 10Bit420, and any subsampling other than 4:4:4
// and 4:2:2 answers 4:2:0. Pixels in another layout must therefore be converted before they are
// labelled with the result.
StreamPixelFormat GetStreamPixelFormat(VFTPixelFormat format)
{
    const auto d = VideoFrameTransformer::GetPixelFormatDescriptor(format);
    const bool eightBit = d.bitDepth < 9;
    if (d.chromaHorizontalShift == 0 && d.chromaVerticalShift == 0)
        return eightBit ? kStreamPixelFormat8Bit444 : kStreamPixelFormat10Bit444;
    if (d.chromaHorizontalShift == 1 && d.chromaVerticalShift == 0)
        return eightBit ? kStreamPixelFormat8Bit422 : kStreamPixelFormat10Bit422;
    return eightBit ? kStreamPixelFormat8Bit420 : kStreamPixelFormat10Bit420;
}

// Strides are in bytes here.
void CopyPlane8(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int width, int height)
{
    libyuv::CopyPlane(source, sourceStride, target, targetStride, width, height);
}

// Strides and width are in 16-bit samples, not bytes; an FFmpeg line size has to be halved before
// it is passed.
void CopyPlane16(const uint16_t* source, int sourceStride, uint16_t* target, int targetStride, int width,
                 int height)
{
    libyuv::CopyPlane_16(source, sourceStride, target, targetStride, width, height);
}

// Allocates a WebRTC buffer and exposes its planes for writing. The pointers stay valid only while
// something holds a reference to the buffer. On failure the outputs are left as they were, and the
// fourth plane and stride are never written, so callers should clear them first.
bool CreateFrameBuffer(StreamPixelFormat format, std::array<unsigned char*, 4>& planes, std::array<int, 4>& strides,
                       RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer, int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    // The 10-bit buffers report strides in samples while the planes handed out use bytes: a stride
    // of 1280 samples is returned as 2560. Writing the outputs only after the null check is what
    // keeps them unchanged on failure.
    auto adopt = [&](auto created, int bytesPerSample) {
        if (!created)
            return false;
        planes[0] = reinterpret_cast<unsigned char*>(created->MutableDataY());
        planes[1] = reinterpret_cast<unsigned char*>(created->MutableDataU());
        planes[2] = reinterpret_cast<unsigned char*>(created->MutableDataV());
        strides[0] = created->StrideY() * bytesPerSample;
        strides[1] = created->StrideU() * bytesPerSample;
        strides[2] = created->StrideV() * bytesPerSample;
        buffer = created;
        return true;
    };
    switch (format) {
    case kStreamPixelFormat8Bit420:
        return adopt(RTC::I420Buffer::Create(width, height), 1);
    case kStreamPixelFormat8Bit422:
        return adopt(RTC::I422Buffer::Create(width, height), 1);
    case kStreamPixelFormat8Bit444:
        return adopt(RTC::I444Buffer::Create(width, height), 1);
    case kStreamPixelFormat10Bit420:
        return adopt(RTC::I010Buffer::Create(width, height), 2);
    case kStreamPixelFormat10Bit422:
        return adopt(RTC::I210Buffer::Create(width, height), 2);
    case kStreamPixelFormat10Bit444:
        return adopt(RTC::I410Buffer::Create(width, height), 2);
    default:
        return false;
    }
}

bool ExportStillImageFromRGBBuffer(const std::string&, unsigned char*, unsigned char*, unsigned char*, int, int, int)
{
    return false;
}

// Converts the picture to planar RGB of the same size and depth in temporary memory, and answers
// whether that conversion succeeded. The transformer needs its thread pool, so CreateThreadPool
// must have run before.
bool ExportStillImageFromBuffer(const std::string&, const std::array<unsigned char*, 4>& planes,
                                const std::array<int, 4>& strides, VFTPixelFormat format,
                                const VideoColorCharacteristics& color, int width, int height)
{
    VFTPixelFormat target = kVFTPixelFormatNone;
    int bytesPerSample = 1;
    if (width <= 0 || height <= 0 || !ExportLayout(format, target, bytesPerSample))
        return false;
    // Rows are packed without padding. A 10-bit picture of 1920x1080 has a stride of 3840 bytes
    // and takes 4147200 bytes for each plane; the size_t cast below keeps that product from
    // overflowing int.
    const int stride = width * bytesPerSample;
    std::array<std::vector<unsigned char>, 3> storage;
    VideoFrameTransformer::Planes targetPlanes{};
    VideoFrameTransformer::Strides targetStrides{};
    for (int p = 0; p < 3; ++p) {
        storage[p].resize(size_t(stride) * height);
        targetPlanes[p] = storage[p].data();
        targetStrides[p] = stride;
    }
    VideoFrameTransformer::Parameters parameters;
    parameters.sourceWidth = parameters.targetWidth = static_cast<uint32_t>(width);
    parameters.sourceHeight = parameters.targetHeight = static_cast<uint32_t>(height);
    parameters.sourceFormat = format;
    parameters.targetFormat = target;
    // Both sides get the same characteristics, so the picture keeps its own primaries and
    // transfer.
    parameters.sourceColor = parameters.targetColor = color;
    parameters.scalingMode = VFTPixelFormatDescriptor::kScalingModeStretch;
    parameters.allowApproximateGamma = true;
    // The converted picture is not written anywhere yet; the conversion result is the answer.
    return outputVideoTransformer.ProcessFrame(parameters, planes, strides, targetPlanes, targetStrides);
}

// Borrows the planes of the buffer without copying; the shared pointer keeps them alive until the
// conversion returns. Formats that have no transformer equivalent give false.
bool ExportStillImageFromVideoFrameBuffer(const std::string& path, const std::shared_ptr<VideoFrameBuffer>& buffer)
{
    if (!buffer)
        return false;
    const VFTPixelFormat format = VideoFrameTransformer::GetFrameFormat(buffer->GetFormat());
    if (format == kVFTPixelFormatNone)
        return false;
    std::array<unsigned char*, 4> planes{};
    std::array<int, 4> strides{};
    VideoFrameTransformer::GetFrameSlices(buffer.get(), planes, strides);
    return ExportStillImageFromBuffer(path, planes, strides, format, buffer->colorCharacteristics, buffer->width,
                                      buffer->height);
}

// A frame without a colour space is treated as BT.709.
bool ExportStillImageFromVideoFrameBuffer(const std::string& path, const RTC::VideoFrame& frame)
{
    const auto color = frame.color_space() ? VideoColorCharacteristics::FromWebRTC(*frame.color_space())
                                           : VideoColorCharacteristics::BT709();
    return ExportStillImageFromVideoFrameBuffer(path, frame.video_frame_buffer(), color);
}

// Handles the planar 8-bit and 10-bit buffer types. Others, such as native or NV12 buffers, give
// false and would have to be converted by the caller first.
bool ExportStillImageFromVideoFrameBuffer(const std::string& path,
                                          const RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer,
                                          const VideoColorCharacteristics& color)
{
    if (!buffer)
        return false;
    using Type = RTC::VideoFrameBuffer::Type;
    // At most one of these two is set, and it decides below whether strides count bytes or 16-bit
    // samples. Both point into the buffer and own nothing.
    const RTC::PlanarYuv8Buffer* eight = nullptr;
    const RTC::PlanarYuv16BBuffer* sixteen = nullptr;
    VFTPixelFormat format = kVFTPixelFormatNone;
    switch (buffer->type()) {
    case Type::kI420:
        eight = buffer->GetI420();
        format = kVFTPixelFormatYUV420P8;
        break;
    case Type::kI422:
        eight = buffer->GetI422();
        format = kVFTPixelFormatYUV422P8;
        break;
    case Type::kI444:
        eight = buffer->GetI444();
        format = kVFTPixelFormatYUV444P8;
        break;
    case Type::kI010:
        sixteen = buffer->GetI010();
        format = kVFTPixelFormatYUV420P10;
        break;
    case Type::kI210:
        sixteen = buffer->GetI210();
        format = kVFTPixelFormatYUV422P10;
        break;
    case Type::kI410:
        sixteen = buffer->GetI410();
        format = kVFTPixelFormatYUV444P10;
        break;
    default:
        return false;
    }
    std::array<unsigned char*, 4> planes{};
    std::array<int, 4> strides{};
    if (eight) {
        // The casts are needed because Planes holds mutable pointers; these planes are passed on
        // as the conversion's source.
        planes = {const_cast<uint8_t*>(eight->DataY()), const_cast<uint8_t*>(eight->DataU()),
                  const_cast<uint8_t*>(eight->DataV()), nullptr};
        strides = {eight->StrideY(), eight->StrideU(), eight->StrideV(), 0};
    } else if (sixteen) {
        planes = {reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(sixteen->DataY())),
                  reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(sixteen->DataU())),
                  reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(sixteen->DataV())), nullptr};
        // Sample strides are doubled into bytes, the unit that the transformer uses for every
        // depth.
        strides = {sixteen->StrideY() * 2, sixteen->StrideU() * 2, sixteen->StrideV() * 2, 0};
    } else {
        return false;
    }
    return ExportStillImageFromBuffer(path, planes, strides, format, color, buffer->width(), buffer->height());
}

} // namespace Halvoren::VideoUtils
