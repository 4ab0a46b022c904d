#pragma once

#include <mutex>

#include "audio/AudioCaptureTarget.h"

namespace Halvoren {

// The base every capture is built on: here the part its audio sources use, the stream's audio
// rate and layout and the entry that takes each block of captured audio.
// Any thread: the rate and layout are guarded by their own mutexes; BroadcastAudio is called on the
// source's own thread.
class StreamCapture : public AudioCaptureTarget {
    Q_OBJECT

public:
    explicit StreamCapture(QObject* parent = nullptr);
    ~StreamCapture() override;

    StreamAudioSampleRate GetAudioSampleRate() const override;
    void SetAudioSampleRate(StreamAudioSampleRate rate) override;
    StreamAudioChannelLayout GetAudioChannelLayout() const override;
    void SetAudioChannelLayout(StreamAudioChannelLayout layout) override;

    void BroadcastAudio(const Stream::AudioSegment& segment, bool force) override;

Q_SIGNALS:
    void SampleRateChanged();
    void ChannelLayoutChanged();

private:
    mutable std::mutex sampleRateMutex_;
    StreamAudioSampleRate sampleRate_ = StreamAudioSampleRateNone;
    mutable std::mutex channelLayoutMutex_;
    StreamAudioChannelLayout channelLayout_ = StreamAudioChannelLayoutUnset;
};

} // namespace Halvoren
