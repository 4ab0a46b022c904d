#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvoren::RTC {

// A 10 ms block of interleaved 16-bit audio with its timing. A muted frame reads as silence without
// touching its data.
class AudioFrame {
public:
    // Up to 16 channels of 10 ms at 48 kHz.
    static constexpr size_t kMaxDataSizeSamples = 7680;
    static constexpr size_t kMaxDataSizeBytes = kMaxDataSizeSamples * sizeof(int16_t);

    enum VADActivity { kVadActive = 0, kVadPassive = 1, kVadUnknown = 2 };
    enum SpeechType { kNormalSpeech = 0, kPLC = 1, kCNG = 2, kPLCCNG = 3, kCodecPLC = 5, kUndefined = 4 };

    AudioFrame();
    AudioFrame(const AudioFrame&) = delete;
    AudioFrame& operator=(const AudioFrame&) = delete;

    // Resets everything but the data and marks the frame muted.
    void Reset();
    void ResetWithoutMuting();

    // data may be null for a muted frame. Frames larger than kMaxDataSizeSamples are refused (false).
    bool UpdateFrame(uint32_t timestamp, const int16_t* data, size_t samples_per_channel, int sample_rate_hz,
                     SpeechType speech_type, VADActivity vad_activity, size_t num_channels = 1);
    void CopyFrom(const AudioFrame& src);

    const int16_t* data() const;
    // Un-mutes (zeroing the samples first when the frame was muted).
    int16_t* mutable_data();
    void Mute() { muted_ = true; }
    bool muted() const { return muted_; }
    size_t max_16bit_samples() const { return kMaxDataSizeSamples; }
    size_t samples_per_channel() const { return samples_per_channel_; }
    size_t num_channels() const { return num_channels_; }
    int sample_rate_hz() const { return sample_rate_hz_; }

    uint32_t timestamp_ = 0;
    int64_t elapsed_time_ms_ = -1;
    int64_t ntp_time_ms_ = -1;
    size_t samples_per_channel_ = 0;
    int sample_rate_hz_ = 0;
    size_t num_channels_ = 0;
    SpeechType speech_type_ = kUndefined;
    VADActivity vad_activity_ = kVadUnknown;
    int64_t profile_timestamp_ms_ = 0;

private:
    int16_t data_[kMaxDataSizeSamples];
    bool muted_ = true;
};

} // namespace Halvoren::RTC
