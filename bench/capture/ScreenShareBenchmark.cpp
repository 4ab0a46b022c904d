// A 1920x1080 screen shared at 30 frames a second, grabbed and converted to I420: through our
// facade (the X11 capturer, swscale per frame) and through FFmpeg's x11grab with one cached swscale
// context, on the same Xvfb screen; and through the facade's Wayland capturer (the portal's), on a
// PipeWire stream of that screen that a GStreamer peer (ximagesrc into pipewiresink) makes, since the
// portal of the headless desktop casts nothing without a DRM render node. Each iteration is one frame;
// its time is the process's CPU time spent for it (every thread; the peer's is its own), so the figure is
// CPU per frame, not the frame interval. The ratios are printed at the end, the first against its
// target. Without a PipeWire daemon the program runs itself again under run-under-sway.sh, and without a
// 1920x1080 X display under run-under-xvfb.sh.
#include "capture/screen/ScreenCaptureImpl.h"
#include "capture/screen/HVPortalScreenCapturer.h"
#include "capture/screen/HVX11ScreenCapturer.h"
#include "support/PipeWireNodeSource.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBuffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <QProcess>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Halvoren;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kTargetRatio = 1.2;
constexpr const char* kOurs = "ScreenShareFacade";
constexpr const char* kFFmpeg = "X11GrabSwscale";
constexpr const char* kPortal = "PortalCapturerPipeWire";

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The X display's root size; 0x0 without one.
std::pair<int, int> ScreenSize()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::pair<int, int> size{0, 0};
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        size = {screen->width_in_pixels, screen->height_in_pixels};
        // Something to look at: bands of colour over the whole screen.
        for (int band = 0; band < 8; ++band) {
            const xcb_window_t window = xcb_generate_id(c);
            const uint32_t colour = 0x102030u * uint32_t(band + 1);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(band * kWidth / 8), 0,
                              kWidth / 8, kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL, &colour);
            xcb_map_window(c, window);
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // The windows stay while the connection lives: it lives as long as the program.
    return size;
}

// One share of the facade's first screen at 1080p, a frame an iteration.
void MeasureFacade(benchmark::State& state, ScreenCaptureImpl& facade)
{
    std::mutex mutex;
    std::condition_variable arrived;
    int frames = 0;
    bool rightSize = true;
    auto screens = facade.GetAvailableScreens();
    screens.waitForFinished();
    if (screens.resultCount() == 0 || screens.result().empty()) {
        state.SkipWithError("no screen to share");
        return;
    }
    ScreenshareSettings settings;
    settings.params.sourceType = 0;
    settings.params.hideCursor = true;
    settings.params.video.sourceID = screens.result().front().first;
    settings.params.video.resolution = k1080p;
    settings.params.video.frameRate = 30;
    settings.params.video.pixelFormat = kStreamPixelFormat8Bit420;
    settings.params.video.colorCharacteristics = VideoColorCharacteristics::BT709();
    facade.StartCapture(
        settings,
        [&](const RTC::VideoFrame& frame) {
            std::lock_guard lock(mutex);
            rightSize = rightSize && frame.width() == kWidth && frame.height() == kHeight
                && frame.video_frame_buffer()->type() == RTC::VideoFrameBuffer::Type::kI420;
            ++frames;
            arrived.notify_all();
        },
        {}, {});
    {
        // The first frame carries the start-up.
        std::unique_lock lock(mutex);
        if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return frames > 0; })) {
            facade.StopCapture();
            state.SkipWithError("no frame arrived");
            return;
        }
    }
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        const int seen = frames;
        const double before = ProcessCpuSeconds();
        arrived.wait(lock, [&] { return frames > seen; });
        state.SetIterationTime(ProcessCpuSeconds() - before);
    }
    facade.StopCapture();
    if (!rightSize)
        state.SkipWithError("frames were not 1920x1080 I420");
}

void BM_ScreenShareFacade(benchmark::State& state)
{
    ScreenCaptureImpl facade;
    if (!facade.UsesX11Capturer()) {
        state.SkipWithError("the X server lacks XShm, XComposite or XFixes");
        return;
    }
    MeasureFacade(state, facade);
}

void BM_PortalCapturerPipeWire(benchmark::State& state)
{
    QProcess peer;
    peer.start(QStringLiteral("gst-launch-1.0"),
               QProcess::splitCommand(QStringLiteral(
                   // Upstream's own buffers (no allocation from pipewiresink's pool, which crashes ximagesrc
                   // and leaves videoconvert buffers of size 0 here), copied into PipeWire's.
                   "ximagesrc use-damage=false show-pointer=false ! video/x-raw,framerate=30/1 ! videoconvert "
                   "! video/x-raw,format=BGRx ! identity drop-allocation=true "
                   "! pipewiresink mode=provide stream-properties=props,node.name=halvoren-bench-screen")));
    uint32_t node = 0;
    for (int tries = 0; tries < 100 && !(node = Test::FindPipeWireNode(QStringLiteral("halvoren-bench-screen")));
         ++tries)
        usleep(100000);
    if (!node) {
        state.SkipWithError("the GStreamer peer made no PipeWire node");
    } else {
        auto facade = Test::MakePipeWireNodeFacade(node, std::make_shared<Test::PipeWireNodeSource::Record>());
        MeasureFacade(state, *facade);
    }
    peer.kill();
    peer.waitForFinished();
}

void BM_X11GrabSwscale(benchmark::State& state)
{
    avdevice_register_all();
    const AVInputFormat* x11grab = av_find_input_format("x11grab");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "framerate", "30", 0);
    av_dict_set(&options, "video_size", "1920x1080", 0);
    av_dict_set(&options, "draw_mouse", "0", 0);
    AVFormatContext* input = nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!x11grab || avformat_open_input(&input, display ? display : ":0", x11grab, &options) < 0) {
        av_dict_free(&options);
        state.SkipWithError("x11grab did not open the display");
        return;
    }
    av_dict_free(&options);
    const AVCodecParameters* parameters = input->streams[0]->codecpar;
    const auto sourceFormat = AVPixelFormat(parameters->format);
    SwsContext* scale = sws_getContext(parameters->width, parameters->height, sourceFormat, kWidth, kHeight,
                                       AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    av_image_alloc(planes, strides, kWidth, kHeight, AV_PIX_FMT_YUV420P, 64);
    AVPacket* packet = av_packet_alloc();
    // As our share: one grab that carries the start-up, then frames at the grabber's own pace.
    av_read_frame(input, packet);
    av_packet_unref(packet);
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        if (av_read_frame(input, packet) < 0) {
            state.SkipWithError("x11grab read failed");
            break;
        }
        // x11grab hands over the packed picture as it is: its rows are width × 4 bytes.
        const uint8_t* const source[4] = {packet->data, nullptr, nullptr, nullptr};
        const int sourceStrides[4] = {parameters->width * 4, 0, 0, 0};
        sws_scale(scale, source, sourceStrides, 0, parameters->height, planes, strides);
        av_packet_unref(packet);
        state.SetIterationTime(ProcessCpuSeconds() - before);
    }
    av_packet_free(&packet);
    av_freep(&planes[0]);
    sws_freeContext(scale);
    avformat_close_input(&input);
}

BENCHMARK(BM_ScreenShareFacade)->Name(kOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_X11GrabSwscale)->Name(kFFmpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_PortalCapturerPipeWire)->Name(kPortal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

// Keeps each benchmark's CPU time per frame for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                cpuPerFrame[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpuPerFrame;
};

} // namespace

// Runs this program again under the wrapper script; returns only when that failed.
int RunUnder(const char* wrapper, std::vector<const char*> wrapperArguments, int argc, char** argv)
{
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(length > 0 ? size_t(length) : 0);
    std::vector<char*> arguments{const_cast<char*>(wrapper)};
    for (const char* argument : wrapperArguments)
        arguments.push_back(const_cast<char*>(argument));
    arguments.push_back(self.empty() ? const_cast<char*>("/proc/self/exe") : self.data());
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(wrapper, arguments.data());
    std::perror(wrapper);
    return 1;
}

int main(int argc, char** argv)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || access((std::string(runtime) + "/pipewire-0").c_str(), F_OK) != 0) {
        if (std::getenv("HALVOREN_SCREEN_BENCHMARK_PIPEWIRE")) {
            std::fprintf(stderr, "no PipeWire daemon\n");
            return 1;
        }
        setenv("HALVOREN_SCREEN_BENCHMARK_PIPEWIRE", "1", 1);
        return RunUnder(HALVOREN_SWAY_RUN, {}, argc, argv);
    }
    // The desktop around PipeWire is not the one measured: the facade is to choose the X11 capturer.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    if (ScreenSize() != std::pair{kWidth, kHeight}) {
        if (std::getenv("HALVOREN_SCREEN_BENCHMARK_CHILD")) {
            std::fprintf(stderr, "no %dx%d X display\n", kWidth, kHeight);
            return 1;
        }
        setenv("HALVOREN_SCREEN_BENCHMARK_CHILD", "1", 1);
        return RunUnder(HALVOREN_XVFB_RUN, {"--screen", "1920x1080"}, argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.cpuPerFrame.find(kOurs);
    const auto theirs = reporter.cpuPerFrame.find(kFFmpeg);
    if (ours != reporter.cpuPerFrame.end() && theirs != reporter.cpuPerFrame.end() && theirs->second > 0) {
        const double ratio = ours->second / theirs->second;
        std::printf("\nCPU per frame: %s %.2f ms, %s %.2f ms: %.3fx (target within %.2fx)%s\n", kOurs,
                    ours->second * 1000, kFFmpeg, theirs->second * 1000, ratio, kTargetRatio,
                    ratio > kTargetRatio ? "  MISSES THE TARGET" : "");
    }
    const auto portal = reporter.cpuPerFrame.find(kPortal);
    if (ours != reporter.cpuPerFrame.end() && portal != reporter.cpuPerFrame.end() && ours->second > 0)
        std::printf("CPU per frame: %s %.2f ms, %.3fx the X11 capturer's\n", kPortal, portal->second * 1000,
                    portal->second / ours->second);
    return 0;
}
