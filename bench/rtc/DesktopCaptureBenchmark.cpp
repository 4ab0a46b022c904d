// Screen and window capture on the running X display: run it under tests/support/run-under-xvfb.sh
// (1280x720) or on a desktop. Each iteration is one CaptureFrame, from request to the frame in hand.
#include "rtc/desktop_capture/DesktopAndCursorComposer.h"
#include "rtc/desktop_capture/DesktopCaptureOptions.h"
#include "rtc/desktop_capture/DesktopCapturer.h"
#include "rtc/desktop_capture/DesktopFrame.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Halvoren::RTC;

namespace {

// Times single captures of the full desktop, the desktop with cursor, and one window. Each
// benchmark builds a capturer from default options, selects a source and passes it to Run, which
// registers this sink and calls CaptureFrame once per iteration. The capturer delivers through
// OnCaptureResult, and Run reads the stored result and frame right after CaptureFrame returns, so
// the callback must have run by then. Without an X display the benchmarks skip themselves.
struct Sink : DesktopCapturer::Callback {
    void OnCaptureResult(DesktopCapturer::Result r, std::unique_ptr<DesktopFrame> f) override
    {
        result = r;
        frame = std::move(f);
    }
    // Starts as an error, so a capturer that has not called back by the first check counts as
    // failed and the null frame is not touched.
    DesktopCapturer::Result result = DesktopCapturer::Result::ERROR_PERMANENT;
    std::unique_ptr<DesktopFrame> frame;
};

void Run(benchmark::State& state, DesktopCapturer& capturer)
{
    Sink sink;
    capturer.Start(&sink);
    int64_t bytes = 0;
    for (auto _ : state) {
        capturer.CaptureFrame();
        if (sink.result != DesktopCapturer::Result::SUCCESS) {
            state.SkipWithError("capture failed");
            return;
        }
        // The stride is the bytes from one row to the next, padding included: a stride of 5120
        // over 720 rows adds 3,686,400 bytes.
        bytes += int64_t(sink.frame->stride()) * sink.frame->size().height();
    }
    state.SetBytesProcessed(bytes);
}

// Arguments: shared memory (1) or GetImage (0), updated-region detection on (1) or off (0).
void BM_ScreenCapture(benchmark::State& state)
{
    auto options = DesktopCaptureOptions::CreateDefault();
    if (!options.x_display()) {
        state.SkipWithError("no X display");
        return;
    }
    options.set_use_shared_memory(state.range(0));
    options.set_detect_updated_region(state.range(1));
    auto capturer = DesktopCapturer::CreateScreenCapturer(options);
    capturer->SelectSource(DesktopCapturer::kFullDesktopScreenId);
    Run(state, *capturer);
}
BENCHMARK(BM_ScreenCapture)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_ScreenCaptureWithCursor(benchmark::State& state)
{
    auto options = DesktopCaptureOptions::CreateDefault();
    if (!options.x_display()) {
        state.SkipWithError("no X display");
        return;
    }
    DesktopAndCursorComposer composer(DesktopCapturer::CreateScreenCapturer(options), options);
    composer.SelectSource(DesktopCapturer::kFullDesktopScreenId);
    Run(state, composer);
}
BENCHMARK(BM_ScreenCaptureWithCursor)->Unit(benchmark::kMillisecond);

// A 1280x720 window of our own, read from its Composite pixmap.
void BM_WindowCapture(benchmark::State& state)
{
    auto options = DesktopCaptureOptions::CreateDefault();
    if (!options.x_display()) {
        state.SkipWithError("no X display");
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t background = 0x336699;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1280, 720, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    xcb_map_window(c, window);
    // Waiting for any reply forces a round trip: the server handles one connection's requests in
    // order, so the window is created before the capturer looks it up.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    auto capturer = DesktopCapturer::CreateWindowCapturer(options);
    capturer->SelectSource(window);
    Run(state, *capturer);
    // The capturer goes first, because closing the connection makes the server destroy the window
    // it reads.
    capturer.reset();
    xcb_disconnect(c);
}
BENCHMARK(BM_WindowCapture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
