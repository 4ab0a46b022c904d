#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/StreamAudioSegment.h"
#include "capture/StreamCapture.h"
#include "capture/StreamMetadataNotifier.h"
#include "capture/StreamSettings.h"
#include "capture/ndi/NDIDriver.h"
#include "capture/ndi/NDIUtils.h"
#include "colour/VideoColorCharacteristics.h"
#include "threading/ThreadSafeQueue.h"
#include "video/Tessaline.h"

namespace Halvoren {

class NDISourceManager;

// What a network source currently sends.
struct NDIMetadata {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    NDIPixelFormat pixelFormat = kNDIPixelFormat8Bit420;
    VideoColorCharacteristics colorCharacteristics;

    bool operator==(const NDIMetadata& other) const = default;
};

namespace Stream {

// Publishes one network source: a receiver on the source named in the settings, pulled through the
// driver's frame synchroniser at a steady rate on the capture thread, which hands frames over two
// bounded queues to a video and an audio thread; video is converted on the GPU converter when asked
// and possible, else on the processor, and both reach the capture base.
// Threads: Init, the notifier calls, export requests and shutdown on the owner's thread; the capture,
// video and audio threads of a running capture. Every frame the driver lends is returned exactly once:
// by the thread that used it, by the queue's drop handler when a full queue discards it, or by the
// capture thread emptying the queues at its end. notifierMutex_ guards the notifier pointer; the
// callback runs on the video thread with it held.
class NDICapture : public StreamCapture {
    Q_OBJECT

public:
    explicit NDICapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});
    ~NDICapture() override;

    void SetSourceManager(std::weak_ptr<NDISourceManager> manager);
    // True when the source was found and its receiver and threads run.
    bool Init(const NDIStreamSettings& settings);
    void TerminateCapture();

    void StartMetadataNotifier(const std::function<void(NDIMetadata)>& callback);
    void StopMetadataNotifier();

    void ShutDownCapture() override;
    bool IsCapturing() const override { return capturing_; }
    StreamType GetCaptureType() const override { return StreamType::NDI; }
    BasicStreamSettings GetBasicStreamSettings() const override { return settings_.GetBasicSettings(); }
    StreamSettings* GetStreamSettings() override { return &settings_; }
    bool ShouldEmulateScreencast() const override { return settings_.video.enhanceQuality; }
    bool HasVideoSource() const override { return true; }
    bool HasAudioSource() const override { return true; }
    void SetExportNextFrame() override { exportNextFrame_ = true; }
    void SetExportFrameFileName(const std::string& fileName) override;

    static NDIMetadata MetadataOf(const HalvorenNDIVideoFrame& frame);

private:
    void Capture();
    void ProcessVideo();
    void ProcessAudio();
    void ProcessVideoFrame(const HalvorenNDIVideoFrame& frame, int64_t timestampUs);
    void ProcessAudioSegment(const HalvorenNDIAudioFrame& frame, int64_t timestampUs);
    RTC::scoped_refptr<RTC::VideoFrameBuffer> ConvertVideoFrameGPU(const HalvorenNDIVideoFrame& frame);
    RTC::scoped_refptr<RTC::VideoFrameBuffer> ConvertVideoFrameCPU(const HalvorenNDIVideoFrame& frame);
    void ScaledSize(const HalvorenNDIVideoFrame& frame, int& width, int& height) const;

    NDIStreamSettings settings_;
    std::weak_ptr<NDISourceManager> sourceManager_;
    const HalvorenNDIDriverTable* driver_ = nullptr;
    void* receiver_ = nullptr;
    void* frameSync_ = nullptr;
    std::thread captureThread_;
    std::atomic<bool> capturing_{false};
    double detectedFrameRate_ = 0;
    std::atomic<double> frameRate_{0};
    int detectedWidth_ = 0;
    int detectedHeight_ = 0;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    NDIPixelFormat outputFormat_ = kNDIPixelFormat8Bit420;
    VideoColorCharacteristics outputColor_;
    int detectedSampleRate_ = 0;
    int sampleRate_ = 0;
    int detectedChannels_ = 0;
    StreamAudioChannelLayout channelLayout_ = StreamAudioChannelLayoutUnset;
    std::thread videoThread_;
    std::thread audioThread_;
    std::atomic<bool> processing_{false};
    ThreadSafeQueue<HalvorenNDIVideoFrame> videoQueue_;
    ThreadSafeQueue<HalvorenNDIAudioFrame> audioQueue_;
    std::mutex notifierMutex_;
    std::unique_ptr<StreamMetadataNotifier<NDIMetadata>> notifier_;
    bool gpuConversion_ = true;
    Tessaline::RefCountPtr<Tessaline::Device> device_;
    Tessaline::RefCountPtr<Tessaline::VideoConverter> converter_;
    // The audio thread's only.
    std::shared_ptr<StreamAudioSegment> audioSegment_;
    std::atomic<bool> exportNextFrame_{false};
    std::mutex exportMutex_;
    std::string exportFileName_ = "NDICapture";
};

} // namespace Stream
} // namespace Halvoren
