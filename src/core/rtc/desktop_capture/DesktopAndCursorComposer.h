#pragma once

#include "rtc/desktop_capture/DesktopCapturer.h"

#include <memory>

namespace Halvoren::RTC {

class DesktopXDisplay;

// Draws the pointer (its image from XFixes) into every frame of the capturer it wraps. Thread: as the
// wrapped capturer; the wrapped capturer calls back on the same thread inside CaptureFrame.
class DesktopAndCursorComposer : public DesktopCapturer, private DesktopCapturer::Callback {
public:
    DesktopAndCursorComposer(std::unique_ptr<DesktopCapturer> capturer, const DesktopCaptureOptions& options);
    ~DesktopAndCursorComposer() override;

    void Start(DesktopCapturer::Callback* callback) override;
    void CaptureFrame() override;
    bool GetSourceList(SourceList* sources) override;
    bool SelectSource(SourceId id) override;
    bool FocusOnSelectedSource() override;

private:
    void OnFrameCaptureStart() override;
    void OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame) override;
    void DrawCursor(DesktopFrame& frame);

    const std::unique_ptr<DesktopCapturer> capturer_;
    const std::shared_ptr<DesktopXDisplay> display_;
    DesktopCapturer::Callback* callback_ = nullptr;
};

} // namespace Halvoren::RTC
