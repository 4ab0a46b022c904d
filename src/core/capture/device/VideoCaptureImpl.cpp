/*
 * Finds a camera by its identifier, runs a capture session on it and forwards the frames while a
 * shared flag is set. Stopping clears the flag first, so frames that still arrive during the stop
 * are dropped.
 */
#include "capture/device/VideoCaptureImpl.h"

#include "capture/device/VideoCaptureDevices.h"
#include "log/Logger.h"

namespace Halvoren {

VideoCaptureImpl::VideoCaptureImpl() : session_(std::make_unique<CameraCaptureSession>()) {}

VideoCaptureImpl::~VideoCaptureImpl()
{
    *isCapturing_ = false;
    session_->StopCapture();
}

bool VideoCaptureImpl::StartCapture(int width, int height, double frameRate, int deviceIdentifier, FrameCallback callback)
{
    const auto device = VideoCaptureDevices::GetDevice(deviceIdentifier);
    if (!device) {
        LOG(Logger::Error, "DeviceCapture", "Failed to start capture: no such index");
        return false;
    }
    *isCapturing_ = true;
    session_->StartCapture(CameraBackend::Current(), *device, width, height, frameRate,
                           [capturing = isCapturing_, callback = std::move(callback)](const RTC::VideoFrame& frame) {
                               if (*capturing && callback)
                                   callback(frame);
                           });
    return true;
}

void VideoCaptureImpl::StopCapture()
{
    *isCapturing_ = false;
    session_->StopCapture();
}

} // namespace Halvoren
