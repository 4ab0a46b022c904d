#pragma once

#include <memory>
#include <mutex>

#include "rtc/audio/AudioProcessing.h"
#include "rtc/base/ScopedRefptr.h"

namespace webrtc {
class AudioProcessing;
class AudioFrame;
}

namespace Halvoren::Stream {

// The audio processing module over Debian's webrtc-audio-processing: echo cancellation, noise
// suppression, gain control and the high-pass filter on 10 ms blocks of 16-bit audio.
// Threads: ProcessStream on the capture side, ProcessReverseStream on the playout copy worker,
// configuration from any thread; mutex_ guards the engine and the two frames.
class AudioProcessingWebRtc : public RTC::AudioProcessing {
public:
    static RTC::scoped_refptr<RTC::AudioProcessing> Create();

    void ApplyConfig(const Config& config) override;
    Config GetConfig() const override;
    int Initialize() override;
    int ProcessStream(const int16_t* src, const StreamConfig& inputConfig, const StreamConfig& outputConfig,
                      int16_t* dest) override;
    int ProcessReverseStream(const int16_t* src, const StreamConfig& inputConfig, const StreamConfig& outputConfig,
                             int16_t* dest) override;
    int set_stream_delay_ms(int delay) override;
    int stream_delay_ms() const override;
    void set_stream_analog_level(int level) override;
    void set_stream_key_pressed(bool keyPressed) override;
    int recommended_stream_analog_level() const override;

protected:
    AudioProcessingWebRtc();
    ~AudioProcessingWebRtc() override;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<webrtc::AudioProcessing> engine_;
    std::unique_ptr<webrtc::AudioFrame> captureFrame_;
    Config config_;
    bool transientSuppression_ = false; // as last given to the engine
};

} // namespace Halvoren::Stream
