/*
 * Declares a module that fills in WebRTC's audio device interface for output and adds surround,
 * default-device and mixer-source calls of its own. Objects come from the static factories, which
 * return a reference-counted pointer or null, and the caller then runs Init before using the
 * device calls. Three members carry the state: the initialized flag gates device access, the
 * buffer holds the audio side, and the device does the output.
 */
#pragma once

#include <memory>

#include "rtc/audio/AudioDeviceModule.h"
#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/AudioProcessing.h"
#include "rtc/base/ScopedRefptr.h"

namespace Halvoren::Stream {

// Forward declarations suffice because the members are only smart pointers. The unique_ptr needs
// the complete device type where it is destroyed, which is why the destructor is defined in the
// .cpp file.
class AudioDeviceBuffer;
class AudioDeviceGenericSurround;

// The playout-only audio device module handed to the peer-connection factory: every recording
// operation is a refusal. It owns the device buffer and one platform device (the sound server's
// output for the platform layer, a wrapped dummy device for the dummy layer).
// Threads: WebRTC and the manager call it on the manager's device thread, except Init (the manager's
// caller), AddSource and RemoveSource (any thread; the buffer locks its list) and PlayoutDelay (any
// thread; atomics of the device). It holds no lock of its own.
class AudioPlaybackDeviceModule : public RTC::AudioDeviceModuleForTest {
public:
    // Returns null when the layer has no device here. The result still needs Init.
    static RTC::scoped_refptr<AudioPlaybackDeviceModule> Create(AudioLayer audioLayer,
                                                                RTC::scoped_refptr<RTC::AudioProcessing> processor);
    // Does the actual building for Create as well, so both give the same kind of object.
    static RTC::scoped_refptr<AudioPlaybackDeviceModule> CreateForTest(
        AudioLayer audioLayer, RTC::scoped_refptr<RTC::AudioProcessing> processor);

    // A step of the factories. Calling it again would replace device_ with a new device that has
    // no buffer until AttachAudioBuffer runs again.
    int32_t CreatePlatformSpecificObjects();
    // Requires a device, so it comes after CreatePlatformSpecificObjects. It returns 0 in every
    // case.
    int32_t AttachAudioBuffer();

    // Works on the buffer alone and so does not depend on Init or on playout running.
    void AddSource(RTC::AudioMixer::Source* source);
    void RemoveSource(RTC::AudioMixer::Source* source);
    // Both prevent flags are stored on the device, not in the module, so they would be lost if the
    // device were replaced.
    void SetPreventPlaybackStart(bool prevent);
    void SetPreventPlaybackStop(bool prevent);
    // The surround and default-device calls are not overrides, so callers need this concrete type
    // and not the base interface to reach them.
    int32_t SurroundSoundPlayoutIsAvailable(uint8_t channels, bool* available);
    // Fails while playout is initialized. Disabling puts the buffer at one channel, not two.
    int32_t SetSurroundSoundPlayout(uint8_t channels, bool enable);
    int32_t SurroundSoundPlayout(uint8_t channels, bool* enabled);
    int32_t DefaultPlayoutDeviceName(char* name, char* guid);
    int32_t DefaultPlayoutDeviceIndex(int* index);

    // Returns a reference to the member. Copy the shared_ptr if the buffer has to outlive the
    // module.
    const std::shared_ptr<AudioDeviceBuffer>& Buffer() const { return audioDeviceBuffer_; }

    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;
    int32_t RegisterAudioCallback(RTC::AudioTransport* audioCallback) override;
    int32_t Init() override;
    // Leaves the module initialized when the device reports a failure, so check the result before
    // assuming it is closed.
    int32_t Terminate() override;
    bool Initialized() const override;
    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize],
                              char guid[RTC::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize],
                                char guid[RTC::kAdmMaxGuidSize]) override;
    int32_t SetPlayoutDevice(uint16_t index) override;
    int32_t SetPlayoutDevice(WindowsDeviceType device) override;
    int32_t SetRecordingDevice(uint16_t index) override;
    int32_t SetRecordingDevice(WindowsDeviceType device) override;
    int32_t PlayoutIsAvailable(bool* available) override;
    int32_t InitPlayout() override;
    bool PlayoutIsInitialized() const override;
    // Reports success with the value false, so a caller sees a module without recording and not an
    // error.
    int32_t RecordingIsAvailable(bool* available) override;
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
    int32_t SpeakerVolumeIsAvailable(bool* available) override;
    int32_t SetSpeakerVolume(uint32_t volume) override;
    int32_t SpeakerVolume(uint32_t* volume) const override;
    int32_t MaxSpeakerVolume(uint32_t* maxVolume) const override;
    int32_t MinSpeakerVolume(uint32_t* minVolume) const override;
    int32_t MicrophoneVolumeIsAvailable(bool* available) override;
    int32_t SetMicrophoneVolume(uint32_t volume) override;
    int32_t MicrophoneVolume(uint32_t* volume) const override;
    int32_t MaxMicrophoneVolume(uint32_t* maxVolume) const override;
    int32_t MinMicrophoneVolume(uint32_t* minVolume) const override;
    int32_t SpeakerMuteIsAvailable(bool* available) override;
    int32_t SetSpeakerMute(bool enable) override;
    int32_t SpeakerMute(bool* enabled) const override;
    int32_t MicrophoneMuteIsAvailable(bool* available) override;
    int32_t SetMicrophoneMute(bool enable) override;
    int32_t MicrophoneMute(bool* enabled) const override;
    int32_t StereoPlayoutIsAvailable(bool* available) const override;
    // Must be called before InitPlayout, as an initialized playout makes it fail.
    int32_t SetStereoPlayout(bool enable) override;
    int32_t StereoPlayout(bool* enabled) const override;
    int32_t StereoRecordingIsAvailable(bool* available) const override;
    int32_t SetStereoRecording(bool enable) override;
    int32_t StereoRecording(bool* enabled) const override;
    int32_t PlayoutDelay(uint16_t* delayMS) const override;
    bool BuiltInAECIsAvailable() const override;
    bool BuiltInAGCIsAvailable() const override;
    bool BuiltInNSIsAvailable() const override;
    int32_t EnableBuiltInAEC(bool enable) override;
    int32_t EnableBuiltInAGC(bool enable) override;
    int32_t EnableBuiltInNS(bool enable) override;
    int32_t GetPlayoutUnderrunCount() const override;
    int RestartPlayoutInternally() override;
    int RestartRecordingInternally() override;
    int SetPlayoutSampleRate(uint32_t sampleRate) override;
    int SetRecordingSampleRate(uint32_t sampleRate) override;

protected:
    // Protected together with the destructor: lifetime is governed by the reference count, so the
    // module is neither placed on the stack nor deleted directly.
    AudioPlaybackDeviceModule(AudioLayer audioLayer, RTC::scoped_refptr<RTC::AudioProcessing> processor);
    ~AudioPlaybackDeviceModule() override;

private:
    // Set once at construction and read when the device is chosen.
    AudioLayer audioLayer_;
    // Becomes true only after the device's Init returned OK and false again only after a
    // successful Terminate.
    bool initialized_ = false;
    // Created in the constructor and never null until destruction, so source and callback calls
    // need no check.
    std::shared_ptr<AudioDeviceBuffer> audioDeviceBuffer_;
    // Null between construction and CreatePlatformSpecificObjects; objects handed out by the
    // factories have it set.
    std::unique_ptr<AudioDeviceGenericSurround> device_;
};

} // namespace Halvoren::Stream
