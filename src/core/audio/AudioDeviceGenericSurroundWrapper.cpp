/*
 * Passes the WebRTC device interface through to one owned device and gives fixed answers to the
 * surround additions. An inherited call goes to device_ with its arguments unchanged and returns
 * that device's result, so no lock, logging or state is added on the way. Attaching the shared
 * buffer is the one operation that looks at the wrapped device's type. The default-device and
 * surround operations return -1 without asking the device. The two prevention flags inherited from
 * AudioDeviceGenericSurround are neither read nor passed on here.
 */
#include "audio/AudioDeviceGenericSurroundWrapper.h"

namespace Halvoren::Stream {

// Takes sole ownership of the device. The forwarding methods dereference device_ without a check,
// so it must not be null.
AudioDeviceGenericSurroundWrapper::AudioDeviceGenericSurroundWrapper(std::unique_ptr<RTC::AudioDeviceGeneric> device)
    : device_(std::move(device))
{
}

// The const covers the pointer alone: unique_ptr does not pass constness on to the object it owns,
// so the const methods here can call any method of the device.
int32_t AudioDeviceGenericSurroundWrapper::ActiveAudioLayer(RTC::AudioDeviceModule::AudioLayer& audioLayer) const
{
    return device_->ActiveAudioLayer(audioLayer);
}

// The return type is spelled in full because it stands before the class name, where the nested
// name is not yet in scope.
RTC::AudioDeviceGeneric::InitStatus AudioDeviceGenericSurroundWrapper::Init()
{
    return device_->Init();
}

int32_t AudioDeviceGenericSurroundWrapper::Terminate()
{
    return device_->Terminate();
}

bool AudioDeviceGenericSurroundWrapper::Initialized() const
{
    return device_->Initialized();
}

int16_t AudioDeviceGenericSurroundWrapper::PlayoutDevices()
{
    // A negative count from the device reaches the caller as it is, so the result must be checked
    // before it is used as a loop limit.
    return device_->PlayoutDevices();
}

int16_t AudioDeviceGenericSurroundWrapper::RecordingDevices()
{
    return device_->RecordingDevices();
}

// The array bounds do not survive the call: both buffers arrive as plain pointers and their sizes
// are not checked here, so the caller has to provide the declared number of characters.
int32_t AudioDeviceGenericSurroundWrapper::PlayoutDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize], char guid[RTC::kAdmMaxGuidSize])
{
    return device_->PlayoutDeviceName(index, name, guid);
}

int32_t AudioDeviceGenericSurroundWrapper::RecordingDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize], char guid[RTC::kAdmMaxGuidSize])
{
    return device_->RecordingDeviceName(index, name, guid);
}

// Two overloads share this name, and the argument's type picks one: a uint16_t selects by list
// index, a WindowsDeviceType by device role.
int32_t AudioDeviceGenericSurroundWrapper::SetPlayoutDevice(uint16_t index)
{
    return device_->SetPlayoutDevice(index);
}

int32_t AudioDeviceGenericSurroundWrapper::SetPlayoutDevice(RTC::AudioDeviceModule::WindowsDeviceType device)
{
    return device_->SetPlayoutDevice(device);
}

int32_t AudioDeviceGenericSurroundWrapper::SetRecordingDevice(uint16_t index)
{
    return device_->SetRecordingDevice(index);
}

// The enum overload has its own forwarder, since without it the class would stay abstract or lose
// the call.
int32_t AudioDeviceGenericSurroundWrapper::SetRecordingDevice(RTC::AudioDeviceModule::WindowsDeviceType device)
{
    return device_->SetRecordingDevice(device);
}

int32_t AudioDeviceGenericSurroundWrapper::PlayoutIsAvailable(bool& available)
{
    // The caller's variable goes down by reference, so whatever the device leaves in it on failure
    // is what the caller sees.
    return device_->PlayoutIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::InitPlayout()
{
    return device_->InitPlayout();
}

bool AudioDeviceGenericSurroundWrapper::PlayoutIsInitialized() const
{
    return device_->PlayoutIsInitialized();
}

int32_t AudioDeviceGenericSurroundWrapper::RecordingIsAvailable(bool& available)
{
    return device_->RecordingIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::InitRecording()
{
    return device_->InitRecording();
}

bool AudioDeviceGenericSurroundWrapper::RecordingIsInitialized() const
{
    return device_->RecordingIsInitialized();
}

int32_t AudioDeviceGenericSurroundWrapper::StartPlayout()
{
    // preventPlaybackStart, which begins as true, has no effect on this path: the wrapped device
    // gets the call in either case.
    return device_->StartPlayout();
}

int32_t AudioDeviceGenericSurroundWrapper::StopPlayout()
{
    // As with starting, preventPlaybackStop on this object does not hold the call back.
    return device_->StopPlayout();
}

bool AudioDeviceGenericSurroundWrapper::Playing() const
{
    return device_->Playing();
}

int32_t AudioDeviceGenericSurroundWrapper::StartRecording()
{
    return device_->StartRecording();
}

int32_t AudioDeviceGenericSurroundWrapper::StopRecording()
{
    return device_->StopRecording();
}

bool AudioDeviceGenericSurroundWrapper::Recording() const
{
    return device_->Recording();
}

int32_t AudioDeviceGenericSurroundWrapper::InitSpeaker()
{
    return device_->InitSpeaker();
}

bool AudioDeviceGenericSurroundWrapper::SpeakerIsInitialized() const
{
    return device_->SpeakerIsInitialized();
}

int32_t AudioDeviceGenericSurroundWrapper::InitMicrophone()
{
    return device_->InitMicrophone();
}

bool AudioDeviceGenericSurroundWrapper::MicrophoneIsInitialized() const
{
    return device_->MicrophoneIsInitialized();
}

int32_t AudioDeviceGenericSurroundWrapper::SpeakerVolumeIsAvailable(bool& available)
{
    return device_->SpeakerVolumeIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::SetSpeakerVolume(uint32_t volume)
{
    return device_->SetSpeakerVolume(volume);
}

int32_t AudioDeviceGenericSurroundWrapper::SpeakerVolume(uint32_t& volume) const
{
    // The value is written straight into the caller's variable and keeps the wrapped device's own
    // scale; no conversion to another range happens here.
    return device_->SpeakerVolume(volume);
}

int32_t AudioDeviceGenericSurroundWrapper::MaxSpeakerVolume(uint32_t& maxVolume) const
{
    return device_->MaxSpeakerVolume(maxVolume);
}

int32_t AudioDeviceGenericSurroundWrapper::MinSpeakerVolume(uint32_t& minVolume) const
{
    return device_->MinSpeakerVolume(minVolume);
}

int32_t AudioDeviceGenericSurroundWrapper::MicrophoneVolumeIsAvailable(bool& available)
{
    return device_->MicrophoneVolumeIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::SetMicrophoneVolume(uint32_t volume)
{
    return device_->SetMicrophoneVolume(volume);
}

int32_t AudioDeviceGenericSurroundWrapper::MicrophoneVolume(uint32_t& volume) const
{
    return device_->MicrophoneVolume(volume);
}

int32_t AudioDeviceGenericSurroundWrapper::MaxMicrophoneVolume(uint32_t& maxVolume) const
{
    return device_->MaxMicrophoneVolume(maxVolume);
}

int32_t AudioDeviceGenericSurroundWrapper::MinMicrophoneVolume(uint32_t& minVolume) const
{
    return device_->MinMicrophoneVolume(minVolume);
}

int32_t AudioDeviceGenericSurroundWrapper::SpeakerMuteIsAvailable(bool& available)
{
    return device_->SpeakerMuteIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::SetSpeakerMute(bool enable)
{
    return device_->SetSpeakerMute(enable);
}

int32_t AudioDeviceGenericSurroundWrapper::SpeakerMute(bool& enabled) const
{
    return device_->SpeakerMute(enabled);
}

int32_t AudioDeviceGenericSurroundWrapper::MicrophoneMuteIsAvailable(bool& available)
{
    return device_->MicrophoneMuteIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::SetMicrophoneMute(bool enable)
{
    return device_->SetMicrophoneMute(enable);
}

int32_t AudioDeviceGenericSurroundWrapper::MicrophoneMute(bool& enabled) const
{
    return device_->MicrophoneMute(enabled);
}

int32_t AudioDeviceGenericSurroundWrapper::StereoPlayoutIsAvailable(bool& available)
{
    return device_->StereoPlayoutIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::SetStereoPlayout(bool enable)
{
    return device_->SetStereoPlayout(enable);
}

int32_t AudioDeviceGenericSurroundWrapper::StereoPlayout(bool& enabled) const
{
    return device_->StereoPlayout(enabled);
}

int32_t AudioDeviceGenericSurroundWrapper::StereoRecordingIsAvailable(bool& available)
{
    return device_->StereoRecordingIsAvailable(available);
}

int32_t AudioDeviceGenericSurroundWrapper::SetStereoRecording(bool enable)
{
    return device_->SetStereoRecording(enable);
}

int32_t AudioDeviceGenericSurroundWrapper::StereoRecording(bool& enabled) const
{
    return device_->StereoRecording(enabled);
}

int32_t AudioDeviceGenericSurroundWrapper::PlayoutDelay(uint16_t& delayMS) const
{
    return device_->PlayoutDelay(delayMS);
}

bool AudioDeviceGenericSurroundWrapper::BuiltInAECIsAvailable() const
{
    return device_->BuiltInAECIsAvailable();
}

bool AudioDeviceGenericSurroundWrapper::BuiltInAGCIsAvailable() const
{
    return device_->BuiltInAGCIsAvailable();
}

bool AudioDeviceGenericSurroundWrapper::BuiltInNSIsAvailable() const
{
    return device_->BuiltInNSIsAvailable();
}

int32_t AudioDeviceGenericSurroundWrapper::EnableBuiltInAEC(bool enable)
{
    return device_->EnableBuiltInAEC(enable);
}

int32_t AudioDeviceGenericSurroundWrapper::EnableBuiltInAGC(bool enable)
{
    return device_->EnableBuiltInAGC(enable);
}

int32_t AudioDeviceGenericSurroundWrapper::EnableBuiltInNS(bool enable)
{
    return device_->EnableBuiltInNS(enable);
}

int AudioDeviceGenericSurroundWrapper::GetPlayoutUnderrunCount() const
{
    return device_->GetPlayoutUnderrunCount();
}

// Takes the engine's own buffer type by raw pointer and keeps no copy, so the wrapper has no part
// in that buffer's lifetime.
void AudioDeviceGenericSurroundWrapper::AttachAudioBuffer(RTC::AudioDeviceBuffer* audioBuffer)
{
    device_->AttachAudioBuffer(audioBuffer);
}

// The shared buffer reaches only a wrapped device that can take it.
void AudioDeviceGenericSurroundWrapper::AttachAudioBuffer(std::shared_ptr<AudioDeviceBuffer> audioBuffer)
{
    // The cast gives null for a device outside the surround family. The buffer reference is then
    // released when the parameter goes away, and the void return gives the caller no sign of it.
    if (auto* surround = dynamic_cast<AudioDeviceGenericSurround*>(device_.get()))
        surround->AttachAudioBuffer(std::move(audioBuffer));
}

// Both buffers stay as the caller left them, so neither may be read after this result.
int32_t AudioDeviceGenericSurroundWrapper::DefaultPlayoutDeviceName(char*, char*)
{
    return -1;
}

// The index is not written, so a caller that ignores the -1 goes on with its own initial value.
int32_t AudioDeviceGenericSurroundWrapper::DefaultPlayoutDeviceIndex(int*)
{
    return -1;
}

// The flag is left untouched instead of being set to false: the caller must test the result first
// or start from false.
int32_t AudioDeviceGenericSurroundWrapper::SurroundSoundPlayoutIsAvailable(uint8_t, bool&)
{
    return -1;
}

// Turning surround off is refused just as turning it on is, and the wrapped device's channel setup
// stays as it was.
int32_t AudioDeviceGenericSurroundWrapper::SetSurroundSoundPlayout(uint8_t, bool)
{
    return -1;
}

// As with the availability query, enabled keeps its earlier value.
int32_t AudioDeviceGenericSurroundWrapper::SurroundSoundPlayout(uint8_t, bool&)
{
    return -1;
}

} // namespace Halvoren::Stream
