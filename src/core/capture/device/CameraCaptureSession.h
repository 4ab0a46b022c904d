#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QObject>

#include "capture/device/CameraBackend.h"
#include "rtc/video/VideoFrame.h"

namespace Halvoren {

// Where every camera session tells that its capture will start, has started and has stopped, with the
// device; nothing of ours listens, it is there for whoever wants to know. The start signals come on the
// session's thread, the stop signal on the thread that stops the session.
class CaptureSessionNotifications : public QObject {
    Q_OBJECT
public:
    static CaptureSessionNotifications* Default();

Q_SIGNALS:
    void WillStartRunning(const Halvoren::CameraDeviceInfo& device);
    void DidStartRunning(const Halvoren::CameraDeviceInfo& device);
    void DidStopRunning(const Halvoren::CameraDeviceInfo& device);
};

// Drives one camera: after a short, cancellable delay it picks the device's format and interval for
// the requested size and rate, reads frames through FFmpeg (libavdevice) and hands each, converted to
// I420 and fitted into the requested size, to the frame handler.
// Start and Stop from any one thread at a time; setup, reading, conversion and the handler run on the
// session's own thread. mutex guards the pending start, the stop flags and the running device.
class CameraCaptureSession {
public:
    using FrameHandler = std::function<void(const RTC::VideoFrame&)>;

    CameraCaptureSession();
    ~CameraCaptureSession();

    void StartCapture(std::shared_ptr<CameraBackend> backend, CameraDeviceInfo device, int width, int height,
                      double frameRate, FrameHandler handler);
    // Cancels a pending setup and ends a running capture; waits until the session's thread has let go.
    void StopCapture();

private:
    void Run(std::shared_ptr<CameraBackend> backend, CameraDeviceInfo device, int width, int height, double frameRate,
             FrameHandler handler);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread thread_;
    // Set once the device delivers; the stop that ends the capture reports it.
    std::optional<CameraDeviceInfo> running_;
};

} // namespace Halvoren
