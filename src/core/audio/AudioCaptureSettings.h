#pragma once

#include <cstdint>

#include "audio/AudioTypes.h"

namespace Halvoren {

// The audio half of a stream's settings.
struct AudioCaptureSettings {
    int32_t sourceID = -1; // index within its kind (a microphone: in the system's audio inputs); -1 none
    int32_t sampleFormat = 0;
    StreamAudioSampleRate sampleRate = StreamAudioSampleRateNone;
    StreamAudioChannelLayout channelLayout = StreamAudioChannelLayoutUnset;
    int32_t codec = 0; // 0 not set, 1 Opus, 2 linear PCM
    bool enableEchoCancellation = false;
};

} // namespace Halvoren
