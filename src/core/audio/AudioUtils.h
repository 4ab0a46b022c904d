#pragma once

#include <string>
#include <vector>

#include "audio/AudioTypes.h"

struct AVChannelLayout;

namespace Halvoren::AudioUtils {

// The volume sliders' scale: linear in dB over 80 dB, position 0.75 is unity, 0 is silence.
double GetMinGainDB();
double GetMaxGainDB();
double GetDefaultGainDB();
double GetDefaultVolumePosition();
double ConvertVolumePositionToDB(double position);
double ConvertVolumePositionToGain(double position);

// Mean of the levels, each normalised to the meter's range and clamped to 0..1; 0 when empty.
float CalculateAverageVolume(const std::vector<double>& levels, double minimum, double maximum);

StreamAudioSampleRate GetClosestSupportedSampleRate(int hz);
StreamAudioChannelLayout GetClosestSupportedChannelLayoutForCount(int channels);
StreamAudioChannelLayout GetClosestSupportedChannelLayout(const AVChannelLayout* layout);
AudioChannelLayout GetCaptureLayoutForChannelCount(int channels);

// Fills the native-order layout of a stream layout (1, 2, 6, 8); false and untouched otherwise.
bool GetFFmpegChannelLayout(AVChannelLayout* target, StreamAudioChannelLayout layout);
// FFmpeg's layout for a channel mask.
bool GetFFmpegChannelLayout(AVChannelLayout* target, AudioChannelLayout mask);

int GetChannelCountForLayout(StreamAudioChannelLayout layout);
std::string GetAudioChannelLayoutName(StreamAudioChannelLayout layout);

} // namespace Halvoren::AudioUtils
