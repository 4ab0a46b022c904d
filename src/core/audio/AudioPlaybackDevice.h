#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioDeviceGenericSurround.h"
#include "audio/AudioOutputLayout.h"
#include "audio/AudioRenderPath.h"
#include "audio/PulseAudioConnection.h"

struct pa_mainloop_api;
struct pa_stream;

namespace Halvoren::Stream {

// One output device of the sound server (PulseAudio or PipeWire's PulseAudio service), used for
// playout only: the device list, selection, volume and mute, the stereo and surround modes, the
// output configuration and the two-thread render path.
// Threads: the module calls in on the manager's device thread; the copy worker fills the ring;
// the sound server's main loop thread runs the stream callbacks (the "IOProc") and the device
// notifications, always with the loop lock held. StopPlayout leaves the stream's end to that thread
// (the next write callback, or a call it queues on the loop for a sink that asks for no data) and
// waits for it. deviceMutex_ guards selection, opening, volume, mute and playout set-up; the loop
// lock guards stream_, openDeviceName_, openDeviceGoneReported_, deviceStreamFormat_ and the writes
// of playing_ and stopRequested_; the render path's own lock (taken inside the loop lock) guards
// the ring, the convert buffer, the channel map and the device buffer against the copy worker.
// Lock order: deviceMutex_, loop lock, render path; callbacks never take deviceMutex_.
class AudioPlaybackDevice final : public AudioDeviceGenericSurround {
public:
    AudioPlaybackDevice();
    ~AudioPlaybackDevice() override;

    int32_t ActiveAudioLayer(RTC::AudioDeviceModule::AudioLayer& audioLayer) const override;
    InitStatus Init() override;
    int32_t Terminate() override;
    bool Initialized() const override;
    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char* name, char* guid) override;
    int32_t RecordingDeviceName(uint16_t index, char* name, char* guid) override;
    int32_t SetPlayoutDevice(uint16_t index) override;
    int32_t SetPlayoutDevice(RTC::AudioDeviceModule::WindowsDeviceType device) override;
    int32_t SetRecordingDevice(uint16_t index) override;
    int32_t SetRecordingDevice(RTC::AudioDeviceModule::WindowsDeviceType device) override;
    int32_t InitRecording() override;
    bool RecordingIsInitialized() const override;
    int32_t StartRecording() override;
    int32_t StopRecording() override;
    bool Recording() const override;
    int32_t InitMicrophone() override;
    bool MicrophoneIsInitialized() const override;
    int32_t MicrophoneVolumeIsAvailable(bool& available) override;
    int32_t SetMicrophoneVolume(uint32_t volume) override;
    int32_t MicrophoneVolume(uint32_t& volume) const override;
    int32_t MaxMicrophoneVolume(uint32_t& maxVolume) const override;
    int32_t MinMicrophoneVolume(uint32_t& minVolume) const override;
    int32_t MicrophoneMuteIsAvailable(bool& available) override;
    int32_t SetMicrophoneMute(bool enable) override;
    int32_t MicrophoneMute(bool& enabled) const override;
    int32_t StereoRecordingIsAvailable(bool& available) override;
    int32_t SetStereoRecording(bool enable) override;
    int32_t StereoRecording(bool& enabled) const override;
    void AttachAudioBuffer(RTC::AudioDeviceBuffer* audioBuffer) override;
    int32_t PlayoutIsAvailable(bool& available) override;
    int32_t RecordingIsAvailable(bool& available) override;
    int32_t InitPlayout() override;
    bool PlayoutIsInitialized() const override;
    int32_t StartPlayout() override;
    int32_t StopPlayout() override;
    bool Playing() const override;
    int32_t InitSpeaker() override;
    bool SpeakerIsInitialized() const override;
    int32_t SpeakerVolumeIsAvailable(bool& available) override;
    int32_t SetSpeakerVolume(uint32_t volume) override;
    int32_t SpeakerVolume(uint32_t& volume) const override;
    int32_t MaxSpeakerVolume(uint32_t& maxVolume) const override;
    int32_t MinSpeakerVolume(uint32_t& minVolume) const override;
    int32_t SpeakerMuteIsAvailable(bool& available) override;
    int32_t SetSpeakerMute(bool enable) override;
    int32_t SpeakerMute(bool& enabled) const override;
    int32_t StereoPlayoutIsAvailable(bool& available) override;
    int32_t SetStereoPlayout(bool enable) override;
    int32_t StereoPlayout(bool& enabled) const override;
    int32_t PlayoutDelay(uint16_t& delayMS) const override;

    void AttachAudioBuffer(std::shared_ptr<AudioDeviceBuffer> audioBuffer) override;
    int32_t DefaultPlayoutDeviceName(char* name, char* guid) override;
    int32_t DefaultPlayoutDeviceIndex(int* index) override;
    int32_t SurroundSoundPlayoutIsAvailable(uint8_t channels, bool& available) override;
    int32_t SetSurroundSoundPlayout(uint8_t channels, bool enable) override;
    int32_t SurroundSoundPlayout(uint8_t channels, bool& enabled) override;

    // The channel map the render path uses (for diagnostics and tests).
    AudioOutputLayout::ChannelMapping CurrentChannelMapping();

    // The device's buffer frame size range: the sound server has none, so these bound the
    // stream's target buffer as a device's range would.
    static constexpr uint32_t kMinimumBufferFrames = 14;
    static constexpr uint32_t kMaximumBufferFrames = 4096;

private:
    struct StreamFormat {
        uint32_t rate = 0;
        int format = -1;
        std::vector<int> positions;
    };

    enum class Scope { Output, Input };
    // Default device first (when there is one), then every device in the server's order.
    int GetDeviceList(Scope scope, std::vector<std::string>& names);
    int GetDeviceInfo(Scope scope, uint16_t index, char* name, char* guid, bool* isDefault);
    int OpenSelectedDeviceLocked();
    int InitSpeakerLocked();
    int ConfigureOutputLocked(const PulseDeviceInfo& device);
    AudioOutputLayout::ChannelMapping ComputeChannelLayout(const PulseDeviceInfo& device, uint8_t channels);
    // The open sink, for reading one of its mixer properties; logs why there is none.
    std::optional<PulseDeviceInfo> MixerSink(const char* property) const;
    bool CreateStreamLocked();
    bool ConnectStreamLocked(bool wait);
    void DestroyStreamLocked();

    void WorkerLoop();
    void Render(pa_stream* stream, size_t bytes);
    void OnServerEvent(int facility, int type, uint32_t index);
    void OnDeviceChecked(const PulseDeviceInfo* device, bool gone);
    void OnStreamFormatChange(const PulseDeviceInfo& device);
    void SignalStopEvent();
    void StopRenderLocked(pa_stream* stream);
    static void StopCallback(pa_mainloop_api* api, void* self);
    static void WriteCallback(pa_stream* stream, size_t bytes, void* self);
    static void StateCallback(pa_stream* stream, void* self);

    PulseAudioConnection connection_;
    std::mutex deviceMutex_;
    AudioRenderPath renderPath_;
    std::thread worker_;

    bool outputDeviceSpecified_ = false;
    uint16_t outputDeviceIndex_ = 0;
    std::string outputDeviceName_; // the opened device's ID; empty = none
    std::string openDeviceName_; // the same, for the loop thread
    bool openDeviceGoneReported_ = false; // its removal has been logged
    pa_stream* stream_ = nullptr;
    bool streamConnected_ = false;

    std::atomic<int32_t> renderDeviceAlive_{1};
    std::atomic<bool> initialized_{false};
    bool shutDown_ = false;
    std::atomic<bool> playoutInitialized_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> stopRequested_{false};

    std::mutex stopEventMutex_;
    std::condition_variable stopEventCondition_;
    bool stopEvent_ = false;

    uint32_t playoutSampleRate_ = 48000;
    StreamFormat deviceStreamFormat_;
    uint16_t deviceOutputChannels_ = 0;
    std::atomic<uint8_t> playoutChannels_{2};
    uint8_t renderChannels_ = 0; // the channels the render path is configured for (loop lock)
    uint32_t deviceBufferFrames_ = 0;

    int renderLatencyUs_ = 0;
    std::atomic<int32_t> renderDelayUs_{0};

    // Render statistics, on the loop thread (deliveries are counted by the render path).
    int64_t statsStartUs_ = 0;
    uint64_t statsCallbacks_ = 0;
    uint64_t statsFramesRequested_ = 0;
};

} // namespace Halvoren::Stream
