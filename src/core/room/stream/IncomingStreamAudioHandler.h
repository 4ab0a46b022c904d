#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "room/SDP.h"
#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren::Stream {

class AudioLevelMeterSink;

// The audio of every remote stream, steered only through each track's enabled state and its source's
// volume: the remote mix plays what is enabled at the volume its source has.
// Qt thread; tracksMutex guards tracks, muted and kindVolumes. The sample sinks receive audio on the
// network's audio threads; their gate is atomic and they never call back here.
class IncomingStreamAudioHandler {
public:
    using SampleCallback = std::function<void(const void* samples, int bitsPerSample, int sampleRate, size_t channels,
                                              size_t frames, int64_t timestampMs)>;

    // audioAllowed is the subscription's audio switch, shared with the stream manager; null allows.
    explicit IncomingStreamAudioHandler(std::shared_ptr<const std::atomic<bool>> audioAllowed = nullptr);
    ~IncomingStreamAudioHandler();

    void AddAudioTrack(const std::string& streamId, RTC::scoped_refptr<RTC::AudioTrackInterface> track, AudioCodec codec,
                       SampleCallback callback);
    void RemoveAudioTrack(const std::string& streamId);
    bool IsAudioTrackEnabled(const std::string& streamId);
    void SetAudioTrackEnabled(const std::string& streamId, bool on);
    bool IsAudioTrackLossless(const std::string& streamId);
    void SetAudioMuted(bool muted);
    bool IsAudioMuted() const;
    void SetRemoteContentStreamAudioVolume(float volume);
    void SetRemoteParticipantAudioVolume(float volume);
    void ResetVolume();
    void SetAudioTrackVolume(const std::string& streamId, double volume);
    float GetAudioTrackVolume(const std::string& streamId);
    // Levels of the stream's received audio, also for a stream whose media has not come yet: its
    // meter joins the track when it arrives. The subscriber ID is a new UUID without braces.
    std::string SubscribeToAudioMeter(const std::string& streamId,
                                      std::function<void(const std::vector<double>&, double, double)> callback);
    void UnsubscribeFromAudioMeter(const std::string& streamId, const std::string& subscriberId);
    void ShutDown();

    class SampleSink;

private:
    struct AudioTrack {
        RTC::scoped_refptr<RTC::AudioTrackInterface> track;
        AudioCodec codec = AudioCodec::None;
        std::shared_ptr<SampleSink> sampleSink;
        std::shared_ptr<AudioLevelMeterSink> meterSink;
        double volume = 1.0;
        bool disabled = false;
        bool isParticipant = false;
    };

    bool AudioAllowed() const;
    float KindVolume(const AudioTrack& entry) const;
    void ApplyVolume(AudioTrack& entry);
    static void Detach(AudioTrack& entry);

    const std::shared_ptr<const std::atomic<bool>> audioAllowed_;
    mutable std::mutex tracksMutex_;
    bool active_ = true;
    std::map<std::string, AudioTrack> tracks_;
    std::array<float, 2> kindVolumes_ {1.0f, 1.0f}; // content, participant
    bool muted_ = false;
};

} // namespace Halvoren::Stream
