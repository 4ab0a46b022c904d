#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace Halvoren::Stream {

class AudioDeviceBuffer;

// A playout device that can also play surround layouts and name the system default output.
// The two prevention flags are written by the playout device module on the device thread and
// read by the device under its own lock.
class AudioDeviceGenericSurround {
public:
    virtual ~AudioDeviceGenericSurround() = default;

    virtual int32_t Init() = 0;
    virtual int32_t Terminate() = 0;
    virtual bool Initialized() const = 0;
    virtual int16_t PlayoutDevices() = 0;
    virtual int16_t RecordingDevices() = 0;
    virtual int32_t PlayoutDeviceName(uint16_t index, char* name, char* guid) = 0;
    virtual int32_t RecordingDeviceName(uint16_t index, char* name, char* guid) = 0;
    virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
    virtual int32_t PlayoutIsAvailable(bool& available) = 0;
    virtual int32_t RecordingIsAvailable(bool& available) = 0;
    virtual int32_t InitPlayout() = 0;
    virtual bool PlayoutIsInitialized() const = 0;
    virtual int32_t StartPlayout() = 0;
    virtual int32_t StopPlayout() = 0;
    virtual bool Playing() const = 0;
    virtual int32_t InitSpeaker() = 0;
    virtual bool SpeakerIsInitialized() const = 0;
    virtual int32_t SpeakerVolumeIsAvailable(bool& available) = 0;
    virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
    virtual int32_t SpeakerVolume(uint32_t& volume) const = 0;
    virtual int32_t MaxSpeakerVolume(uint32_t& maxVolume) const = 0;
    virtual int32_t MinSpeakerVolume(uint32_t& minVolume) const = 0;
    virtual int32_t SpeakerMuteIsAvailable(bool& available) = 0;
    virtual int32_t SetSpeakerMute(bool enable) = 0;
    virtual int32_t SpeakerMute(bool& enabled) const = 0;
    virtual int32_t StereoPlayoutIsAvailable(bool& available) = 0;
    virtual int32_t SetStereoPlayout(bool enable) = 0;
    virtual int32_t StereoPlayout(bool& enabled) const = 0;
    virtual int32_t PlayoutDelay(uint16_t& delayMS) const = 0;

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
