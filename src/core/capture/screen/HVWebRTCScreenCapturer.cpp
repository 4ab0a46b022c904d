/*
 * Pulls pictures of one screen or window from the desktop capturer at the share's frame rate and
 * leaves their delivery to the callback given at construction. StartCapture builds the capturer
 * and selects its source under mutex_, then registers a timer whose calls land in Tick: the first
 * starts the capturer, later ones ask for a frame. StopCapture takes the timer away before it
 * frees the capturer. The two list requests build source lists of their own and touch no member.
 */
#include "capture/screen/HVWebRTCScreenCapturer.h"

#include "capture/screen/ScreenCaptureThread.h"
#include "log/Logger.h"
#include "rtc/desktop_capture/DesktopAndCursorComposer.h"
#include "rtc/desktop_capture/DesktopCaptureOptions.h"
#include "rtc/desktop_capture/DesktopWindowList.h"

namespace Halvoren {

namespace {
constexpr const char* kCategory = "ScreenCapture";
}

HVWebRTCScreenCapturer::HVWebRTCScreenCapturer(RTC::DesktopCapturer::Callback* callback)
    : callback_(callback)
{
}

HVWebRTCScreenCapturer::~HVWebRTCScreenCapturer()
{
    // A registered timer holds a reference to this object, so destruction begins only once that
    // timer is gone. What can be left here is a capturer from a start that found no matching
    // source.
    StopCapture();
}

void HVWebRTCScreenCapturer::AvailableScreens(ListCompletion completion)
{
    // The work captures only the completion, not this, so the capturer may be destroyed while the
    // list is still being built.
    RunList([completion = std::move(completion)] {
        SourceList screens;
        auto capturer = RTC::DesktopCapturer::CreateScreenCapturer(RTC::DesktopCaptureOptions::CreateDefault());
        RTC::DesktopCapturer::SourceList sources;
        // An untitled screen is named by its position, so the first becomes "Screen 1". With no
        // capturer or a failed query the list goes out empty, and so does the error text.
        if (capturer && capturer->GetSourceList(&sources))
            for (size_t i = 0; i < sources.size(); ++i)
                screens.emplace_back(int(sources[i].id), sources[i].title.empty()
                                                             ? "Screen " + std::to_string(i + 1)
                                                             : sources[i].title);
        completion(std::move(screens), {});
    });
}

void HVWebRTCScreenCapturer::AvailableWindows(ListCompletion completion)
{
    RunList([completion = std::move(completion)] {
        SourceList windows;
        RTC::DesktopCapturer::SourceList sources;
        RTC::GetWindowList(&sources, true, true);
        for (const auto& source : sources)
            windows.emplace_back(int(source.id), source.title);
        completion(std::move(windows), {});
    });
}

void HVWebRTCScreenCapturer::StartCapture(const ScreenshareSettings& settings)
{
    const auto options = [] {
        auto o = RTC::DesktopCaptureOptions::CreateDefault();
        o.set_use_iosurface(true);
        o.set_use_update_notifications(true);
        o.set_detect_updated_region(true);
        return o;
    }();
    std::unique_ptr<RTC::DesktopCapturer> capturer;
    RTC::DesktopCapturer::SourceList sources;
    if (settings.params.sourceType == 1) {
        capturer = RTC::DesktopCapturer::CreateWindowCapturer(options);
        // Same arguments as in AvailableWindows, so an ID offered there is looked up in a list
        // built the same way.
        RTC::GetWindowList(&sources, true, true);
    } else {
        capturer = RTC::DesktopCapturer::CreateScreenCapturer(options);
        if (capturer)
            capturer->GetSourceList(&sources);
        if (capturer && !settings.params.hideCursor)
            capturer = std::make_unique<RTC::DesktopAndCursorComposer>(std::move(capturer), options);
    }
    {
        // The lock ends with this block because Fire below runs Tick on this thread, and Tick
        // takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        capturer_ = std::move(capturer);
        if (!capturer_) {
            LOG(Logger::Error, kCategory, "Failed to create desktop capturer");
            return;
        }
        const auto source = std::find_if(sources.begin(), sources.end(), [&](const auto& s) {
            return s.id == RTC::DesktopCapturer::SourceId(settings.params.video.sourceID);
        });
        // An ID that is no longer listed ends the start before a timer is made; the capturer stays
        // in capturer_ until the next start or stop.
        if (source == sources.end())
            return;
        capturer_->SelectSource(source->id);
    }
    // The timer holds this capturer, so it lives at least until its timer is removed.
    auto self = shared_from_this();
    // Made anew for each start and shared by that timer's calls, so the new capturer is started
    // once. Tick reads and writes it under mutex_.
    auto started = std::make_shared<bool>(false);
    const bool focus = settings.params.focusOnSelectedSource;
    auto timer = std::make_shared<ScreenCaptureTimer>(
        ScreenCaptureTimer::IntervalForFrameRate(settings.params.video.frameRate),
        [self, started, focus] { self->Tick(*started, focus); });
    timer_ = timer;
    ScreenCaptureThread::AddTimer(timer);
    timer->Fire();
}

void HVWebRTCScreenCapturer::StopCapture()
{
    // The capturer holds the timer and the timer's function holds the capturer; this breaks the
    // cycle. The local pointer is declared before the lock, so it is released after the mutex is
    // unlocked.
    auto timer = std::exchange(timer_, nullptr);
    ScreenCaptureThread::RemoveTimer(timer);
    std::lock_guard lock(mutex_);
    capturer_.reset();
}

void HVWebRTCScreenCapturer::Tick(bool& started, bool focus)
{
    std::lock_guard lock(mutex_);
    // Null when this tick got the lock only after StopCapture had freed the capturer.
    if (!capturer_)
        return;
    if (!started) {
        // The first tick runs on the starting thread and only starts the capturer.
        capturer_->Start(callback_);
        if (focus)
            capturer_->FocusOnSelectedSource();
        started = true;
        return;
    }
    capturer_->CaptureFrame();
}

} // namespace Halvoren
