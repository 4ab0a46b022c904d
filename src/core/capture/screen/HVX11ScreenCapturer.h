#pragma once

#include "capture/screen/HVScreenCapturer.h"
#include "rtc/desktop_capture/DesktopCapturer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Halvoren {

namespace RTC {
class DesktopXDisplay;
class Thread;
}

class DesktopAudioCapture;

// The capturer the facade takes on an X server with XShm, XComposite and XFixes: one screen or
// window, pulled on a video thread of its own at the share's frame interval, scaled into the box of
// the share's resolution before the handler sees it, with the desktop's sound when asked. Windows
// that are override-redirect, smaller than 64 pixels either way or untitled are not listed; a shared
// window that goes away is reported through onWindowClosed.
// Threads: Start, Stop and the lists from any thread (a list runs on a thread of its own); starts, stops and every frame run on
// videoThread_, so after Stop returns no frame handler runs. generation_ makes a stop cancel a
// start still waiting on that thread. The members below videoThread_ are touched only on it.
class HVX11ScreenCapturer : public HVScreenCapturer, private RTC::DesktopCapturer::Callback {
public:
    HVX11ScreenCapturer();
    ~HVX11ScreenCapturer() override;

    // True when the default X display has what this capturer needs.
    static bool IsSupported();
    // The window rule of the lists: false for windows too small, override-redirect or gone.
    static bool IsShareableWindow(RTC::DesktopXDisplay& display, uint32_t window);

    void AvailableScreens(ListCompletion completion) override;
    void AvailableWindows(ListCompletion completion) override;
    void StartCapture(const ScreenshareSettings& settings) override;
    void StopCapture() override;
    // Whether a capture runs (its start done and not stopped), after every start and stop asked for
    // before this call.
    bool IsCapturing();

    // The frame interval of a frame rate: 1/⌊rate⌋ s, at least one frame a second.
    static int64_t FrameIntervalUs(double frameRate);
    // How many frames the handler may be given before the capturer waits: the buffers it scales into.
    static constexpr int kQueueDepth = 5;

private:
    void StartOnVideoThread(uint64_t generation, const ScreenshareSettings& settings);
    void StopOnVideoThread();
    void ScheduleTick(uint64_t generation);
    void OnCaptureResult(RTC::DesktopCapturer::Result result, std::unique_ptr<RTC::DesktopFrame> frame) override;

    std::atomic<uint64_t> generation_{0};
    std::unique_ptr<RTC::Thread> videoThread_;

    std::unique_ptr<RTC::DesktopCapturer> capturer_;
    std::unique_ptr<DesktopAudioCapture> audio_;
    bool isWindow_ = false;
    bool windowClosedReported_ = false;
    int boxWidth_ = 0;
    int boxHeight_ = 0;
    int64_t intervalUs_ = 0;
    int64_t nextTickUs_ = 0;
    std::vector<std::vector<uint8_t>> scaled_;
    size_t nextScaled_ = 0;
};

} // namespace Halvoren
