/*
 * Sets the contracts between media sources, the tracks over them and the streams that group
 * tracks, plus the change notification they share. A state change calls OnChanged without saying
 * what changed, and the observer reads the state back through the getters. Media takes another
 * way: sinks attached to a track or source receive the frames or PCM blocks. Notifier supplies the
 * observer list as a template, so that a concrete class can mix it into whichever interface it
 * implements.
 */
#pragma once

#include "rtc/base/RefCountInterface.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoSourceInterface.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

// OnChanged has no argument, so an observer registered with several objects can't tell from the
// call which of them changed. The list in Notifier holds plain pointers and owns nothing.
class ObserverInterface {
public:
    virtual void OnChanged() = 0;

protected:
    virtual ~ObserverInterface() = default;
};

class NotifierInterface {
public:
    virtual void RegisterObserver(ObserverInterface* observer) = 0;
    virtual void UnregisterObserver(ObserverInterface* observer) = 0;
    virtual ~NotifierInterface() = default;
};

// Calls its observers on the thread that changes the state. mutex_ guards the observer list.
template <class T>
class Notifier : public T {
public:
    void RegisterObserver(ObserverInterface* observer) override
    {
        std::lock_guard lock(mutex_);
        // A null or already listed observer is ignored, so registering twice still gives one call
        // per change, and one UnregisterObserver undoes it.
        if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
            observers_.push_back(observer);
    }
    void UnregisterObserver(ObserverInterface* observer) override
    {
        std::lock_guard lock(mutex_);
        observers_.remove(observer);
    }
    void FireOnChanged()
    {
        // The calls run on a copy with mutex_ released: std::mutex isn't recursive, so an observer
        // that registers or unregisters from within OnChanged would otherwise block on itself.
        // Changes made to the list meanwhile count from the next FireOnChanged.
        std::list<ObserverInterface*> observers;
        {
            std::lock_guard lock(mutex_);
            observers = observers_;
        }
        for (auto* observer : observers)
            observer->OnChanged();
    }

private:
    std::mutex mutex_;
    std::list<ObserverInterface*> observers_;
};

class MediaSourceInterface : public RefCountInterface, public NotifierInterface {
public:
    // Numbered unlike TrackState below: kLive is 1 here but 0 there, so the two must not be
    // converted into each other through int.
    enum SourceState { kInitializing, kLive, kEnded, kMuted };
    virtual SourceState state() const = 0;
    virtual bool remote() const = 0;

protected:
    ~MediaSourceInterface() override = default;
};

class MediaStreamTrackInterface : public RefCountInterface, public NotifierInterface {
public:
    enum TrackState { kLive, kEnded };
    static constexpr const char kAudioKind[] = "audio";
    static constexpr const char kVideoKind[] = "video";

    virtual std::string kind() const = 0;
    virtual std::string id() const = 0;
    // A disabled track sends black frames or silence.
    virtual bool enabled() const = 0;
    virtual bool set_enabled(bool enable) = 0;
    virtual TrackState state() const = 0;

protected:
    ~MediaStreamTrackInterface() override = default;
};

struct VideoTrackSourceStats {
    int input_width = 0;
    int input_height = 0;
};

class VideoTrackSourceInterface : public MediaSourceInterface, public VideoSourceInterface<VideoFrame> {
public:
    virtual bool is_screencast() const = 0;
    virtual std::optional<bool> needs_denoising() const = 0;
    virtual bool GetStats(VideoTrackSourceStats* stats) = 0;
    // For a remote source: asks the sending peer for a key frame.
    virtual void GenerateKeyFrame() {}

protected:
    ~VideoTrackSourceInterface() override = default;
};

class VideoTrackInterface : public MediaStreamTrackInterface, public VideoSourceInterface<VideoFrame> {
public:
    enum class ContentHint { kNone, kFluid, kDetailed, kText };

    // Empty defaults: a track class that doesn't override this pair accepts sinks and hands them
    // nothing. VideoTrack overrides both.
    void AddOrUpdateSink(VideoSinkInterface<VideoFrame>*, const VideoSinkWants&) override {}
    void RemoveSink(VideoSinkInterface<VideoFrame>*) override {}
    // A plain pointer without a reference of its own; a caller that keeps it beyond the track's
    // life must take one.
    virtual VideoTrackSourceInterface* GetSource() const = 0;
    virtual ContentHint content_hint() const { return ContentHint::kNone; }
    virtual void set_content_hint(ContentHint) {}

protected:
    ~VideoTrackInterface() override = default;
};

// Receives PCM blocks (usually 10 ms, interleaved) on the audio thread of the source.
class AudioTrackSinkInterface {
public:
    // A block holds number_of_frames times number_of_channels samples: 10 ms of stereo at 48000 Hz
    // is 480 frames, so 960 samples.
    virtual void OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                        size_t number_of_frames) = 0;
    // The same with the block's capture time in milliseconds on the monotonic clock, when known.
    virtual void OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                        size_t number_of_frames, std::optional<int64_t> absolute_capture_timestamp_ms)
    {
        (void)absolute_capture_timestamp_ms;
        // Drops the time and forwards to the pure overload, so a sink with no use for it
        // implements just that one. A sink that needs the time overrides this overload as well.
        OnData(audio_data, bits_per_sample, sample_rate, number_of_channels, number_of_frames);
    }
    // -1: no preference.
    virtual int NumPreferredChannels() const { return -1; }

protected:
    virtual ~AudioTrackSinkInterface() = default;
};

// Each option has three states: on, off and unset. The defaulted comparison keeps them apart, so
// an unset echo_cancellation is unequal to one set to false.
struct AudioOptions {
    std::optional<bool> echo_cancellation;
    std::optional<bool> auto_gain_control;
    std::optional<bool> noise_suppression;
    std::optional<bool> highpass_filter;
    std::optional<bool> stereo_swapping;
    std::optional<int> audio_jitter_buffer_max_packets;
    std::optional<bool> audio_jitter_buffer_fast_accelerate;
    std::optional<int> audio_jitter_buffer_min_delay_ms;
    std::optional<bool> typing_detection;
    std::optional<bool> residual_echo_detector;
    std::optional<bool> init_recording_on_send;
    bool operator==(const AudioOptions&) const = default;
};

class AudioSourceInterface : public MediaSourceInterface {
public:
    class AudioObserver {
    public:
        virtual void OnSetVolume(double volume) = 0;

    protected:
        virtual ~AudioObserver() = default;
    };

    // Playout gain of a remote source, 0 to 10.
    virtual void SetVolume(double /*volume*/) {}
    virtual void RegisterAudioObserver(AudioObserver*) {}
    virtual void UnregisterAudioObserver(AudioObserver*) {}
    virtual void AddSink(AudioTrackSinkInterface*) {}
    virtual void RemoveSink(AudioTrackSinkInterface*) {}
    virtual const AudioOptions options() const { return AudioOptions(); }

protected:
    ~AudioSourceInterface() override = default;
};

class AudioTrackInterface : public MediaStreamTrackInterface {
public:
    virtual AudioSourceInterface* GetSource() const = 0;
    virtual void AddSink(AudioTrackSinkInterface* sink) = 0;
    virtual void RemoveSink(AudioTrackSinkInterface* sink) = 0;
    // Level of the last block, 0 to 32767.
    virtual bool GetSignalLevel(int* /*level*/) { return false; }

protected:
    ~AudioTrackInterface() override = default;
};

using AudioTrackVector = std::vector<scoped_refptr<AudioTrackInterface>>;
using VideoTrackVector = std::vector<scoped_refptr<VideoTrackInterface>>;

class MediaStreamInterface : public RefCountInterface, public NotifierInterface {
public:
    virtual std::string id() const = 0;
    virtual AudioTrackVector GetAudioTracks() = 0;
    virtual VideoTrackVector GetVideoTracks() = 0;
    // Null when no audio track has the id. The result carries its own reference, so it stays valid
    // after the track leaves the stream.
    virtual scoped_refptr<AudioTrackInterface> FindAudioTrack(const std::string& track_id) = 0;
    virtual scoped_refptr<VideoTrackInterface> FindVideoTrack(const std::string& track_id) = 0;
    // In MediaStream, true means that the list changed, which is also when the observers are
    // called; a null track or an id already in the list gives false.
    virtual bool AddTrack(scoped_refptr<AudioTrackInterface> track) = 0;
    virtual bool AddTrack(scoped_refptr<VideoTrackInterface> track) = 0;
    virtual bool RemoveTrack(scoped_refptr<AudioTrackInterface> track) = 0;
    virtual bool RemoveTrack(scoped_refptr<VideoTrackInterface> track) = 0;

protected:
    ~MediaStreamInterface() override = default;
};

} // namespace Halvoren::RTC
