#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "capture/device/CameraCaptureSession.h"

namespace Halvoren {

// Starts and stops one camera for the device capture and forwards its frames. The caller's thread
// starts and stops; frames arrive on the session's thread, dropped once capturing was switched off.
class VideoCaptureImpl {
public:
    using FrameCallback = std::function<void(const RTC::VideoFrame&)>;

    VideoCaptureImpl();
    ~VideoCaptureImpl();

    // False, with nothing started, when no camera has that identifier.
    bool StartCapture(int width, int height, double frameRate, int deviceIdentifier, FrameCallback callback);
    void StopCapture();
    bool CaptureStarted() const { return isCapturing_->load(); }
    void SetExportNextFrame() {}
    void SetExportFrameFileName(const std::string&) {}

private:
    std::shared_ptr<std::atomic<bool>> isCapturing_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<CameraCaptureSession> session_;
};

} // namespace Halvoren
