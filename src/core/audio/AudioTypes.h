#pragma once

#include <cstdint>

namespace Halvoren {

// A stream's audio rate in Hz; 0 is "not set".
enum StreamAudioSampleRate : int {
    StreamAudioSampleRateNone = 0,
    StreamAudioSampleRate44100 = 44100,
    StreamAudioSampleRate48000 = 48000,
};

// A stream's channel layout; the value is the channel count. -1 is "not set", 0 "none".
enum StreamAudioChannelLayout : int {
    StreamAudioChannelLayoutUnset = -1,
    StreamAudioChannelLayoutNone = 0,
    StreamAudioChannelLayoutMono = 1,
    StreamAudioChannelLayoutStereo = 2,
    StreamAudioChannelLayout5_1 = 6,
    StreamAudioChannelLayout7_1 = 8,
};

// An FFmpeg channel mask (AV_CH_*).
using AudioChannelLayout = uint64_t;

// -1 off, 0 low, 1 medium, 2 high, 3 maximum.
enum NoiseSuppressionLevel : int {
    NoiseSuppressionLevelOff = -1,
    NoiseSuppressionLevelLow = 0,
    NoiseSuppressionLevelMedium = 1,
    NoiseSuppressionLevelHigh = 2,
    NoiseSuppressionLevelMaximum = 3,
};

} // namespace Halvoren
