#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvoren::RTC {

// The audio engine as the device module sees it: recorded blocks go in, the mix of the received audio
// comes out. Thread: the device's audio thread.
class AudioTransport {
public:
    virtual ~AudioTransport() = default;

    virtual int32_t RecordedDataIsAvailable(const void* audioSamples, size_t nSamples, size_t nBytesPerSample,
                                            size_t nChannels, uint32_t samplesPerSec, uint32_t totalDelayMS,
                                            int32_t clockDrift, uint32_t currentMicLevel, bool keyPressed,
                                            uint32_t& newMicLevel) = 0;

    // Fills audioSamples with nSamples (per channel) of interleaved 16-bit playout audio.
    virtual int32_t NeedMorePlayData(size_t nSamples, size_t nBytesPerSample, size_t nChannels,
                                     uint32_t samplesPerSec, void* audioSamples, size_t& nSamplesOut,
                                     int64_t* elapsed_time_ms, int64_t* ntp_time_ms) = 0;

    // The mix without processing, for a second consumer of the playout audio.
    virtual void PullRenderData(int bits_per_sample, int sample_rate, size_t number_of_channels,
                                size_t number_of_frames, void* audio_data, int64_t* elapsed_time_ms,
                                int64_t* ntp_time_ms) = 0;
};

} // namespace Halvoren::RTC
