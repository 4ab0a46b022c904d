/*
 * Stateless conversions between slider positions, decibels and gain, and between channel counts,
 * stream layouts and FFmpeg masks. Unsupported rates and counts are moved to a supported value
 * instead of failing, while unknown layouts give 0 or false.
 */
#include "audio/AudioUtils.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace Halvoren::AudioUtils {

namespace {
constexpr double kMinGainDB = -60.0;
constexpr double kMaxGainDB = 20.0;
constexpr double kRangeDB = kMaxGainDB - kMinGainDB;

// Returns 0 for unset, none or an unlisted value, which GetFFmpegChannelLayout turns into false.
AudioChannelLayout MaskForStreamLayout(StreamAudioChannelLayout layout)
{
    switch (layout) {
    case StreamAudioChannelLayoutMono:
        return AV_CH_LAYOUT_MONO;
    case StreamAudioChannelLayoutStereo:
        return AV_CH_LAYOUT_STEREO;
    case StreamAudioChannelLayout5_1:
        return AV_CH_LAYOUT_5POINT1_BACK;
    case StreamAudioChannelLayout7_1:
        return AV_CH_LAYOUT_7POINT1;
    default:
        return 0;
    }
}
} // namespace

double GetMinGainDB() { return kMinGainDB; }
double GetMaxGainDB() { return kMaxGainDB; }
double GetDefaultGainDB() { return 0.0; }
// (0 + 60) / 80 = 0.75.
double GetDefaultVolumePosition() { return (GetDefaultGainDB() - kMinGainDB) / kRangeDB; }

double ConvertVolumePositionToDB(double position)
{
    // Not clamped: position 0.5 gives -20 dB, and positions outside 0..1 run past the two limits.
    return kRangeDB * position + kMinGainDB;
}

double ConvertVolumePositionToGain(double position)
{
    // By the formula alone, position 0 would be -60 dB, a faint gain of 0.001 instead of silence.
    if (position <= 0.0)
        return 0.0;
    // Amplitude gain, hence the 20: position 0.75 is 0 dB and gain 1, position 1 is 20 dB and gain
    // 10.
    return std::pow(10.0, ConvertVolumePositionToDB(position) / 20.0);
}

float CalculateAverageVolume(const std::vector<double>& levels, double minimum, double maximum)
{
    if (levels.empty())
        return 0.0f;
    double sum = 0.0;
    // With a range of -60 to 0, levels -30 and -90 count as 0.5 and 0, a mean of 0.25. The two
    // limits must differ, as their distance is the divisor.
    for (double level : levels)
        sum += std::clamp((level - minimum) / (maximum - minimum), 0.0, 1.0);
    return static_cast<float>(sum / static_cast<double>(levels.size()));
}

StreamAudioSampleRate GetClosestSupportedSampleRate(int hz)
{
    return hz <= 44100 ? StreamAudioSampleRate44100 : StreamAudioSampleRate48000;
}

StreamAudioChannelLayout GetClosestSupportedChannelLayoutForCount(int channels)
{
    // Zero and negative counts end up as mono too.
    if (channels < 2)
        return StreamAudioChannelLayoutMono;
    if (channels == 2)
        return StreamAudioChannelLayoutStereo;
    // Counts between layouts go to the next larger one: 3 becomes 5.1 and 7 becomes 7.1. More than
    // 8 also becomes 7.1.
    if (channels <= 6)
        return StreamAudioChannelLayout5_1;
    return StreamAudioChannelLayout7_1;
}

StreamAudioChannelLayout GetClosestSupportedChannelLayout(const AVChannelLayout* layout)
{
    return GetClosestSupportedChannelLayoutForCount(layout ? layout->nb_channels : 0);
}

AudioChannelLayout GetCaptureLayoutForChannelCount(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, std::min(channels, 8));
    // The union holds a mask only in native order; a count without a standard layout gives 0.
    const AudioChannelLayout mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

bool GetFFmpegChannelLayout(AVChannelLayout* target, StreamAudioChannelLayout layout)
{
    const AudioChannelLayout mask = MaskForStreamLayout(layout);
    if (!target || mask == 0)
        return false;
    return av_channel_layout_from_mask(target, mask) == 0;
}

bool GetFFmpegChannelLayout(AVChannelLayout* target, AudioChannelLayout mask)
{
    if (!target)
        return false;
    // A zero mask needs no test here, since FFmpeg rejects it.
    return av_channel_layout_from_mask(target, mask) == 0;
}

int GetChannelCountForLayout(StreamAudioChannelLayout layout)
{
    switch (layout) {
    case StreamAudioChannelLayoutMono:
    case StreamAudioChannelLayoutStereo:
    case StreamAudioChannelLayout5_1:
    case StreamAudioChannelLayout7_1:
        return static_cast<int>(layout);
    default:
        return 0;
    }
}

std::string GetAudioChannelLayoutName(StreamAudioChannelLayout layout)
{
    switch (layout) {
    case StreamAudioChannelLayoutNone:
        return "None";
    case StreamAudioChannelLayoutMono:
        return "Mono";
    case StreamAudioChannelLayoutStereo:
        return "Stereo";
    case StreamAudioChannelLayout5_1:
        return "5.1";
    case StreamAudioChannelLayout7_1:
        return "7.1";
    default:
        return "Other";
    }
}

} // namespace Halvoren::AudioUtils
