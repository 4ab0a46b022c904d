/*
 * Implements the tracks, sources and stream. Video frames don't pass through VideoTrack: it
 * registers its sinks with the source under wants it has adjusted, and AdaptedVideoTrackSource
 * feeds them through its broadcaster. Audio blocks do pass through the track, from
 * AudioSource::OnData to sourceSink_ and Deliver, then to the track's own sinks. State setters
 * swap an atomic and notify only on a real change. FireOnChanged is called after the class's own
 * mutex_ is released, so an observer may call back into the object.
 */
#include "rtc/pc/MediaTracks.h"

#include "rtc/base/RefCountedObject.h"

#include <cstdlib>

namespace Halvoren::RTC {

// ---- VideoTrack

scoped_refptr<VideoTrack> VideoTrack::Create(const std::string& id, scoped_refptr<VideoTrackSourceInterface> source)
{
    // The destructor and the sink methods use source_ unchecked, so a track without a source is
    // refused here.
    if (!source)
        return nullptr;
    return make_ref_counted<VideoTrack>(id, std::move(source));
}

VideoTrack::VideoTrack(const std::string& id, scoped_refptr<VideoTrackSourceInterface> source)
    : id_(id), source_(std::move(source))
{
}

VideoTrack::~VideoTrack()
{
    std::lock_guard lock(mutex_);
    // The source can outlive the track, so sinks still attached are taken off it; otherwise they
    // would stay registered there.
    for (auto& [sink, wants] : sinks_)
        source_->RemoveSink(sink);
}

bool VideoTrack::set_enabled(bool enable)
{
    if (enabled_.exchange(enable) == enable)
        return true;
    {
        std::lock_guard lock(mutex_);
        for (auto& [sink, wants] : sinks_) {
            // Only a copy is changed; sinks_ keeps what the sink asked for. A sink that wanted
            // black_frames false gets true on disable and false again on enable, while one that
            // wanted true keeps it throughout.
            VideoSinkWants modified = wants;
            modified.black_frames = !enable || wants.black_frames;
            source_->AddOrUpdateSink(sink, modified);
        }
    }
    FireOnChanged();
    return true;
}

void VideoTrack::set_state(TrackState state)
{
    if (state_.exchange(state) != state)
        FireOnChanged();
}

void VideoTrack::AddOrUpdateSink(VideoSinkInterface<VideoFrame>* sink, const VideoSinkWants& wants)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& p) { return p.first == sink; });
    if (it == sinks_.end())
        sinks_.emplace_back(sink, wants);
    else
        it->second = wants;
    VideoSinkWants modified = wants;
    // enabled_ is read under the lock, and set_enabled swaps it before taking the lock: a sink
    // added meanwhile either sees the new flag here or is already in sinks_ when that loop runs.
    modified.black_frames = !enabled_ || wants.black_frames;
    source_->AddOrUpdateSink(sink, modified);
}

void VideoTrack::RemoveSink(VideoSinkInterface<VideoFrame>* sink)
{
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [&](const auto& p) { return p.first == sink; });
    source_->RemoveSink(sink);
}

// ---- AdaptedVideoTrackSource

void AdaptedVideoTrackSource::SetState(SourceState state)
{
    if (state_.exchange(state) != state)
        FireOnChanged();
}

bool AdaptedVideoTrackSource::GetStats(VideoTrackSourceStats* stats)
{
    // A width of 0 stands for no frame yet; stats is then left as it was.
    if (!stats || lastWidth_ == 0)
        return false;
    stats->input_width = lastWidth_;
    stats->input_height = lastHeight_;
    return true;
}

void AdaptedVideoTrackSource::AddOrUpdateSink(VideoSinkInterface<VideoFrame>* sink, const VideoSinkWants& wants)
{
    broadcaster_.AddOrUpdateSink(sink, wants);
}

void AdaptedVideoTrackSource::RemoveSink(VideoSinkInterface<VideoFrame>* sink)
{
    broadcaster_.RemoveSink(sink);
}

void AdaptedVideoTrackSource::OnFrame(const VideoFrame& frame)
{
    lastWidth_ = frame.width();
    lastHeight_ = frame.height();
    broadcaster_.OnFrame(frame);
}

// ---- AudioSource

scoped_refptr<AudioSource> AudioSource::Create(bool remote, const AudioOptions& options)
{
    return make_ref_counted<AudioSource>(remote, options);
}

void AudioSource::SetVolume(double volume)
{
    // 12.5 is stored as 10 and -1 as 0. The gain is only kept here; OnData passes blocks on
    // unscaled.
    volume_ = std::clamp(volume, 0.0, 10.0);
}

void AudioSource::AddSink(AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(mutex_);
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void AudioSource::RemoveSink(AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(mutex_);
    std::erase(sinks_, sink);
}

void AudioSource::OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                         size_t number_of_frames)
{
    // Held across the calls, so once RemoveSink has returned, no OnData from here is still running
    // in that sink. In return a sink must not call AddSink or RemoveSink on this source from
    // OnData: it would wait for a lock its own thread holds.
    std::lock_guard lock(mutex_);
    for (auto* sink : sinks_)
        sink->OnData(audio_data, bits_per_sample, sample_rate, number_of_channels, number_of_frames);
}

// ---- AudioTrack

scoped_refptr<AudioTrack> AudioTrack::Create(const std::string& id, scoped_refptr<AudioSourceInterface> source)
{
    return make_ref_counted<AudioTrack>(id, std::move(source));
}

AudioTrack::AudioTrack(const std::string& id, scoped_refptr<AudioSourceInterface> source)
    : id_(id), source_(std::move(source))
{
    // The audio thread may call Deliver from this moment on, so this stands in the body, after the
    // members are initialized. A null source is accepted and leaves the track without input.
    if (source_)
        source_->AddSink(&sourceSink_);
}

AudioTrack::~AudioTrack()
{
    // Must come before the members go: with AudioSource, RemoveSink waits for a Deliver in
    // progress, and none starts after it.
    if (source_)
        source_->RemoveSink(&sourceSink_);
}

bool AudioTrack::set_enabled(bool enable)
{
    if (enabled_.exchange(enable) != enable)
        FireOnChanged();
    return true;
}

void AudioTrack::set_state(TrackState state)
{
    if (state_.exchange(state) != state)
        FireOnChanged();
}

void AudioTrack::AddSink(AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(mutex_);
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void AudioTrack::RemoveSink(AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(mutex_);
    std::erase(sinks_, sink);
}

bool AudioTrack::GetSignalLevel(int* level)
{
    if (!level)
        return false;
    *level = level_;
    return true;
}

void AudioTrack::Deliver(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                         size_t number_of_frames)
{
    // Measured before the enabled_ test, so a disabled track still reports its input's level.
    // Blocks that aren't 16 bit leave level_ at its last value.
    if (bits_per_sample == 16 && audio_data) {
        const auto* samples = static_cast<const int16_t*>(audio_data);
        int peak = 0;
        for (size_t i = 0; i < number_of_frames * number_of_channels; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        // As an int, the sample -32768 has the magnitude 32768, which is cut to 32767.
        level_ = std::min(peak, 32767);
    }
    if (!enabled_)
        return;
    // A block from AudioSource arrives with the source's mutex_ held, so the lock order is source,
    // then track; calling the source with this one held could deadlock.
    std::lock_guard lock(mutex_);
    for (auto* sink : sinks_)
        sink->OnData(audio_data, bits_per_sample, sample_rate, number_of_channels, number_of_frames);
}

// ---- MediaStream

scoped_refptr<MediaStream> MediaStream::Create(const std::string& id)
{
    return make_ref_counted<MediaStream>(id);
}

AudioTrackVector MediaStream::GetAudioTracks()
{
    std::lock_guard lock(mutex_);
    return audioTracks_;
}

VideoTrackVector MediaStream::GetVideoTracks()
{
    std::lock_guard lock(mutex_);
    return videoTracks_;
}

template <typename Vector>
static typename Vector::value_type FindById(const Vector& tracks, const std::string& id)
{
    for (const auto& track : tracks)
        if (track->id() == id)
            return track;
    return nullptr;
}

scoped_refptr<AudioTrackInterface> MediaStream::FindAudioTrack(const std::string& track_id)
{
    std::lock_guard lock(mutex_);
    return FindById(audioTracks_, track_id);
}

scoped_refptr<VideoTrackInterface> MediaStream::FindVideoTrack(const std::string& track_id)
{
    std::lock_guard lock(mutex_);
    return FindById(videoTracks_, track_id);
}

template <typename Vector, typename Track>
static bool AddUnique(Vector& tracks, Track track)
{
    // The null test comes first because the second reads the id. Uniqueness holds within one list
    // only: an audio and a video track may share an id.
    if (!track || FindById(tracks, track->id()))
        return false;
    tracks.push_back(std::move(track));
    return true;
}

bool MediaStream::AddTrack(scoped_refptr<AudioTrackInterface> track)
{
    bool added;
    {
        std::lock_guard lock(mutex_);
        added = AddUnique(audioTracks_, std::move(track));
    }
    if (added)
        FireOnChanged();
    return added;
}

bool MediaStream::AddTrack(scoped_refptr<VideoTrackInterface> track)
{
    bool added;
    {
        std::lock_guard lock(mutex_);
        added = AddUnique(videoTracks_, std::move(track));
    }
    if (added)
        FireOnChanged();
    return added;
}

bool MediaStream::RemoveTrack(scoped_refptr<AudioTrackInterface> track)
{
    size_t removed;
    {
        std::lock_guard lock(mutex_);
        // Matches the track reference, not its id: passing a different track object that has the
        // same id removes nothing and returns false.
        removed = std::erase(audioTracks_, track);
    }
    if (removed)
        FireOnChanged();
    return removed > 0;
}

bool MediaStream::RemoveTrack(scoped_refptr<VideoTrackInterface> track)
{
    size_t removed;
    {
        std::lock_guard lock(mutex_);
        removed = std::erase(videoTracks_, track);
    }
    if (removed)
        FireOnChanged();
    return removed > 0;
}

} // namespace Halvoren::RTC
