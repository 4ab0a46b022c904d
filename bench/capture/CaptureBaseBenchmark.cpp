// The capture base's hot paths, each against the plain work it must not add much to, on the same
// frames in one run:
// - BroadcastVideoFrame of 1080p with a 720p adaptation and a mirrored copy for the preview, against
//   libyuv's I420Scale (box filter) to 720p plus I420Mirror of the 1080p frame (target within 1.2x);
// - background blur of 720p at 30 frames per second (a new mask every frame, as the 33 ms reuse gives
//   at that rate), against the segmentation network's forward pass alone (target within 1.5x), and
//   faster than real time on one core (under 33.3 ms a frame).
// The ratios are printed after the run.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "capture/BackgroundBlurProcessor.h"
#include "capture/SegmentationModel.h"
#include "rtc/video/I420Buffer.h"
#include "support/TestCapture.h"
#include "support/VideoPattern.h"

using namespace Halvoren;

namespace {

// These names both register the benchmarks and look up their times in RatioReporter, so the two
// uses cannot drift apart.
constexpr const char* kBroadcast = "BroadcastVideoFrame/1080p_to_720p_mirrored_preview";
constexpr const char* kLibyuv = "libyuv/I420Scale_720p+I420Mirror_1080p";
constexpr const char* kBlur = "BackgroundBlur/720p30";
constexpr const char* kForward = "SegmentationNetwork/forward";
constexpr double kBroadcastTarget = 1.2;
constexpr double kBlurTarget = 1.5;
constexpr double kRealTimeSeconds = 1.0 / 30.0;

// Builds eight frames up front, so making them stays out of the timed loops, which cycle through
// them. The timestamps run from 0 to 233331 us and start over at 0 with the ninth pass.
std::vector<RTC::VideoFrame> Frames(int width, int height)
{
    std::vector<RTC::VideoFrame> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(RTC::VideoFrame::Builder()
                             .set_video_frame_buffer(Test::GreyRamp(width, height, i * 16))
                             .set_timestamp_us(i * 33333)
                             .build());
    return frames;
}

// Touches the buffer pointer so the compiler must keep the delivery, and adds next to no cost of
// its own.
struct NullSink : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame& frame) override { benchmark::DoNotOptimize(frame.video_frame_buffer().get()); }
};

// Gives the same adaptation at each call, so the scaling work does not change during a run.
struct FixedAdapter : VideoQualityAdaptationSource {
    VideoQualityAdaptation GetAdaptation() override { return {1, 720, 786432}; }
    void ConfigureOutboundBitRate(int32_t) override {}
};

void BM_BroadcastVideoFrame(benchmark::State& state)
{
    const auto frames = Frames(1920, 1080);
    Test::TestCapture capture;
    capture.SetVideoQualityAdapter(std::make_shared<FixedAdapter>());
    // Together with the preview sink this asks for the mirrored copy that I420Mirror stands for in
    // the plain benchmark.
    capture.SetLocalMirroringEnabled(true);
    NullSink preview;
    NullSink published;
    capture.AddRenderSink(&preview);
    capture.AddBroadcastSink(&published, {});
    size_t i = 0;
    for (auto _ : state)
        capture.BroadcastVideoFrame(frames[i++ % frames.size()], false);
    // The sinks are registered by address and, being declared after the capture, are destroyed
    // before it. They must be removed first.
    capture.RemoveSink(&preview);
    capture.RemoveSink(&published);
    // One item is one frame, so the report's items per second reads as frames per second.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_LibyuvScaleMirror(benchmark::State& state)
{
    const auto frames = Frames(1920, 1080);
    size_t i = 0;
    for (auto _ : state) {
        const auto source = frames[i++ % frames.size()].video_frame_buffer()->GetI420();
        // New buffers each frame, as frames in flight need.
        auto scaled = RTC::I420Buffer::Create(1280, 720);
        libyuv::I420Scale(source->DataY(), source->StrideY(), source->DataU(), source->StrideU(), source->DataV(),
                          source->StrideV(), 1920, 1080, scaled->MutableDataY(), scaled->StrideY(),
                          scaled->MutableDataU(), scaled->StrideU(), scaled->MutableDataV(), scaled->StrideV(), 1280,
                          720, libyuv::kFilterBox);
        // Mirrors the full 1080p source and not the scaled picture, so the two libyuv calls are
        // independent and their costs simply add up.
        auto mirrored = RTC::I420Buffer::Create(1920, 1080);
        libyuv::I420Mirror(source->DataY(), source->StrideY(), source->DataU(), source->StrideU(), source->DataV(),
                           source->StrideV(), mirrored->MutableDataY(), mirrored->StrideY(), mirrored->MutableDataU(),
                           mirrored->StrideU(), mirrored->MutableDataV(), mirrored->StrideV(), 1920, 1080);
        // Nothing reads the results, so these keep the compiler from treating the work as unused.
        benchmark::DoNotOptimize(scaled.get());
        benchmark::DoNotOptimize(mirrored.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Blur720p30(benchmark::State& state)
{
    // The setting holds for the whole process. BM_ForwardPass makes the same call, so the ratio
    // compares one OpenCV thread with one, whichever benchmarks are selected.
    cv::setNumThreads(1);
    const auto frames = Frames(1280, 720);
    BackgroundBlurProcessor blur;
    blur.SetEnabled(true);
    blur.SetBlurSigma(40);
    // Zero reuse makes each pass pay for a new mask; a reused one would leave the network out of
    // some passes and make the ratio against the forward pass meaningless.
    blur.SetMaskReuseForTesting(0);
    size_t i = 0;
    for (auto _ : state) {
        const auto out = blur.ProcessFrame(frames[i++ % frames.size()]);
        // i has already moved on, so the input was frame i - 1: after the first pass i is 1 and
        // the input was frame 0. Getting the very same buffer back means nothing was blurred, and
        // the time of such a pass must not enter the ratio.
        if (out.video_frame_buffer() == frames[(i - 1) % frames.size()].video_frame_buffer()) {
            state.SkipWithError("blur passed the frame through: no model");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ForwardPass(benchmark::State& state)
{
    cv::setNumThreads(1);
    const auto* bytes = kSelfieSegmentationONNXModel;
    // The model is parsed once, before the timed loop, from a copy of the embedded bytes.
    cv::dnn::Net net =
        cv::dnn::readNetFromONNX(std::vector<uchar>(bytes, bytes + kSelfieSegmentationONNXModelSize));
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    // A constant input of 1 x 256 x 256 x 3, that is 196608 floats, filled once. Preparing a real
    // frame for the network is therefore no part of the baseline.
    const int shape[] = {1, 256, 256, 3};
    const cv::Mat blob(4, shape, CV_32F, cv::Scalar(0.5));
    for (auto _ : state) {
        net.setInput(blob);
        benchmark::DoNotOptimize(net.forward().data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// UseRealTime() and MinTime(3) become part of the reported run name, and RatioReporter::Find
// spells out that suffix. Change them here and there together, or the lookup finds nothing and the
// ratios are not printed.
BENCHMARK(BM_BroadcastVideoFrame)->Name(kBroadcast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LibyuvScaleMirror)->Name(kLibyuv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Blur720p30)->Name(kBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ForwardPass)->Name(kForward)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Keeps each benchmark's wall time per pass for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Skips failed runs and aggregates such as means, then hands everything on to the console
    // table. The accumulated time is in seconds whatever unit the table shows: 3 s over 400
    // iterations is kept as 0.0075. With repetitions the last one wins.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                timePerPass[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    // Null when the benchmark was filtered out or failed. Otherwise the pointer leads into the map
    // and holds as long as the reporter does.
    const double* Find(const char* name) const
    {
        const auto it = timePerPass.find(std::string(name) + "/min_time:3.000/real_time");
        return it == timePerPass.end() ? nullptr : &it->second;
    }
    std::map<std::string, double> timePerPass;
};

// Prints nothing unless both times are known. For example, 6.5 ms against 5 ms gives 1.300x, which
// misses a target of 1.2. A ratio equal to the target still meets it.
void PrintRatio(const RatioReporter& reporter, const char* ours, const char* plain, double target)
{
    const double* a = reporter.Find(ours);
    const double* b = reporter.Find(plain);
    if (!a || !b)
        return;
    std::printf("%s against %s: %.3fx (target within %.2fx)%s\n", ours, plain, *a / *b, target,
                *a / *b > target ? "  MISSES THE TARGET" : "");
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags, such as the filter, out of argv before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    PrintRatio(reporter, kBroadcast, kLibyuv, kBroadcastTarget);
    PrintRatio(reporter, kBlur, kForward, kBlurTarget);
    // The time is in seconds: 0.025 prints as 25.0 ms and is below 1/30, so faster than real time.
    // A missed target changes the text and not the exit code.
    if (const double* blur = reporter.Find(kBlur))
        std::printf("%s on one core: %.1f ms a frame, %s real time (33.3 ms)\n", kBlur, *blur * 1000,
                    *blur < kRealTimeSeconds ? "faster than" : "SLOWER THAN");
    return 0;
}
