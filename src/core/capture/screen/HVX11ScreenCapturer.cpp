/*
 * Captures one X11 screen or window through a chain of delayed tasks on videoThread_: a start
 * checks the source, sets up the capturer and posts the first tick, and a live tick takes a frame
 * and posts the next. CaptureFrame answers through OnCaptureResult, which has the picture scaled
 * and handed to the video handler. StartCapture only queues its work while StopCapture waits for
 * its own, and both raise generation_, which queued starts and ticks compare with the number they
 * carry to find out that they are stale. The lists run apart from this and touch no member.
 */
#include "capture/screen/HVX11ScreenCapturer.h"

#include "capture/StreamUtils.h"
#include "capture/screen/DesktopAudioCapture.h"
#include "capture/screen/ScreenCaptureUtils.h"
#include "log/Logger.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/desktop_capture/DesktopAndCursorComposer.h"
#include "rtc/desktop_capture/DesktopCaptureOptions.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/desktop_capture/DesktopWindowList.h"
#include "rtc/desktop_capture/DesktopXDisplay.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "ScreenCapture";
constexpr int kMinimumWindowSize = 64;

// The windows a share may offer: the window manager's list, on screen, passing the window rule;
// untitled ones only when asked for by ID.
RTC::DesktopCapturer::SourceList ShareableWindows(RTC::DesktopXDisplay& display, bool titledOnly)
{
    RTC::DesktopCapturer::SourceList windows;
    RTC::DesktopCapturer::SourceList all;
    RTC::GetWindowList(display, &all, true, false);
    // The title test comes first, so an untitled window costs no X round trips when titles are
    // required.
    for (auto& window : all)
        if ((!titledOnly || !window.title.empty()) && HVX11ScreenCapturer::IsShareableWindow(display, uint32_t(window.id)))
            windows.push_back(std::move(window));
    return windows;
}

} // namespace

HVX11ScreenCapturer::HVX11ScreenCapturer() : videoThread_(RTC::Thread::Create())
{
    videoThread_->SetName("screen-capture-video");
    videoThread_->Start();
}

HVX11ScreenCapturer::~HVX11ScreenCapturer()
{
    // Must come before the thread is stopped, because StopCapture waits for a task to run on it.
    StopCapture();
    videoThread_->Stop();
}

bool HVX11ScreenCapturer::IsSupported()
{
    const auto display = RTC::DesktopCaptureOptions::CreateDefault().x_display();
    return display && display->hasShm() && display->hasComposite() && display->hasXFixes();
}

bool HVX11ScreenCapturer::IsShareableWindow(RTC::DesktopXDisplay& display, uint32_t window)
{
    xcb_connection_t* c = display.connection();
    // Each reply is a heap block that this function has to free. A window destroyed in the
    // meantime gives a null reply, which counts as not shareable and which free accepts.
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // Both limits are inclusive: 64 x 64 passes, 200 x 63 does not.
    const bool shareable = attributes && geometry && !attributes->override_redirect
        && geometry->width >= kMinimumWindowSize && geometry->height >= kMinimumWindowSize;
    std::free(attributes);
    std::free(geometry);
    return shareable;
}

int64_t HVX11ScreenCapturer::FrameIntervalUs(double frameRate)
{
    // The rate is cut to a whole number first: 29.97 becomes 29 and gives 34482 us, while 30 gives
    // 33333. NaN and infinity count as 0, and anything below 1 is raised to 1, so the divisor is
    // never zero and the longest interval is 1000000 us.
    const double whole = std::isfinite(frameRate) ? std::trunc(frameRate) : 0;
    return int64_t(1'000'000 / std::max(whole, 1.0));
}

void HVX11ScreenCapturer::AvailableScreens(ListCompletion completion)
{
    RunList([completion = std::move(completion)] {
        auto capturer = RTC::DesktopCapturer::CreateScreenCapturer(RTC::DesktopCaptureOptions::CreateDefault());
        RTC::DesktopCapturer::SourceList sources;
        if (!capturer || !capturer->GetSourceList(&sources)) {
            completion({}, "No X display to list screens on");
            return;
        }
        SourceList screens;
        for (size_t i = 0; i < sources.size(); ++i)
            screens.emplace_back(int(sources[i].id), "Screen " + std::to_string(i + 1));
        completion(std::move(screens), {});
    });
}

void HVX11ScreenCapturer::AvailableWindows(ListCompletion completion)
{
    RunList([completion = std::move(completion)] {
        const auto display = RTC::DesktopCaptureOptions::CreateDefault().x_display();
        if (!display) {
            completion({}, "No X display to list windows on");
            return;
        }
        SourceList windows;
        for (const auto& window : ShareableWindows(*display, true))
            windows.emplace_back(int(window.id), window.title);
        completion(std::move(windows), {});
    });
}

void HVX11ScreenCapturer::StartCapture(const ScreenshareSettings& settings)
{
    // Types other than 0 (screen) and 1 (window) are dropped before generation_ moves, so a
    // capture already running goes on.
    if (settings.params.sourceType != 0 && settings.params.sourceType != 1)
        return;
    // For example, a start takes number 1 and is queued, a stop raises the count to 2, and the
    // queued start finds that 1 is not 2 and returns. The task keeps its own copy of the settings,
    // as the caller's may be gone when it runs.
    const uint64_t generation = ++generation_;
    videoThread_->PostTask([this, generation, settings] { StartOnVideoThread(generation, settings); });
}

void HVX11ScreenCapturer::StopCapture()
{
    // Before the stop reaches the video thread: a start still queued there sees it is stale.
    ++generation_;
    // A delayed tick can still be queued when this returns; it carries an older number and does
    // nothing.
    videoThread_->BlockingCall([this] { StopOnVideoThread(); });
}

bool HVX11ScreenCapturer::IsCapturing()
{
    return videoThread_->BlockingCall([this] { return capturer_ != nullptr; });
}

void HVX11ScreenCapturer::StartOnVideoThread(uint64_t generation, const ScreenshareSettings& settings)
{
    if (generation != generation_)
        return;
    // The old capture ends before the new source is checked, so a start that fails below leaves
    // nothing running.
    StopOnVideoThread();
    auto options = RTC::DesktopCaptureOptions::CreateDefault();
    const auto display = options.x_display();
    if (!display) {
        LOG(Logger::Error, kCategory, "Failed to start capture: no X display");
        return;
    }
    const auto& video = settings.params.video;
    isWindow_ = settings.params.sourceType == 1;
    std::unique_ptr<RTC::DesktopCapturer> capturer;
    if (isWindow_) {
        // The ID is checked again because the window may have closed or shrunk since it was
        // listed. A miss ends the start without reporting a closed window.
        const auto windows = ShareableWindows(*display, false);
        if (std::none_of(windows.begin(), windows.end(), [&](const auto& w) { return w.id == video.sourceID; }))
            return;
        capturer = RTC::DesktopCapturer::CreateWindowCapturer(options);
    } else {
        capturer = RTC::DesktopCapturer::CreateScreenCapturer(options);
        RTC::DesktopCapturer::SourceList screens;
        if (!capturer || !capturer->GetSourceList(&screens)
            || std::none_of(screens.begin(), screens.end(), [&](const auto& s) { return s.id == video.sourceID; }))
            return;
        if (!settings.params.hideCursor)
            capturer = std::make_unique<RTC::DesktopAndCursorComposer>(std::move(capturer), options);
    }
    if (!capturer || !capturer->SelectSource(video.sourceID)) {
        LOG(Logger::Error, kCategory, "Failed to start capture of source %d", int(video.sourceID));
        return;
    }
    // What OnCaptureResult reads is set before Start, since results may arrive from then on.
    // scaled_ in particular must not be empty, because its size is the divisor that wraps
    // nextScaled_.
    StreamUtils::GetDimensionsForResolution(video.resolution, boxWidth_, boxHeight_);
    intervalUs_ = FrameIntervalUs(video.frameRate);
    windowClosedReported_ = false;
    scaled_.assign(kQueueDepth, {});
    capturer_ = std::move(capturer);
    capturer_->Start(this);
    if (settings.params.captureDesktopAudio) {
        audio_ = std::make_unique<DesktopAudioCapture>();
        audio_->Start([this](const std::vector<uint8_t*>& planes, int format, int rate, int channels, uint64_t mask,
                             int frames, int64_t timeUs) {
            // Looked up for every segment, so a handler set after the start takes effect; with
            // none set the sound is dropped.
            if (auto handler = OnAudioSegment())
                handler(planes, format, rate, channels, mask, frames, timeUs);
        });
    }
    nextTickUs_ = RTC::TimeMicros();
    ScheduleTick(generation);
}

void HVX11ScreenCapturer::StopOnVideoThread()
{
    // Also run at the beginning of each start, so both members may already be null.
    if (audio_) {
        audio_->Stop();
        audio_.reset();
    }
    capturer_.reset();
}

void HVX11ScreenCapturer::ScheduleTick(uint64_t generation)
{
    // A due time that has already passed gives a negative difference, which becomes 0: the tick
    // runs as soon as the thread is free.
    const int64_t delay = std::max<int64_t>(nextTickUs_ - RTC::TimeMicros(), 0);
    videoThread_->PostDelayedTask(
        [this, generation] {
            if (generation != generation_ || !capturer_)
                return;
            capturer_->CaptureFrame();
            // OnCaptureResult sets this flag from inside CaptureFrame. Freeing the capturer there
            // would destroy it while its own call was still on the stack.
            if (windowClosedReported_) {
                capturer_.reset();
                return;
            }
            // Counting from the last due time keeps small delays from adding up, and missed frames
            // are not made up. With an interval of 33333 us and a tick due at 0, a capture
            // finished at 10000 puts the next at 33333; one finished at 50000 puts it at 50000.
            nextTickUs_ = std::max(nextTickUs_ + intervalUs_, RTC::TimeMicros());
            ScheduleTick(generation);
        },
        RTC::TimeDelta::Micros(delay));
}

void HVX11ScreenCapturer::OnCaptureResult(RTC::DesktopCapturer::Result result, std::unique_ptr<RTC::DesktopFrame> frame)
{
    // For a screen a permanent error falls to the test below, which skips the frame and lets the
    // ticks go on.
    if (result == RTC::DesktopCapturer::Result::ERROR_PERMANENT && isWindow_) {
        // The shared window is gone: say so once; the tick drops the capturer once it has returned.
        if (!windowClosedReported_) {
            windowClosedReported_ = true;
            LOG(Logger::Info, kCategory, "The shared window was closed");
            if (auto handler = OnWindowClosed())
                handler();
        }
        return;
    }
    if (result != RTC::DesktopCapturer::Result::SUCCESS || !frame)
        return;
    auto handler = OnVideoFrame();
    if (!handler)
        return;
    // Frames arrive at their final size, as the platform capturer scales them itself.
    auto& buffer = scaled_[nextScaled_];
    // The buffers are used in turn, 0 to 4 and then 0 again, so a frame's memory is written anew
    // five frames later.
    nextScaled_ = (nextScaled_ + 1) % scaled_.size();
    ScreenCaptureUtils::DeliverBGRAInBox(handler, frame->data(), frame->stride(), frame->size().width(),
                                         frame->size().height(), boxWidth_, boxHeight_, buffer);
}

} // namespace Halvoren
