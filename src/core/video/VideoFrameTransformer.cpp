#include "video/VideoFrameTransformer.h"

#include "log/Logger.h"
#include "rtc/base/CpuInfo.h"
#include "threading/ThreadPool.h"

#include <libyuv/planar_functions.h>
#include <zimg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace Halvoren {

namespace {

constexpr unsigned kTileRows = 128;
// Tasks of one frame at most (the caller's included): one run of tiles each.
constexpr size_t kMostTasks = 64;
// Below about a VGA picture a tile takes tens of microseconds, no more than a worker's wake-up.
constexpr size_t kLeastPixelsToShare = 640 * 480;

// The cores this process may run on (its affinity), not the machine's: more threads than that only
// take turns on the same cores, and each turn costs a wake-up and a cold cache.
unsigned UsableCores()
{
    return unsigned(std::max(1, RTC::CpuInfo::DetectNumberOfCores()));
}
constexpr unsigned kZimgVersion = ZIMG_MAKE_API_VERSION(2, 4);
// Transfers 17 and 64 reach zimg under this code; zimg 3.0 has no such curve, so the gamma-2.6
// side of a conversion runs as an extra stage of our own.
constexpr int kZimgTransferGamma26 = 19;
constexpr float kGamma26 = 2.6f;
constexpr std::align_val_t kAlignment{VideoFrameTransformer::instructionType};

unsigned RoundUp64(unsigned value)
{
    return (value + 63u) & ~63u;
}

unsigned char* AllocateAligned(size_t bytes)
{
    return static_cast<unsigned char*>(::operator new[](std::max<size_t>(bytes, 1), kAlignment));
}

void FreeAligned(unsigned char*& block)
{
    if (block)
        ::operator delete[](block, kAlignment);
    block = nullptr;
}

unsigned SampleShift(const VFTPixelFormatDescriptor& d)
{
    return static_cast<unsigned>(std::clamp(d.sampleType, 0, 2));
}

unsigned CeilShift(unsigned value, int shift)
{
    return (value + (1u << shift) - 1u) >> shift;
}

unsigned RoundDown(unsigned value, unsigned step)
{
    return value / step * step;
}

// Whether zimg goes through full-resolution chroma on the way (a change of matrix, curve, primaries or
// family): a subsampled target's chroma is then filtered again from rows of the target picture.
bool ChangesColour(const zimg_image_format& from, const zimg_image_format& to)
{
    return from.color_family != to.color_family || from.matrix_coefficients != to.matrix_coefficients
        || from.transfer_characteristics != to.transfer_characteristics
        || from.color_primaries != to.color_primaries;
}

std::string ZimgErrorText()
{
    char text[64] = {};
    zimg_get_last_error(text, sizeof(text));
    return text;
}

// One float RGB band between two zimg stages.
void SetUpFloatRGB(zimg_image_format& format, unsigned width, unsigned height, int primaries, int transfer)
{
    zimg_image_format_default(&format, kZimgVersion);
    format.width = width;
    format.height = height;
    format.pixel_type = ZIMG_PIXEL_FLOAT;
    format.color_family = ZIMG_COLOR_RGB;
    format.matrix_coefficients = ZIMG_MATRIX_RGB;
    format.transfer_characteristics = static_cast<zimg_transfer_characteristics_e>(transfer);
    format.color_primaries = static_cast<zimg_color_primaries_e>(primaries);
    format.pixel_range = ZIMG_RANGE_FULL;
    format.depth = 32;
}

// Sign-preserving power on a band of float RGB; negative values come from out-of-gamut matrices.
void ApplyPower(const VideoFrameTransformer::AuxiliaryImageBuffer& band, unsigned rows, float exponent)
{
    for (int p = 0; p < 3; ++p) {
        for (unsigned r = 0; r < rows; ++r) {
            auto* row = reinterpret_cast<float*>(band.data[p] + size_t(r) * band.strides[p]);
            for (unsigned x = 0; x < band.width; ++x)
                row[x] = std::copysign(std::pow(std::fabs(row[x]), exponent), row[x]);
        }
    }
}

} // namespace

struct VideoFrameTransformer::FrameTile {
    zimg_image_format sourceFormat;
    zimg_image_format targetFormat;
    // Tiles that read their own rows and have as many rows are the same conversion, so they share
    // graphs: a graph is read-only while it runs, and one graph's tables (a gamma curve's lookup
    // table is 256 KiB) stay in every core's cache instead of one copy per tile going cold.
    std::array<std::shared_ptr<zimg_filter_graph>, 3> graphs;
    std::array<float, 2> exponents{};
    unsigned stageCount = 1;
    unsigned rows = 0;
    unsigned startRow = 0;
    // The rows the graphs make, [firstRow, firstRow + convertedRows): the tile's own and, where the
    // chroma filters reach across the band's edges, a few on each side that stay out of the picture.
    unsigned firstRow = 0;
    unsigned convertedRows = 0;
    // Without scaling a tile reads a window of source rows around its own (its active region), so zimg
    // adds no resize; windows of one shape share their graphs. Otherwise it reads the whole picture.
    bool readsWindow = false;
    unsigned sourceRow = 0;
};

// These two are outside the anonymous namespace: TaskContext, a member type, holds a PictureTarget.

// Where the converted picture lands in one plane of the caller's target, in samples of that plane.
struct PlanePlacement {
    unsigned offsetX = 0;
    unsigned offsetY = 0;
    unsigned columns = 0;
    unsigned rows = 0;
    unsigned planeHeight = 0;
};

// The caller's planes when the picture goes through the target intermediate.
struct PictureTarget {
    VideoFrameTransformer::Planes planes{};
    VideoFrameTransformer::Strides strides{};
    int planeCount = 0;
    unsigned sampleShift = 0;
    int chromaVerticalShift = 0;
    std::array<PlanePlacement, 3> placement{};
};

namespace {

// Copies picture rows [startRow, startRow + rows) (luma rows), found in `from` from its row fromRow on,
// to their place in the target.
void CopyRowsToTarget(const VideoFrameTransformer::Planes& from, const VideoFrameTransformer::Strides& fromStrides,
                      unsigned fromRow, const PictureTarget& to, unsigned startRow, unsigned rows)
{
    for (int i = 0; i < to.planeCount; ++i) {
        const auto& place = to.placement[size_t(i)];
        const int shift = i == 1 || i == 2 ? to.chromaVerticalShift : 0;
        const unsigned first = startRow >> shift;
        const unsigned end = std::min((startRow + rows) >> shift, place.rows);
        if (first >= end)
            continue;
        const size_t fromStride = size_t(fromStrides[i]);
        const size_t toStride = size_t(to.strides[i]);
        libyuv::CopyPlane(from[i] + size_t(fromRow >> shift) * fromStride, int(fromStride),
                          to.planes[i] + (place.offsetY + first) * toStride + (size_t(place.offsetX) << to.sampleShift),
                          int(toStride), int(place.columns << to.sampleShift), int(end - first));
    }
}

void FillSamples(unsigned char* row, unsigned count, unsigned sampleShift, uint16_t value)
{
    if (sampleShift == 0)
        std::memset(row, value, count);
    else
        std::fill_n(reinterpret_cast<uint16_t*>(row), count, value);
}

// Black everywhere around the picture, row padding included; the picture's own samples are left to
// the tiles, which may be writing them meanwhile.
void FillBars(const PictureTarget& to, const std::array<uint16_t, 3>& black)
{
    for (int i = 0; i < to.planeCount; ++i) {
        const auto& place = to.placement[size_t(i)];
        const unsigned rowSamples = unsigned(to.strides[i]) >> to.sampleShift;
        const unsigned right = std::min(place.offsetX + place.columns, rowSamples);
        for (unsigned y = 0; y < place.planeHeight; ++y) {
            unsigned char* row = to.planes[i] + size_t(y) * size_t(to.strides[i]);
            if (y < place.offsetY || y >= place.offsetY + place.rows) {
                FillSamples(row, rowSamples, to.sampleShift, black[size_t(i)]);
                continue;
            }
            FillSamples(row, place.offsetX, to.sampleShift, black[size_t(i)]);
            FillSamples(row + (size_t(right) << to.sampleShift), rowSamples - right, to.sampleShift,
                        black[size_t(i)]);
        }
    }
}

} // namespace

// What each task reuses every frame: its pool record and its zimg temporary block.
struct VideoFrameTransformer::TaskRecords {
    struct FreeBlock {
        void operator()(unsigned char* block) const { FreeAligned(block); }
    };
    std::vector<std::shared_ptr<ThreadPool::Task>> records;
    std::vector<std::unique_ptr<unsigned char, FreeBlock>> temporaries;
};

// What the tasks of one ProcessFrame share; lives on the caller's stack while it waits.
struct VideoFrameTransformer::TaskContext {
    const std::vector<std::unique_ptr<FrameTile>>* tiles = nullptr;
    Planes inputPlanes{};
    Strides inputStrides{};
    Planes outputPlanes{};
    Strides outputStrides{};
    int targetVerticalShift = 0;
    int sourceVerticalShift = 0;
    std::vector<AuxiliaryImageBuffer>* scratch = nullptr;
    // One band of the target format a task, for tiles that make rows beyond their own.
    const std::vector<AuxiliaryImageBuffer>* outputBands = nullptr;
    const std::vector<std::unique_ptr<unsigned char, TaskRecords::FreeBlock>>* temporaries = nullptr;
    // With a target intermediate, each tile copies its rows into the caller's planes itself, so the
    // copy runs on all workers rather than after them. Tiles that convert into their task's band copy
    // their own rows from it to `target` in any case.
    bool copiesToTarget = false;
    PictureTarget target;
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string error; // guarded by errorMutex; the first failure only
    // The tiles split into one run a task, the same every frame, so each worker converts the rows
    // it converted last time (still in its cache). A task takes its run from the front; one that
    // has finished its own takes the others' from the back, so a late worker's tiles do not wait
    // for it. Each holds the next tile in its low half and the end in its high half.
    unsigned rangeCount = 0;
    std::array<std::atomic<uint64_t>, kMostTasks> ranges{};
};

namespace {

// The next tile of a run: its front for its own task, its back for another.
bool ClaimTile(std::atomic<uint64_t>& range, bool own, unsigned& tile)
{
    uint64_t bounds = range.load(std::memory_order_relaxed);
    for (;;) {
        const unsigned next = unsigned(bounds & 0xffffffffu);
        const unsigned end = unsigned(bounds >> 32);
        if (next >= end)
            return false;
        const uint64_t claimed = own ? (uint64_t(end) << 32) | (next + 1) : (uint64_t(end - 1) << 32) | next;
        if (range.compare_exchange_weak(bounds, claimed, std::memory_order_relaxed)) {
            tile = own ? next : end - 1;
            return true;
        }
    }
}
} // namespace

std::shared_ptr<ThreadPool> VideoFrameTransformer::threadPool;
std::mutex VideoFrameTransformer::threadPoolMutex;

const std::map<VFTPixelFormat, VFTPixelFormatDescriptor> VideoFrameTransformer::pixelFormatDescriptors = {
    {kVFTPixelFormatYUV410P8, {2, 2, 8, 3, 0, 1, false}},   {kVFTPixelFormatYUV411P8, {2, 0, 8, 3, 0, 1, false}},
    {kVFTPixelFormatYUV420P8, {1, 1, 8, 3, 0, 1, false}},   {kVFTPixelFormatYUV422P8, {1, 0, 8, 3, 0, 1, false}},
    {kVFTPixelFormatYUV440P8, {0, 1, 8, 3, 0, 1, false}},   {kVFTPixelFormatYUV444P8, {0, 0, 8, 3, 0, 1, false}},
    {kVFTPixelFormatYUV420P9, {1, 1, 9, 3, 1, 1, false}},   {kVFTPixelFormatYUV422P9, {1, 0, 9, 3, 1, 1, false}},
    {kVFTPixelFormatYUV444P9, {0, 0, 9, 3, 1, 1, false}},   {kVFTPixelFormatYUV420P10, {1, 1, 10, 3, 1, 1, false}},
    {kVFTPixelFormatYUV422P10, {1, 0, 10, 3, 1, 1, false}}, {kVFTPixelFormatYUV440P10, {0, 1, 10, 3, 1, 1, false}},
    {kVFTPixelFormatYUV444P10, {0, 0, 10, 3, 1, 1, false}}, {kVFTPixelFormatYUV420P12, {1, 1, 12, 3, 1, 1, false}},
    {kVFTPixelFormatYUV422P12, {1, 0, 12, 3, 1, 1, false}}, {kVFTPixelFormatYUV440P12, {0, 1, 12, 3, 1, 1, false}},
    {kVFTPixelFormatYUV444P12, {0, 0, 12, 3, 1, 1, false}}, {kVFTPixelFormatYUV420P14, {1, 1, 14, 3, 1, 1, false}},
    {kVFTPixelFormatYUV422P14, {1, 0, 14, 3, 1, 1, false}}, {kVFTPixelFormatYUV444P14, {0, 0, 14, 3, 1, 1, false}},
    {kVFTPixelFormatYUV420P16, {1, 1, 16, 3, 1, 1, false}}, {kVFTPixelFormatYUV422P16, {1, 0, 16, 3, 1, 1, false}},
    {kVFTPixelFormatYUV444P16, {0, 0, 16, 3, 1, 1, false}}, {kVFTPixelFormatRGBP8, {0, 0, 8, 3, 0, 2, false}},
    {kVFTPixelFormatRGBP9, {0, 0, 9, 3, 1, 2, false}},      {kVFTPixelFormatRGBP10, {0, 0, 10, 3, 1, 2, false}},
    {kVFTPixelFormatRGBP12, {0, 0, 12, 3, 1, 2, false}},    {kVFTPixelFormatRGBP14, {0, 0, 14, 3, 1, 2, false}},
    {kVFTPixelFormatRGBP16, {0, 0, 16, 3, 1, 2, false}},    {kVFTPixelFormatRGBPF32, {0, 0, 32, 3, 2, 2, false}},
};

bool VideoFrameTransformer::Parameters::operator==(const Parameters& other) const
{
    return sourceWidth == other.sourceWidth && sourceHeight == other.sourceHeight && targetWidth == other.targetWidth
        && targetHeight == other.targetHeight && sourceFormat == other.sourceFormat
        && targetFormat == other.targetFormat && sourceColor == other.sourceColor && targetColor == other.targetColor
        && scalingMode == other.scalingMode && allowApproximateGamma == other.allowApproximateGamma;
}

// Colour mapping

int GetZimgPrimaries(ColorSpacePrimaries primaries)
{
    const int value = static_cast<int>(primaries);
    if (value == 1 || (value >= 4 && value <= 12) || value == 22)
        return value;
    return ZIMG_PRIMARIES_UNSPECIFIED;
}

int GetZimgTransfer(TransferCharacteristic transfer)
{
    const int value = static_cast<int>(transfer);
    if (value == 1 || (value >= 4 && value <= 11) || (value >= 13 && value <= 16) || value == 18)
        return value;
    if (value == 17 || value == 64)
        return kZimgTransferGamma26;
    return ZIMG_TRANSFER_UNSPECIFIED;
}

int GetZimgMatrix(LumaChromaMatrix matrix)
{
    const int value = static_cast<int>(matrix);
    if (value <= 1 || (value >= 4 && value <= 10) || (value >= 12 && value <= 14))
        return value;
    return ZIMG_MATRIX_UNSPECIFIED;
}

int GetZimgRange(VideoRange range)
{
    switch (range) {
    case VideoRange::Limited:
        return ZIMG_RANGE_LIMITED;
    case VideoRange::Full:
        return ZIMG_RANGE_FULL;
    default:
        return ZIMG_RANGE_INTERNAL;
    }
}

// Static helpers

VFTPixelFormatDescriptor VideoFrameTransformer::GetPixelFormatDescriptor(VFTPixelFormat format)
{
    const auto it = pixelFormatDescriptors.find(format);
    if (it != pixelFormatDescriptors.end())
        return it->second;
    return {1, 1, 8, 3, 0, 1, false};
}

VFTPixelFormat VideoFrameTransformer::GetFrameFormat(PixelFormat format)
{
    switch (format) {
    case kPixelFormatYUV8_420:
        return kVFTPixelFormatYUV420P8;
    case kPixelFormatYUV8_422:
        return kVFTPixelFormatYUV422P8;
    case kPixelFormatYUV8_444:
        return kVFTPixelFormatYUV444P8;
    case kPixelFormatYUV16_420:
        return kVFTPixelFormatYUV420P10;
    case kPixelFormatYUV16_422:
        return kVFTPixelFormatYUV422P10;
    case kPixelFormatYUV16_444:
        return kVFTPixelFormatYUV444P10;
    default:
        return kVFTPixelFormatNone;
    }
}

int VideoFrameTransformer::GetFramePixelDepth(const VideoFrameBuffer* buffer)
{
    if (!buffer)
        return 0;
    const int format = buffer->GetFormat();
    if (format >= 1 && format <= 3)
        return 8;
    if (format >= 4 && format <= 6)
        return 10;
    return 0;
}

void VideoFrameTransformer::GetFrameSlices(const VideoFrameBuffer* buffer, Planes& planes, Strides& strides)
{
    if (const auto* yuv8 = dynamic_cast<const YUV8FrameBuffer*>(buffer)) {
        planes = {yuv8->GetDataY(), yuv8->GetDataU(), yuv8->GetDataV(), nullptr};
        strides = {yuv8->GetStrideY(), yuv8->GetStrideU(), yuv8->GetStrideV(), 0};
    } else if (const auto* yuv16 = dynamic_cast<const YUV16FrameBuffer*>(buffer)) {
        planes = {reinterpret_cast<unsigned char*>(yuv16->GetDataY()),
                  reinterpret_cast<unsigned char*>(yuv16->GetDataU()),
                  reinterpret_cast<unsigned char*>(yuv16->GetDataV()), nullptr};
        strides = {yuv16->GetStrideY() * 2, yuv16->GetStrideU() * 2, yuv16->GetStrideV() * 2, 0};
    }
}

void VideoFrameTransformer::GetInternalImageDimensionsForFormat(VFTPixelFormat format, unsigned width,
                                                                unsigned height, unsigned& internalWidth,
                                                                unsigned& internalHeight)
{
    const auto d = GetPixelFormatDescriptor(format);
    internalWidth = width % (1u << d.chromaHorizontalShift) ? width + 1 : width;
    internalHeight = height % (1u << d.chromaVerticalShift) ? height + 1 : height;
}

void VideoFrameTransformer::GetIntermediateImageDimensions(unsigned sourceWidth, unsigned sourceHeight,
                                                           unsigned targetWidth, unsigned targetHeight,
                                                           ScalingMode mode, unsigned& width, unsigned& height)
{
    const float aspect = float(sourceWidth) / float(sourceHeight);
    if (mode == VFTPixelFormatDescriptor::kScalingModeFit) {
        const float h = std::min(float(targetWidth) / aspect, float(targetHeight));
        width = static_cast<unsigned>(std::floor(aspect * h));
        height = static_cast<unsigned>(std::round(h));
    } else if (mode == VFTPixelFormatDescriptor::kScalingModeShrinkOnly) {
        if (aspect < 1.0f && sourceHeight > targetHeight) {
            width = static_cast<unsigned>(std::round(aspect * float(targetHeight)));
            height = targetHeight;
        } else if (sourceWidth > targetWidth && aspect >= 1.0f) {
            width = targetWidth;
            height = static_cast<unsigned>(std::round(float(targetWidth) / aspect));
        } else {
            width = sourceWidth;
            height = sourceHeight;
        }
    } else {
        width = targetWidth;
        height = targetHeight;
    }
}

void VideoFrameTransformer::SetUpZimgFormat(VFTPixelFormat format, const VideoColorCharacteristics& color,
                                            zimg_image_format& z)
{
    const auto d = GetPixelFormatDescriptor(format);
    z.pixel_type = d.sampleType == 0 ? ZIMG_PIXEL_BYTE : d.sampleType == 1 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_FLOAT;
    z.color_family = d.colorFamily == 0 ? ZIMG_COLOR_GREY : d.colorFamily == 1 ? ZIMG_COLOR_YUV : ZIMG_COLOR_RGB;
    z.subsample_w = static_cast<unsigned>(d.chromaHorizontalShift);
    z.subsample_h = static_cast<unsigned>(d.chromaVerticalShift);
    z.depth = static_cast<unsigned>(d.bitDepth);
    z.alpha = d.alpha ? ZIMG_ALPHA_STRAIGHT : ZIMG_ALPHA_NONE;
    z.matrix_coefficients = static_cast<zimg_matrix_coefficients_e>(
        d.colorFamily == 2 ? ZIMG_MATRIX_RGB : GetZimgMatrix(color.lumaChromaMatrix));
    z.transfer_characteristics = static_cast<zimg_transfer_characteristics_e>(
        GetZimgTransfer(color.transferCharacteristic));
    z.color_primaries = static_cast<zimg_color_primaries_e>(GetZimgPrimaries(color.colorSpacePrimaries));
    z.pixel_range = static_cast<zimg_pixel_range_e>(GetZimgRange(color.videoRange));
    z.field_parity = ZIMG_FIELD_PROGRESSIVE;
}

std::array<uint16_t, 3> VideoFrameTransformer::GetBlackSample(VFTPixelFormat format, int range)
{
    const auto d = GetPixelFormatDescriptor(format);
    if (d.bitDepth < 4 || d.bitDepth > 16)
        return {0, 0, 0};
    const uint16_t foot = range == ZIMG_RANGE_LIMITED ? uint16_t(1u << (d.bitDepth - 4)) : uint16_t(0);
    if (d.colorFamily == 2)
        return {foot, foot, foot};
    const uint16_t middle = uint16_t(1u << (d.bitDepth - 1));
    return {foot, middle, middle};
}

void VideoFrameTransformer::SetBlackFrame(VFTPixelFormat format, int range, const AuxiliaryImageBuffer& buffer)
{
    const auto d = GetPixelFormatDescriptor(format);
    if (d.bitDepth > 16)
        return;
    const auto black = GetBlackSample(format, range);
    for (int p = 0; p < std::min(d.planeCount, 3); ++p) {
        if (!buffer.data[p] || buffer.strides[p] <= 0)
            continue;
        size_t bytes = size_t(buffer.strides[p]) * buffer.height;
        if (p > 0)
            bytes >>= d.chromaVerticalShift;
        if (d.bitDepth <= 8)
            std::memset(buffer.data[p], black[p], bytes);
        else
            std::fill_n(reinterpret_cast<uint16_t*>(buffer.data[p]), bytes / 2, black[p]);
    }
}

void VideoFrameTransformer::AllocateImageBuffer(VFTPixelFormat format, int range, AuxiliaryImageBuffer& buffer)
{
    const auto d = GetPixelFormatDescriptor(format);
    const unsigned s = SampleShift(d);
    for (int p = 0; p < std::min(d.planeCount, 4); ++p) {
        FreeAligned(buffer.data[p]);
        const unsigned rowBytes = p == 0 ? buffer.width << s : (buffer.width << s) >> d.chromaHorizontalShift;
        const unsigned stride = RoundUp64(rowBytes);
        size_t bytes = size_t(stride) * buffer.height;
        if (p > 0)
            bytes >>= d.chromaVerticalShift;
        buffer.data[p] = AllocateAligned(bytes);
        buffer.strides[p] = static_cast<int>(stride);
    }
    SetBlackFrame(format, range, buffer);
}

void VideoFrameTransformer::DeallocateImageBuffer(AuxiliaryImageBuffer& buffer)
{
    for (int p = 0; p < 4; ++p) {
        FreeAligned(buffer.data[p]);
        buffer.strides[p] = 0;
    }
}

void VideoFrameTransformer::CopyPlane(const unsigned char* source, int sourceStride, unsigned char* target,
                                      int targetStride, VFTPixelFormat format, unsigned width, unsigned height,
                                      bool isLuma)
{
    const auto d = GetPixelFormatDescriptor(format);
    const unsigned s = SampleShift(d);
    // Rounded up: an odd-sized picture's last chroma column and row belong to the picture too.
    const unsigned columns = isLuma ? width : CeilShift(width, d.chromaHorizontalShift);
    const unsigned rows = isLuma ? height : CeilShift(height, d.chromaVerticalShift);
    libyuv::CopyPlane(source, sourceStride, target, targetStride, static_cast<int>(columns << s),
                      static_cast<int>(rows));
}

// Pool

void VideoFrameTransformer::CreateThreadPool()
{
    std::lock_guard lock(threadPoolMutex);
    if (!threadPool)
        threadPool = std::make_shared<ThreadPool>(UsableCores());
}

void VideoFrameTransformer::DestroyThreadPool()
{
    std::lock_guard lock(threadPoolMutex);
    threadPool.reset();
}

std::shared_ptr<ThreadPool> VideoFrameTransformer::GetThreadPool()
{
    std::lock_guard lock(threadPoolMutex);
    return threadPool;
}

// Instance

VideoFrameTransformer::VideoFrameTransformer() = default;

VideoFrameTransformer::~VideoFrameTransformer()
{
    std::lock_guard lock(mutex_);
    FreeTiles();
    DeallocateImageBuffer(sourceIntermediate_);
    DeallocateImageBuffer(targetIntermediate_);
}

VideoFrameTransformer::TaskRecords& VideoFrameTransformer::TaskState()
{
    if (!taskRecords_)
        taskRecords_ = std::make_unique<TaskRecords>();
    return *taskRecords_;
}

void VideoFrameTransformer::FreeTiles()
{
    tiles_.clear();
    if (taskRecords_)
        taskRecords_->temporaries.clear();
    for (auto& buffer : stageScratch_)
        DeallocateImageBuffer(buffer);
    stageScratch_.clear();
    for (auto& buffer : outputBands_)
        DeallocateImageBuffer(buffer);
    outputBands_.clear();
    stageCount_ = 1;
}

size_t VideoFrameTransformer::GetTileCount() const
{
    std::lock_guard lock(mutex_);
    return tiles_.size();
}

void VideoFrameTransformer::GetPictureOffset(bool isLuma, unsigned& column, unsigned& row) const
{
    const auto d = GetPixelFormatDescriptor(parameters_.targetFormat);
    const unsigned dx = std::max(parameters_.targetWidth, targetIntermediate_.width)
        - std::min(parameters_.targetWidth, targetIntermediate_.width);
    const unsigned dy = std::max(parameters_.targetHeight, targetIntermediate_.height)
        - std::min(parameters_.targetHeight, targetIntermediate_.height);
    column = dx >= 2 ? (dx >> 1) >> (isLuma ? 0 : d.chromaHorizontalShift) : 0;
    row = (dy >> 1) >> (isLuma ? 0 : d.chromaVerticalShift);
}

size_t VideoFrameTransformer::GetLetterBoxByteOffset(const int& stride, const bool& isLuma) const
{
    unsigned column = 0;
    unsigned row = 0;
    GetPictureOffset(isLuma, column, row);
    const unsigned s = SampleShift(GetPixelFormatDescriptor(parameters_.targetFormat));
    return size_t(row) * size_t(std::max(stride, 0)) + (size_t(column) << s);
}

bool VideoFrameTransformer::SetUp(const Parameters& newParameters, const Planes& sourcePlanes,
                                  const Strides& sourceStrides, Planes& targetPlanes, const Strides& targetStrides)
{
    // zimg's vectors need every plane and every row to start on a multiple of instructionType bytes.
    const auto misaligned = [](const Planes& planes, const Strides& strides) {
        for (size_t p = 0; p < planes.size(); ++p) {
            if (strides[p] % instructionType != 0 || reinterpret_cast<uintptr_t>(planes[p]) % instructionType != 0)
                return true;
        }
        return false;
    };
    // The same picture in memory of another alignment needs other intermediates.
    const bool sourceMisaligned = misaligned(sourcePlanes, sourceStrides);
    const bool targetMisaligned = misaligned(targetPlanes, targetStrides);
    if (ready_ && newParameters == parameters_ && sourceMisaligned == sourceMisaligned_
        && targetMisaligned == targetMisaligned_)
        return true;
    parameters_ = newParameters;
    sourceMisaligned_ = sourceMisaligned;
    targetMisaligned_ = targetMisaligned;
    ready_ = false;
    const auto& p = parameters_;
    if (p.sourceFormat == kVFTPixelFormatNone || p.targetFormat == kVFTPixelFormatNone)
        return false;
    // A picture without pixels has no aspect to keep and nothing for zimg to read.
    if (p.sourceWidth == 0 || p.sourceHeight == 0)
        return false;

    zimg_graph_builder_params builder;
    zimg_graph_builder_params_default(&builder, kZimgVersion);
    builder.nominal_peak_luminance = 100.0;
    builder.allow_approximate_gamma = p.allowApproximateGamma ? 1 : 0;
    builder.cpu_type = instructionType == 64 ? ZIMG_CPU_AUTO_64B : ZIMG_CPU_AUTO;

    // Source intermediate.
    const int sourceRange = GetZimgRange(p.sourceColor.videoRange);
    const int targetRange = GetZimgRange(p.targetColor.videoRange);
    DeallocateImageBuffer(sourceIntermediate_);
    GetInternalImageDimensionsForFormat(p.sourceFormat, p.sourceWidth, p.sourceHeight, sourceIntermediate_.width,
                                        sourceIntermediate_.height);
    if (sourceMisaligned || sourceIntermediate_.width != p.sourceWidth
        || sourceIntermediate_.height != p.sourceHeight)
        AllocateImageBuffer(p.sourceFormat, sourceRange, sourceIntermediate_);

    // Target intermediate.
    unsigned boxWidth = 0;
    unsigned boxHeight = 0;
    GetIntermediateImageDimensions(p.sourceWidth, p.sourceHeight, p.targetWidth, p.targetHeight, p.scalingMode,
                                   boxWidth, boxHeight);
    DeallocateImageBuffer(targetIntermediate_);
    GetInternalImageDimensionsForFormat(p.targetFormat, boxWidth, boxHeight, targetIntermediate_.width,
                                        targetIntermediate_.height);
    const bool differsFromBox = targetIntermediate_.width != boxWidth || targetIntermediate_.height != boxHeight;
    const bool differsFromTarget =
        targetIntermediate_.width != p.targetWidth || targetIntermediate_.height != p.targetHeight;
    if (targetMisaligned || differsFromBox
        || (p.scalingMode != VFTPixelFormatDescriptor::kScalingModeStretch && differsFromTarget))
        AllocateImageBuffer(p.targetFormat, targetRange, targetIntermediate_);

    FreeTiles();
    const unsigned internalHeight = targetIntermediate_.height;
    const unsigned internalWidth = targetIntermediate_.width;
    if (internalHeight == 0) {
        ready_ = true;
        return true;
    }

    // Gamma 2.6 sides: linearise (or apply) the 2.6 power ourselves between zimg stages in float RGB.
    const int sourcePrimaries = GetZimgPrimaries(p.sourceColor.colorSpacePrimaries);
    const int targetPrimaries = GetZimgPrimaries(p.targetColor.colorSpacePrimaries);
    bool sourceGamma = GetZimgTransfer(p.sourceColor.transferCharacteristic) == kZimgTransferGamma26;
    bool targetGamma = GetZimgTransfer(p.targetColor.transferCharacteristic) == kZimgTransferGamma26;
    bool sameGammaBothSides = false;
    if (sourceGamma && targetGamma && sourcePrimaries == targetPrimaries) {
        // Same curve and primaries on both sides: only the matrix, depth and size change.
        sameGammaBothSides = true;
        sourceGamma = targetGamma = false;
    }
    stageCount_ = 1 + (sourceGamma ? 1 : 0) + (targetGamma ? 1 : 0);

    // A band is converted as a part of the whole picture, so that its chroma is filtered from the rows
    // above and below it as a conversion of the whole picture would. zimg filters the source's chroma
    // from the source rows around the band (its active region); a subsampled target's chroma, when it
    // is made again from full-resolution chroma, from target rows around it: then each tile makes
    // those rows too, into a band of its task, and keeps only its own.
    const auto sourceDescriptor = GetPixelFormatDescriptor(p.sourceFormat);
    const auto targetDescriptor = GetPixelFormatDescriptor(p.targetFormat);
    zimg_image_format sourceColour;
    zimg_image_format targetColour;
    zimg_image_format_default(&sourceColour, kZimgVersion);
    zimg_image_format_default(&targetColour, kZimgVersion);
    SetUpZimgFormat(p.sourceFormat, p.sourceColor, sourceColour);
    SetUpZimgFormat(p.targetFormat, p.targetColor, targetColour);
    // zimg's chroma filters (bicubic) reach two chroma samples, at most, to either side.
    const int targetShift = targetDescriptor.chromaVerticalShift;
    const unsigned targetMargin =
        targetShift > 0 && ChangesColour(sourceColour, targetColour) ? 2u << targetShift : 0u;
    const int windowShift = std::max(sourceDescriptor.chromaVerticalShift, targetShift);
    const unsigned sourceMargin = windowShift > 0 ? 4u << windowShift : 0u;
    const unsigned sourceStep = 1u << sourceDescriptor.chromaVerticalShift;
    const unsigned bandRows = kTileRows + 2 * targetMargin;

    // One pair of bands for every worker and one for the calling thread.
    const unsigned bandPairs = UsableCores() + 1;
    if (stageCount_ > 1) {
        stageScratch_.resize(size_t(bandPairs) * 2);
        for (auto& buffer : stageScratch_) {
            buffer.width = internalWidth;
            buffer.height = bandRows;
            AllocateImageBuffer(kVFTPixelFormatRGBPF32, ZIMG_RANGE_FULL, buffer);
        }
    }

    const double ratio = double(sourceIntermediate_.height) / double(internalHeight);
    size_t largestTemporary = 0;
    bool anyBeyondOwnRows = false;
    const bool sameSize = sourceIntermediate_.width == internalWidth && sourceIntermediate_.height == internalHeight;
    for (unsigned start = 0; start < internalHeight; start += kTileRows) {
        auto tile = std::make_unique<FrameTile>();
        tile->rows = std::min(kTileRows, internalHeight - start);
        tile->startRow = start;
        tile->stageCount = stageCount_;
        tile->firstRow = start - std::min(start, targetMargin);
        tile->convertedRows = std::min(internalHeight, start + tile->rows + targetMargin) - tile->firstRow;
        anyBeyondOwnRows = anyBeyondOwnRows || tile->convertedRows != tile->rows;

        zimg_image_format_default(&tile->sourceFormat, kZimgVersion);
        tile->sourceFormat.width = sourceIntermediate_.width;
        tile->sourceFormat.height = sourceIntermediate_.height;
        SetUpZimgFormat(p.sourceFormat, p.sourceColor, tile->sourceFormat);
        tile->sourceFormat.active_region.left = 0;
        tile->sourceFormat.active_region.width = sourceIntermediate_.width;
        if (sameSize) {
            const unsigned end = tile->firstRow + tile->convertedRows;
            tile->readsWindow = true;
            tile->sourceRow = RoundDown(tile->firstRow - std::min(tile->firstRow, sourceMargin), sourceStep);
            tile->sourceFormat.height =
                std::min(sourceIntermediate_.height, RoundDown(end + sourceMargin + sourceStep - 1, sourceStep))
                - tile->sourceRow;
            tile->sourceFormat.active_region.top = tile->firstRow - tile->sourceRow;
            tile->sourceFormat.active_region.height = tile->convertedRows;
        } else {
            tile->sourceFormat.active_region.top = tile->firstRow * ratio;
            tile->sourceFormat.active_region.height = tile->convertedRows * ratio;
        }

        zimg_image_format_default(&tile->targetFormat, kZimgVersion);
        tile->targetFormat.width = internalWidth;
        tile->targetFormat.height = tile->convertedRows;
        SetUpZimgFormat(p.targetFormat, p.targetColor, tile->targetFormat);

        if (sameGammaBothSides) {
            tile->sourceFormat.transfer_characteristics = ZIMG_TRANSFER_UNSPECIFIED;
            tile->targetFormat.transfer_characteristics = ZIMG_TRANSFER_UNSPECIFIED;
        }

        // The chain of formats: source → [float RGB bands] → target.
        std::vector<zimg_image_format> chain;
        chain.push_back(tile->sourceFormat);
        zimg_image_format band;
        if (sourceGamma) {
            chain.back().transfer_characteristics = ZIMG_TRANSFER_UNSPECIFIED;
            SetUpFloatRGB(band, internalWidth, tile->convertedRows, sourcePrimaries, ZIMG_TRANSFER_UNSPECIFIED);
            chain.push_back(band);
            tile->exponents[0] = kGamma26;
            SetUpFloatRGB(band, internalWidth, tile->convertedRows, sourcePrimaries, ZIMG_TRANSFER_LINEAR);
            chain.push_back(band);
        }
        if (targetGamma) {
            SetUpFloatRGB(band, internalWidth, tile->convertedRows, targetPrimaries, ZIMG_TRANSFER_LINEAR);
            chain.push_back(band);
            tile->exponents[sourceGamma ? 1 : 0] = 1.0f / kGamma26;
            SetUpFloatRGB(band, internalWidth, tile->convertedRows, targetPrimaries, ZIMG_TRANSFER_UNSPECIFIED);
            chain.push_back(band);
            tile->targetFormat.transfer_characteristics = ZIMG_TRANSFER_UNSPECIFIED;
        }
        chain.push_back(tile->targetFormat);

        const auto same = std::find_if(tiles_.begin(), tiles_.end(), [&](const auto& other) {
            return tile->readsWindow && other->readsWindow
                && other->sourceFormat.height == tile->sourceFormat.height
                && other->sourceFormat.active_region.top == tile->sourceFormat.active_region.top
                && other->convertedRows == tile->convertedRows;
        });
        if (same != tiles_.end()) {
            tile->graphs = (*same)->graphs;
            tiles_.push_back(std::move(tile));
            continue;
        }
        // Pairs (0,1), (2,3), ...: each pair is one zimg graph; the power runs between pairs.
        for (unsigned stage = 0; stage < stageCount_; ++stage) {
            const auto& from = chain[stage * 2];
            const auto& to = chain[stage * 2 + 1];
            zimg_filter_graph* graph = zimg_filter_graph_build(&from, &to, &builder);
            size_t temporarySize = 0;
            if (!graph || zimg_filter_graph_get_tmp_size(graph, &temporarySize) != ZIMG_ERROR_SUCCESS) {
                LOG(Logger::Error, "VideoFrameTransformer", "Could not initialize frame transformer: %s",
                    ZimgErrorText().c_str());
                if (graph)
                    zimg_filter_graph_free(graph);
                FreeTiles();
                return false;
            }
            tile->graphs[stage] = std::shared_ptr<zimg_filter_graph>(graph, zimg_filter_graph_free);
            largestTemporary = std::max(largestTemporary, temporarySize);
        }
        tiles_.push_back(std::move(tile));
    }

    // One temporary block for each task, used by every tile the task takes: it stays in that
    // thread's cache from tile to tile.
    auto& temporaries = TaskState().temporaries;
    temporaries.resize(bandPairs);
    for (auto& block : temporaries)
        block.reset(AllocateAligned(largestTemporary));
    if (anyBeyondOwnRows) {
        outputBands_.resize(bandPairs);
        for (auto& band : outputBands_) {
            band.width = internalWidth;
            band.height = bandRows;
            AllocateImageBuffer(p.targetFormat, targetRange, band);
        }
    }

    ready_ = true;
    return true;
}

void VideoFrameTransformer::ProcessFrameTask(TaskContext& context, unsigned taskIndex)
{
    // zimg reports errors by code; the catch keeps anything else from ending the worker thread.
    try {
        for (;;) {
            unsigned tileIndex = 0;
            bool found = ClaimTile(context.ranges[taskIndex], true, tileIndex);
            for (unsigned k = 1; !found && k < context.rangeCount; ++k)
                found = ClaimTile(context.ranges[(taskIndex + k) % context.rangeCount], false, tileIndex);
            if (!found)
                break;
            const FrameTile& tile = *(*context.tiles)[tileIndex];
            const bool intoBand = tile.convertedRows != tile.rows;

            zimg_image_buffer_const input{};
            input.version = kZimgVersion;
            for (int p = 0; p < 4; ++p) {
                const unsigned row = p == 1 || p == 2 ? tile.sourceRow >> context.sourceVerticalShift : tile.sourceRow;
                input.plane[p].data = context.inputPlanes[p]
                    ? context.inputPlanes[p] + size_t(row) * size_t(std::max(context.inputStrides[p], 0))
                    : nullptr;
                input.plane[p].stride = context.inputStrides[p];
                input.plane[p].mask = ZIMG_BUFFER_MAX;
            }
            zimg_image_buffer output{};
            output.version = kZimgVersion;

            for (unsigned stage = 0; stage < tile.stageCount; ++stage) {
                const bool last = stage + 1 == tile.stageCount;
                if (last && intoBand) {
                    const auto& band = (*context.outputBands)[taskIndex];
                    for (int p = 0; p < 4; ++p) {
                        output.plane[p].data = band.data[p];
                        output.plane[p].stride = band.strides[p];
                        output.plane[p].mask = ZIMG_BUFFER_MAX;
                    }
                } else if (last) {
                    for (int p = 0; p < 4; ++p) {
                        const unsigned row = p == 1 || p == 2 ? tile.startRow >> context.targetVerticalShift
                                                              : tile.startRow;
                        output.plane[p].data = context.outputPlanes[p]
                            ? context.outputPlanes[p] + size_t(row) * size_t(std::max(context.outputStrides[p], 0))
                            : nullptr;
                        output.plane[p].stride = context.outputStrides[p];
                        output.plane[p].mask = ZIMG_BUFFER_MAX;
                    }
                } else {
                    const auto& band = (*context.scratch)[size_t(taskIndex) * 2 + (stage % 2)];
                    for (int p = 0; p < 4; ++p) {
                        output.plane[p].data = band.data[p];
                        output.plane[p].stride = band.strides[p];
                        output.plane[p].mask = ZIMG_BUFFER_MAX;
                    }
                }
                if (zimg_filter_graph_process(tile.graphs[stage].get(), &input, &output,
                                              (*context.temporaries)[taskIndex].get(),
                                              nullptr, nullptr, nullptr, nullptr)
                    != ZIMG_ERROR_SUCCESS) {
                    std::lock_guard lock(context.errorMutex);
                    if (!context.failed.exchange(true))
                        context.error = ZimgErrorText();
                    break;
                }
                if (last && intoBand) {
                    const auto& band = (*context.outputBands)[taskIndex];
                    CopyRowsToTarget(band.data, band.strides, tile.startRow - tile.firstRow, context.target,
                                     tile.startRow, tile.rows);
                } else if (last && context.copiesToTarget) {
                    CopyRowsToTarget(context.outputPlanes, context.outputStrides, tile.startRow, context.target,
                                     tile.startRow, tile.rows);
                }
                if (!last) {
                    const auto& band = (*context.scratch)[size_t(taskIndex) * 2 + (stage % 2)];
                    ApplyPower(band, tile.convertedRows, tile.exponents[stage]);
                    for (int p = 0; p < 4; ++p) {
                        input.plane[p].data = band.data[p];
                        input.plane[p].stride = band.strides[p];
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        std::lock_guard lock(context.errorMutex);
        if (!context.failed.exchange(true))
            context.error = e.what();
    } catch (...) {
        std::lock_guard lock(context.errorMutex);
        if (!context.failed.exchange(true))
            context.error = "unknown error";
    }
}

bool VideoFrameTransformer::ProcessFrame(const Parameters& newParameters, const Planes& sourcePlanes,
                                         const Strides& sourceStrides, Planes& targetPlanes,
                                         const Strides& targetStrides)
{
    const auto pool = GetThreadPool();
    if (!pool)
        return false;

    std::lock_guard lock(mutex_);
    if (!SetUp(newParameters, sourcePlanes, sourceStrides, targetPlanes, targetStrides))
        return false;

    const auto& p = parameters_;
    const auto sourceDescriptor = GetPixelFormatDescriptor(p.sourceFormat);
    const auto targetDescriptor = GetPixelFormatDescriptor(p.targetFormat);
    const int sourcePlaneCount = std::min(sourceDescriptor.planeCount, 3);
    const int targetPlaneCount = std::min(targetDescriptor.planeCount, 3);
    for (int i = 0; i < sourcePlaneCount; ++i) {
        if (!sourcePlanes[i])
            return false;
    }
    for (int i = 0; i < targetPlaneCount; ++i) {
        if (!targetPlanes[i])
            return false;
    }

    if (sourceIntermediate_.data[0]) {
        for (int i = 0; i < sourcePlaneCount; ++i)
            CopyPlane(sourcePlanes[i], sourceStrides[i], sourceIntermediate_.data[i], sourceIntermediate_.strides[i],
                      p.sourceFormat, p.sourceWidth, p.sourceHeight, i == 0);
    }

    TaskContext context;
    context.tiles = &tiles_;
    context.inputPlanes = sourceIntermediate_.data[0] ? sourceIntermediate_.data : sourcePlanes;
    context.inputStrides = sourceIntermediate_.data[0] ? sourceIntermediate_.strides : sourceStrides;
    context.outputPlanes = targetIntermediate_.data[0] ? targetIntermediate_.data : targetPlanes;
    context.outputStrides = targetIntermediate_.data[0] ? targetIntermediate_.strides : targetStrides;
    context.targetVerticalShift = targetDescriptor.chromaVerticalShift;
    context.sourceVerticalShift = sourceDescriptor.chromaVerticalShift;
    context.scratch = &stageScratch_;
    context.outputBands = &outputBands_;
    context.temporaries = &TaskState().temporaries;
    context.copiesToTarget = targetIntermediate_.data[0] != nullptr;
    // Without a target intermediate the caller's planes are the output, the picture at their origin.
    if (context.copiesToTarget || !outputBands_.empty())
        PlacePicture(targetPlanes, targetStrides, context);

    // The calling thread takes tiles too, so one fewer helper than tiles or cores; a small picture is
    // converted here alone, as waking a worker costs more than its share would.
    const size_t pixels = size_t(targetIntermediate_.width) * targetIntermediate_.height;
    // Each task has its temporary block (and its pair of stage bands), made for the cores there were then.
    const size_t slots = std::min<size_t>(UsableCores(), context.temporaries->size());
    const size_t helpers = std::min(slots > 0 ? slots - 1 : 0, kMostTasks - 1);
    const unsigned taskCount = pixels < kLeastPixelsToShare ? 0u : static_cast<unsigned>(std::min(helpers, tiles_.size() - 1));
    auto& records = TaskState().records;
    while (records.size() < taskCount)
        records.push_back(std::make_shared<ThreadPool::Task>());
    for (unsigned i = 0; i < taskCount; ++i) {
        // The capture fits std::function's inline storage: assigning it allocates nothing.
        records[i]->function = [&context, i] { ProcessFrameTask(context, i); };
    }
    const unsigned tasks = taskCount + 1;
    context.rangeCount = tasks;
    for (unsigned t = 0; t < tasks; ++t) {
        const uint64_t begin = tiles_.size() * t / tasks;
        const uint64_t end = tiles_.size() * (t + 1) / tasks;
        context.ranges[t].store((end << 32) | begin, std::memory_order_relaxed);
    }
    pool->EnqueueBatchOnWorkers(records, taskCount);
    // Bars and picture are disjoint samples, so the bars are filled while the tiles run; then this
    // thread takes tiles too instead of only waiting for the workers to wake.
    const bool boxed = targetIntermediate_.width != p.targetWidth || targetIntermediate_.height != p.targetHeight;
    if (boxed && context.copiesToTarget && targetDescriptor.bitDepth <= 16)
        FillBars(context.target, GetBlackSample(p.targetFormat, GetZimgRange(p.targetColor.videoRange)));
    ProcessFrameTask(context, taskCount);
    for (unsigned i = 0; i < taskCount; ++i)
        records[i]->Wait();
    if (context.failed) {
        LOG(Logger::Error, "VideoFrameTransformer", "Frame conversion failed: %s", context.error.c_str());
        return false;
    }
    return true;
}

void VideoFrameTransformer::PlacePicture(const Planes& targetPlanes, const Strides& targetStrides,
                                         TaskContext& context) const
{
    const auto& p = parameters_;
    const auto d = GetPixelFormatDescriptor(p.targetFormat);
    auto& target = context.target;
    target.planes = targetPlanes;
    target.strides = targetStrides;
    target.planeCount = std::min(d.planeCount, 3);
    target.sampleShift = SampleShift(d);
    target.chromaVerticalShift = d.chromaVerticalShift;
    const unsigned internalWidth = targetIntermediate_.width;
    const unsigned internalHeight = targetIntermediate_.height;
    for (int i = 0; i < target.planeCount; ++i) {
        const bool luma = i == 0;
        const int hs = luma ? 0 : d.chromaHorizontalShift;
        const int vs = luma ? 0 : d.chromaVerticalShift;
        auto& place = target.placement[size_t(i)];
        place = {};
        // Clipped to the caller's plane, whose chroma sizes round up.
        const unsigned planeWidth = CeilShift(p.targetWidth, hs);
        place.planeHeight = CeilShift(p.targetHeight, vs);
        unsigned offsetX = 0;
        unsigned offsetY = 0;
        GetPictureOffset(luma, offsetX, offsetY);
        if (offsetX >= planeWidth || offsetY >= place.planeHeight)
            continue;
        place.offsetX = offsetX;
        place.offsetY = offsetY;
        place.columns = std::min(internalWidth >> hs, planeWidth - offsetX);
        place.rows = std::min(internalHeight >> vs, place.planeHeight - offsetY);
    }
}

std::shared_ptr<VideoFrameBuffer> VideoFrameTransformer::ConvertFrame(const std::shared_ptr<VideoFrameBuffer>& source,
                                                                      int width, int height, PixelFormat format,
                                                                      const VideoColorCharacteristics& color)
{
    if (!source || format < kPixelFormatYUV8_420 || format > kPixelFormatYUV16_444 || width <= 0 || height <= 0)
        return nullptr;
    const int index = (format - 1) % 3;
    const auto subsampling = static_cast<ChromaSubsampling>(index);
    std::shared_ptr<PlanarYUVFrameBuffer> target;
    if (format <= kPixelFormatYUV8_444)
        target = std::make_shared<YUV8FrameBuffer>(width, height, subsampling);
    else
        target = std::make_shared<YUV16FrameBuffer>(width, height, subsampling);
    target->AllocateBuffers();
    target->colorCharacteristics = color;

    Planes sourcePlanes{};
    Strides sourceStrides{};
    Planes targetPlanes{};
    Strides targetStrides{};
    GetFrameSlices(source.get(), sourcePlanes, sourceStrides);
    GetFrameSlices(target.get(), targetPlanes, targetStrides);

    Parameters conversion;
    conversion.sourceWidth = static_cast<uint32_t>(std::max(source->width, 0));
    conversion.sourceHeight = static_cast<uint32_t>(std::max(source->height, 0));
    conversion.targetWidth = static_cast<uint32_t>(width);
    conversion.targetHeight = static_cast<uint32_t>(height);
    conversion.sourceFormat = GetFrameFormat(source->GetFormat());
    conversion.targetFormat = GetFrameFormat(target->GetFormat());
    conversion.sourceColor = source->colorCharacteristics;
    conversion.targetColor = color;
    conversion.scalingMode = VFTPixelFormatDescriptor::kScalingModeStretch;
    conversion.allowApproximateGamma = true;
    // A failed conversion leaves uninitialised planes: hand out no frame rather than garbage.
    if (!ProcessFrame(conversion, sourcePlanes, sourceStrides, targetPlanes, targetStrides))
        return nullptr;
    return target;
}

} // namespace Halvoren
