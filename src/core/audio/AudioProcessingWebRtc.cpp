/*
 * Adapts the webrtc-audio-processing engine to the RTC::AudioProcessing interface. Capture blocks
 * are copied into a frame, processed in place by the engine and copied back out. Playout blocks go
 * the reverse way only as a reference for echo cancellation: they are converted to float planes
 * and analysed, and the caller gets the samples back unchanged. Configuration, delay and level
 * calls share the engine with both streams, so access to it is serialized by mutex_.
 */
#include "audio/AudioProcessingWebRtc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include "rtc/base/RefCountedObject.h"

namespace Halvoren::Stream {

namespace {

bool SupportedRate(int rate)
{
    // Other rates, 44100 for example, are turned away with kBadSampleRateError before the engine
    // sees them.
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

// Checks a block's description and loads its samples into a frame of the engine.
int LoadFrame(webrtc::AudioFrame& frame, const int16_t* src, const RTC::AudioProcessing::StreamConfig& config,
              size_t channels)
{
    if (!src)
        return RTC::AudioProcessing::kBadParameterError;
    if (!SupportedRate(config.sample_rate_hz()))
        return RTC::AudioProcessing::kBadSampleRateError;
    // The frame's sample array has a fixed size, so this test has to come before the copy. A 10 ms
    // stereo block at 48000 Hz takes 480 * 2 = 960 samples.
    if (config.num_frames() * channels > webrtc::AudioFrame::kMaxDataSizeSamples)
        return RTC::AudioProcessing::kBadDataLengthError;
    frame.sample_rate_hz_ = config.sample_rate_hz();
    frame.samples_per_channel_ = config.num_frames();
    frame.num_channels_ = static_cast<int>(channels);
    if (channels == config.num_channels()) {
        std::memcpy(frame.data_, src, config.num_samples() * sizeof(int16_t));
    } else {
        // Down to one channel: the reverse stream of a surround mix is analysed as mono.
        for (size_t f = 0; f < config.num_frames(); ++f) {
            int32_t sum = 0;
            for (size_t c = 0; c < config.num_channels(); ++c)
                sum += src[f * config.num_channels() + c];
            frame.data_[f] = static_cast<int16_t>(sum / static_cast<int32_t>(config.num_channels()));
        }
    }
    return RTC::AudioProcessing::kNoError;
}

} // namespace

RTC::scoped_refptr<RTC::AudioProcessing> AudioProcessingWebRtc::Create()
{
    return RTC::make_ref_counted<AudioProcessingWebRtc>();
}

AudioProcessingWebRtc::AudioProcessingWebRtc()
    : engine_(webrtc::AudioProcessing::Create())
    , captureFrame_(std::make_unique<webrtc::AudioFrame>())
{
    // Pushes the default configuration into the engine, so that config_ and the engine agree from
    // the start. The engine must exist by then, which the initializer list ensures.
    ApplyConfig(config_);
}

// Defined here because the header only forward-declares the engine and frame types, and unique_ptr
// needs them complete to delete them.
AudioProcessingWebRtc::~AudioProcessingWebRtc() = default;

void AudioProcessingWebRtc::ApplyConfig(const Config& config)
{
    // Held for the whole update, so neither stream runs with a half-applied configuration.
    std::lock_guard lock(mutex_);
    config_ = config;
    engine_->high_pass_filter()->Enable(config.high_pass_filter.enabled);
    engine_->echo_cancellation()->enable_drift_compensation(false);
    engine_->echo_cancellation()->Enable(config.echo_canceller.enabled);
    // Indexed by the level number of the configuration, so the order must follow that enum: level
    // 2 selects kHigh. The level has to lie between 0 and 3.
    static constexpr webrtc::NoiseSuppression::Level kLevels[] = {
        webrtc::NoiseSuppression::kLow, webrtc::NoiseSuppression::kModerate, webrtc::NoiseSuppression::kHigh,
        webrtc::NoiseSuppression::kVeryHigh};
    engine_->noise_suppression()->set_level(kLevels[config.noise_suppression.level]);
    engine_->noise_suppression()->Enable(config.noise_suppression.enabled);
    // The same scheme for the gain mode, with indexes 0 to 2; reordering either enum means
    // reordering its table.
    static constexpr webrtc::GainControl::Mode kModes[] = {
        webrtc::GainControl::kAdaptiveAnalog, webrtc::GainControl::kAdaptiveDigital, webrtc::GainControl::kFixedDigital};
    engine_->gain_control()->set_mode(kModes[config.gain_controller1.mode]);
    engine_->gain_control()->set_target_level_dbfs(config.gain_controller1.target_level_dbfs);
    engine_->gain_control()->set_compression_gain_db(config.gain_controller1.compression_gain_db);
    engine_->gain_control()->enable_limiter(config.gain_controller1.enable_limiter);
    // The limits matter only in the analog mode, where they set the 0 to 255 scale used by
    // set_stream_analog_level and recommended_stream_analog_level.
    if (config.gain_controller1.mode == Config::GainController1::kAdaptiveAnalog)
        engine_->gain_control()->set_analog_level_limits(0, 255);
    engine_->gain_control()->Enable(config.gain_controller1.enabled);
    engine_->voice_detection()->Enable(config.voice_detection.enabled);
    // The 0.3 engine takes transient suppression as an extra option; only a change is applied, as
    // setting it re-creates the suppressor.
    if (config.transient_suppression.enabled != transientSuppression_) {
        webrtc::Config extra;
        // The Config object takes ownership of the pointer, so there is no delete here.
        extra.Set<webrtc::ExperimentalNs>(new webrtc::ExperimentalNs(config.transient_suppression.enabled));
        engine_->SetExtraOptions(extra);
        // Remembers what the engine was last given. It starts as false, so a first configuration
        // with suppression disabled makes no call.
        transientSuppression_ = config.transient_suppression.enabled;
    }
}

RTC::AudioProcessing::Config AudioProcessingWebRtc::GetConfig() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

int AudioProcessingWebRtc::Initialize()
{
    std::lock_guard lock(mutex_);
    return engine_->Initialize();
}

int AudioProcessingWebRtc::ProcessStream(const int16_t* src, const StreamConfig& inputConfig,
                                         const StreamConfig& outputConfig, int16_t* dest)
{
    // There is no resampling or remixing: input and output must have the same format.
    if (!(inputConfig == outputConfig) || !dest)
        return kBadParameterError;
    if (inputConfig.num_channels() < 1 || inputConfig.num_channels() > 2)
        return kBadNumberChannelsError;
    // Taken before LoadFrame and kept until the result is copied out, because captureFrame_ is
    // reused by each call.
    std::lock_guard lock(mutex_);
    const int loaded = LoadFrame(*captureFrame_, src, inputConfig, inputConfig.num_channels());
    if (loaded != kNoError)
        return loaded;
    // The engine overwrites the frame. dest is filled only on success and stays untouched on an
    // error. Since the samples pass through the frame, src and dest may be the same buffer.
    const int result = engine_->ProcessStream(captureFrame_.get());
    if (result == kNoError)
        std::memcpy(dest, captureFrame_->data_, inputConfig.num_samples() * sizeof(int16_t));
    return result;
}

int AudioProcessingWebRtc::ProcessReverseStream(const int16_t* src, const StreamConfig& inputConfig,
                                                const StreamConfig& outputConfig, int16_t* dest)
{
    if (!(inputConfig == outputConfig) || !dest)
        return kBadParameterError;
    if (inputConfig.num_channels() < 1)
        return kBadNumberChannelsError;
    // The echo canceller analyses at most two channels; wider mixes are heard as mono and played as
    // they are.
    const size_t channels = inputConfig.num_channels() > 2 ? 1 : inputConfig.num_channels();
    if (!src)
        return kBadParameterError;
    if (!SupportedRate(inputConfig.sample_rate_hz()))
        return kBadSampleRateError;
    // Float planes: this form of the call follows a change of the reverse format by itself.
    const size_t frames = inputConfig.num_frames();
    // The planes are local and filled before the lock is taken, so the conversion does not hold up
    // the capture side.
    std::vector<float> planes(frames * channels);
    for (size_t f = 0; f < frames; ++f) {
        // Splits interleaved samples into one plane per channel. With 480 stereo frames, src[2 * f
        // + 1] lands in planes[480 + f]. Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5.
        if (channels == inputConfig.num_channels()) {
            for (size_t c = 0; c < channels; ++c)
                planes[c * frames + f] = src[f * channels + c] / 32768.0f;
        } else {
            float sum = 0;
            for (size_t c = 0; c < inputConfig.num_channels(); ++c)
                sum += src[f * inputConfig.num_channels() + c];
            // Averages first, then scales. Four channels holding 16384, 16384, 0 and 0 sum to
            // 32768, average to 8192 and give 0.25.
            planes[f] = sum / static_cast<float>(inputConfig.num_channels()) / 32768.0f;
        }
    }
    // The engine needs somewhere to write its output, but this output is dropped: dest receives
    // the original samples.
    std::vector<float> scratch(planes.size());
    // With one channel the second entry is null, and the channel count in config keeps the engine
    // from reading it.
    const float* in[2] = {planes.data(), channels > 1 ? planes.data() + frames : nullptr};
    float* out[2] = {scratch.data(), channels > 1 ? scratch.data() + frames : nullptr};
    const webrtc::StreamConfig config(inputConfig.sample_rate_hz(), channels);
    int result;
    {
        std::lock_guard lock(mutex_);
        result = engine_->ProcessReverseStream(in, config, config, out);
    }
    // Done whatever the engine returned, so a failed analysis does not silence playout. In-place
    // calls skip it, as memcpy must not be given overlapping ranges.
    if (src != dest)
        std::memcpy(dest, src, inputConfig.num_samples() * sizeof(int16_t));
    return result;
}

void AudioProcessingWebRtc::set_stream_key_pressed(bool keyPressed)
{
    std::lock_guard lock(mutex_);
    engine_->set_stream_key_pressed(keyPressed);
}

int AudioProcessingWebRtc::set_stream_delay_ms(int delay)
{
    std::lock_guard lock(mutex_);
    // The delay relates a capture block to the played audio whose echo it may contain, so it
    // should be set before the ProcessStream call it applies to.
    return engine_->set_stream_delay_ms(delay);
}

int AudioProcessingWebRtc::stream_delay_ms() const
{
    std::lock_guard lock(mutex_);
    return engine_->stream_delay_ms();
}

void AudioProcessingWebRtc::set_stream_analog_level(int level)
{
    std::lock_guard lock(mutex_);
    // Gives the gain control the present microphone level before a block is processed;
    // recommended_stream_analog_level returns the level it wants afterwards.
    engine_->gain_control()->set_stream_analog_level(level);
}

int AudioProcessingWebRtc::recommended_stream_analog_level() const
{
    std::lock_guard lock(mutex_);
    return engine_->gain_control()->stream_analog_level();
}

} // namespace Halvoren::Stream
