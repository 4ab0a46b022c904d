#pragma once

#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/video/VideoBroadcaster.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Halvoren::RTC {

// A video track over a source: sinks attach to the source, and a disabled track hands its sinks black
// frames. Thread: any; mutex_ guards sinks_.
class VideoTrack : public Notifier<VideoTrackInterface> {
public:
    static scoped_refptr<VideoTrack> Create(const std::string& id, scoped_refptr<VideoTrackSourceInterface> source);

    std::string kind() const override { return kVideoKind; }
    std::string id() const override { return id_; }
    bool enabled() const override { return enabled_; }
    bool set_enabled(bool enable) override;
    TrackState state() const override { return state_; }
    void set_state(TrackState state);
    VideoTrackSourceInterface* GetSource() const override { return source_.get(); }
    ContentHint content_hint() const override { return contentHint_; }
    void set_content_hint(ContentHint hint) override { contentHint_ = hint; }

    void AddOrUpdateSink(VideoSinkInterface<VideoFrame>* sink, const VideoSinkWants& wants) override;
    void RemoveSink(VideoSinkInterface<VideoFrame>* sink) override;

protected:
    VideoTrack(const std::string& id, scoped_refptr<VideoTrackSourceInterface> source);
    ~VideoTrack() override;

private:
    const std::string id_;
    const scoped_refptr<VideoTrackSourceInterface> source_;
    std::atomic<bool> enabled_ {true};
    std::atomic<TrackState> state_ {kLive};
    ContentHint contentHint_ = ContentHint::kNone;
    std::mutex mutex_;
    std::vector<std::pair<VideoSinkInterface<VideoFrame>*, VideoSinkWants>> sinks_;
};

// A source the application pushes frames into (captures, decoders of remote streams); the base of our
// capturers. Thread: OnFrame on the capture thread, sinks from any thread.
class AdaptedVideoTrackSource : public Notifier<VideoTrackSourceInterface> {
public:
    SourceState state() const override { return state_; }
    void SetState(SourceState state);
    bool remote() const override { return remote_; }
    bool is_screencast() const override { return false; }
    std::optional<bool> needs_denoising() const override { return std::nullopt; }
    bool GetStats(VideoTrackSourceStats* stats) override;
    void AddOrUpdateSink(VideoSinkInterface<VideoFrame>* sink, const VideoSinkWants& wants) override;
    void RemoveSink(VideoSinkInterface<VideoFrame>* sink) override;

    // Delivers a frame to the sinks; public so that capture code owning the source can feed it.
    void OnFrame(const VideoFrame& frame);
    VideoSinkWants wants() const { return broadcaster_.wants(); }

protected:
    explicit AdaptedVideoTrackSource(bool remote = false) : remote_(remote) {}
    ~AdaptedVideoTrackSource() override = default;

private:
    const bool remote_;
    std::atomic<SourceState> state_ {kLive};
    std::atomic<int> lastWidth_ {0};
    std::atomic<int> lastHeight_ {0};
    VideoBroadcaster broadcaster_;
};

// A source whose frames come from a peer connection's receiver.
class RemoteVideoTrackSource : public AdaptedVideoTrackSource {
public:
    RemoteVideoTrackSource() : AdaptedVideoTrackSource(true) {}
};

// An audio source that fans blocks out to its sinks; local captures push into it, remote streams'
// decoders too. Volume applies to remote sources at mixing. Thread: OnData on the audio thread, sinks
// from any thread; mutex_ guards sinks_.
class AudioSource : public Notifier<AudioSourceInterface> {
public:
    static scoped_refptr<AudioSource> Create(bool remote, const AudioOptions& options = AudioOptions());

    SourceState state() const override { return kLive; }
    bool remote() const override { return remote_; }
    const AudioOptions options() const override { return options_; }
    void SetVolume(double volume) override;
    double volume() const { return volume_; }
    void AddSink(AudioTrackSinkInterface* sink) override;
    void RemoveSink(AudioTrackSinkInterface* sink) override;

    void OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                size_t number_of_frames);

protected:
    AudioSource(bool remote, const AudioOptions& options) : remote_(remote), options_(options) {}
    ~AudioSource() override = default;

private:
    const bool remote_;
    const AudioOptions options_;
    std::atomic<double> volume_ {1.0};
    std::mutex mutex_;
    std::vector<AudioTrackSinkInterface*> sinks_;
};

// An audio track over a source; a disabled track's sinks get nothing (the sender sends silence).
class AudioTrack : public Notifier<AudioTrackInterface> {
public:
    static scoped_refptr<AudioTrack> Create(const std::string& id, scoped_refptr<AudioSourceInterface> source);

    std::string kind() const override { return kAudioKind; }
    std::string id() const override { return id_; }
    bool enabled() const override { return enabled_; }
    bool set_enabled(bool enable) override;
    TrackState state() const override { return state_; }
    void set_state(TrackState state);
    AudioSourceInterface* GetSource() const override { return source_.get(); }
    void AddSink(AudioTrackSinkInterface* sink) override;
    void RemoveSink(AudioTrackSinkInterface* sink) override;
    bool GetSignalLevel(int* level) override;

protected:
    AudioTrack(const std::string& id, scoped_refptr<AudioSourceInterface> source);
    ~AudioTrack() override;

private:
    // What the source calls, on its audio thread, for as long as the track is registered with it.
    // The track itself is not the sink: the source holds it from the constructor's body to the
    // destructor's, and meanwhile the derived reference-counting part writes the track's vtable
    // pointers as it is built and torn down, which a call through them on the audio thread would
    // race with. A member is whole for that whole time and is called without the track's vtable.
    class SourceSink : public AudioTrackSinkInterface {
    public:
        explicit SourceSink(AudioTrack& track) : track_(track) {}
        void OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                    size_t number_of_frames) override
        {
            track_.Deliver(audio_data, bits_per_sample, sample_rate, number_of_channels, number_of_frames);
        }

    private:
        AudioTrack& track_;
    };

    void Deliver(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                 size_t number_of_frames);

    const std::string id_;
    const scoped_refptr<AudioSourceInterface> source_;
    std::atomic<bool> enabled_ {true};
    std::atomic<TrackState> state_ {kLive};
    std::atomic<int> level_ {0};
    std::mutex mutex_;
    std::vector<AudioTrackSinkInterface*> sinks_;
    SourceSink sourceSink_ {*this};
};

class MediaStream : public Notifier<MediaStreamInterface> {
public:
    static scoped_refptr<MediaStream> Create(const std::string& id);

    std::string id() const override { return id_; }
    AudioTrackVector GetAudioTracks() override;
    VideoTrackVector GetVideoTracks() override;
    scoped_refptr<AudioTrackInterface> FindAudioTrack(const std::string& track_id) override;
    scoped_refptr<VideoTrackInterface> FindVideoTrack(const std::string& track_id) override;
    bool AddTrack(scoped_refptr<AudioTrackInterface> track) override;
    bool AddTrack(scoped_refptr<VideoTrackInterface> track) override;
    bool RemoveTrack(scoped_refptr<AudioTrackInterface> track) override;
    bool RemoveTrack(scoped_refptr<VideoTrackInterface> track) override;

protected:
    explicit MediaStream(const std::string& id) : id_(id) {}
    ~MediaStream() override = default;

private:
    const std::string id_;
    std::mutex mutex_;
    AudioTrackVector audioTracks_;
    VideoTrackVector videoTracks_;
};

} // namespace Halvoren::RTC
