/*
 * Turns one room frame into the bytes of a card frame without the GPU. ConvertFrameCPU checks that
 * the source and card formats pair up, points the transformer at the source planes, has it scale
 * and colour-convert into a planar intermediate, and then packs that into the card's memory. The
 * source format number decides the intermediate, and the intermediate decides the packer, so the
 * format tables, the allocation switch and the packing switch have to change together. Nothing is
 * kept between calls; the 10-bit packers borrow the transformer's thread pool.
 */
#include "capture/decklink/DeckLinkOutputUtils.h"

#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "video/PackedPixels.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

#include <libyuv.h>

#include <vector>

namespace Halvoren::DeckLinkOutputUtils {

namespace {

// Hands out a raw pointer that holds no reference, so something else has to keep the pool alive
// while a packer runs on it.
ThreadPool* SharedPool()
{
    return VideoFrameTransformer::GetThreadPool().get();
}

// Formats 1 to 3 are 8-bit and 4 to 6 are 10-bit, each in the order 4:2:0, 4:2:2, 4:4:4. The
// format <= 3 test in ConvertFrameCPU relies on that numbering.
VFTPixelFormat SourceLayout(int format)
{
    switch (format) {
    case 1:
        return kVFTPixelFormatYUV420P8;
    case 2:
        return kVFTPixelFormatYUV422P8;
    case 3:
        return kVFTPixelFormatYUV444P8;
    case 4:
        return kVFTPixelFormatYUV420P10;
    case 5:
        return kVFTPixelFormatYUV422P10;
    case 6:
        return kVFTPixelFormatYUV444P10;
    default:
        return kVFTPixelFormatNone;
    }
}

} // namespace

// 4:2:0 shares its answer with 4:2:2 because its chroma is brought to 4:2:2 before packing. A card
// frame has to be created with this layout, or ConvertFrameCPU refuses it.
BMDPixelFormat GetCPUPixelFormat(int sourceFormat)
{
    switch (sourceFormat) {
    case 1:
    case 2:
        return bmdFormat8BitYUV;
    case 3:
        return bmdFormat8BitBGRA;
    case 4:
    case 5:
        return bmdFormat10BitYUV;
    case 6:
        return bmdFormat10BitRGB;
    default:
        return bmdFormatUnspecified;
    }
}

void GBRPToBGRA(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int stride, uint8_t* target, int width,
                int height)
{
    // libyuv's ARGB words are B, G, R, A in memory; alpha is written as 0.
    for (int row = 0; row < height; ++row) {
        // Widening row before the multiplication keeps the offset out of int arithmetic, which
        // large frames could overflow.
        uint8_t* out = target + size_t(row) * width * 4;
        const size_t at = size_t(row) * stride;
        for (int x = 0; x < width; ++x) {
            out[4 * x] = blue[at + x];
            out[4 * x + 1] = green[at + x];
            out[4 * x + 2] = red[at + x];
            out[4 * x + 3] = 0;
        }
    }
}

bool ConvertFrameCPU(std::shared_ptr<VideoFrameTransformer> transformer, const std::shared_ptr<PlanarYUVFrameBuffer>& frame,
                     const VideoColorCharacteristics& sourceColor, IDeckLinkVideoFrame* target,
                     const VideoColorCharacteristics& targetColor, bool allowApproximateGamma)
{
    if (!target || !frame || !transformer)
        return false;
    const int format = frame->GetFormat();
    const VFTPixelFormat sourceLayout = SourceLayout(format);
    if (sourceLayout == kVFTPixelFormatNone || target->GetPixelFormat() != GetCPUPixelFormat(format))
        return false;
    const int width = int(target->GetWidth());
    const int height = int(target->GetHeight());
    if (width <= 0 || height <= 0)
        return false;

    VideoFrameTransformer::Planes sourcePlanes{};
    VideoFrameTransformer::Strides sourceStrides{};
    if (format <= 3) {
        // The class has to agree with the format number; a mismatch ends here, before samples
        // could be read at the wrong width.
        auto* yuv = dynamic_cast<YUV8FrameBuffer*>(frame.get());
        if (!yuv)
            return false;
        sourcePlanes = {yuv->GetDataY(), yuv->GetDataU(), yuv->GetDataV(), nullptr};
        sourceStrides = {yuv->GetStrideY(), yuv->GetStrideU(), yuv->GetStrideV(), 0};
    } else {
        auto* yuv = dynamic_cast<YUV16FrameBuffer*>(frame.get());
        if (!yuv)
            return false;
        sourcePlanes = {reinterpret_cast<unsigned char*>(yuv->GetDataY()), reinterpret_cast<unsigned char*>(yuv->GetDataU()),
                        reinterpret_cast<unsigned char*>(yuv->GetDataV()), nullptr};
        // 16-bit buffers count strides in samples while the transformer takes bytes, hence the
        // doubling: 1920 samples become 3840 bytes.
        sourceStrides = {yuv->GetStrideY() * 2, yuv->GetStrideU() * 2, yuv->GetStrideV() * 2, 0};
    }

    // The intermediate of the card frame's size.
    RTC::scoped_refptr<RTC::I422Buffer> i422;
    // Both references sit at function scope because planes only holds raw pointers into them, and
    // packing reads those after the switch has ended.
    RTC::scoped_refptr<RTC::I210Buffer> i210;
    // Planar RGB intermediates on 64-byte boundaries: the transformer writes them with aligned stores.
    const auto aligned = [](size_t bytes) {
        return std::unique_ptr<uint8_t, void (*)(void*)>(static_cast<uint8_t*>(RTC::AlignedMalloc(bytes, 64)),
                                                         RTC::AlignedFree);
    };
    std::unique_ptr<uint8_t, void (*)(void*)> rgb(nullptr, RTC::AlignedFree);
    VideoFrameTransformer::Planes planes{};
    VideoFrameTransformer::Strides strides{};
    VFTPixelFormat intermediate = kVFTPixelFormatNone;
    // Rounds rows up to a multiple of 64 bytes: a width of 1366 gives 1408 bytes for 8-bit samples
    // and 2752 for 16-bit ones.
    const int rowBytes8 = (width + 63) / 64 * 64;
    const int rowBytes16 = (width * 2 + 63) / 64 * 64;
    // With each row a multiple of 64, a plane is one too, so the second and third planes of the
    // single allocation start on aligned addresses as well.
    const size_t planeBytes = size_t(rowBytes8) * height;
    const size_t planeBytes16 = size_t(rowBytes16) * height;
    switch (format) {
    case 1:
    case 2:
        i422 = RTC::I422Buffer::Create(width, height);
        planes = {i422->MutableDataY(), i422->MutableDataU(), i422->MutableDataV(), nullptr};
        strides = {i422->StrideY(), i422->StrideU(), i422->StrideV(), 0};
        intermediate = kVFTPixelFormatYUV422P8;
        break;
    case 3:
        rgb = aligned(planeBytes * 3);
        planes = {rgb.get(), rgb.get() + planeBytes, rgb.get() + 2 * planeBytes, nullptr};
        strides = {rowBytes8, rowBytes8, rowBytes8, 0};
        intermediate = kVFTPixelFormatRGBP8;
        break;
    case 4:
    case 5:
        i210 = RTC::I210Buffer::Create(width, height);
        planes = {reinterpret_cast<unsigned char*>(i210->MutableDataY()),
                  reinterpret_cast<unsigned char*>(i210->MutableDataU()),
                  reinterpret_cast<unsigned char*>(i210->MutableDataV()), nullptr};
        strides = {i210->StrideY() * 2, i210->StrideU() * 2, i210->StrideV() * 2, 0};
        intermediate = kVFTPixelFormatYUV422P10;
        break;
    // Only format 6 gets here, since SourceLayout has already turned away numbers outside 1 to 6.
    default:
        rgb = aligned(planeBytes16 * 3);
        planes = {rgb.get(), rgb.get() + planeBytes16, rgb.get() + 2 * planeBytes16, nullptr};
        strides = {rowBytes16, rowBytes16, rowBytes16, 0};
        intermediate = kVFTPixelFormatRGBP10;
        break;
    }

    VideoFrameTransformer::Parameters parameters;
    parameters.sourceWidth = uint32_t(frame->width);
    parameters.sourceHeight = uint32_t(frame->height);
    parameters.targetWidth = uint32_t(width);
    parameters.targetHeight = uint32_t(height);
    parameters.sourceFormat = sourceLayout;
    parameters.targetFormat = intermediate;
    parameters.sourceColor = sourceColor;
    parameters.targetColor = targetColor;
    parameters.scalingMode = VFTPixelFormatDescriptor::kScalingModeFit;
    parameters.allowApproximateGamma = allowApproximateGamma;
    if (!transformer->ProcessFrame(parameters, sourcePlanes, sourceStrides, planes, strides))
        return false;
    // The card's memory is fetched only after the transformer has succeeded, so a failed
    // conversion leaves the card frame's pixels untouched.
    void* data = nullptr;
    if (target->GetBytes(&data) != S_OK || !data)
        return false;
    auto* bytes = static_cast<uint8_t*>(data);
    const size_t rowBytes = size_t(target->GetRowBytes());
    // libyuv reports success as 0, and the BGRA loop cannot fail; the 10-bit packers return their
    // own result.
    switch (intermediate) {
    case kVFTPixelFormatYUV422P8:
        return libyuv::I422ToUYVY(planes[0], strides[0], planes[1], strides[1], planes[2], strides[2], bytes,
                                  int(rowBytes), width, height) == 0;
    case kVFTPixelFormatRGBP8:
        GBRPToBGRA(planes[0], planes[1], planes[2], rowBytes8, bytes, width, height);
        return true;
    case kVFTPixelFormatYUV422P10:
        // The planes come straight from the buffer here because the packer wants 16-bit pointers
        // and strides in samples, not the byte strides prepared for the transformer.
        return PackedPixels::PackV210({{i210->DataY(), i210->DataU(), i210->DataV()}, {i210->StrideY(), i210->StrideU(), i210->StrideV()}},
                                      bytes, rowBytes, width, height, SharedPool());
    default:
        // Halving turns the byte stride back into samples, so 2752 bytes become 1376.
        return PackedPixels::PackRGB10(PackedPixels::RGB10Layout::kR210,
                                       {{reinterpret_cast<const uint16_t*>(planes[0]), reinterpret_cast<const uint16_t*>(planes[1]),
                                         reinterpret_cast<const uint16_t*>(planes[2])},
                                        {rowBytes16 / 2, rowBytes16 / 2, rowBytes16 / 2}},
                                       bytes, rowBytes, width, height, SharedPool());
    }
}

} // namespace Halvoren::DeckLinkOutputUtils
