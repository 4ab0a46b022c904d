/*
 * Declares a final adapter that lets code written for AudioDeviceGenericSurround hold a device
 * known only by the basic WebRTC interface. The overrides of that interface lead to the same call
 * on the owned device, while the added operations have fixed answers. The owned device is the
 * single data member, so the adapter has no playout state that could drift from the device's.
 */
#pragma once

#include <memory>

#include "audio/AudioDeviceGenericSurround.h"

namespace Halvoren::Stream {

// A plain WebRTC device (the dummy one) as a surround device: everything is forwarded; the surround
// and default-device operations are refused. Threads as the wrapped device.
class AudioDeviceGenericSurroundWrapper final : public AudioDeviceGenericSurround {
public:
    // Explicit, so that a unique_ptr to a basic device does not turn into a surround device
    // unnoticed.
    explicit AudioDeviceGenericSurroundWrapper(std::unique_ptr<RTC::AudioDeviceGeneric> device);

    int32_t ActiveAudioLayer(RTC::AudioDeviceModule::AudioLayer& audioLayer) const override;
    // InitStatus is found through the base class, which is in scope here but not at the start of
    // the definition in the source file.
    InitStatus Init() override;
    int32_t Terminate() override;
    bool Initialized() const override;
    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize],
                              char guid[RTC::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize],
                                char guid[RTC::kAdmMaxGuidSize]) override;
    // Both overloads have to be declared: overriding one alone would hide the other from callers
    // that use this class directly.
    int32_t SetPlayoutDevice(uint16_t index) override;
    int32_t SetPlayoutDevice(RTC::AudioDeviceModule::WindowsDeviceType device) override;
    int32_t SetRecordingDevice(uint16_t index) override;
    int32_t SetRecordingDevice(RTC::AudioDeviceModule::WindowsDeviceType device) override;
    int32_t PlayoutIsAvailable(bool& available) override;
    int32_t InitPlayout() override;
    bool PlayoutIsInitialized() const override;
    int32_t RecordingIsAvailable(bool& available) override;
    int32_t InitRecording() override;
    bool RecordingIsInitialized() const override;
    int32_t StartPlayout() override;
    int32_t StopPlayout() override;
    bool Playing() const override;
    int32_t StartRecording() override;
    int32_t StopRecording() override;
    bool Recording() const override;
    int32_t InitSpeaker() override;
    bool SpeakerIsInitialized() const override;
    int32_t InitMicrophone() override;
    bool MicrophoneIsInitialized() const override;
    int32_t SpeakerVolumeIsAvailable(bool& available) override;
    int32_t SetSpeakerVolume(uint32_t volume) override;
    int32_t SpeakerVolume(uint32_t& volume) const override;
    int32_t MaxSpeakerVolume(uint32_t& maxVolume) const override;
    int32_t MinSpeakerVolume(uint32_t& minVolume) const override;
    int32_t MicrophoneVolumeIsAvailable(bool& available) override;
    int32_t SetMicrophoneVolume(uint32_t volume) override;
    int32_t MicrophoneVolume(uint32_t& volume) const override;
    int32_t MaxMicrophoneVolume(uint32_t& maxVolume) const override;
    int32_t MinMicrophoneVolume(uint32_t& minVolume) const override;
    int32_t SpeakerMuteIsAvailable(bool& available) override;
    int32_t SetSpeakerMute(bool enable) override;
    int32_t SpeakerMute(bool& enabled) const override;
    int32_t MicrophoneMuteIsAvailable(bool& available) override;
    int32_t SetMicrophoneMute(bool enable) override;
    int32_t MicrophoneMute(bool& enabled) const override;
    int32_t StereoPlayoutIsAvailable(bool& available) override;
    int32_t SetStereoPlayout(bool enable) override;
    int32_t StereoPlayout(bool& enabled) const override;
    int32_t StereoRecordingIsAvailable(bool& available) override;
    int32_t SetStereoRecording(bool enable) override;
    int32_t StereoRecording(bool& enabled) const override;
    int32_t PlayoutDelay(uint16_t& delayMS) const override;
    bool BuiltInAECIsAvailable() const override;
    bool BuiltInAGCIsAvailable() const override;
    bool BuiltInNSIsAvailable() const override;
    int32_t EnableBuiltInAEC(bool enable) override;
    int32_t EnableBuiltInAGC(bool enable) override;
    int32_t EnableBuiltInNS(bool enable) override;
    int GetPlayoutUnderrunCount() const override;
    // This overload and the shared_ptr one below take unrelated buffer types, so a caller's
    // argument decides which kind is attached.
    void AttachAudioBuffer(RTC::AudioDeviceBuffer* audioBuffer) override;

    // Reaches the wrapped device only when that device is itself a surround one; otherwise the
    // buffer is let go.
    void AttachAudioBuffer(std::shared_ptr<AudioDeviceBuffer> audioBuffer) override;
    int32_t DefaultPlayoutDeviceName(char* name, char* guid) override;
    int32_t DefaultPlayoutDeviceIndex(int* index) override;
    // Answers -1 and leaves available unwritten, so the result says "refused" and not "no such
    // layout".
    int32_t SurroundSoundPlayoutIsAvailable(uint8_t channels, bool& available) override;
    int32_t SetSurroundSoundPlayout(uint8_t channels, bool enable) override;
    int32_t SurroundSoundPlayout(uint8_t channels, bool& enabled) override;

private:
    // Set by the constructor and not replaced by any method, so it lives exactly as long as the
    // wrapper.
    std::unique_ptr<RTC::AudioDeviceGeneric> device_;
};

} // namespace Halvoren::Stream
