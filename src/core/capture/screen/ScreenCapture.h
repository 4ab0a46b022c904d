#pragma once

#include "audio/AudioCapturer.h"
#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "rtc/video/VideoFrame.h"

#include <QFuture>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace Halvoren {

class ScreenCaptureImpl;

namespace Stream {

enum ScreenshareSource : int32_t { kScreenshareSourceScreen = 0, kScreenshareSourceWindow = 1 };

class ScreenCaptureInterface : public StreamCapture {
    Q_OBJECT

public:
    using StreamCapture::StreamCapture;

    virtual bool Init(ScreenshareSettings settings) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual QFuture<std::vector<std::pair<int, std::string>>> GetAvailableSources(ScreenshareSource source) = 0;

Q_SIGNALS:
    // The shared window went away: whoever owns the stream ends it (on its own thread).
    void EndRequested(const std::string& streamId);
};

// A screen or window share: the newest captured picture, sent again at the share's frame rate on a
// timer of the room delegate's thread, so a still screen keeps its stream alive; sound from the
// desktop or from a microphone.
// Threads: the object lives on the delegate's thread, where the timer runs OnFrameRequest. Pictures
// arrive on the capturer's thread and audio on its audio thread. frameMutex_ guards lastFrame_
// and is held while a picture is broadcast.
class ScreenCapture : public ScreenCaptureInterface {
    Q_OBJECT

public:
    // With no delegate (listing sources only) there is no timer. The factory picks the platform
    // capturer when empty (tests hand in their own).
    ScreenCapture(std::weak_ptr<CaptureRoomDelegate> delegate, std::string streamId,
                  std::function<std::unique_ptr<ScreenCaptureImpl>()> capturerFactory = {});
    ~ScreenCapture() override;

    void ShutDownCapture() override;
    bool IsCapturing() const override { return capturing_; }
    StreamType GetCaptureType() const override { return StreamType::Screenshare; }
    BasicStreamSettings GetBasicStreamSettings() const override;
    StreamSettings* GetStreamSettings() override { return &settings_; }
    // The share's quality switch: the picture is sent as screen content.
    bool ShouldEmulateScreencast() const override { return settings_.params.video.enhanceQuality; }
    bool HasVideoSource() const override { return true; }
    bool HasAudioSource() const override;
    void SetExportNextFrame() override {}
    void SetExportFrameFileName(const std::string&) override {}

    bool Init(ScreenshareSettings settings) override;
    void SetEnabled(bool enabled) override;
    QFuture<std::vector<std::pair<int, std::string>>> GetAvailableSources(ScreenshareSource source) override;

    const std::string& GetStreamID() const { return streamId_; }
    // The timer's period for a frame rate: 1000 / rate ms, never slower than one frame a second.
    static int FrameRequestIntervalMs(double frameRate);

public Q_SLOTS:
    void OnFrameRequest();

private:
    void ShutDownInternal();

    std::unique_ptr<ScreenCaptureImpl> capturer_;
    Stream::AudioCapturer audioCapturer_;
    std::atomic<bool> capturing_{false};
    ScreenshareSettings settings_;
    const std::string streamId_;
    std::shared_ptr<QTimer> timer_;
    std::mutex frameMutex_;
    std::optional<RTC::VideoFrame> lastFrame_;
};

} // namespace Stream
} // namespace Halvoren
