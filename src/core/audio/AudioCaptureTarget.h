#pragma once

#include <QObject>

#include "audio/AudioTypes.h"

namespace Halvoren {

namespace Stream {
struct AudioSegment;
}

// What a microphone capturer feeds: the stream's audio rate and layout, which the capturer fills in
// from the device when the stream has none, and the entry that takes each block of captured audio.
// The capture base implements it; a QObject, so that a capturer notices when its target is gone.
// The capturer calls in from its own thread.
class AudioCaptureTarget : public QObject {
public:
    explicit AudioCaptureTarget(QObject* parent = nullptr) : QObject(parent) {}

    virtual StreamAudioSampleRate GetAudioSampleRate() const = 0;
    virtual void SetAudioSampleRate(StreamAudioSampleRate rate) = 0;
    virtual StreamAudioChannelLayout GetAudioChannelLayout() const = 0;
    virtual void SetAudioChannelLayout(StreamAudioChannelLayout layout) = 0;
    virtual void BroadcastAudio(const Stream::AudioSegment& segment, bool force) = 0;
};

} // namespace Halvoren
