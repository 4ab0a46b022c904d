#pragma once

#include "rtc/base/RefCountInterface.h"

#include <cstddef>
#include <cstdint>

namespace Halvoren::RTC {

// Echo cancellation, noise suppression and gain control on 10 ms blocks. The capture side calls
// ProcessStream, the playout side ProcessReverseStream with exactly what is played. Results: 0 success,
// a negative error code otherwise.
class AudioProcessing : public RefCountInterface {
public:
    enum Error {
        kNoError = 0,
        kUnspecifiedError = -1,
        kBadParameterError = -6,
        kBadSampleRateError = -7,
        kBadDataLengthError = -8,
        kBadNumberChannelsError = -9,
        kStreamParameterNotSetError = -11,
    };

    struct Config {
        struct HighPassFilter {
            bool enabled = false;
        } high_pass_filter;
        struct EchoCanceller {
            bool enabled = false;
            bool mobile_mode = false;
        } echo_canceller;
        struct NoiseSuppression {
            bool enabled = false;
            enum Level { kLow, kModerate, kHigh, kVeryHigh };
            Level level = kModerate;
        } noise_suppression;
        struct GainController1 {
            bool enabled = false;
            enum Mode { kAdaptiveAnalog, kAdaptiveDigital, kFixedDigital };
            Mode mode = kAdaptiveDigital;
            int target_level_dbfs = 3;
            int compression_gain_db = 9;
            bool enable_limiter = true;
        } gain_controller1;
        struct VoiceDetection {
            bool enabled = false;
        } voice_detection;
        // Suppresses keyboard clicks and other short bursts; works with set_stream_key_pressed.
        struct TransientSuppression {
            bool enabled = false;
        } transient_suppression;
    };

    class StreamConfig {
    public:
        explicit StreamConfig(int sample_rate_hz = 0, size_t num_channels = 0)
            : sampleRateHz_(sample_rate_hz), numChannels_(num_channels)
        {
        }
        int sample_rate_hz() const { return sampleRateHz_; }
        size_t num_channels() const { return numChannels_; }
        size_t num_frames() const { return size_t(sampleRateHz_ / 100); }
        size_t num_samples() const { return num_frames() * numChannels_; }
        bool operator==(const StreamConfig&) const = default;

    private:
        int sampleRateHz_;
        size_t numChannels_;
    };

    virtual void ApplyConfig(const Config& config) = 0;
    virtual Config GetConfig() const = 0;
    virtual int Initialize() = 0;

    // Interleaved 16-bit, 10 ms; src and dest may be the same buffer.
    virtual int ProcessStream(const int16_t* src, const StreamConfig& input_config, const StreamConfig& output_config,
                              int16_t* dest) = 0;
    virtual int ProcessReverseStream(const int16_t* src, const StreamConfig& input_config,
                                     const StreamConfig& output_config, int16_t* dest) = 0;

    // Delay between the far-end audio being played and its echo being recorded.
    virtual int set_stream_delay_ms(int delay) = 0;
    virtual int stream_delay_ms() const = 0;
    virtual void set_stream_analog_level(int level) = 0;
    // Whether a key was pressed during the next block: a hint for transient suppression.
    virtual void set_stream_key_pressed(bool /*key_pressed*/) {}
    virtual int recommended_stream_analog_level() const = 0;

protected:
    ~AudioProcessing() override = default;
};

} // namespace Halvoren::RTC
