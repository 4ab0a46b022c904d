#include "capture/StreamCapture.h"

#include <algorithm>
#include <cstring>

#include <QMetaObject>
#include <QTimer>
#include <QTimerEvent>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioPlaybackDeviceManager.h"
#include "audio/AudioSegment.h"
#include "audio/AudioUtils.h"
#include "capture/StreamUtils.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "rtc/audio/AudioProcessing.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/video/I420Buffer.h"

namespace Halvoren {

namespace {
const char* kCategory = "StreamCapture";
constexpr int kBlackFrameIntervalMs = 100;
constexpr int kBlackFrameLimit = 30;

// Frees an FFmpeg frame, if one was made, when the scope ends.
struct FrameHolder {
    AVFrame* frame = nullptr;
    ~FrameHolder() { av_frame_free(&frame); }
};
} // namespace

// ---- track sources

StreamCaptureVideoSource::StreamCaptureVideoSource(StreamCapture* capture) : guard_(capture), capture_(capture) {}

bool StreamCaptureVideoSource::is_screencast() const
{
    std::lock_guard lock(mutex_);
    return guard_ && capture_ ? capture_->ShouldEmulateScreencast() : false;
}

void StreamCaptureVideoSource::AddOrUpdateSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink,
                                               const RTC::VideoSinkWants& wants)
{
    std::lock_guard lock(mutex_);
    if (guard_ && capture_)
        capture_->AddBroadcastSink(sink, wants);
}

void StreamCaptureVideoSource::RemoveSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
{
    std::lock_guard lock(mutex_);
    if (guard_ && capture_)
        capture_->RemoveSink(sink);
}

void StreamCaptureVideoSource::ShutDown()
{
    std::lock_guard lock(mutex_);
    capture_ = nullptr;
}

StreamCaptureAudioSource::StreamCaptureAudioSource(StreamCapture* capture) : guard_(capture), capture_(capture)
{
    options_.echo_cancellation = false;
    options_.auto_gain_control = false;
    options_.noise_suppression = false;
    options_.highpass_filter = false;
    options_.stereo_swapping = false;
}

void StreamCaptureAudioSource::AddSink(RTC::AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(mutex_);
    if (guard_ && capture_)
        capture_->AddBroadcastSink(sink);
}

void StreamCaptureAudioSource::RemoveSink(RTC::AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(mutex_);
    if (guard_ && capture_)
        capture_->RemoveSink(sink);
}

RTC::AudioOptions StreamCaptureAudioSource::GetAudioOptions() const
{
    std::lock_guard lock(mutex_);
    return options_;
}

void StreamCaptureAudioSource::SetAudioOptions(const RTC::AudioOptions& options)
{
    std::lock_guard lock(mutex_);
    options_ = options;
}

void StreamCaptureAudioSource::ShutDown()
{
    std::lock_guard lock(mutex_);
    capture_ = nullptr;
}

// ---- lifecycle and settings

StreamCapture::StreamCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : roomDelegate_(std::move(roomDelegate))
    , silenceTimer_(new QTimer(this))
    , captureVolume_(static_cast<float>(AudioUtils::GetDefaultVolumePosition()))
    , playbackVolume_(static_cast<float>(AudioUtils::GetDefaultVolumePosition()))
{
    silenceTimer_->setTimerType(Qt::PreciseTimer);
    InitCapture();
}

StreamCapture::~StreamCapture()
{
    StreamCapture::ShutDownCapture();
}

void StreamCapture::InitCapture()
{
    std::lock_guard lock(captureMutex_);
    if (capturing_)
        return;
    videoSource_ = RTC::make_ref_counted<StreamCaptureVideoSource>(this);
    audioSource_ = RTC::make_ref_counted<StreamCaptureAudioSource>(this);
    disconnect(silenceTimer_, nullptr, this, nullptr);
    connect(silenceTimer_, &QTimer::timeout, this, &StreamCapture::BroadcastSilenceSegment);
    capturing_ = true;
}

void StreamCapture::ShutDownCapture()
{
    std::lock_guard lock(captureMutex_);
    if (!capturing_)
        return;
    capturing_ = false;
    videoSource_->ShutDown();
    audioSource_->ShutDown();
    disconnect(silenceTimer_, nullptr, this, nullptr);
    QMetaObject::invokeMethod(silenceTimer_, &QTimer::stop);
}

bool StreamCapture::IsCapturing() const
{
    return capturing_;
}

void StreamCapture::ApplySettings(const StreamSettings& settings)
{
    InitCapture();
    const BasicStreamSettings basic = settings.GetBasicSettings();
    backgroundBlur_.SetEnabled(basic.video.backgroundBlur != 0);
    backgroundBlur_.SetBlurSigma(basic.video.backgroundBlur);
    RTC::AudioOptions options = GetAudioOptions();
    options.echo_cancellation = basic.type == StreamType::Participant;
    SetAudioOptions(options);
    SetAudioSampleRate(basic.audio.sampleRate);
    SetAudioChannelLayout(basic.audio.channelLayout);
    echoCancellationEnabled_ = basic.audio.enableEchoCancellation;
    if (const auto roomDelegate = RoomDelegate()) {
        // Unique: a capture given its settings again does not hear each change twice.
        connect(roomDelegate.get(), &CaptureRoomDelegate::IsRoomVideoDisabledChanged, this,
                &StreamCapture::OnRoomVideoDisabledChange, Qt::UniqueConnection);
        connect(roomDelegate.get(), &CaptureRoomDelegate::IsRoomAudioDisabledChanged, this,
                &StreamCapture::OnRoomAudioDisabledChange, Qt::UniqueConnection);
        connect(roomDelegate.get(), &CaptureRoomDelegate::IsRoomAudioPlaybackMutedChanged, this,
                &StreamCapture::OnRoomAudioMutedChange, Qt::UniqueConnection);
        connect(roomDelegate.get(), &CaptureRoomDelegate::RoomStreamAudioPlaybackVolumeChanged, this,
                &StreamCapture::OnRoomRenderAudioVolumeChange, Qt::UniqueConnection);
        connect(roomDelegate.get(), &CaptureRoomDelegate::RoomParticipantAudioPlaybackVolumeChanged, this,
                &StreamCapture::OnRoomRenderAudioVolumeChange, Qt::UniqueConnection);
    }
    HandleVideoEnabledChanged();
    Q_EMIT IsVideoCaptureEnabledChanged();
    UpdateSilenceTimer();
    Q_EMIT IsAudioCaptureEnabledChanged();
    Q_EMIT IsAudioPlaybackEnabledChanged();
    OnRoomRenderAudioVolumeChange();
}

// ---- switches

void StreamCapture::SetVideoCaptureEnabled(bool enabled)
{
    if (videoCaptureEnabled_.exchange(enabled) == enabled) {
        HandleVideoEnabledChanged();
        return;
    }
    LOG(Logger::Debug, kCategory, "%s video capture", enabled ? "Enabling" : "Disabling");
    HandleVideoEnabledChanged();
    Q_EMIT IsVideoCaptureEnabledChanged();
}

bool StreamCapture::IsVideoCaptureEnabled(bool ownOnly) const
{
    if (ownOnly)
        return videoCaptureEnabled_;
    const auto roomDelegate = RoomDelegate();
    return videoCaptureEnabled_ && !(roomDelegate && roomDelegate->IsRoomVideoDisabled());
}

void StreamCapture::SetVideoRenderEnabled(bool enabled)
{
    if (videoRenderEnabled_.exchange(enabled) != enabled)
        Q_EMIT IsVideoRenderEnabledChanged();
}

void StreamCapture::SetAudioCaptureEnabled(bool enabled)
{
    if (audioCaptureEnabled_.exchange(enabled) == enabled)
        return;
    LOG(Logger::Debug, kCategory, "%s audio capture", enabled ? "Enabling" : "Disabling");
    UpdateSilenceTimer();
    Q_EMIT IsAudioCaptureEnabledChanged();
}

bool StreamCapture::IsAudioCaptureEnabled(bool ownOnly) const
{
    if (ownOnly)
        return audioCaptureEnabled_;
    const auto roomDelegate = RoomDelegate();
    return audioCaptureEnabled_ && !(roomDelegate && roomDelegate->IsRoomAudioDisabled());
}

void StreamCapture::SetAudioPlaybackEnabled(bool enabled)
{
    if (audioPlaybackEnabled_.exchange(enabled) != enabled)
        Q_EMIT IsAudioPlaybackEnabledChanged();
}

bool StreamCapture::IsAudioPlaybackEnabled(bool ownOnly) const
{
    if (ownOnly)
        return audioPlaybackEnabled_;
    const auto roomDelegate = RoomDelegate();
    return audioPlaybackEnabled_ && !(roomDelegate && roomDelegate->IsRoomAudioPlaybackMuted());
}

void StreamCapture::SetNoiseSuppression(NoiseSuppressionLevel level)
{
    if (noiseSuppression_.exchange(level) != level)
        Q_EMIT NoiseSuppressionChanged();
}

bool StreamCapture::IsSendingVideoAllowed() const
{
    return IsVideoCaptureEnabled(false);
}

bool StreamCapture::IsSendingAudioAllowed() const
{
    return IsAudioCaptureEnabled(false);
}

void StreamCapture::OnRoomVideoDisabledChange()
{
    HandleVideoEnabledChanged();
    Q_EMIT IsVideoCaptureEnabledChanged();
}

void StreamCapture::OnRoomAudioDisabledChange()
{
    UpdateSilenceTimer();
    Q_EMIT IsAudioCaptureEnabledChanged();
}

void StreamCapture::OnRoomAudioMutedChange()
{
    Q_EMIT IsAudioPlaybackEnabledChanged();
}

void StreamCapture::OnRoomRenderAudioVolumeChange()
{
    const auto roomDelegate = RoomDelegate();
    if (!roomDelegate)
        return;
    roomPlaybackVolume_ = GetCaptureType() == StreamType::Participant
                              ? roomDelegate->GetRoomParticipantAudioPlaybackVolume()
                              : roomDelegate->GetRoomStreamAudioPlaybackVolume();
    playbackConverter_.SetVolume(CalculatePlaybackFilterVolume());
}

StreamAudioSampleRate StreamCapture::GetAudioSampleRate() const
{
    std::lock_guard lock(sampleRateMutex_);
    return sampleRate_;
}

void StreamCapture::SetAudioSampleRate(StreamAudioSampleRate rate)
{
    bool changed;
    {
        std::lock_guard lock(sampleRateMutex_);
        changed = rate != sampleRate_;
        sampleRate_ = rate;
    }
    if (changed)
        Q_EMIT SampleRateChanged();
}

StreamAudioChannelLayout StreamCapture::GetAudioChannelLayout() const
{
    std::lock_guard lock(channelLayoutMutex_);
    return channelLayout_;
}

void StreamCapture::SetAudioChannelLayout(StreamAudioChannelLayout layout)
{
    bool changed;
    {
        std::lock_guard lock(channelLayoutMutex_);
        changed = layout != channelLayout_;
        channelLayout_ = layout;
    }
    if (changed)
        Q_EMIT ChannelLayoutChanged();
}

void StreamCapture::SetCaptureVolume(float position)
{
    if (captureVolume_.exchange(position) == position)
        return;
    captureConverter_.SetVolume(position);
    playbackConverter_.SetVolume(CalculatePlaybackFilterVolume());
    Q_EMIT CaptureVolumeChanged();
}

void StreamCapture::SetPlaybackVolume(float position)
{
    if (playbackVolume_.exchange(position) == position)
        return;
    playbackConverter_.SetVolume(CalculatePlaybackFilterVolume());
    Q_EMIT PlaybackVolumeChanged();
}

float StreamCapture::CalculatePlaybackFilterVolume() const
{
    // A capture gain above the default raises local monitoring by as much, a lower one lowers it.
    const float defaultPosition = static_cast<float>(AudioUtils::GetDefaultVolumePosition());
    return std::clamp(playbackVolume_ * roomPlaybackVolume_ + (captureVolume_ - defaultPosition), 0.0f, 1.0f);
}

void StreamCapture::SetVideoQualityAdapter(std::shared_ptr<VideoQualityAdaptationSource> adapter)
{
    std::lock_guard lock(adapterMutex_);
    qualityAdapter_ = std::move(adapter);
}

RTC::AudioOptions StreamCapture::GetAudioOptions() const
{
    RTC::scoped_refptr<StreamCaptureAudioSource> source;
    {
        std::lock_guard lock(captureMutex_);
        source = audioSource_;
    }
    return source ? source->GetAudioOptions() : RTC::AudioOptions();
}

void StreamCapture::SetAudioOptions(const RTC::AudioOptions& options)
{
    RTC::scoped_refptr<StreamCaptureAudioSource> source;
    {
        std::lock_guard lock(captureMutex_);
        source = audioSource_;
    }
    if (source)
        source->SetAudioOptions(options);
}

VideoCodec StreamCapture::GetVideoCodec() const
{
    const VideoCodec own = GetBasicStreamSettings().video.codec;
    if (own != VideoCodec::None)
        return own;
    const bool camera = GetCaptureType() == StreamType::Participant;
    const int fallback = camera ? int(VideoCodec::VP8) : int(VideoCodec::VP9);
    const int stored =
        Configuration::GetPropertyInt(camera ? "UserCameraVideoCodec" : "ContentStreamVideoCodec", fallback);
    return static_cast<VideoCodec>(stored >= 6 ? fallback : stored);
}

AudioCodec StreamCapture::GetAudioCodec() const
{
    const int own = GetBasicStreamSettings().audio.codec;
    if (own != 0)
        return static_cast<AudioCodec>(own);
    if (GetCaptureType() == StreamType::Participant)
        return AudioCodec::Opus;
    const int stored = Configuration::GetPropertyInt("ContentStreamAudioCodec", int(AudioCodec::Opus));
    return stored >= 3 ? AudioCodec::Opus : static_cast<AudioCodec>(stored);
}

// ---- sinks and tracks

void StreamCapture::AddRenderSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
{
    if (!sink)
        return;
    std::lock_guard lock(videoSinkMutex_);
    videoRenderSinks_.push_back(sink);
}

void StreamCapture::AddBroadcastSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink, const RTC::VideoSinkWants& wants)
{
    if (!sink)
        return;
    std::lock_guard lock(videoSinkMutex_);
    videoBroadcaster_.AddOrUpdateSink(sink, wants);
    videoBroadcastSinks_.push_back(sink);
}

void StreamCapture::RemoveSink(RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
{
    if (!sink)
        return;
    std::lock_guard lock(videoSinkMutex_);
    std::erase(videoRenderSinks_, sink);
    if (std::find(videoBroadcastSinks_.begin(), videoBroadcastSinks_.end(), sink) != videoBroadcastSinks_.end()) {
        videoBroadcaster_.RemoveSink(sink);
        std::erase(videoBroadcastSinks_, sink);
    }
}

void StreamCapture::AddRenderSink(RTC::AudioTrackSinkInterface* sink)
{
    if (!sink)
        return;
    std::lock_guard lock(audioSinkMutex_);
    audioRenderSinks_.push_back(sink);
}

void StreamCapture::AddBroadcastSink(RTC::AudioTrackSinkInterface* sink)
{
    if (!sink)
        return;
    std::lock_guard lock(audioSinkMutex_);
    audioBroadcastSinks_.push_back(sink);
}

void StreamCapture::RemoveSink(RTC::AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(audioSinkMutex_);
    std::erase(audioRenderSinks_, sink);
    std::erase(audioBroadcastSinks_, sink);
}

RTC::scoped_refptr<RTC::VideoTrackInterface>
StreamCapture::CreateVideoTrack(const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                const std::string& streamId)
{
    std::lock_guard lock(captureMutex_);
    if (!videoSource_ || !factory)
        return nullptr;
    videoTrack_ = factory->CreateVideoTrack(videoSource_, "video_track_" + streamId);
    if (videoTrack_)
        videoTrack_->set_enabled(true);
    return videoTrack_;
}

RTC::scoped_refptr<RTC::VideoTrackInterface> StreamCapture::GetVideoTrack() const
{
    std::lock_guard lock(captureMutex_);
    return videoTrack_;
}

RTC::scoped_refptr<RTC::AudioTrackInterface>
StreamCapture::CreateAudioTrack(const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                const std::string& streamId)
{
    std::lock_guard lock(captureMutex_);
    if (!audioSource_ || !factory)
        return nullptr;
    audioTrack_ = factory->CreateAudioTrack("audio_track_" + streamId, audioSource_.get());
    if (audioTrack_)
        audioTrack_->set_enabled(true);
    return audioTrack_;
}

RTC::scoped_refptr<RTC::AudioTrackInterface> StreamCapture::GetAudioTrack() const
{
    std::lock_guard lock(captureMutex_);
    return audioTrack_;
}

// ---- video path

void StreamCapture::BroadcastVideoFrame(const RTC::VideoFrame& frame, bool force)
{
    if (!capturing_)
        return;
    if (!force && !IsSendingVideoAllowed())
        return;
    if (frame.color_space()) {
        const VideoColorCharacteristics colour = VideoColorCharacteristics::FromWebRTC(*frame.color_space());
        std::lock_guard lock(colourMutex_);
        if (colour != lastColorCharacteristics_) {
            LOG(Logger::Debug, kCategory, "Video color characteristics changed: %s", colour.GetDescription().c_str());
            lastColorCharacteristics_ = colour;
        }
    }
    const RTC::VideoFrame processed = backgroundBlur_.IsEnabled() ? backgroundBlur_.ProcessFrame(frame) : frame;
    std::shared_ptr<VideoQualityAdaptationSource> adapter;
    {
        std::lock_guard lock(adapterMutex_);
        adapter = qualityAdapter_;
    }

    std::lock_guard lock(videoSinkMutex_);
    if ((force || videoRenderEnabled_) && !videoRenderSinks_.empty()) {
        const RTC::VideoFrame local = localMirroringEnabled_ ? mirrorer_.ProcessFrame(processed) : processed;
        for (auto* sink : videoRenderSinks_)
            sink->OnFrame(local);
    }
    if (videoBroadcastSinks_.empty())
        return;
    const int height = adapter ? adapter->GetAdaptation().height : 0;
    if (height < 1 || !processed.video_frame_buffer()) {
        videoBroadcaster_.OnFrame(processed);
    } else {
        const int width = static_cast<int>(height * (static_cast<double>(processed.width()) / processed.height()));
        const auto scaled = processed.video_frame_buffer()->CropAndScale(0, 0, processed.width(), processed.height(),
                                                                         width, height);
        videoBroadcaster_.OnFrame(RTC::VideoFrame::Builder()
                                      .set_video_frame_buffer(scaled)
                                      .set_timestamp_us(processed.timestamp_us())
                                      .set_rotation(processed.rotation())
                                      .set_color_space(processed.color_space())
                                      .build());
    }
    // Every frame sent reports the stream's own bitrate, scaled or not: the adapter lifts its cap
    // again as soon as somebody watches.
    if (adapter)
        adapter->ConfigureOutboundBitRate(GetBasicStreamSettings().maxBitRate);
}

void StreamCapture::HandleVideoEnabledChanged()
{
    QMetaObject::invokeMethod(this, [this] {
        if (GetBasicStreamSettings().type == StreamType::Participant)
            BroadcastBlackFrame();
        else
            UpdateBlackFrameTimer();
    });
}

void StreamCapture::UpdateBlackFrameTimer()
{
    std::lock_guard lock(blackFrameMutex_);
    const auto roomDelegate = RoomDelegate();
    const bool roomDisabled = roomDelegate && roomDelegate->IsRoomVideoDisabled();
    if (!roomDisabled && videoCaptureEnabled_ && HasVideoSource()) {
        if (blackFrameTimerId_ != -1) {
            killTimer(blackFrameTimerId_);
            blackFrameTimerId_ = -1;
        }
        return;
    }
    if (blackFrameTimerId_ == -1) {
        blackFrameCount_ = 0;
        blackFrameTimerId_ = startTimer(kBlackFrameIntervalMs, Qt::CoarseTimer);
    }
}

void StreamCapture::timerEvent(QTimerEvent* event)
{
    AudioCaptureTarget::timerEvent(event);
    {
        std::lock_guard lock(blackFrameMutex_);
        if (event->timerId() != blackFrameTimerId_ || blackFrameCount_ >= kBlackFrameLimit)
            return;
        ++blackFrameCount_;
    }
    BroadcastBlackFrame();
}

void StreamCapture::BroadcastBlackFrame()
{
    const auto roomDelegate = RoomDelegate();
    const bool roomDisabled = roomDelegate && roomDelegate->IsRoomVideoDisabled();
    if (!roomDisabled && videoCaptureEnabled_ && HasVideoSource())
        return;
    int width = 0;
    int height = 0;
    StreamUtils::GetDimensionsForResolution(GetBasicStreamSettings().video.resolution, width, height);
    if (width == 0 || height == 0)
        return;
    auto buffer = RTC::I420Buffer::Create(width, height);
    if (!buffer)
        return;
    RTC::I420Buffer::SetBlack(buffer.get());
    BroadcastVideoFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(buffer)
                            .set_rotation(RTC::kVideoRotation_0)
                            .set_color_space(VideoColorCharacteristics::BT709().ToWebRTC())
                            .set_timestamp_us(RTC::TimeMicros())
                            .build(),
                        true);
}

// ---- audio path

void StreamCapture::BroadcastAudio(const Stream::AudioSegment& segment, bool force)
{
    AVChannelLayout layout {};
    if (!AudioUtils::GetFFmpegChannelLayout(&layout, static_cast<AudioChannelLayout>(segment.channelMask)) ||
        layout.nb_channels != segment.channelCount) {
        // A source that gives no mask, or one that disagrees with its count: FFmpeg's usual order.
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, segment.channelCount);
    }
    BroadcastAudio(segment.planes, segment.sampleFormat, segment.sampleRate, &layout, "", segment.sampleCount,
                   segment.timestamp, force);
    av_channel_layout_uninit(&layout);
}

void StreamCapture::BroadcastAudio(const std::vector<uint8_t*>& planes, int sampleFormat, int sampleRate,
                                   const AVChannelLayout* layout, const std::string& channelMap, int samples,
                                   int64_t timestampMs, bool force)
{
    if (!capturing_)
        return;
    const bool send = force || IsSendingAudioAllowed();
    // With echo cancellation a block that is not sent is still processed, so the canceller keeps its
    // state.
    if (!send && !echoCancellationEnabled_)
        return;
    FrameHolder converted;
    if (!FilterAudioChunk(kCaptureFilter, planes, sampleFormat, sampleRate, layout, channelMap, samples, converted.frame))
        return;
    ProcessAndSend(converted.frame, timestampMs, send);
    if (!send)
        return;

    const auto roomDelegate = RoomDelegate();
    if (roomDelegate && roomDelegate->IsRoomAudioPlaybackMuted())
        return;
    if (!audioPlaybackEnabled_)
        return;
    {
        std::lock_guard lock(audioSinkMutex_);
        if (audioRenderSinks_.empty())
            return;
    }
    FrameHolder played;
    if (!FilterAudioChunk(kPlaybackFilter, planes, sampleFormat, sampleRate, layout, channelMap, samples, played.frame))
        return;
    SendToAudioSinks(false, reinterpret_cast<const int16_t*>(played.frame->data[0]), played.frame->sample_rate,
                     played.frame->ch_layout.nb_channels, played.frame->nb_samples, timestampMs);
}

void StreamCapture::ProcessAndSend(AVFrame* converted, int64_t timestampMs, bool send)
{
    const int rate = converted->sample_rate;
    const int channels = converted->ch_layout.nb_channels;
    const auto* samples = reinterpret_cast<const int16_t*>(converted->data[0]);
    const size_t count = size_t(converted->nb_samples) * size_t(channels);

    struct Block {
        std::vector<int16_t> samples;
        int64_t timestamp;
    };
    std::vector<Block> blocks;
    if (!echoCancellationEnabled_) {
        if (send)
            blocks.push_back({std::vector<int16_t>(samples, samples + count), timestampMs});
    } else {
        const RTC::AudioOptions options = GetAudioOptions();
        const size_t blockSize = size_t(rate / 100) * size_t(channels);
        std::lock_guard lock(pendingMutex_);
        if (rate != pendingRate_ || channels != pendingChannels_) {
            pending_.clear();
            pendingRate_ = rate;
            pendingChannels_ = channels;
        }
        if (pending_.empty())
            pendingTimestamp_ = timestampMs;
        pending_.insert(pending_.end(), samples, samples + count);
        size_t used = 0;
        while (blockSize > 0 && pending_.size() - used >= blockSize) {
            std::vector<int16_t> block(pending_.begin() + long(used), pending_.begin() + long(used + blockSize));
            RunEchoCancellation(block.data(), rate, channels, pendingTimestamp_, options);
            if (noiseSuppression_ == NoiseSuppressionLevelMaximum)
                noiseSuppressor_.ProcessAudio(block.data(), rate, channels);
            if (send)
                blocks.push_back({std::move(block), pendingTimestamp_});
            used += blockSize;
            pendingTimestamp_ += 10;
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(used));
    }
    if (!send)
        return;
    {
        std::lock_guard lock(silenceMutex_);
        silenceStep_ = timestampMs == lastAudioTimestamp_ ? silenceStep_ + 10 : 10;
        lastAudioTimestamp_ = timestampMs;
    }
    for (const Block& block : blocks)
        SendToAudioSinks(true, block.samples.data(), rate, channels, int(block.samples.size()) / std::max(channels, 1),
                         block.timestamp);
}

bool StreamCapture::FilterAudioChunk(AudioFilterType type, const std::vector<uint8_t*>& planes, int sampleFormat,
                                     int sampleRate, const AVChannelLayout* layout, const std::string& channelMap,
                                     int samples, AVFrame*& output)
{
    if (!layout || av_channel_layout_check(layout) == 0 || samples <= 0 || sampleRate <= 0)
        return false;
    output = av_frame_alloc();
    if (!output) {
        LOG(Logger::Error, kCategory, "Failed to allocate audio frame");
        return false;
    }
    const auto format = static_cast<AVSampleFormat>(sampleFormat);
    const int bytesPerSample = av_get_bytes_per_sample(format);
    if (bytesPerSample <= 0)
        return false;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = layout->nb_channels;
    const size_t needed = planar ? size_t(channels) : 1;
    if (planes.size() < needed || std::any_of(planes.begin(), planes.begin() + long(needed), [](auto* p) { return !p; }))
        return false;

    output->format = sampleFormat;
    output->sample_rate = sampleRate;
    output->nb_samples = samples;
    if (av_channel_layout_copy(&output->ch_layout, layout) < 0) {
        LOG(Logger::Error, kCategory, "Failed to copy audio channel layout");
        return false;
    }
    if (av_frame_get_buffer(output, 0) < 0)
        return false;
    const size_t planeBytes = size_t(bytesPerSample) * size_t(samples) * (planar ? 1 : size_t(channels));
    for (size_t plane = 0; plane < needed; ++plane)
        std::memcpy(output->extended_data[plane], planes[plane], planeBytes);

    const StreamAudioSampleRate streamRate = GetAudioSampleRate();
    const StreamAudioChannelLayout streamLayout = GetAudioChannelLayout();
    const StreamAudioSampleRate targetRate =
        streamRate != StreamAudioSampleRateNone ? streamRate : AudioUtils::GetClosestSupportedSampleRate(sampleRate);
    const StreamAudioChannelLayout targetLayout = streamLayout != StreamAudioChannelLayoutUnset
                                                      ? streamLayout
                                                      : AudioUtils::GetClosestSupportedChannelLayout(layout);
    AudioConverter& converter = type == kCaptureFilter ? captureConverter_ : playbackConverter_;
    const float gain = type == kCaptureFilter ? captureVolume_.load() : CalculatePlaybackFilterVolume();
    return converter.InitFilter(sampleFormat, sampleRate, targetRate, layout, targetLayout, channelMap, gain) &&
           converter.FilterFrame(output);
}

void StreamCapture::RunEchoCancellation(int16_t* samples, int sampleRate, int channels, int64_t timestampMs,
                                        const RTC::AudioOptions& options)
{
    const auto manager = Stream::AudioPlaybackDeviceManager::Instance();
    const auto processor = manager->AudioProcessor();
    if (!processor)
        return;
    using NS = RTC::AudioProcessing::Config::NoiseSuppression;
    const bool echoWanted = options.echo_cancellation.value_or(false);
    const int level = noiseSuppression_;
    const bool suppress = level != NoiseSuppressionLevelOff;
    const NS::Level suppression = level >= 1 && level <= 3 ? static_cast<NS::Level>(level) : NS::kLow;
    const bool transient = level == NoiseSuppressionLevelMaximum;

    RTC::AudioProcessing::Config config = processor->GetConfig();
    if (config.noise_suppression.enabled == suppress && config.noise_suppression.level == suppression &&
        config.transient_suppression.enabled == transient) {
        if (config.echo_canceller.enabled != echoWanted) {
            config.echo_canceller.enabled = echoWanted;
            processor->ApplyConfig(config);
        }
    } else {
        config.noise_suppression.enabled = suppress;
        config.noise_suppression.level = suppression;
        config.transient_suppression.enabled = transient;
        config.echo_canceller.enabled = echoWanted;
        processor->ApplyConfig(config);
    }
    if (transient)
        processor->set_stream_key_pressed(true);
    processor->set_stream_delay_ms(
        echoWanted ? static_cast<int>(RTC::TimeMillis() - timestampMs) + manager->GetOutputDelayMillis() : 0);
    const RTC::AudioProcessing::StreamConfig stream(sampleRate, size_t(channels));
    processor->ProcessStream(samples, stream, stream, samples);
}

void StreamCapture::SendToAudioSinks(bool broadcast, const int16_t* samples, int sampleRate, int channels, int frames,
                                     int64_t timestampMs)
{
    if (broadcast)
        lastSentChannels_ = channels;
    std::lock_guard lock(audioSinkMutex_);
    for (auto* sink : broadcast ? audioBroadcastSinks_ : audioRenderSinks_)
        sink->OnData(samples, 16, sampleRate, size_t(channels), size_t(frames), timestampMs);
}

void StreamCapture::UpdateSilenceTimer()
{
    QMetaObject::invokeMethod(this, [this] {
        std::lock_guard lock(silenceMutex_);
        const auto roomDelegate = RoomDelegate();
        const bool roomDisabled = roomDelegate && roomDelegate->IsRoomAudioDisabled();
        if (!roomDisabled && audioCaptureEnabled_ && HasAudioSource()) {
            silenceTimer_->stop();
            return;
        }
        if (!silenceTimer_->isActive())
            silenceTimer_->start(
                static_cast<int>(std::max<int64_t>(0, lastAudioTimestamp_ + silenceStep_ - RTC::TimeMillis())));
    });
}

void StreamCapture::BroadcastSilenceSegment()
{
    int64_t timestamp;
    {
        std::lock_guard lock(silenceMutex_);
        if (lastAudioTimestamp_ < 1)
            lastAudioTimestamp_ = RTC::TimeMillis();
        lastAudioTimestamp_ += silenceStep_;
        silenceStep_ = 10;
        timestamp = lastAudioTimestamp_;
    }
    BroadcastSilence(timestamp, 10, true);
    // The cadence follows the timestamps, not the timer's drift.
    silenceTimer_->setInterval(static_cast<int>(std::max<int64_t>(0, timestamp + 10 - RTC::TimeMillis())));
}

void StreamCapture::BroadcastSilence(int64_t timestampMs, int durationMs, bool force)
{
    if (!capturing_)
        return;
    if (!force && !IsSendingAudioAllowed())
        return;
    const StreamAudioSampleRate streamRate = GetAudioSampleRate();
    const int rate = streamRate != StreamAudioSampleRateNone ? streamRate : 48000;
    int channels = AudioUtils::GetChannelCountForLayout(GetAudioChannelLayout());
    // Without a layout the stream keeps the channel count it last sent (stereo before any): a block
    // of no channels would carry no time at all.
    if (channels < 1)
        channels = lastSentChannels_;
    const int frames = durationMs * rate / 1000;
    const std::vector<int16_t> zeros(size_t(frames) * size_t(channels), 0);
    std::lock_guard lock(audioSinkMutex_);
    for (auto* sink : audioBroadcastSinks_)
        sink->OnData(zeros.data(), 16, rate, size_t(channels), size_t(frames), timestampMs);
}

} // namespace Halvoren
