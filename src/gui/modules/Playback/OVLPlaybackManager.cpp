/*
 * Turns the frame times of one observed stream into a play bar position and pairs them with the
 * capture's volume. StartMetadataObserver registers a callback that converts seconds to
 * milliseconds and stores them in an atomic cell; GetSharedPlaybackInfo lays that cell over a
 * snapshot holding the rest. Calls naming a stream other than the observed one change nothing, and
 * StopMetadataObserver puts position and volume back to their initial values.
 */
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/OwnStreams.h"

#include <cmath>
#include <limits>

#include "capture/StreamCapture.h"
#include "capture/editor/OVLTypes.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using Halvoren::Playback::OutgoingStreams;
using Halvoren::Playback::OwnCapture;

namespace {

SharedPlaybackInfo InitialSnapshot()
{
    SharedPlaybackInfo info;
    info.volume = 1.0;
    return info;
}

} // namespace

OVLPlaybackManager::OVLPlaybackManager()
    : snapshot_(InitialSnapshot()), progress_(std::make_shared<std::atomic<int64_t>>(0))
{
}

OVLPlaybackManager::~OVLPlaybackManager() = default;

std::optional<int64_t> OVLPlaybackManager::FrameTimeToProgress(float seconds)
{
    // 1.2349 s becomes 1234 and -0.5 s becomes -500. The limit lies just under 2^63, about
    // 9.223e18, so the cast below stays in range.
    const float millis = std::trunc(seconds * 1000.0f);
    // The editor writes this from another process: a value that does not fit is not converted.
    if (!std::isfinite(millis) || std::fabs(millis) >= 9.2e18f) {
        return std::nullopt;
    }
    return static_cast<int64_t>(millis);
}

void OVLPlaybackManager::OnFrameTime(float seconds) const
{
    if (const auto progress = FrameTimeToProgress(seconds)) {
        progress_->store(*progress);
    }
}

void OVLPlaybackManager::StartMetadataObserver(const std::string& streamId)
{
    // One stream at a time: the earlier one's frames would otherwise keep writing the position.
    if (!observedStreamId_.empty() && observedStreamId_ != streamId) {
        StopMetadataObserver(observedStreamId_);
    }
    // Set after the stop above, which clears it, and before the room check, so volume and position
    // queries answer even while no room is running.
    observedStreamId_ = streamId;
    const auto outgoing = OutgoingStreams();
    if (!outgoing) {
        return;
    }
    // The callback holds the cell weakly and never touches this: once the manager is gone, lock()
    // yields null and the frame time is dropped.
    const std::weak_ptr<std::atomic<int64_t>> progress = progress_;
    outgoing->StartOVLFrameMetadataObserver(streamId, [progress](Halvoren::OVLMetadata metadata) {
        const auto cell = progress.lock();
        const auto millis = FrameTimeToProgress(metadata.video.position);
        if (cell && millis) {
            cell->store(*millis);
        }
    });
}

void OVLPlaybackManager::StopMetadataObserver(const std::string& streamId)
{
    if (streamId.empty() || streamId != observedStreamId_) {
        return;
    }
    snapshot_ = InitialSnapshot();
    progress_->store(0);
    if (const auto outgoing = OutgoingStreams()) {
        outgoing->StopOVLFrameMetadataObserver(streamId);
    }
    observedStreamId_.clear();
}

void OVLPlaybackManager::GetStreamPreview(const std::string&, int64_t, std::shared_ptr<Halvoren::VideoFrameBuffer>& frame,
                                          bool& loading)
{
    frame.reset();
    loading = false;
}

void OVLPlaybackManager::SetStreamVolume(const std::string& streamId, double volume)
{
    if (streamId.empty() || streamId != observedStreamId_) {
        return;
    }
    if (const auto capture = OwnCapture(streamId)) {
        capture->SetCaptureVolume(static_cast<float>(volume));
    }
    // Kept even without a capture, so the next query still returns the chosen volume.
    snapshot_.volume = volume;
}

std::optional<SharedPlaybackInfo> OVLPlaybackManager::GetSharedPlaybackInfo(const std::string& streamId)
{
    if (streamId.empty() || streamId != observedStreamId_) {
        return std::nullopt;
    }
    // The capture's own volume wins while there is one; otherwise the last known value stays.
    if (const auto capture = OwnCapture(streamId)) {
        snapshot_.volume = capture->GetCaptureVolume();
    }
    SharedPlaybackInfo info = snapshot_;
    info.progress = progress_->load();
    return info;
}
