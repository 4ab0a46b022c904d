// A 1920x1080 screen shared at 30 frames a second, grabbed and converted to I420: through our
// facade (the X11 capturer, swscale per frame) and through FFmpeg's x11grab with one cached swscale
// context, on the same Xvfb screen. Each iteration is one frame; its time is the process's CPU time
// spent for it (every thread), so the figure is CPU per frame, not the frame interval. The ratio is
// printed at the end against its target. Without a 1920x1080 X display the program runs itself again
// under run-under-xvfb.sh.
#include "capture/screen/ScreenCaptureImpl.h"
#include "capture/screen/HVX11ScreenCapturer.h"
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

void BM_ScreenShareFacade(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable arrived;
    int frames = 0;
    bool rightSize = true;
    ScreenCaptureImpl facade;
    if (!facade.UsesX11Capturer()) {
        state.SkipWithError("the X server lacks XShm, XComposite or XFixes");
        return;
    }
    auto screens = facade.GetAvailableScreens();
    screens.waitForFinished();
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
        arrived.wait(lock, [&] { return frames > 0; });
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

int main(int argc, char** argv)
{
    if (ScreenSize() != std::pair{kWidth, kHeight}) {
        if (std::getenv("HALVOREN_SCREEN_BENCHMARK_CHILD")) {
            std::fprintf(stderr, "no %dx%d X display\n", kWidth, kHeight);
            return 1;
        }
        setenv("HALVOREN_SCREEN_BENCHMARK_CHILD", "1", 1);
        std::vector<char*> arguments{const_cast<char*>(HALVOREN_XVFB_RUN), const_cast<char*>("--screen"),
                                     const_cast<char*>("1920x1080"), const_cast<char*>("/proc/self/exe")};
        std::string self(4096, '\0');
        const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (length > 0) {
            self.resize(size_t(length));
            arguments[3] = self.data();
        }
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(HALVOREN_XVFB_RUN, arguments.data());
        std::perror("run-under-xvfb.sh");
        return 1;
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
    return 0;
}
