#include "room/stream/IncomingStreamAudioHandler.h"

#include <QUuid>

#include "capture/AudioLevelMeterSink.h"
#include "capture/StreamIdentifier.h"
#include "rtc/base/TimeUtils.h"

namespace Halvoren::Stream {

// Hands a remote stream's decoded samples to the GUI while its gate is open.
class IncomingStreamAudioHandler::SampleSink : public RTC::AudioTrackSinkInterface {
public:
    explicit SampleSink(SampleCallback callback) : callback_(std::move(callback)) {}
    void SetGate(bool open) { open_ = open; }
    void OnData(const void* audio, int bitsPerSample, int sampleRate, size_t channels, size_t frames) override
    {
        if (open_)
            callback_(audio, bitsPerSample, sampleRate, channels, frames, RTC::TimeMillis());
    }

private:
    const SampleCallback callback_;
    std::atomic<bool> open_ {false};
};

IncomingStreamAudioHandler::IncomingStreamAudioHandler(std::shared_ptr<const std::atomic<bool>> audioAllowed)
    : audioAllowed_(std::move(audioAllowed))
{
}

IncomingStreamAudioHandler::~IncomingStreamAudioHandler()
{
    ShutDown();
}

bool IncomingStreamAudioHandler::AudioAllowed() const
{
    return !audioAllowed_ || audioAllowed_->load();
}

float IncomingStreamAudioHandler::KindVolume(const AudioTrack& entry) const
{
    return kindVolumes_[entry.isParticipant ? 1 : 0];
}

void IncomingStreamAudioHandler::ApplyVolume(AudioTrack& entry)
{
    if (!entry.track || !entry.track->GetSource())
        return;
    entry.track->GetSource()->SetVolume(muted_ ? 0.0 : KindVolume(entry) * entry.volume);
}

void IncomingStreamAudioHandler::Detach(AudioTrack& entry)
{
    if (!entry.track)
        return;
    if (entry.sampleSink)
        entry.track->RemoveSink(entry.sampleSink.get());
    if (entry.meterSink)
        entry.track->RemoveSink(entry.meterSink.get());
}

void IncomingStreamAudioHandler::AddAudioTrack(const std::string& streamId, RTC::scoped_refptr<RTC::AudioTrackInterface> track,
                                               AudioCodec codec, SampleCallback callback)
{
    std::lock_guard lock(tracksMutex_);
    if (!active_ || !track)
        return;
    auto& entry = tracks_[streamId];
    Detach(entry);
    entry.track = std::move(track);
    entry.codec = codec;
    entry.isParticipant = StreamIdentifier(streamId, true).type == StreamType::Participant;
    const bool enabled = !entry.disabled && AudioAllowed();
    entry.track->set_enabled(enabled);
    entry.disabled = !enabled;
    // A new track starts at its kind's room volume; a volume set for an earlier track is forgotten.
    entry.volume = 1.0;
    ApplyVolume(entry);
    entry.sampleSink.reset();
    if (callback) {
        entry.sampleSink = std::make_shared<SampleSink>(std::move(callback));
        entry.sampleSink->SetGate(enabled);
        entry.track->AddSink(entry.sampleSink.get());
    }
    // A subscription made before the media came starts hearing it now.
    if (entry.meterSink)
        entry.track->AddSink(entry.meterSink.get());
}

void IncomingStreamAudioHandler::RemoveAudioTrack(const std::string& streamId)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    if (it == tracks_.end())
        return;
    Detach(it->second);
    tracks_.erase(it);
}

bool IncomingStreamAudioHandler::IsAudioTrackEnabled(const std::string& streamId)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    return it != tracks_.end() && it->second.track && it->second.track->enabled();
}

void IncomingStreamAudioHandler::SetAudioTrackEnabled(const std::string& streamId, bool on)
{
    std::lock_guard lock(tracksMutex_);
    auto& entry = tracks_[streamId];
    entry.disabled = !on;
    const bool enabled = on && AudioAllowed();
    if (entry.track)
        entry.track->set_enabled(enabled);
    // The GUI's samples follow the switch too, not only the state the track came with.
    if (entry.sampleSink)
        entry.sampleSink->SetGate(enabled);
}

bool IncomingStreamAudioHandler::IsAudioTrackLossless(const std::string& streamId)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    return it != tracks_.end() && it->second.codec == AudioCodec::LPCM;
}

void IncomingStreamAudioHandler::SetAudioMuted(bool muted)
{
    {
        std::lock_guard lock(tracksMutex_);
        muted_ = muted;
    }
    ResetVolume();
}

bool IncomingStreamAudioHandler::IsAudioMuted() const
{
    std::lock_guard lock(tracksMutex_);
    return muted_;
}

void IncomingStreamAudioHandler::SetRemoteContentStreamAudioVolume(float volume)
{
    {
        std::lock_guard lock(tracksMutex_);
        kindVolumes_[0] = volume;
    }
    ResetVolume();
}

void IncomingStreamAudioHandler::SetRemoteParticipantAudioVolume(float volume)
{
    {
        std::lock_guard lock(tracksMutex_);
        kindVolumes_[1] = volume;
    }
    ResetVolume();
}

void IncomingStreamAudioHandler::ResetVolume()
{
    std::lock_guard lock(tracksMutex_);
    for (auto& [id, entry] : tracks_)
        ApplyVolume(entry);
}

void IncomingStreamAudioHandler::SetAudioTrackVolume(const std::string& streamId, double volume)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    if (it == tracks_.end() || !it->second.track || !it->second.track->GetSource())
        return;
    // While muted the value is only kept; the unmute applies it.
    it->second.volume = volume;
    ApplyVolume(it->second);
}

float IncomingStreamAudioHandler::GetAudioTrackVolume(const std::string& streamId)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    return it == tracks_.end() ? 1.0f : static_cast<float>(it->second.volume);
}

std::string IncomingStreamAudioHandler::SubscribeToAudioMeter(const std::string& streamId,
                                                              std::function<void(const std::vector<double>&, double, double)> callback)
{
    std::lock_guard lock(tracksMutex_);
    auto& entry = tracks_[streamId];
    if (!entry.meterSink) {
        entry.meterSink = std::make_shared<AudioLevelMeterSink>();
        if (entry.track)
            entry.track->AddSink(entry.meterSink.get());
    }
    std::string subscriber = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    entry.meterSink->AddCallback(subscriber, std::move(callback));
    return subscriber;
}

void IncomingStreamAudioHandler::UnsubscribeFromAudioMeter(const std::string& streamId, const std::string& subscriberId)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    if (it == tracks_.end() || !it->second.meterSink)
        return;
    auto& entry = it->second;
    if (entry.meterSink->RemoveCallback(subscriberId) > 0)
        return;
    if (entry.track)
        entry.track->RemoveSink(entry.meterSink.get());
    entry.meterSink.reset();
}

void IncomingStreamAudioHandler::ShutDown()
{
    std::lock_guard lock(tracksMutex_);
    for (auto& [id, entry] : tracks_) {
        Detach(entry);
        if (entry.track)
            entry.track->set_enabled(false);
    }
    tracks_.clear();
    active_ = false;
}

} // namespace Halvoren::Stream
