/*
 * Defines the contract a platform sound backend fulfils: device selection, playout and recording
 * control, volume, mute, stereo and delay. Its calls largely mirror those of AudioDeviceModule,
 * but results come back through references instead of pointers, and Init reports which side
 * failed. Built-in audio effects and the underrun count have default answers, so a backend lacking
 * them need not override anything; the other operations must be implemented.
 */
#pragma once

#include "rtc/audio/AudioDeviceModule.h"

#include <cstdint>

namespace Halvoren::RTC {

// The engine's own device buffer type; platform devices built for it receive it in AttachAudioBuffer.
class AudioDeviceBuffer;

// A platform sound device behind an AudioDeviceModule. Out-parameters by reference; 0 success, -1 refusal.
class AudioDeviceGeneric {
public:
    // Success is 0 as in the int32_t results, but failures are positive here, so a test for
    // negative values would miss them. NUM_STATUSES is the count of the real values 0 to 3.
    enum class InitStatus { OK = 0, PLAYOUT_ERROR = 1, RECORDING_ERROR = 2, OTHER_ERROR = 3, NUM_STATUSES = 4 };

    // Public and virtual, so an owner may delete a backend through this type; there is no
    // reference count as in AudioDeviceModule.
    virtual ~AudioDeviceGeneric() = default;

    virtual int32_t ActiveAudioLayer(AudioDeviceModule::AudioLayer& audioLayer) const = 0;
    virtual InitStatus Init() = 0;
    virtual int32_t Terminate() = 0;
    virtual bool Initialized() const = 0;

    virtual int16_t PlayoutDevices() = 0;
    virtual int16_t RecordingDevices() = 0;
    // The array parameters are plain char pointers to the compiler, so the caller has to provide
    // buffers of the stated sizes.
    virtual int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize], char guid[kAdmMaxGuidSize]) = 0;
    virtual int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize], char guid[kAdmMaxGuidSize]) = 0;

    virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
    // Chosen by the argument's type. The enum values are negative, so kDefaultDevice (-2) forced
    // into the uint16_t overload would turn into index 65534.
    virtual int32_t SetPlayoutDevice(AudioDeviceModule::WindowsDeviceType device) = 0;
    virtual int32_t SetRecordingDevice(uint16_t index) = 0;
    virtual int32_t SetRecordingDevice(AudioDeviceModule::WindowsDeviceType device) = 0;

    // Two answers in one call: the return value says whether the query worked, available whether
    // playout is possible. A result of 0 with available false is a valid outcome.
    virtual int32_t PlayoutIsAvailable(bool& available) = 0;
    virtual int32_t InitPlayout() = 0;
    virtual bool PlayoutIsInitialized() const = 0;
    virtual int32_t RecordingIsAvailable(bool& available) = 0;
    virtual int32_t InitRecording() = 0;
    virtual bool RecordingIsInitialized() const = 0;

    virtual int32_t StartPlayout() = 0;
    virtual int32_t StopPlayout() = 0;
    virtual bool Playing() const = 0;
    virtual int32_t StartRecording() = 0;
    virtual int32_t StopRecording() = 0;
    virtual bool Recording() const = 0;

    virtual int32_t InitSpeaker() = 0;
    virtual bool SpeakerIsInitialized() const = 0;
    virtual int32_t InitMicrophone() = 0;
    virtual bool MicrophoneIsInitialized() const = 0;

    virtual int32_t SpeakerVolumeIsAvailable(bool& available) = 0;
    virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
    virtual int32_t SpeakerVolume(uint32_t& volume) const = 0;
    virtual int32_t MaxSpeakerVolume(uint32_t& maxVolume) const = 0;
    virtual int32_t MinSpeakerVolume(uint32_t& minVolume) const = 0;

    virtual int32_t MicrophoneVolumeIsAvailable(bool& available) = 0;
    virtual int32_t SetMicrophoneVolume(uint32_t volume) = 0;
    virtual int32_t MicrophoneVolume(uint32_t& volume) const = 0;
    virtual int32_t MaxMicrophoneVolume(uint32_t& maxVolume) const = 0;
    virtual int32_t MinMicrophoneVolume(uint32_t& minVolume) const = 0;

    virtual int32_t SpeakerMuteIsAvailable(bool& available) = 0;
    virtual int32_t SetSpeakerMute(bool enable) = 0;
    virtual int32_t SpeakerMute(bool& enabled) const = 0;
    virtual int32_t MicrophoneMuteIsAvailable(bool& available) = 0;
    virtual int32_t SetMicrophoneMute(bool enable) = 0;
    virtual int32_t MicrophoneMute(bool& enabled) const = 0;

    virtual int32_t StereoPlayoutIsAvailable(bool& available) = 0;
    virtual int32_t SetStereoPlayout(bool enable) = 0;
    virtual int32_t StereoPlayout(bool& enabled) const = 0;
    virtual int32_t StereoRecordingIsAvailable(bool& available) = 0;
    virtual int32_t SetStereoRecording(bool enable) = 0;
    virtual int32_t StereoRecording(bool& enabled) const = 0;

    virtual int32_t PlayoutDelay(uint16_t& delayMS) const = 0;

    virtual bool BuiltInAECIsAvailable() const { return false; }
    virtual bool BuiltInAGCIsAvailable() const { return false; }
    virtual bool BuiltInNSIsAvailable() const { return false; }
    // Refuses by default, in line with the false availability answers above. A backend that offers
    // an effect has to override both the query and its enable call.
    virtual int32_t EnableBuiltInAEC(bool) { return -1; }
    virtual int32_t EnableBuiltInAGC(bool) { return -1; }
    virtual int32_t EnableBuiltInNS(bool) { return -1; }
    // The default of -1 is not a count, so callers must not add it to a total.
    virtual int GetPlayoutUnderrunCount() const { return -1; }

    virtual void AttachAudioBuffer(AudioDeviceBuffer* audioBuffer) = 0;
};

} // namespace Halvoren::RTC
