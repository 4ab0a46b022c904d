#pragma once

#include "rtc/base/RefCountInterface.h"

#include <cstddef>

namespace Halvoren::RTC {

class AudioFrame;

// Mixes the audio of many sources into 10 ms output frames. Thread: Mix on the audio device thread;
// sources added and removed from any thread.
class AudioMixer : public RefCountInterface {
public:
    class Source {
    public:
        enum class AudioFrameInfo { kNormal, kMuted, kError };

        virtual ~Source() = default;
        // Fills audio_frame with the next 10 ms at the given rate.
        virtual AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* audio_frame) = 0;
        virtual int Ssrc() const = 0;
        virtual int PreferredSampleRate() const = 0;
    };

    virtual bool AddSource(Source* audio_source) = 0;
    virtual void RemoveSource(Source* audio_source) = 0;
    virtual void Mix(size_t number_of_channels, AudioFrame* audio_frame_for_mixing) = 0;

protected:
    ~AudioMixer() override = default;
};

} // namespace Halvoren::RTC
