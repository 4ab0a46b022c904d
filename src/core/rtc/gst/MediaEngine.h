#pragma once

#include "rtc/audio/AudioDeviceModule.h"
#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/AudioTransport.h"
#include "rtc/audio/PushResampler.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/codecs/AudioEncoderFactory.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Halvoren::RTC {
class AudioFrame;
}

namespace Halvoren::RTC::Gst {

class AudioReceiveStream;

// The received audio for the device module: each remote audio stream is a source of the mixer; the
// device pull mixes them in 10 ms blocks and resamples the mix to the device's rate. Thread:
// NeedMorePlayData and PullRenderData on the device thread (pullMutex_ guards the mix frame and the
// resampler), streams added and removed on the signalling thread (the mixer locks its sources), the
// mixer set once before the first connection.
class AudioState : public AudioTransport {
public:
    AudioState();
    ~AudioState() override;

    void SetMixer(scoped_refptr<AudioMixer> mixer);
    void AddStream(AudioReceiveStream* stream);
    void RemoveStream(AudioReceiveStream* stream);

    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t, int32_t, uint32_t, bool,
                                    uint32_t&) override
    {
        return 0;
    }
    int32_t NeedMorePlayData(size_t nSamples, size_t nBytesPerSample, size_t nChannels, uint32_t samplesPerSec,
                             void* audioSamples, size_t& nSamplesOut, int64_t* elapsed_time_ms,
                             int64_t* ntp_time_ms) override;
    void PullRenderData(int bits_per_sample, int sample_rate, size_t number_of_channels, size_t number_of_frames,
                        void* audio_data, int64_t* elapsed_time_ms, int64_t* ntp_time_ms) override;

private:
    scoped_refptr<AudioMixer> mixer_;
    std::mutex pullMutex_;
    std::unique_ptr<AudioFrame> mixFrame_;
    PushResampler resampler_;
};

// The codec factories and audio device shared by the peer connections of one factory.
struct MediaEngine {
    scoped_refptr<AudioEncoderFactory> audioEncoderFactory;
    scoped_refptr<AudioDecoderFactory> audioDecoderFactory;
    std::unique_ptr<VideoEncoderFactory> videoEncoderFactory;
    std::unique_ptr<VideoDecoderFactory> videoDecoderFactory;
    scoped_refptr<AudioDeviceModule> audioDeviceModule;
    AudioState audioState;
};

} // namespace Halvoren::RTC::Gst
