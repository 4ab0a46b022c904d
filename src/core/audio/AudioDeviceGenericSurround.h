#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "rtc/audio/AudioDeviceGeneric.h"

namespace Halvoren::Stream {

class AudioDeviceBuffer;

// A playout device that can also play surround layouts and name the system default output.
// The two prevention flags are written by the playout device module on the device thread and
// read by the device under its own lock.
class AudioDeviceGenericSurround : public RTC::AudioDeviceGeneric {
public:
    using RTC::AudioDeviceGeneric::AttachAudioBuffer;

    virtual void AttachAudioBuffer(std::shared_ptr<AudioDeviceBuffer> audioBuffer) = 0;
    virtual int32_t DefaultPlayoutDeviceName(char* name, char* guid) = 0;
    virtual int32_t DefaultPlayoutDeviceIndex(int* index) = 0;
    virtual int32_t SurroundSoundPlayoutIsAvailable(uint8_t channels, bool& available) = 0;
    virtual int32_t SetSurroundSoundPlayout(uint8_t channels, bool enable) = 0;
    virtual int32_t SurroundSoundPlayout(uint8_t channels, bool& enabled) = 0;

    std::atomic<bool> preventPlaybackStart{true};
    std::atomic<bool> preventPlaybackStop{false};
};

} // namespace Halvoren::Stream
