/*
 * Defines the reference-counted sound device interface used by the engine, together with the
 * device types and name sizes that AudioDeviceGeneric shares. Audio itself does not pass through
 * these methods: it flows through the AudioTransport given to RegisterAudioCallback, while the
 * methods here select devices, start and stop each direction and adjust levels. Playout and
 * recording have separate initialise, start, stop and state calls. Values are returned through
 * pointers, leaving the return value for the status.
 */
#pragma once

#include "rtc/base/RefCountInterface.h"

#include <cstdint>
#include <optional>

namespace Halvoren::RTC {

class AudioTransport;

// These bounds document the buffers callers must supply; a parameter declared as name[128] is
// really a char pointer, so the compiler does not enforce them.
inline constexpr int kAdmMaxDeviceNameSize = 128;
inline constexpr int kAdmMaxFileNameSize = 512;
inline constexpr int kAdmMaxGuidSize = 128;

// The sound device as the peer connection factory sees it: it pulls the received mix through the
// registered AudioTransport and pushes recorded audio into it. Results: 0 success, -1 refusal.
class AudioDeviceModule : public RefCountInterface {
public:
    // Values count up from 0, ending with kDummyAudio at 10. Inserting a layer in the middle
    // renumbers those after it, which matters wherever the number is stored or passed as an
    // integer.
    enum AudioLayer {
        kPlatformDefaultAudio = 0,
        kWindowsCoreAudio,
        kWindowsCoreAudio2,
        kLinuxAlsaAudio,
        kLinuxPulseAudio,
        kAndroidJavaAudio,
        kAndroidOpenSLESAudio,
        kAndroidJavaInputAndOpenSLESOutputAudio,
        kAndroidAAudioAudio,
        kAndroidJavaInputAndAAudioOutputAudio,
        kDummyAudio,
    };

    // Negative, so these cannot be mistaken for device indexes, which are unsigned.
    enum WindowsDeviceType { kDefaultCommunicationDevice = -1, kDefaultDevice = -2 };

    struct Stats {
        double synthesized_samples_duration_s = 0;
        uint64_t synthesized_samples_events = 0;
        double total_samples_duration_s = 0;
        double total_playout_delay_s = 0;
        uint64_t total_samples_count = 0;
    };

    virtual int32_t ActiveAudioLayer(AudioLayer* audioLayer) const = 0;
    // AudioTransport has no reference count, so registering it does not by itself keep it alive.
    // It has to stay valid for as long as the device's audio thread may call it.
    virtual int32_t RegisterAudioCallback(AudioTransport* audioCallback) = 0;

    virtual int32_t Init() = 0;
    virtual int32_t Terminate() = 0;
    virtual bool Initialized() const = 0;

    virtual int16_t PlayoutDevices() = 0;
    virtual int16_t RecordingDevices() = 0;
    virtual int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize], char guid[kAdmMaxGuidSize]) = 0;
    virtual int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize], char guid[kAdmMaxGuidSize]) = 0;

    virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
    // An argument of the enum type selects this overload, while a plain integer selects the index
    // one, since integers do not convert to an enum implicitly.
    virtual int32_t SetPlayoutDevice(WindowsDeviceType device) = 0;
    virtual int32_t SetRecordingDevice(uint16_t index) = 0;
    virtual int32_t SetRecordingDevice(WindowsDeviceType device) = 0;

    virtual int32_t PlayoutIsAvailable(bool* available) = 0;
    virtual int32_t InitPlayout() = 0;
    virtual bool PlayoutIsInitialized() const = 0;
    virtual int32_t RecordingIsAvailable(bool* available) = 0;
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

    virtual int32_t SpeakerVolumeIsAvailable(bool* available) = 0;
    virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
    virtual int32_t SpeakerVolume(uint32_t* volume) const = 0;
    virtual int32_t MaxSpeakerVolume(uint32_t* maxVolume) const = 0;
    virtual int32_t MinSpeakerVolume(uint32_t* minVolume) const = 0;

    virtual int32_t MicrophoneVolumeIsAvailable(bool* available) = 0;
    virtual int32_t SetMicrophoneVolume(uint32_t volume) = 0;
    virtual int32_t MicrophoneVolume(uint32_t* volume) const = 0;
    virtual int32_t MaxMicrophoneVolume(uint32_t* maxVolume) const = 0;
    virtual int32_t MinMicrophoneVolume(uint32_t* minVolume) const = 0;

    virtual int32_t SpeakerMuteIsAvailable(bool* available) = 0;
    virtual int32_t SetSpeakerMute(bool enable) = 0;
    virtual int32_t SpeakerMute(bool* enabled) const = 0;
    virtual int32_t MicrophoneMuteIsAvailable(bool* available) = 0;
    virtual int32_t SetMicrophoneMute(bool enable) = 0;
    virtual int32_t MicrophoneMute(bool* enabled) const = 0;

    // Const here but not in AudioDeviceGeneric. An override has to repeat the const, otherwise it
    // declares a different function and the class stays abstract.
    virtual int32_t StereoPlayoutIsAvailable(bool* available) const = 0;
    virtual int32_t SetStereoPlayout(bool enable) = 0;
    virtual int32_t StereoPlayout(bool* enabled) const = 0;
    virtual int32_t StereoRecordingIsAvailable(bool* available) const = 0;
    virtual int32_t SetStereoRecording(bool enable) = 0;
    virtual int32_t StereoRecording(bool* enabled) const = 0;

    virtual int32_t PlayoutDelay(uint16_t* delayMS) const = 0;

    // Unlike in AudioDeviceGeneric, the effect queries and switches have no default, so each
    // module must answer for itself.
    virtual bool BuiltInAECIsAvailable() const = 0;
    virtual bool BuiltInAGCIsAvailable() const = 0;
    virtual bool BuiltInNSIsAvailable() const = 0;
    virtual int32_t EnableBuiltInAEC(bool enable) = 0;
    virtual int32_t EnableBuiltInAGC(bool enable) = 0;
    virtual int32_t EnableBuiltInNS(bool enable) = 0;

    // -1 stands apart from 0, which would be a real count of no underruns.
    virtual int32_t GetPlayoutUnderrunCount() const { return -1; }
    // An empty optional means no statistics are offered, which differs from a Stats whose totals
    // are still zero.
    virtual std::optional<Stats> GetStats() const { return std::nullopt; }

protected:
    // Protected, so outside code cannot delete a module directly; its lifetime ends through the
    // reference count.
    ~AudioDeviceModule() override = default;
};

// Test operations some modules add.
class AudioDeviceModuleForTest : public AudioDeviceModule {
public:
    // Kept in a subclass so that ordinary modules need not implement these. A caller holding only
    // an AudioDeviceModule pointer cannot reach them.
    virtual int RestartPlayoutInternally() = 0;
    virtual int RestartRecordingInternally() = 0;
    virtual int SetPlayoutSampleRate(uint32_t sample_rate) = 0;
    virtual int SetRecordingSampleRate(uint32_t sample_rate) = 0;
};

} // namespace Halvoren::RTC
