/*
 * Stores one block of samples with its timing and keeps silence as a flag instead of writing
 * zeroes. Readers of a muted frame get a shared zero array, and the frame's own samples are
 * cleared only when someone asks to write. Stale samples may therefore remain in data_ while the
 * frame is muted, so access has to go through data and mutable_data.
 */
#include "rtc/audio/AudioFrame.h"

#include <cstring>

namespace Halvoren::RTC {

namespace {
// As long as the largest frame, so a reader may run over any permitted length.
const int16_t kZeroes[AudioFrame::kMaxDataSizeSamples] = {};
}

AudioFrame::AudioFrame() = default;

void AudioFrame::Reset()
{
    ResetWithoutMuting();
    muted_ = true;
}

void AudioFrame::ResetWithoutMuting()
{
    timestamp_ = 0;
    elapsed_time_ms_ = -1;
    ntp_time_ms_ = -1;
    samples_per_channel_ = 0;
    sample_rate_hz_ = 0;
    num_channels_ = 0;
    speech_type_ = kUndefined;
    vad_activity_ = kVadUnknown;
    profile_timestamp_ms_ = 0;
}

bool AudioFrame::UpdateFrame(uint32_t timestamp, const int16_t* data, size_t samples_per_channel, int sample_rate_hz,
                             SpeechType speech_type, VADActivity vad_activity, size_t num_channels)
{
    const size_t length = samples_per_channel * num_channels;
    // Checked before any field changes, so a refused update leaves the frame as it was. 480
    // samples in 2 channels make 960, well within 7680.
    if (num_channels == 0 || length > kMaxDataSizeSamples)
        return false;
    timestamp_ = timestamp;
    samples_per_channel_ = samples_per_channel;
    sample_rate_hz_ = sample_rate_hz;
    speech_type_ = speech_type;
    vad_activity_ = vad_activity;
    num_channels_ = num_channels;
    if (data) {
        std::memcpy(data_, data, length * sizeof(int16_t));
        muted_ = false;
    } else {
        muted_ = true;
    }
    return true;
}

void AudioFrame::CopyFrom(const AudioFrame& src)
{
    if (this == &src)
        return;
    timestamp_ = src.timestamp_;
    elapsed_time_ms_ = src.elapsed_time_ms_;
    ntp_time_ms_ = src.ntp_time_ms_;
    samples_per_channel_ = src.samples_per_channel_;
    sample_rate_hz_ = src.sample_rate_hz_;
    speech_type_ = src.speech_type_;
    vad_activity_ = src.vad_activity_;
    num_channels_ = src.num_channels_;
    profile_timestamp_ms_ = src.profile_timestamp_ms_;
    muted_ = src.muted_;
    // Copies only the samples in use, sized by the fields just taken from src. Those fields are
    // public, so whoever sets them directly must keep their product within kMaxDataSizeSamples.
    if (!muted_)
        std::memcpy(data_, src.data_, samples_per_channel_ * num_channels_ * sizeof(int16_t));
}

const int16_t* AudioFrame::data() const
{
    return muted_ ? kZeroes : data_;
}

int16_t* AudioFrame::mutable_data()
{
    if (muted_) {
        // Clears the whole array, not just the current length, because old samples may lie
        // anywhere in it and the caller may enlarge the frame afterwards.
        std::memset(data_, 0, sizeof(data_));
        muted_ = false;
    }
    return data_;
}

} // namespace Halvoren::RTC
