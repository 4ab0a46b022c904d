// The CPU device behind Tessaline's interface: a converter over swscale, with our own unpack and pack
// steps for the layouts swscale does not know.
#include "video/Tessaline.h"
#include "video/TessalineFormats.h"
#include "video/TessalineTesting.h"
#include "video/SwsContext.h"

#include "log/Logger.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <mutex>
#include <tuple>

namespace Tessaline {

namespace {

using Detail::FormatEntry;
using Detail::Planes;

// Process-wide test switches: Device::Create reads the first and Convert the second, and kSuccess
// lets the real code run.
std::atomic<int> injectedDeviceResult{kSuccess};
std::atomic<int> injectedConversionResult{kSuccess};
std::atomic<int> conversionCalls{0};

// The smallest stride a plane may have. Chroma widths round up so an odd last column keeps its
// sample: a P210 row 5 pixels wide needs (5 + 1) >> 1 = 3 pairs of 4 bytes, 12 in all. The 64-bit
// arithmetic keeps a large width from wrapping.
uint64_t RowBytes(const FormatEntry& format, int plane, uint32_t width)
{
    if (format.rowBytes)
        return format.rowBytes(plane, width);
    if (plane == 0)
        return uint64_t(width) * format.bytesPerPixel[0];
    const uint64_t chromaWidth = (uint64_t(width) + (1u << format.chromaShiftX) - 1) >> format.chromaShiftX;
    return chromaWidth * format.bytesPerPixel[1];
}

// Rounds up too: with a vertical shift of 1, 5 luma rows have 3 chroma rows.
uint32_t PlaneRows(const FormatEntry& format, int plane, uint32_t height)
{
    return plane == 0 ? height : (height + (1u << format.chromaShiftY) - 1) >> format.chromaShiftY;
}

// Finds every plane of a description and checks that its rows fit the strides and the data size.
bool LocatePlanes(const FrameDescription& frame, const FormatEntry& format, Planes& planes)
{
    // Zero height must stop here, since rows - 1 below would wrap around.
    if (!frame.data || frame.width == 0 || frame.height == 0)
        return false;
    if (!frame.planeOffsets.empty() && int(frame.planeOffsets.size()) < format.planeCount)
        return false;
    auto* base = static_cast<uint8_t*>(frame.data);
    uint64_t offset = 0;
    for (int p = 0; p < format.planeCount; ++p) {
        const uint32_t stride = p == 0 ? frame.firstStride : frame.secondStride;
        const uint32_t rows = PlaneRows(format, p, frame.height);
        if (stride < RowBytes(format, p, frame.width))
            return false;
        if (!frame.planeOffsets.empty())
            offset = frame.planeOffsets[size_t(p)];
        // The last row counts only its own pixels, not its padding, so a buffer may end right
        // after them. NV12 at 1920×1080 with both strides 2048: plane 0 ends at 2048 × 1079 + 1920
        // = 2211712, while plane 1 starts at 2048 × 1080 = 2211840.
        const uint64_t end = offset + uint64_t(stride) * (rows - 1) + RowBytes(format, p, frame.width);
        if (frame.dataSize != 0 && end > frame.dataSize)
            return false;
        planes.data[p] = base + offset;
        planes.stride[p] = int(stride);
        offset += uint64_t(stride) * rows;
    }
    return true;
}

// An image the converter owns, in a swscale layout, for codes that are unpacked or packed.
struct Intermediate {
    Planes planes;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    uint32_t width = 0;
    uint32_t height = 0;

    // av_image_alloc puts all planes in one block that starts at data[0], so this one call frees
    // them all; it accepts null.
    ~Intermediate() { av_freep(&planes.data[0]); }
    bool Ensure(AVPixelFormat wanted, uint32_t w, uint32_t h)
    {
        if (planes.data[0] && format == wanted && width == w && height == h)
            return true;
        av_freep(&planes.data[0]);
        // Forgets the old layout, so that after a failed allocation the next call cannot take it
        // for a match.
        format = AV_PIX_FMT_NONE;
        if (av_image_alloc(planes.data, planes.stride, int(w), int(h), wanted, 64) < 0)
            return false;
        format = wanted;
        width = w;
        height = h;
        return true;
    }
};

// Threads: one caller at a time (the interface's rule); mutex_ only makes an overlapping call safe.
class CPUVideoConverter final : public VideoConverter {
public:
    ~CPUVideoConverter() override { sws_freeContext(context_); }

    // Runs unpack, swscale and pack in that order, the outer two only for formats that have them.
    // Both descriptions are checked before the first pixel is written, so a rejected one leaves
    // the target untouched.
    int Convert(const FrameDescription& source, const FrameDescription& target) override
    {
        conversionCalls.fetch_add(1, std::memory_order_relaxed);
        if (const int injected = injectedConversionResult.load(); injected != kSuccess)
            return injected;

        const FormatEntry* sourceFormat = Detail::FindFormat(source.pixelFormat);
        const FormatEntry* targetFormat = Detail::FindFormat(target.pixelFormat);
        // An entry with only a pack step serves as a target but not as a source, and one with only
        // an unpack step the reverse. With neither, swscale handles the code directly.
        if (!sourceFormat || !targetFormat || (sourceFormat->unpack == nullptr && sourceFormat->pack != nullptr)
            || (targetFormat->pack == nullptr && targetFormat->unpack != nullptr))
            return kErrorUnsupportedFormat;
        Planes sourcePlanes;
        Planes targetPlanes;
        if (!LocatePlanes(source, *sourceFormat, sourcePlanes) || !LocatePlanes(target, *targetFormat, targetPlanes))
            return kErrorInvalidDescription;

        // Held to the end, because the context and both intermediates are shared between calls and
        // the pack step still reads one of them.
        std::lock_guard lock(mutex_);
        if (sourceFormat->unpack) {
            if (!sourceIntermediate_.Ensure(sourceFormat->swsFormat, source.width, source.height))
                return kErrorConversionFailed;
            sourceFormat->unpack(sourcePlanes, source.width, source.height, sourceIntermediate_.planes);
            sourcePlanes = sourceIntermediate_.planes;
        }
        Planes scaled = targetPlanes;
        if (targetFormat->pack) {
            if (!targetIntermediate_.Ensure(targetFormat->swsFormat, target.width, target.height))
                return kErrorConversionFailed;
            scaled = targetIntermediate_.planes;
        }
        if (!PrepareContext(source, *sourceFormat, target, *targetFormat))
            return kErrorConversionFailed;
        // The whole source goes in as one slice from row 0; the result is the number of output
        // rows, so zero or less means failure.
        const int rows = sws_scale(context_, sourcePlanes.data, sourcePlanes.stride, 0, int(source.height),
                                   scaled.data, scaled.stride);
        if (rows <= 0)
            return kErrorConversionFailed;
        if (targetFormat->pack)
            targetFormat->pack(scaled, target.width, target.height, targetPlanes);
        return kSuccess;
    }

private:
    using Key = std::tuple<AVPixelFormat, uint32_t, uint32_t, int, int, AVPixelFormat, uint32_t, uint32_t, int, int>;

    bool PrepareContext(const FrameDescription& source, const FormatEntry& sourceFormat,
                        const FrameDescription& target, const FormatEntry& targetFormat)
    {
        const int sourceCoefficients = Halvoren::SwsColorspaceForMatrix(int(source.matrix));
        const int targetCoefficients = Halvoren::SwsColorspaceForMatrix(int(target.matrix));
        // The key holds coefficient sets rather than matrix codes, so codes 5 and 6, which share a
        // set, also share a context. Range flags are reduced to 0 or 1 for the same reason.
        const Key key{sourceFormat.swsFormat, source.width, source.height, sourceCoefficients, source.fullRange != 0,
                      targetFormat.swsFormat, target.width, target.height, targetCoefficients, target.fullRange != 0};
        if (context_ && key == key_)
            return true;
        sws_freeContext(context_);
        // Full chroma of the RGB input: screen text keeps its coloured edges. RGB sides ignore the
        // range and table: swscale takes RGB as full range.
        Halvoren::SwsContextParameters parameters;
        parameters.sourceWidth = int(source.width);
        parameters.sourceHeight = int(source.height);
        parameters.sourceFormat = sourceFormat.swsFormat;
        parameters.sourceFullRange = source.fullRange != 0;
        parameters.targetWidth = int(target.width);
        parameters.targetHeight = int(target.height);
        parameters.targetFormat = targetFormat.swsFormat;
        parameters.targetFullRange = target.fullRange != 0;
        parameters.flags = SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
        parameters.sourceColorspace = sourceCoefficients;
        parameters.targetColorspace = targetCoefficients;
        context_ = Halvoren::CreateSwsContext(parameters);
        // On failure context_ is null and key_ keeps its old value; the null test above then makes
        // the next call set up again.
        if (!context_) {
            LOG(Halvoren::Logger::Error, "Tessaline", "No conversion from format %d %ux%u to format %d %ux%u",
                int(sourceFormat.code), source.width, source.height, int(targetFormat.code), target.width,
                target.height);
            return false;
        }
        key_ = key;
        return true;
    }

    std::mutex mutex_;
    SwsContext* context_ = nullptr;
    Key key_{};
    Intermediate sourceIntermediate_;
    Intermediate targetIntermediate_;
};

class CPUDevice final : public Device {
public:
    RefCountPtr<VideoConverter> CreateVideoConverter() override
    {
        // The count starts at 0 and RefCountPtr raises it to 1, so the returned pointer is the
        // sole owner. Each converter has its own context and buffers.
        return RefCountPtr<VideoConverter>(new CPUVideoConverter);
    }
};

} // namespace

int Device::Create(RefCountPtr<Device>& device)
{
    // Dropped first, so an error leaves the caller with an empty pointer.
    device.Release();
    if (const int injected = injectedDeviceResult.load(); injected != kSuccess)
        return injected;
    device = RefCountPtr<Device>(new CPUDevice);
    return kSuccess;
}

namespace Testing {

ScopedFailure::ScopedFailure(int deviceResult, int conversionResult)
{
    // The counter restarts here and not in the destructor, which only turns the injection off.
    injectedDeviceResult = deviceResult;
    injectedConversionResult = conversionResult;
    conversionCalls = 0;
}

ScopedFailure::~ScopedFailure()
{
    injectedDeviceResult = kSuccess;
    injectedConversionResult = kSuccess;
}

void ScopedFailure::SetConversionResult(int result)
{
    // Convert loads this on each call, so converters that already exist follow the change from
    // their next conversion on.
    injectedConversionResult = result;
}

int ScopedFailure::ConversionCalls() const
{
    return conversionCalls.load();
}

} // namespace Testing

} // namespace Tessaline
