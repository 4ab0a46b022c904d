// The tiled transformer against single-threaded zimg doing the same conversions, with frames per
// second, the speed-up over zimg, the CPU time per frame and the heap allocations made per frame once
// set up; beside them libyuv, named by what it does: the same conversion where libyuv can make it,
// otherwise the nearest work it has, labelled as such.
#include "video/VideoFrameTransformer.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <zimg.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "rtc/base/CpuInfo.h"

// Every heap allocation of the process is counted: the transformer must not allocate per frame.
using Halvoren::Bench::allocationCount;

using namespace Halvoren;

namespace {

using Planes = VideoFrameTransformer::Planes;
using Strides = VideoFrameTransformer::Strides;

// A planar image with 64-byte aligned rows, filled with a gradient so the filters do real work.
struct Image {
    // Each plane gets its own buffer, and every visible sample is written. Chroma sizes are the
    // luma size shifted right, so an odd figure rounds down: with a shift of 1, 1013 rows give
    // 506. The planes point into this object's own storage, so an Image copied by value would
    // still address the original's memory.
    Image(VFTPixelFormat format, unsigned width, unsigned height) : format(format), width(width), height(height)
    {
        const auto d = VideoFrameTransformer::GetPixelFormatDescriptor(format);
        const unsigned bytes = d.sampleType == 0 ? 1 : 2;
        for (int p = 0; p < 3; ++p) {
            const unsigned w = p == 0 ? width : width >> d.chromaHorizontalShift;
            const unsigned h = p == 0 ? height : height >> d.chromaVerticalShift;
            // Strides count bytes, padding included, and are rounded up to a multiple of 64 so
            // that every row starts aligned once the first does: 1000 one-byte samples give (1000
            // + 63) & ~63 = 1024.
            strides[p] = static_cast<int>((w * bytes + 63) & ~63u);
            // Align moves the start forward by up to 63 bytes; the extra 64 keep the last row
            // inside the buffer after that move.
            storage[p].resize(size_t(strides[p]) * h + 64);
            planes[p] = Align(storage[p].data());
            for (unsigned y = 0; y < h; ++y) {
                for (unsigned x = 0; x < w; ++x) {
                    // Values run from 16 to 215, and the 37 per plane sets the planes apart: their
                    // first samples are 16, 53 and 90. Deeper formats get the same level shifted
                    // up, so 215 becomes 215 << 2 = 860 at 10 bits.
                    const unsigned value = 16 + (x + y + 37 * p) % 200;
                    if (bytes == 1)
                        planes[p][size_t(y) * strides[p] + x] = static_cast<unsigned char>(value);
                    else
                        reinterpret_cast<uint16_t*>(planes[p] + size_t(y) * strides[p])[x] =
                            static_cast<uint16_t>(value << (d.bitDepth - 8));
                }
            }
        }
    }
    // Rounds an address up to the next multiple of 64 and leaves an aligned one alone: 0x1001
    // becomes 0x1040. The caller must have allocated the spare bytes.
    static unsigned char* Align(unsigned char* p)
    {
        return reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
    }

    VFTPixelFormat format;
    unsigned width;
    unsigned height;
    std::vector<unsigned char> storage[3];
    Planes planes{};
    Strides strides{};
};

// One row drives three benchmarks, which read the same sizes and formats so that their figures can
// be set side by side. The name is part of the key main looks results up by, so it must be unique
// within the table.
struct Conversion {
    const char* name;
    VFTPixelFormat sourceFormat;
    unsigned sourceWidth, sourceHeight;
    VideoColorCharacteristics sourceColor;
    VFTPixelFormat targetFormat;
    unsigned targetWidth, targetHeight;
    VideoColorCharacteristics targetColor;
    VideoFrameTransformer::ScalingMode mode;
    // libyuv's row: its benchmark name and what it does.
    const char* libyuvName;
    const char* libyuvWork;
};

// Libyuv picks its calls from the formats: an RGB target first, then a 10-bit 4:2:2 source, and
// anything else is taken as 8-bit 4:2:0 on both sides. A row with other formats needs its own
// branch there, and a row with bars needs an 8-bit 4:2:0 target.
const Conversion kConversions[] = {
    {"1080p_420_BT709_to_RGB", kVFTPixelFormatYUV420P8, 1920, 1080, VideoColorCharacteristics::BT709(),
     kVFTPixelFormatRGBP8, 1920, 1080, {ColorSpacePrimaries::BT709, TransferCharacteristic::BT709, LumaChromaMatrix::Identity, VideoRange::Full, std::nullopt}, VFTPixelFormatDescriptor::kScalingModeStretch,
     "Libyuv", "the same conversion (bilinear chroma, as zimg's), to packed RGB and then split into planes"},
    {"2160p_422p10_PQ_to_420_BT709", kVFTPixelFormatYUV422P10, 3840, 2160, {ColorSpacePrimaries::BT2020, TransferCharacteristic::SMPTE_ST2084, LumaChromaMatrix::BT2020_NCL, VideoRange::Limited, std::nullopt},
     kVFTPixelFormatYUV420P8, 3840, 2160, VideoColorCharacteristics::BT709(),
     VFTPixelFormatDescriptor::kScalingModeStretch, "LibyuvRepackOnly",
     "different work: the 10-bit 4:2:2 to 8-bit 4:2:0 repack alone; libyuv has no PQ and no BT.2020 matrix"},
    // DCI 4K into 1080p: 1920 × 1013 between bars.
    {"2160p_420_letterboxed_1080p", kVFTPixelFormatYUV420P8, 4096, 2160, VideoColorCharacteristics::BT709(),
     kVFTPixelFormatYUV420P8, 1920, 1080, VideoColorCharacteristics::BT709(), VFTPixelFormatDescriptor::kScalingModeFit,
     "LibyuvBoxFilter", "the same scale between bars with a box filter; the transformer's and zimg's is bicubic"},
};

// Approximate gamma is allowed here because Zimg below sets the same switch; changing one alone
// would compare different arithmetic.
VideoFrameTransformer::Parameters ParametersOf(const Conversion& c)
{
    VideoFrameTransformer::Parameters p;
    p.sourceWidth = c.sourceWidth;
    p.sourceHeight = c.sourceHeight;
    p.targetWidth = c.targetWidth;
    p.targetHeight = c.targetHeight;
    p.sourceFormat = c.sourceFormat;
    p.targetFormat = c.targetFormat;
    p.sourceColor = c.sourceColor;
    p.targetColor = c.targetColor;
    p.scalingMode = c.mode;
    p.allowApproximateGamma = true;
    return p;
}

// CPU time of every thread of the process: on a busy machine the wall-clock ratio says little, while
// the CPU spent per frame shows what tiling costs over one zimg graph.
double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Turns totals since the two baselines into per-frame figures. Both baselines must be read just
// before the timed loop, or the setup's allocations and CPU time would be spread over the frames.
// The floor of one iteration avoids dividing by zero.
void Report(benchmark::State& state, uint64_t allocationsBefore, double cpuBefore)
{
    // The library divides this count by the measured time, which is wall-clock time because main
    // registers with UseRealTime: 300 iterations in 2 seconds report 150.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms/frame"] =
        (ProcessCpuMilliseconds() - cpuBefore) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocs/frame"] =
        double(allocationCount.load() - allocationsBefore) / double(std::max<int64_t>(state.iterations(), 1));
}

// Limited-range black is luma 16 with both chroma planes at the neutral 128; zeros throughout
// would come out green. One byte a sample and halved chroma sizes tie this to 8-bit 4:2:0.
void FillBlack420(Image& target)
{
    libyuv::SetPlane(target.planes[0], target.strides[0], int(target.width), int(target.height), 16);
    libyuv::SetPlane(target.planes[1], target.strides[1], int(target.width / 2), int(target.height / 2), 128);
    libyuv::SetPlane(target.planes[2], target.strides[2], int(target.width / 2), int(target.height / 2), 128);
}

void Transformer(benchmark::State& state, const Conversion& c)
{
    VideoFrameTransformer::CreateThreadPool();
    Image source(c.sourceFormat, c.sourceWidth, c.sourceHeight);
    Image target(c.targetFormat, c.targetWidth, c.targetHeight);
    VideoFrameTransformer transformer;
    const auto parameters = ParametersOf(c);
    // One untimed frame comes first: it shows whether the conversion works at all, and whatever
    // the transformer sets up on first use stays out of the loop's figures. The same transformer
    // and unchanged parameters then serve every iteration.
    if (!transformer.ProcessFrame(parameters, source.planes, source.strides, target.planes, target.strides)) {
        state.SkipWithError("conversion failed");
        return;
    }
    const uint64_t before = allocationCount.load();
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state) {
        transformer.ProcessFrame(parameters, source.planes, source.strides, target.planes, target.strides);
        benchmark::DoNotOptimize(target.planes[0][0]);
    }
    Report(state, before, cpuBefore);
    VideoFrameTransformer::DestroyThreadPool();
}

// One zimg graph over the whole picture on the calling thread; a fit is a resize into the picture
// rectangle and a copy of it into the black frame, as the transformer does it.
void Zimg(benchmark::State& state, const Conversion& c)
{
    Image source(c.sourceFormat, c.sourceWidth, c.sourceHeight);
    unsigned boxWidth = 0;
    unsigned boxHeight = 0;
    // The picture size comes from the transformer's own helpers in two steps, the scaling mode
    // first and the target format second, so this benchmark need not repeat their rounding.
    VideoFrameTransformer::GetIntermediateImageDimensions(c.sourceWidth, c.sourceHeight, c.targetWidth,
                                                          c.targetHeight, c.mode, boxWidth, boxHeight);
    unsigned internalWidth = 0;
    unsigned internalHeight = 0;
    VideoFrameTransformer::GetInternalImageDimensionsForFormat(c.targetFormat, boxWidth, boxHeight, internalWidth,
                                                               internalHeight);
    // zimg writes here in every case; target is filled only when bars are needed, which is why the
    // loop's last read is from picture.
    Image picture(c.targetFormat, internalWidth, internalHeight);
    Image target(c.targetFormat, c.targetWidth, c.targetHeight);

    zimg_image_format from;
    zimg_image_format to;
    // The defaults overwrite the whole structure, version included, so they have to come before
    // any field is set.
    zimg_image_format_default(&from, ZIMG_API_VERSION);
    zimg_image_format_default(&to, ZIMG_API_VERSION);
    from.width = c.sourceWidth;
    from.height = c.sourceHeight;
    to.width = internalWidth;
    to.height = internalHeight;
    VideoFrameTransformer::SetUpZimgFormat(c.sourceFormat, c.sourceColor, from);
    VideoFrameTransformer::SetUpZimgFormat(c.targetFormat, c.targetColor, to);
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    // Standard white is taken as 100 cd/m², which fixes how the absolute brightness of the PQ row
    // maps into BT.709.
    params.nominal_peak_luminance = 100.0;
    params.allow_approximate_gamma = 1;
    // Lets zimg pick 64-byte vector code where the CPU has it, which needs the planes and the
    // temporary buffer aligned to 64.
    params.cpu_type = ZIMG_CPU_AUTO_64B;
    zimg_filter_graph* graph = zimg_filter_graph_build(&from, &to, &params);
    size_t temporarySize = 0;
    if (!graph || zimg_filter_graph_get_tmp_size(graph, &temporarySize)) {
        state.SkipWithError("zimg graph failed");
        return;
    }
    std::vector<unsigned char> temporary(temporarySize + 64);
    zimg_image_buffer_const input{};
    zimg_image_buffer output{};
    input.version = output.version = ZIMG_API_VERSION;
    for (int p = 0; p < 3; ++p) {
        // ZIMG_BUFFER_MAX as the mask tells zimg that the whole plane is in memory instead of a
        // ring of a few lines, so no line callbacks are needed and the loop passes nulls for them.
        input.plane[p] = {source.planes[p], source.strides[p], ZIMG_BUFFER_MAX};
        output.plane[p] = {picture.planes[p], picture.strides[p], ZIMG_BUFFER_MAX};
    }
    const bool letterbox = internalWidth != c.targetWidth || internalHeight != c.targetHeight;
    // Only a vertical offset exists: the picture is copied from column 0, which suits bars above
    // and below but not at the sides.
    const unsigned offsetY = (c.targetHeight - internalHeight) / 2;
    const uint64_t before = allocationCount.load();
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state) {
        zimg_filter_graph_process(graph, &input, &output, Image::Align(temporary.data()), nullptr, nullptr, nullptr,
                                  nullptr);
        if (letterbox) {
            // Black goes first and the picture over it; the other order would wipe the picture.
            FillBlack420(target);
            for (int p = 0; p < 3; ++p) {
                const unsigned shift = p ? 1 : 0;
                libyuv::CopyPlane(picture.planes[p], picture.strides[p],
                                  target.planes[p] + size_t(offsetY >> shift) * target.strides[p], target.strides[p],
                                  int(internalWidth >> shift), int(internalHeight >> shift));
            }
        }
        benchmark::DoNotOptimize(picture.planes[0][0]);
    }
    Report(state, before, cpuBefore);
    zimg_filter_graph_free(graph);
}

// libyuv doing what its row's label says (Conversion::libyuvWork).
void Libyuv(benchmark::State& state, const Conversion& c)
{
    Image source(c.sourceFormat, c.sourceWidth, c.sourceHeight);
    Image target(c.targetFormat, c.targetWidth, c.targetHeight);
    // Packed R, G, B bytes (libyuv's "RAW") before the split into planes.
    std::vector<unsigned char> packed(size_t(c.targetWidth) * c.targetHeight * 3);
    // libyuv counts 16-bit strides in samples while Image keeps bytes, hence the halving at the
    // call: 7680 bytes are 3840 samples.
    const auto s16 = [&](int p) { return reinterpret_cast<const uint16_t*>(source.planes[p]); };
    // Fills the target width and drops an odd last row: 1920 * 2160 / 4096 is 1012 in integers,
    // already even, and the bar above it is (1080 - 1012) / 2 = 34 rows. Height and offset must be
    // even because the chroma planes use half of each, here 506 and 17.
    const unsigned pictureHeight = (c.targetWidth * c.sourceHeight / c.sourceWidth) & ~1u;
    const unsigned offsetY = ((c.targetHeight - pictureHeight) / 2) & ~1u;
    const uint64_t before = allocationCount.load();
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state) {
        if (c.targetFormat == kVFTPixelFormatRGBP8) {
            // U and V swapped with the VU constants give R, G, B byte order, as libyuv's I420ToRAW does.
            libyuv::I420ToRGB24MatrixFilter(source.planes[0], source.strides[0], source.planes[2], source.strides[2],
                                            source.planes[1], source.strides[1], packed.data(),
                                            int(c.targetWidth * 3), &libyuv::kYvuH709Constants, int(c.targetWidth),
                                            int(c.targetHeight), libyuv::kFilterBilinear);
            libyuv::SplitRGBPlane(packed.data(), int(c.targetWidth * 3), target.planes[0], target.strides[0],
                                  target.planes[1], target.strides[1], target.planes[2], target.strides[2],
                                  int(c.targetWidth), int(c.targetHeight));
        } else if (c.sourceFormat == kVFTPixelFormatYUV422P10) {
            libyuv::I210ToI420(s16(0), source.strides[0] / 2, s16(1), source.strides[1] / 2, s16(2),
                               source.strides[2] / 2, target.planes[0], target.strides[0], target.planes[1],
                               target.strides[1], target.planes[2], target.strides[2], int(c.targetWidth),
                               int(c.targetHeight));
        } else {
            FillBlack420(target);
            libyuv::I420Scale(source.planes[0], source.strides[0], source.planes[1], source.strides[1],
                              source.planes[2], source.strides[2], int(c.sourceWidth), int(c.sourceHeight),
                              target.planes[0] + size_t(offsetY) * target.strides[0], target.strides[0],
                              target.planes[1] + size_t(offsetY / 2) * target.strides[1], target.strides[1],
                              target.planes[2] + size_t(offsetY / 2) * target.strides[2], target.strides[2],
                              int(c.targetWidth), int(pictureHeight), libyuv::kFilterBox);
        }
        benchmark::DoNotOptimize(target.planes[0][0]);
    }
    Report(state, before, cpuBefore);
}

// Collects frames per second by name so the speed-ups can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this as results come in. The run name carries no aggregate suffix, so a
    // median lands on the same key as the single runs before it and replaces them. Failed runs add
    // no entry.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // With repetitions the median stands for the benchmark (it is reported after the runs).
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            const auto it = run.counters.find("fps");
            if (it != run.counters.end())
                fps[run.run_name.str()] = it->second.value;
            const auto cpu = run.counters.find("cpu_ms/frame");
            if (cpu != run.counters.end())
                cpuPerFrame[run.run_name.str()] = cpu->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> fps;
    std::map<std::string, double> cpuPerFrame;
};

} // namespace

// Registration has to come before the run, and the reporter has to outlive it, since the closing
// summary is built from the figures it kept.
int main(int argc, char** argv)
{
    for (const auto& c : kConversions) {
        benchmark::RegisterBenchmark((std::string("Transformer/") + c.name).c_str(), Transformer, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ZimgSingleThread/") + c.name).c_str(), Zimg, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(c.libyuvName) + "/" + c.name).c_str(), Libyuv, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The cores the process may use (taskset), as the transformer counts them.
    const unsigned cores = unsigned(std::max(1, Halvoren::RTC::CpuInfo::DetectNumberOfCores()));
    // The target is printed as a yardstick and not checked: 8 usable cores give 0.8 * 8 = 6.4x,
    // and the exit code doesn't depend on it.
    std::printf("\nTiled transformer against single-threaded zimg, measured on this machine as loaded now "
                "(%u usable cores, target >= %.1fx):\n",
                cores, 0.8 * cores);
    for (const auto& c : kConversions) {
        // UseRealTime appends "/real_time" to the run name, so the key must carry it too, as in
        // "Transformer/1080p_420_BT709_to_RGB/real_time". A benchmark that was filtered out or
        // failed reads as 0.
        const auto find = [&](const std::map<std::string, double>& figures, const std::string& kind) {
            const auto it = figures.find(kind + "/" + c.name + "/real_time");
            return it == figures.end() ? 0.0 : it->second;
        };
        const double tiled = find(reporter.fps, "Transformer");
        const double zimg = find(reporter.fps, "ZimgSingleThread");
        std::printf("  %-30s transformer %7.1f fps  zimg %7.1f fps  ratio %5.2fx  CPU/frame %.2f vs %.2f ms\n", c.name,
                    tiled, zimg, zimg > 0 ? tiled / zimg : 0.0, find(reporter.cpuPerFrame, "Transformer"),
                    find(reporter.cpuPerFrame, "ZimgSingleThread"));
        std::printf("  %-30s %s %7.1f fps: %s\n", "", c.libyuvName, find(reporter.fps, c.libyuvName), c.libyuvWork);
    }
    return 0;
}
