#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "audio/AudioCaptureTarget.h"
#include "audio/AudioConverter.h"
#include "audio/FFmpegNoiseSuppressor.h"
#include "capture/BackgroundBlurProcessor.h"
#include "capture/CaptureRoomDelegate.h"
#include "capture/StreamSettings.h"
#include "capture/VideoQualityAdaptation.h"
#include "colour/VideoColorCharacteristics.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/video/VideoBroadcaster.h"
#include "video/VideoMirrorer.h"

class QTimer;
struct AVChannelLayout;
struct AVFrame;

namespace Halvoren {

namespace RTC {
class PeerConnectionFactoryInterface;
}

class StreamCapture;

// The published video track's source: WebRTC's sink requests go to the capture while it is attached,
// and are ignored once the capture shut down or went away. mutex_ guards the capture pointer; it is
// held while calling into the capture, never taken from inside it.
class StreamCaptureVideoSource : public RTC::Notifier<RTC::VideoTrackSourceInterface> {
public:
    explicit StreamCaptureVideoSource(StreamCapture* capture);

    SourceState state() const override { return kLive; }
    bool remote() const override { return false; }
    bool is_screencast() const override;
    std::optional<bool> needs_denoising() const override { return std::nullopt; }
    bool GetStats(RTC::VideoTrackSourceStats*) override { return false; }
    void AddOrUpdateSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink, const RTC::VideoSinkWants& wants) override;
    void RemoveSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink) override;
    void ShutDown();

private:
    mutable std::mutex mutex_;
    QPointer<QObject> guard_;
    StreamCapture* capture_;
};

// The published audio track's source; attached and detached like the video source. The options it
// keeps are the capture's processing choices and are not reported to WebRTC.
class StreamCaptureAudioSource : public RTC::Notifier<RTC::AudioSourceInterface> {
public:
    explicit StreamCaptureAudioSource(StreamCapture* capture);

    SourceState state() const override { return kLive; }
    bool remote() const override { return false; }
    void AddSink(RTC::AudioTrackSinkInterface* sink) override;
    void RemoveSink(RTC::AudioTrackSinkInterface* sink) override;
    const RTC::AudioOptions options() const override { return {}; }
    RTC::AudioOptions GetAudioOptions() const;
    void SetAudioOptions(const RTC::AudioOptions& options);
    void ShutDown();

private:
    mutable std::mutex mutex_;
    QPointer<QObject> guard_;
    StreamCapture* capture_;
    RTC::AudioOptions options_;
};

// The base of every local capture. A source subclass hands each frame to BroadcastVideoFrame and each
// block of audio to BroadcastAudio, from its own thread; the base feeds the local previews (render
// sinks) and the published tracks (broadcast sinks), follows its own and the room's switches, converts
// and processes the audio, and keeps a switched-off stream alive with black frames and silence.
//
// Threads: frames and audio on the sources' threads; switches, volumes and settings from the object's
// thread (the main thread); WebRTC calls the track sources on its own threads. Timers (black frames,
// silence) run on the object's thread only: the switch handlers post their timer work there.
// Locks, never two at once: captureMutex_ (capturing, track sources), videoSinkMutex_ (video sink
// lists; held while a frame is delivered), audioSinkMutex_ (audio sink lists; held while a block is
// delivered), sampleRateMutex_, channelLayoutMutex_, silenceMutex_, blackFrameMutex_, pendingMutex_
// (the capture path's re-blocking buffer). The track sources hold their own lock while they call in.
class StreamCapture : public AudioCaptureTarget {
    Q_OBJECT

public:
    enum AudioFilterType { kCaptureFilter = 0, kPlaybackFilter = 1 };

    explicit StreamCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});
    ~StreamCapture() override;

    void InitCapture();
    virtual void ShutDownCapture();
    virtual bool IsCapturing() const;
    virtual StreamType GetCaptureType() const = 0;
    virtual BasicStreamSettings GetBasicStreamSettings() const = 0;
    virtual StreamSettings* GetStreamSettings() = 0;
    virtual bool ShouldEmulateScreencast() const = 0;
    virtual bool HasVideoSource() const = 0;
    virtual bool HasAudioSource() const = 0;
    virtual void SetExportNextFrame() = 0;
    virtual void SetExportFrameFileName(const std::string& fileName) = 0;

    void ApplySettings(const StreamSettings& settings);

    // Switches; "ownOnly" false also asks the room.
    virtual void SetVideoCaptureEnabled(bool enabled);
    bool IsVideoCaptureEnabled(bool ownOnly = false) const;
    void SetVideoRenderEnabled(bool enabled);
    bool IsVideoRenderEnabled() const { return videoRenderEnabled_; }
    void SetLocalMirroringEnabled(bool enabled) { localMirroringEnabled_ = enabled; }
    bool IsLocalMirroringEnabled() const { return localMirroringEnabled_; }
    virtual void SetAudioCaptureEnabled(bool enabled);
    bool IsAudioCaptureEnabled(bool ownOnly = false) const;
    void SetAudioPlaybackEnabled(bool enabled);
    bool IsAudioPlaybackEnabled(bool ownOnly = false) const;
    void SetNoiseSuppression(NoiseSuppressionLevel level);
    NoiseSuppressionLevel GetNoiseSuppression() const { return noiseSuppression_; }
    bool IsEchoCancellationEnabled() const { return echoCancellationEnabled_; }

    StreamAudioSampleRate GetAudioSampleRate() const override;
    void SetAudioSampleRate(StreamAudioSampleRate rate) override;
    StreamAudioChannelLayout GetAudioChannelLayout() const override;
    void SetAudioChannelLayout(StreamAudioChannelLayout layout) override;

    void SetCaptureVolume(float position);
    float GetCaptureVolume() const { return captureVolume_; }
    void SetPlaybackVolume(float position);
    float GetPlaybackVolume() const { return playbackVolume_; }
    float CalculatePlaybackFilterVolume() const;

    void SetVideoQualityAdapter(std::shared_ptr<VideoQualityAdaptationSource> adapter);
    RTC::AudioOptions GetAudioOptions() const;
    void SetAudioOptions(const RTC::AudioOptions& options);
    BackgroundBlurProcessor& GetBackgroundBlur() { return backgroundBlur_; }

    VideoCodec GetVideoCodec() const;
    AudioCodec GetAudioCodec() const;
    bool IsAudioLossless() const { return GetAudioCodec() == AudioCodec::LPCM; }

    // Sinks. Render sinks get the local (preview, monitoring) media, broadcast sinks what is published.
    // A caller removes its sink before releasing it.
    void AddRenderSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink);
    void AddBroadcastSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink, const RTC::VideoSinkWants& wants);
    void RemoveSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink);
    void AddRenderSink(RTC::AudioTrackSinkInterface* sink);
    void AddBroadcastSink(RTC::AudioTrackSinkInterface* sink);
    void RemoveSink(RTC::AudioTrackSinkInterface* sink);

    // Tracks on the capture's sources, labelled with the stream ID; null without a source.
    RTC::scoped_refptr<RTC::VideoTrackInterface>
    CreateVideoTrack(const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory, const std::string& streamId);
    RTC::scoped_refptr<RTC::VideoTrackInterface> GetVideoTrack() const;
    RTC::scoped_refptr<RTC::AudioTrackInterface>
    CreateAudioTrack(const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory, const std::string& streamId);
    RTC::scoped_refptr<RTC::AudioTrackInterface> GetAudioTrack() const;

    virtual void BroadcastVideoFrame(const RTC::VideoFrame& frame, bool force);
    void BroadcastAudio(const Stream::AudioSegment& segment, bool force) override;
    // Raw planes of any FFmpeg sample format (sampleFormat is an AVSampleFormat), one per channel when
    // planar.
    virtual void BroadcastAudio(const std::vector<uint8_t*>& planes, int sampleFormat, int sampleRate,
                                const AVChannelLayout* layout, const std::string& channelMap, int samples,
                                int64_t timestampMs, bool force);
    // Zeros of the stream's rate and layout to the broadcast sinks.
    void BroadcastSilence(int64_t timestampMs, int durationMs, bool force);

Q_SIGNALS:
    void IsVideoCaptureEnabledChanged();
    void IsVideoRenderEnabledChanged();
    void IsAudioCaptureEnabledChanged();
    void IsAudioPlaybackEnabledChanged();
    void SampleRateChanged();
    void ChannelLayoutChanged();
    void CaptureVolumeChanged();
    void PlaybackVolumeChanged();
    void NoiseSuppressionChanged();

public Q_SLOTS:
    void OnRoomVideoDisabledChange();
    void OnRoomAudioDisabledChange();
    void OnRoomAudioMutedChange();
    void OnRoomRenderAudioVolumeChange();

protected:
    void timerEvent(QTimerEvent* event) override;
    std::shared_ptr<CaptureRoomDelegate> RoomDelegate() const { return roomDelegate_.lock(); }

private:
    void HandleVideoEnabledChanged();
    void UpdateBlackFrameTimer();
    void BroadcastBlackFrame();
    void UpdateSilenceTimer();
    void BroadcastSilenceSegment();
    bool IsSendingVideoAllowed() const;
    bool IsSendingAudioAllowed() const;
    // Converts one block into a new frame at output, which the caller frees, whether or not it succeeded.
    bool FilterAudioChunk(AudioFilterType type, const std::vector<uint8_t*>& planes, int sampleFormat, int sampleRate,
                          const AVChannelLayout* layout, const std::string& channelMap, int samples,
                          AVFrame*& output);
    void RunEchoCancellation(int16_t* samples, int sampleRate, int channels, int64_t timestampMs,
                             const RTC::AudioOptions& options);
    void SendToAudioSinks(bool broadcast, const int16_t* samples, int sampleRate, int channels, int frames,
                          int64_t timestampMs);
    void ProcessAndSend(AVFrame* converted, int64_t timestampMs, bool send);

    const std::weak_ptr<CaptureRoomDelegate> roomDelegate_;

    mutable std::mutex captureMutex_;
    std::atomic<bool> capturing_ {false};
    RTC::scoped_refptr<StreamCaptureVideoSource> videoSource_;
    RTC::scoped_refptr<StreamCaptureAudioSource> audioSource_;
    RTC::scoped_refptr<RTC::VideoTrackInterface> videoTrack_;
    RTC::scoped_refptr<RTC::AudioTrackInterface> audioTrack_;

    std::mutex videoSinkMutex_;
    std::vector<RTC::VideoSinkInterface<RTC::VideoFrame>*> videoRenderSinks_;
    std::vector<RTC::VideoSinkInterface<RTC::VideoFrame>*> videoBroadcastSinks_;
    RTC::VideoBroadcaster videoBroadcaster_;

    std::mutex audioSinkMutex_;
    std::vector<RTC::AudioTrackSinkInterface*> audioRenderSinks_;
    std::vector<RTC::AudioTrackSinkInterface*> audioBroadcastSinks_;

    std::atomic<bool> videoCaptureEnabled_ {true};
    std::atomic<bool> videoRenderEnabled_ {true};
    std::atomic<bool> audioCaptureEnabled_ {true};
    std::atomic<bool> audioPlaybackEnabled_ {false};
    std::atomic<bool> localMirroringEnabled_ {false};
    std::atomic<bool> echoCancellationEnabled_ {false};
    std::atomic<NoiseSuppressionLevel> noiseSuppression_ {NoiseSuppressionLevelMedium};

    mutable std::mutex sampleRateMutex_;
    StreamAudioSampleRate sampleRate_ = StreamAudioSampleRateNone;
    mutable std::mutex channelLayoutMutex_;
    StreamAudioChannelLayout channelLayout_ = StreamAudioChannelLayoutUnset;

    std::mutex colourMutex_;
    VideoColorCharacteristics lastColorCharacteristics_ = UnspecifiedColorCharacteristics();

    std::mutex blackFrameMutex_;
    int blackFrameTimerId_ = -1;
    int blackFrameCount_ = 0;

    std::mutex adapterMutex_;
    std::shared_ptr<VideoQualityAdaptationSource> qualityAdapter_;
    BackgroundBlurProcessor backgroundBlur_;
    VideoMirrorer mirrorer_;

    std::mutex silenceMutex_;
    int64_t lastAudioTimestamp_ = 0;
    int64_t silenceStep_ = 0;
    QTimer* silenceTimer_;
    // The channel count of the last block sent: silence keeps it while the stream's layout is unset.
    std::atomic<int> lastSentChannels_ {2};

    AudioConverter captureConverter_;
    AudioConverter playbackConverter_;
    std::atomic<float> captureVolume_;
    std::atomic<float> playbackVolume_;
    std::atomic<float> roomPlaybackVolume_ {1.0f};
    FFmpegNoiseSuppressor noiseSuppressor_;

    // The converter may hand back more or fewer samples than 10 ms; echo cancellation and noise
    // suppression take exactly 10 ms, so the capture path collects converted samples here and
    // processes them in 10 ms blocks.
    std::mutex pendingMutex_;
    std::vector<int16_t> pending_;
    int pendingRate_ = 0;
    int pendingChannels_ = 0;
    int64_t pendingTimestamp_ = 0;
};

} // namespace Halvoren
