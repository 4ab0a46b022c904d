#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/StreamAudioSegment.h"
#include "capture/StreamCapture.h"
#include "capture/StreamMetadataNotifier.h"
#include "capture/StreamSettings.h"
#include "capture/editor/OVLSource.h"
#include "capture/editor/OVLTypes.h"
#include "threading/ThreadSafeQueue.h"
#include "video/Tessaline.h"
#include "video/VideoFrameTransformer.h"

namespace Halvoren {

class OVLSourceManager;

namespace Stream {

// Publishes an editing application's picture and sound from its shared-memory channels. Five threads
// of its own: a metadata monitor, a video and an audio capture thread that copy frames and segments
// out of the channels into two bounded queues, and a video and an audio processing thread that pace,
// synchronise, convert and hand them to the capture base.
//
// Threads: construction, Init, the notifier calls, export requests and shutdown on the owner's
// thread. Flags (monitor, capturing, processing) are atomics polled once a pass. The queues have
// their own mutexes; a queue element owns its malloc'd buffer, and every path that drops one frees
// it (the queues' drop handlers included). The processing threads share the atomics of the audio
// sync. metadataMutex_ guards the two metadata records. Lock order: notifierMutex_, metadataMutex_,
// a notifier's own; callbacks run with them held and must not call back into the capture.
class OVLCapture : public StreamCapture {
    Q_OBJECT

public:
    explicit OVLCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});
    ~OVLCapture() override;

    void SetSourceManager(std::weak_ptr<OVLSourceManager> manager);
    // True when the source was found and opened and the threads run. A capture runs once: a second
    // Init while it runs is refused.
    bool Init(const OVLStreamSettings& settings);

    void StartSourceMetadataNotifier(const std::function<void(OVLMetadata)>& callback);
    void StartFrameMetadataNotifier(const std::function<void(OVLMetadata)>& callback);
    void StopSourceMetadataNotifier();
    void StopFrameMetadataNotifier();

    void ShutDownCapture() override;
    bool IsCapturing() const override { return capturing_; }
    StreamType GetCaptureType() const override { return StreamType::OVL; }
    BasicStreamSettings GetBasicStreamSettings() const override { return settings_.GetBasicSettings(); }
    StreamSettings* GetStreamSettings() override { return &settings_; }
    bool ShouldEmulateScreencast() const override { return settings_.video.enhanceQuality; }
    bool HasVideoSource() const override { return true; }
    bool HasAudioSource() const override { return true; }
    void SetExportNextFrame() override { exportNextFrame_ = true; }
    void SetExportFrameFileName(const std::string& fileName) override;

    // The control record Init sends, for the settings and the source's metadata.
    static TessalineSync::StreamControlParams MakeControlParams(const OVLStreamSettings& settings,
                                                                 const OVLMetadata& source, double targetFrameRate,
                                                                 StreamAudioChannelLayout layout);

    // Latest mode (frame sync waiting for audio): whether the newest queued frame, received at r with
    // frame time t and the plug-in's mode, replaces the held one. lastSeenR/lastSeenT describe the
    // newest frame looked at before (0 when latest mode has just been entered); intervalUs is the
    // outgoing frame interval.
    static bool TakesLatestFrame(int64_t r, float t, int mode, bool hasHeld, int64_t lastSeenR, float lastSeenT,
                                 int64_t intervalUs);

private:
    void UpdateSourceMetadata(const OVLMetadata& metadata);
    void SendStreamControlParams();
    void LaunchProcessingThreads();
    void TerminateProcessingThreads();
    void MonitorStreamMetadata();
    void CaptureVideo();
    void CaptureAudio();
    void ProcessVideo();
    void ProcessAudio();
    void ProcessVideoFrame(const TessalineSync::VideoFrame& frame, int64_t timestampUs);
    void ProcessAudioSegment(const TessalineSync::AudioSegment& segment, int64_t timestampUs);
    bool ConvertVideoFrameGPU(const TessalineSync::VideoFrame& frame, RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer,
                              VideoColorCharacteristics& color);
    bool ConvertVideoFrameCPU(const TessalineSync::VideoFrame& frame, RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer,
                              VideoColorCharacteristics& color);
    void TargetSize(const TessalineSync::VideoFrame& frame, int& width, int& height) const;
    void BroadcastSourceMetadata();
    void BroadcastFrameMetadata();

    OVLStreamSettings settings_;
    std::weak_ptr<OVLSourceManager> sourceManager_;
    std::unique_ptr<OVLSource> source_;
    bool formatConversionAtSource_ = false;
    std::atomic<double> sourceFrameRate_{0};
    double targetFrameRate_ = 0;
    StreamPixelFormat targetPixelFormat_ = kStreamPixelFormat8Bit420;
    VideoColorCharacteristics targetColor_;
    int audioSampleRate_ = 0;
    StreamAudioChannelLayout audioChannelLayout_ = StreamAudioChannelLayoutUnset;

    std::thread monitorThread_;
    std::atomic<bool> monitorRunning_{false};
    std::mutex monitorWakeMutex_;
    std::condition_variable monitorWake_;
    std::mutex metadataMutex_;
    OVLMetadata sourceMetadata_;
    OVLMetadata frameMetadata_;
    std::mutex notifierMutex_;
    std::unique_ptr<StreamMetadataNotifier<OVLMetadata>> sourceNotifier_;
    std::unique_ptr<StreamMetadataNotifier<OVLMetadata>> frameNotifier_;

    std::thread videoCaptureThread_;
    std::thread audioCaptureThread_;
    std::atomic<bool> capturing_{false};
    ThreadSafeQueue<TessalineSync::VideoFrame> videoQueue_;
    ThreadSafeQueue<TessalineSync::AudioSegment> audioQueue_;
    std::thread videoProcessingThread_;
    std::thread audioProcessingThread_;
    std::atomic<bool> processing_{false};

    bool frameSync_ = true;
    const int audioBufferTargetMs_ = 500;
    std::atomic<bool> audioSyncActive_{false};
    std::atomic<int64_t> newestShownFrameTime_{0};
    std::atomic<int64_t> audioSyncReceiveTime_{0};
    std::atomic<float> audioSyncFrameTime_;
    bool allowApproximateGamma_ = false;
    VideoFrameTransformer transformer_;
    bool gpuConversion_ = true;
    Tessaline::RefCountPtr<Tessaline::Device> device_;
    Tessaline::RefCountPtr<Tessaline::VideoConverter> converter_;
    // The audio processing thread's only.
    std::shared_ptr<StreamAudioSegment> audioSegment_;
    std::atomic<bool> exportNextFrame_{false};
    std::mutex exportMutex_;
    std::string exportFileName_ = "OVLCapture";
};

} // namespace Stream
} // namespace Halvoren
