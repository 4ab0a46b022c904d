#pragma once

#include "audio/AudioSegment.h"
#include "capture/StreamSettings.h"
#include "capture/screen/HVScreenCapturer.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/desktop_capture/DesktopCapturer.h"
#include "video/Tessaline.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <mutex>

namespace Halvoren::RTC {
class VideoFrame;
class VideoFrameBuffer;
class VideoFrameBufferPool;
}

namespace Halvoren {

// The platform screen capture behind a screen or window share: lists screens and windows, runs one
// capturer, turns what it delivers into frames of the stream's pixel format (through the converter
// when the settings ask for it, falling back to swscale frame by frame) and its sound into audio
// segments, and reports a shared window that went away.
// Threads: Start, Stop, the lists and destruction from the owner. Frames arrive on the capturer's
// video thread (or the shared capture thread), audio on its audio thread. videoMutex_ guards the
// converter, the device and the video callback; audioMutex_ the audio callback, so a restart never
// swaps a handler while a block of the previous capture is being handed on.
class ScreenCaptureImpl : public RTC::DesktopCapturer::Callback {
public:
    using SourceList = HVScreenCapturer::SourceList;
    using VideoCallback = std::function<void(const RTC::VideoFrame&)>;
    using AudioCallback = std::function<void(const Stream::AudioSegment&)>;
    using WindowClosedCallback = std::function<void()>;
    using Buffer = RTC::scoped_refptr<RTC::VideoFrameBuffer>;
    using CapturerFactory = std::function<std::shared_ptr<HVScreenCapturer>(RTC::DesktopCapturer::Callback*)>;

    // In a Wayland session the ScreenCast portal's capturer; else the X11 capturer where the server has
    // XShm, XComposite and XFixes; the desktop capturer on the shared thread otherwise.
    ScreenCaptureImpl();
    // With a capturer of the caller's making (tests).
    explicit ScreenCaptureImpl(const CapturerFactory& factory);
    ~ScreenCaptureImpl() override;

    QFuture<SourceList> GetAvailableScreens();
    QFuture<SourceList> GetAvailableWindows();

    void StartCapture(ScreenshareSettings settings, VideoCallback onVideo, AudioCallback onAudio,
                      WindowClosedCallback onWindowClosed);
    void StopCapture();

    // Frames of the desktop capturer (on the shared capture thread).
    void OnCaptureResult(RTC::DesktopCapturer::Result result, std::unique_ptr<RTC::DesktopFrame> frame) override;

    // Conversion of a captured picture with this capture's settings and converter.
    Buffer ConvertVideoFrameGPU(size_t dataSize, const uint8_t* const planes[], const int strides[], int width,
                                int height, uint32_t pixelFormat, const VideoColorCharacteristics& colour);
    Buffer ConvertVideoFrameCPU(size_t dataSize, const uint8_t* const planes[], const int strides[], int width,
                                int height, uint32_t pixelFormat, const VideoColorCharacteristics& colour);

    bool UsesX11Capturer() const { return usesX11Capturer_; }

private:
    QFuture<SourceList> List(bool windows);
    void ReleaseConverter();
    void HandleVideoFrame(uint32_t pixelFormat, int width, int height, size_t dataSize, const uint8_t* const planes[],
                          const int strides[], const VideoColorCharacteristics& colour);
    void ReportWindowClosed();

    std::shared_ptr<HVScreenCapturer> capturer_;
    bool usesX11Capturer_ = false;

    std::mutex videoMutex_;
    ScreenshareSettings settings_;
    Tessaline::RefCountPtr<Tessaline::Device> device_;
    Tessaline::RefCountPtr<Tessaline::VideoConverter> converter_;
    VideoCallback onVideo_;
    WindowClosedCallback onWindowClosed_;
    bool windowClosedReported_ = false;

    // The delivering thread's buffers: frames reuse the memory of frames nobody holds any more.
    std::unique_ptr<RTC::VideoFrameBufferPool> pool_;

    std::mutex audioMutex_;
    AudioCallback onAudio_;
};

} // namespace Halvoren
