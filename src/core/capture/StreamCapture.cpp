#include "capture/StreamCapture.h"

#include "audio/AudioSegment.h"

namespace Halvoren {

StreamCapture::StreamCapture(QObject* parent) : AudioCaptureTarget(parent) {}

StreamCapture::~StreamCapture() = default;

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

void StreamCapture::BroadcastAudio(const Stream::AudioSegment&, bool) {}

} // namespace Halvoren
