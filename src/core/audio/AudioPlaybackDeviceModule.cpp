/*
 * Puts one output device and one mixing buffer behind WebRTC's audio device interface. Creation
 * picks the device from the audio layer and attaches the buffer to it, and Init then opens the
 * gate that the device calls check first. Device queries and settings go to device_, while sources
 * and the audio callback go straight to audioDeviceBuffer_. Starting, stopping and changing the
 * channel count touch both, with the device first and the buffer only once the device has
 * accepted. Results are passed back as 0 or -1, and an out parameter is written only on success.
 */
#include "audio/AudioPlaybackDeviceModule.h"

#include "audio/AudioDeviceBuffer.h"
#include "audio/AudioDeviceGenericSurroundWrapper.h"
#include "audio/AudioPlaybackDevice.h"
#include "log/Logger.h"
#include "rtc/audio/DummyAudioDevice.h"
#include "rtc/base/RefCountedObject.h"

namespace Halvoren::Stream {

namespace {
constexpr const char* kCategory = "AudioPlaybackDeviceModule";
}

// Makes the enclosing method return -1 until Init has succeeded, which keeps calls away from a
// device that is not open. The do/while wrapper turns the macro plus its semicolon into one
// statement, so it also fits an unbraced if/else.
#define CHECK_INITIALIZED()                                                                                            \
    do {                                                                                                               \
        if (!initialized_)                                                                                             \
            return -1;                                                                                                 \
    } while (0)

// The variant for methods that return bool. The -1 of the other macro would convert to true there,
// so an uninitialized module would claim to be playing.
#define CHECK_INITIALIZED_BOOL()                                                                                       \
    do {                                                                                                               \
        if (!initialized_)                                                                                             \
            return false;                                                                                              \
    } while (0)

RTC::scoped_refptr<AudioPlaybackDeviceModule> AudioPlaybackDeviceModule::Create(
    AudioLayer audioLayer, RTC::scoped_refptr<RTC::AudioProcessing> processor)
{
    // Both factories share one construction path, so a change to the build order belongs in
    // CreateForTest.
    return CreateForTest(audioLayer, std::move(processor));
}

RTC::scoped_refptr<AudioPlaybackDeviceModule> AudioPlaybackDeviceModule::CreateForTest(
    AudioLayer audioLayer, RTC::scoped_refptr<RTC::AudioProcessing> processor)
{
    // Construction has two phases because a constructor cannot report failure: the object is made
    // first, then the device, and a missing device turns into a null result that callers must
    // check.
    auto module = RTC::make_ref_counted<AudioPlaybackDeviceModule>(audioLayer, std::move(processor));
    if (module->CreatePlatformSpecificObjects() == -1)
        return nullptr;
    // Has to follow CreatePlatformSpecificObjects, since it dereferences device_. The module
    // returned is built but not initialized; Init is left to the caller.
    module->AttachAudioBuffer();
    return module;
}

// The processor moves on into the buffer and the module keeps no reference of its own. device_ is
// still null when this returns.
AudioPlaybackDeviceModule::AudioPlaybackDeviceModule(AudioLayer audioLayer,
                                                     RTC::scoped_refptr<RTC::AudioProcessing> processor)
    : audioLayer_(audioLayer), audioDeviceBuffer_(std::make_shared<AudioDeviceBuffer>(std::move(processor)))
{
}

AudioPlaybackDeviceModule::~AudioPlaybackDeviceModule()
{
    // The device goes first: its own destruction stops and terminates it.
    device_.reset();
    // Gives up the module's share only. Anyone who copied the pointer from Buffer() keeps the
    // buffer alive.
    audioDeviceBuffer_.reset();
}

// Turns audioLayer_ into a device. Two layers are known here; with any other value device_ stays
// null, the method returns -1 and Create returns null.
int32_t AudioPlaybackDeviceModule::CreatePlatformSpecificObjects()
{
    if (audioLayer_ == kPlatformDefaultAudio) {
        device_ = std::make_unique<AudioPlaybackDevice>();
        LOG(Logger::Debug, kCategory, "PulseAudio output will be utilized");
    } else if (audioLayer_ == kDummyAudio) {
        // The dummy device is wrapped so that it can be held as an AudioDeviceGenericSurround,
        // which lets the surround calls below go through device_ without asking which layer is in
        // use.
        device_ = std::make_unique<AudioDeviceGenericSurroundWrapper>(std::make_unique<RTC::DummyAudioDevice>());
        LOG(Logger::Debug, kCategory, "Dummy Audio APIs will be utilized");
        return 0;
    }
    // Reached with a null device_ only when the layer matched neither branch.
    if (!device_) {
        LOG(Logger::Error, kCategory, "Failed to create the platform-specific ADM implementation");
        return -1;
    }
    return 0;
}

int32_t AudioPlaybackDeviceModule::AttachAudioBuffer()
{
    // Needs device_ to be set, which CreateForTest ensures by returning early when the device
    // could not be made.
    device_->AttachAudioBuffer(audioDeviceBuffer_);
    return 0;
}

void AudioPlaybackDeviceModule::AddSource(RTC::AudioMixer::Source* source)
{
    // Needs no Init, because the buffer exists from construction on. The module itself keeps no
    // record of the source.
    audioDeviceBuffer_->AddSource(source);
}

void AudioPlaybackDeviceModule::RemoveSource(RTC::AudioMixer::Source* source)
{
    audioDeviceBuffer_->RemoveSource(source);
}

void AudioPlaybackDeviceModule::SetPreventPlaybackStart(bool prevent)
{
    // Set directly on the device without the initialized check, so the flag can be chosen before
    // Init.
    device_->preventPlaybackStart = prevent;
}

void AudioPlaybackDeviceModule::SetPreventPlaybackStop(bool prevent)
{
    device_->preventPlaybackStop = prevent;
}

int32_t AudioPlaybackDeviceModule::ActiveAudioLayer(AudioLayer* audioLayer) const
{
    AudioLayer layer;
    // Asks the device for its layer instead of returning audioLayer_, and works before Init. On
    // failure the caller's variable keeps its old value.
    if (device_->ActiveAudioLayer(layer) == -1)
        return -1;
    *audioLayer = layer;
    return 0;
}

int32_t AudioPlaybackDeviceModule::RegisterAudioCallback(RTC::AudioTransport* audioCallback)
{
    // The callback belongs to the buffer, not the device, so it can be registered before Init.
    return audioDeviceBuffer_->RegisterAudioCallback(audioCallback);
}

int32_t AudioPlaybackDeviceModule::Init()
{
    LOG(Logger::Debug, kCategory, "Initializing AudioDeviceModule");
    // A repeated Init succeeds without touching the device again.
    if (initialized_)
        return 0;
    if (!device_)
        return -1;
    // Any status other than OK counts as failure. initialized_ then stays false, so the gated
    // methods keep refusing and Init may be called again.
    if (const auto status = device_->Init(); status != RTC::AudioDeviceGeneric::InitStatus::OK) {
        LOG(Logger::Error, kCategory, "Audio device initialization failed");
        return -1;
    }
    initialized_ = true;
    return 0;
}

int32_t AudioPlaybackDeviceModule::Terminate()
{
    if (!initialized_)
        return 0;
    // If the device fails to terminate, initialized_ stays true: the gated methods go on reaching
    // the device and Terminate can be repeated. Without a prior Init this method returns 0 and
    // does nothing.
    if (device_->Terminate() == -1)
        return -1;
    initialized_ = false;
    return 0;
}

bool AudioPlaybackDeviceModule::Initialized() const
{
    return initialized_;
}

int16_t AudioPlaybackDeviceModule::PlayoutDevices()
{
    CHECK_INITIALIZED();
    return device_->PlayoutDevices();
}

int16_t AudioPlaybackDeviceModule::RecordingDevices()
{
    CHECK_INITIALIZED();
    // Forwarded to the device, unlike the fixed refusals at the end of the file;
    // RecordingDeviceName does the same.
    return device_->RecordingDevices();
}

int32_t AudioPlaybackDeviceModule::PlayoutDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize],
                                                     char guid[RTC::kAdmMaxGuidSize])
{
    CHECK_INITIALIZED();
    // Only name is checked here; guid is handed to the device as it came.
    if (!name)
        return -1;
    // Reduces the device's answer to two values: -1 stays -1 and everything else becomes 0.
    return device_->PlayoutDeviceName(index, name, guid) == -1 ? -1 : 0;
}

int32_t AudioPlaybackDeviceModule::RecordingDeviceName(uint16_t index, char name[RTC::kAdmMaxDeviceNameSize],
                                                       char guid[RTC::kAdmMaxGuidSize])
{
    CHECK_INITIALIZED();
    if (!name)
        return -1;
    return device_->RecordingDeviceName(index, name, guid) == -1 ? -1 : 0;
}

int32_t AudioPlaybackDeviceModule::SetPlayoutDevice(uint16_t index)
{
    // Logged before the check, so a request that is then refused for lack of Init still shows up
    // in the log. The other logging setters follow the same order.
    LOG(Logger::Debug, kCategory, "Setting playback device index to %u", static_cast<unsigned>(index));
    CHECK_INITIALIZED();
    return device_->SetPlayoutDevice(index);
}

int32_t AudioPlaybackDeviceModule::SetPlayoutDevice(WindowsDeviceType device)
{
    CHECK_INITIALIZED();
    return device_->SetPlayoutDevice(device);
}

int32_t AudioPlaybackDeviceModule::PlayoutIsAvailable(bool* available)
{
    CHECK_INITIALIZED();
    // The device fills a local first, so a failed query returns -1 and leaves the caller's value
    // alone. The other queries with an out parameter repeat this pattern, and the pointer must be
    // valid because it is written without a check.
    bool isAvailable = false;
    if (device_->PlayoutIsAvailable(isAvailable) == -1)
        return -1;
    *available = isAvailable;
    return 0;
}

int32_t AudioPlaybackDeviceModule::InitPlayout()
{
    CHECK_INITIALIZED();
    // Repeating the call is harmless: playout that is already initialized is reported as success
    // and the device is not set up a second time.
    if (device_->PlayoutIsInitialized())
        return 0;
    return device_->InitPlayout();
}

bool AudioPlaybackDeviceModule::PlayoutIsInitialized() const
{
    CHECK_INITIALIZED_BOOL();
    return device_->PlayoutIsInitialized();
}

int32_t AudioPlaybackDeviceModule::StartPlayout()
{
    CHECK_INITIALIZED();
    // When the device is already playing, neither the device nor the buffer is started again.
    if (device_->Playing())
        return 0;
    // The device starts first and the buffer follows only on 0, so a failed start does not leave
    // the buffer marked as playing. The device's own result code is returned.
    const int32_t result = device_->StartPlayout();
    if (result == 0)
        audioDeviceBuffer_->StartPlayout();
    return result;
}

int32_t AudioPlaybackDeviceModule::StopPlayout()
{
    CHECK_INITIALIZED();
    // There is no Playing() test as in StartPlayout, so the buffer is told to stop each time the
    // device answers 0, even if nothing was playing.
    const int32_t result = device_->StopPlayout();
    if (result == 0)
        audioDeviceBuffer_->StopPlayout();
    return result;
}

bool AudioPlaybackDeviceModule::Playing() const
{
    CHECK_INITIALIZED_BOOL();
    return device_->Playing();
}

int32_t AudioPlaybackDeviceModule::InitSpeaker()
{
    CHECK_INITIALIZED();
    return device_->InitSpeaker();
}

bool AudioPlaybackDeviceModule::SpeakerIsInitialized() const
{
    CHECK_INITIALIZED_BOOL();
    return device_->SpeakerIsInitialized();
}

int32_t AudioPlaybackDeviceModule::SpeakerVolumeIsAvailable(bool* available)
{
    CHECK_INITIALIZED();
    bool isAvailable = false;
    // The log line comes after this test, so availability is logged only when the device really
    // answered.
    if (device_->SpeakerVolumeIsAvailable(isAvailable) == -1)
        return -1;
    *available = isAvailable;
    LOG(Logger::Debug, kCategory, "Playback volume %s available", isAvailable ? "is" : "is not");
    return 0;
}

int32_t AudioPlaybackDeviceModule::SetSpeakerVolume(uint32_t volume)
{
    LOG(Logger::Debug, kCategory, "Setting playback volume to %u", volume);
    CHECK_INITIALIZED();
    // The value is passed on without a range check here; MinSpeakerVolume and MaxSpeakerVolume
    // give the limits the device reports.
    return device_->SetSpeakerVolume(volume);
}

int32_t AudioPlaybackDeviceModule::SpeakerVolume(uint32_t* volume) const
{
    CHECK_INITIALIZED();
    uint32_t level = 0;
    if (device_->SpeakerVolume(level) == -1)
        return -1;
    *volume = level;
    LOG(Logger::Debug, kCategory, "Playback volume is %u", level);
    return 0;
}

int32_t AudioPlaybackDeviceModule::MaxSpeakerVolume(uint32_t* maxVolume) const
{
    CHECK_INITIALIZED();
    uint32_t value = 0;
    if (device_->MaxSpeakerVolume(value) == -1)
        return -1;
    *maxVolume = value;
    return 0;
}

int32_t AudioPlaybackDeviceModule::MinSpeakerVolume(uint32_t* minVolume) const
{
    CHECK_INITIALIZED();
    uint32_t value = 0;
    if (device_->MinSpeakerVolume(value) == -1)
        return -1;
    *minVolume = value;
    return 0;
}

int32_t AudioPlaybackDeviceModule::SpeakerMuteIsAvailable(bool* available)
{
    CHECK_INITIALIZED();
    bool isAvailable = false;
    if (device_->SpeakerMuteIsAvailable(isAvailable) == -1)
        return -1;
    *available = isAvailable;
    return 0;
}

int32_t AudioPlaybackDeviceModule::SetSpeakerMute(bool enable)
{
    LOG(Logger::Debug, kCategory, "%s playback", enable ? "Muting" : "Unmuting");
    CHECK_INITIALIZED();
    return device_->SetSpeakerMute(enable);
}

int32_t AudioPlaybackDeviceModule::SpeakerMute(bool* enabled) const
{
    CHECK_INITIALIZED();
    bool muted = false;
    if (device_->SpeakerMute(muted) == -1)
        return -1;
    *enabled = muted;
    return 0;
}

int32_t AudioPlaybackDeviceModule::StereoPlayoutIsAvailable(bool* available) const
{
    CHECK_INITIALIZED();
    bool isAvailable = false;
    if (device_->StereoPlayoutIsAvailable(isAvailable) == -1)
        return -1;
    *available = isAvailable;
    return 0;
}

int32_t AudioPlaybackDeviceModule::SetStereoPlayout(bool enable)
{
    LOG(Logger::Debug, kCategory, "%s stereo playback", enable ? "Enabling" : "Disabling");
    CHECK_INITIALIZED();
    // The channel count may change only before InitPlayout or after playout has been torn down.
    // While playout is initialized the call fails and both device and buffer keep their present
    // format.
    if (device_->PlayoutIsInitialized()) {
        LOG(Logger::Error, kCategory, "Unable to set stereo mode while playback is initialized");
        return -1;
    }
    // Any nonzero result counts as a refusal here, not just -1.
    if (device_->SetStereoPlayout(enable) != 0) {
        LOG(Logger::Warning, kCategory, "Stereo playback is not supported");
        return -1;
    }
    // Done last so that the buffer never gets a channel count the device has refused. Enabling
    // gives 2 channels, disabling gives 1.
    audioDeviceBuffer_->SetPlayoutChannels(enable ? 2 : 1);
    return 0;
}

int32_t AudioPlaybackDeviceModule::StereoPlayout(bool* enabled) const
{
    CHECK_INITIALIZED();
    bool stereo = false;
    if (device_->StereoPlayout(stereo) == -1)
        return -1;
    *enabled = stereo;
    return 0;
}

int32_t AudioPlaybackDeviceModule::SurroundSoundPlayoutIsAvailable(uint8_t channels, bool* available)
{
    CHECK_INITIALIZED();
    bool isAvailable = false;
    // The answer holds for the given channel count only, so 6 and 8 channels need separate
    // queries.
    if (device_->SurroundSoundPlayoutIsAvailable(channels, isAvailable) == -1)
        return -1;
    *available = isAvailable;
    return 0;
}

int32_t AudioPlaybackDeviceModule::SetSurroundSoundPlayout(uint8_t channels, bool enable)
{
    LOG(Logger::Debug, kCategory, "%s surround sound playback with %u channels", enable ? "Enabling" : "Disabling",
        static_cast<unsigned>(channels));
    CHECK_INITIALIZED();
    // The same rule as in SetStereoPlayout: the mode is fixed while playout is initialized.
    if (device_->PlayoutIsInitialized()) {
        LOG(Logger::Error, kCategory, "Unable to set surround sound mode while playback is initialized");
        return -1;
    }
    if (device_->SetSurroundSoundPlayout(channels, enable) != 0) {
        LOG(Logger::Warning, kCategory, "%d-channel surround sound playback is not supported",
            static_cast<int>(channels));
        return -1;
    }
    // Enabling with channels = 6 sets the buffer to 6 channels. Disabling sets it to 1 whatever
    // channels says, so a caller who wants stereo afterwards must call SetStereoPlayout(true).
    audioDeviceBuffer_->SetPlayoutChannels(enable ? channels : 1);
    return 0;
}

int32_t AudioPlaybackDeviceModule::SurroundSoundPlayout(uint8_t channels, bool* enabled)
{
    CHECK_INITIALIZED();
    bool surround = false;
    if (device_->SurroundSoundPlayout(channels, surround) == -1)
        return -1;
    *enabled = surround;
    return 0;
}

int32_t AudioPlaybackDeviceModule::DefaultPlayoutDeviceName(char* name, char* guid)
{
    CHECK_INITIALIZED();
    if (!name)
        return -1;
    return device_->DefaultPlayoutDeviceName(name, guid) == -1 ? -1 : 0;
}

int32_t AudioPlaybackDeviceModule::DefaultPlayoutDeviceIndex(int* index)
{
    CHECK_INITIALIZED();
    if (!index)
        return -1;
    // Here the caller's pointer goes directly to the device, without the local used by the other
    // queries, hence the null check before it.
    return device_->DefaultPlayoutDeviceIndex(index) == -1 ? -1 : 0;
}

int32_t AudioPlaybackDeviceModule::PlayoutDelay(uint16_t* delayMS) const
{
    CHECK_INITIALIZED();
    uint16_t delay = 0;
    // Unlike the other queries this one logs its failure, and delayMS is left unwritten.
    if (device_->PlayoutDelay(delay) == -1) {
        LOG(Logger::Error, kCategory, "Failed to retrieve playback delay");
        return -1;
    }
    *delayMS = delay;
    return 0;
}

int32_t AudioPlaybackDeviceModule::RecordingIsAvailable(bool* available)
{
    *available = false;
    // This is a successful answer of "no", given even before Init, while the operations below fail
    // with -1.
    return 0;
}

// Playout only: every recording and microphone operation is refused.
int32_t AudioPlaybackDeviceModule::SetRecordingDevice(uint16_t) { return -1; }
int32_t AudioPlaybackDeviceModule::SetRecordingDevice(WindowsDeviceType) { return -1; }
int32_t AudioPlaybackDeviceModule::InitRecording() { return -1; }
// State queries answer false instead of -1, which agrees with InitRecording and StartRecording
// never succeeding.
bool AudioPlaybackDeviceModule::RecordingIsInitialized() const { return false; }
int32_t AudioPlaybackDeviceModule::StartRecording() { return -1; }
int32_t AudioPlaybackDeviceModule::StopRecording() { return -1; }
bool AudioPlaybackDeviceModule::Recording() const { return false; }
int32_t AudioPlaybackDeviceModule::InitMicrophone() { return -1; }
bool AudioPlaybackDeviceModule::MicrophoneIsInitialized() const { return false; }
int32_t AudioPlaybackDeviceModule::MicrophoneVolumeIsAvailable(bool*) { return -1; }
int32_t AudioPlaybackDeviceModule::SetMicrophoneVolume(uint32_t) { return -1; }
int32_t AudioPlaybackDeviceModule::MicrophoneVolume(uint32_t*) const { return -1; }
int32_t AudioPlaybackDeviceModule::MaxMicrophoneVolume(uint32_t*) const { return -1; }
int32_t AudioPlaybackDeviceModule::MinMicrophoneVolume(uint32_t*) const { return -1; }
int32_t AudioPlaybackDeviceModule::MicrophoneMuteIsAvailable(bool*) { return -1; }
int32_t AudioPlaybackDeviceModule::SetMicrophoneMute(bool) { return -1; }
int32_t AudioPlaybackDeviceModule::MicrophoneMute(bool*) const { return -1; }
int32_t AudioPlaybackDeviceModule::StereoRecordingIsAvailable(bool*) const { return -1; }
int32_t AudioPlaybackDeviceModule::SetStereoRecording(bool) { return -1; }
int32_t AudioPlaybackDeviceModule::StereoRecording(bool*) const { return -1; }
// Answering false for echo cancellation, gain control and noise suppression tells the caller that
// the device offers none of them, so the matching Enable calls fail too.
bool AudioPlaybackDeviceModule::BuiltInAECIsAvailable() const { return false; }
bool AudioPlaybackDeviceModule::BuiltInAGCIsAvailable() const { return false; }
bool AudioPlaybackDeviceModule::BuiltInNSIsAvailable() const { return false; }
int32_t AudioPlaybackDeviceModule::EnableBuiltInAEC(bool) { return -1; }
int32_t AudioPlaybackDeviceModule::EnableBuiltInAGC(bool) { return -1; }
int32_t AudioPlaybackDeviceModule::EnableBuiltInNS(bool) { return -1; }
// Not a recording call, but refused as well: no underrun count is offered, and the same goes for
// the internal playout restart and the playout sample rate below.
int32_t AudioPlaybackDeviceModule::GetPlayoutUnderrunCount() const { return -1; }
int AudioPlaybackDeviceModule::RestartPlayoutInternally() { return -1; }
int AudioPlaybackDeviceModule::RestartRecordingInternally() { return -1; }
int AudioPlaybackDeviceModule::SetPlayoutSampleRate(uint32_t) { return -1; }
int AudioPlaybackDeviceModule::SetRecordingSampleRate(uint32_t) { return -1; }

} // namespace Halvoren::Stream
