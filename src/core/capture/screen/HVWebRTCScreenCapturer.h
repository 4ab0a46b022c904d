#pragma once

#include "capture/screen/HVScreenCapturer.h"
#include "rtc/desktop_capture/DesktopCapturer.h"

#include <memory>
#include <mutex>

namespace Halvoren {

class ScreenCaptureTimer;

// Captures with the desktop capturer, pulled by a frame timer on the shared screen-capture thread;
// frames go to the callback given at construction (the facade), never to onVideoFrame. No audio.
// Threads: Start/Stop from the owner; list requests run on a thread of their own; ticks on the shared
// thread. mutex_ guards capturer_; a tick holds it while it captures, so Stop (after removing the
// timer) destroys the capturer only when no capture runs.
class HVWebRTCScreenCapturer : public HVScreenCapturer, public std::enable_shared_from_this<HVWebRTCScreenCapturer> {
public:
    explicit HVWebRTCScreenCapturer(RTC::DesktopCapturer::Callback* callback);
    ~HVWebRTCScreenCapturer() override;

    void AvailableScreens(ListCompletion completion) override;
    void AvailableWindows(ListCompletion completion) override;
    void StartCapture(const ScreenshareSettings& settings) override;
    void StopCapture() override;

private:
    void Tick(bool& started, bool focus);

    RTC::DesktopCapturer::Callback* const callback_;
    std::mutex mutex_;
    std::unique_ptr<RTC::DesktopCapturer> capturer_;
    std::shared_ptr<ScreenCaptureTimer> timer_;
};

} // namespace Halvoren
