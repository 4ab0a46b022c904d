/*
 * Applies the room's switch choices to streams as they enter and restarts those with connection
 * trouble. Three remembered flags stand in for the local stream while the room has none: the
 * setters and getters go to that stream when it exists and to the flags otherwise. PrepareToAdd
 * feeds the flags into the choice of switches, so what was set before the stream existed can still
 * reach it.
 */
#include "modules/LiveRoom/LiveRoomStreams.h"

#include <utility>

#include "room/ConnectionParameters.h"
#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "modules/LiveRoom/StreamSwitches.h"

LiveRoomStreams::LiveRoomStreams(StreamRoom& room, Restarts restarts) : room_(room), restarts_(std::move(restarts)) {}

bool LiveRoomStreams::PrepareToAdd(StreamItem& item)
{
    const StreamSwitches switches =
        ChooseStreamSwitches(room_.GetRoomMode(), item.IsLocalParticipant(), room_.IsStreamOwnedByUser(item.GetID()),
                             item.GetStreamType(), mainStreamCameraEnabled_, mainStreamMicEnabled_,
                             mainStreamSpeakerEnabled_);
    // A refused stream leaves here untouched: no local processing is set up and none of its
    // switches change.
    if (!switches.add)
        return false;
    if (switches.setUpLocalProcessing)
        room_.SetUpLocalParticipantStreamProcessing();
    // These tests ask whether a value was chosen, not what it is: a chosen false still switches
    // capture off, while no choice leaves the item as it came.
    if (switches.videoCapture)
        item.SetVideoCaptureEnabled(*switches.videoCapture);
    if (switches.audioCapture)
        item.SetAudioCaptureEnabled(*switches.audioCapture);
    if (switches.audioPlayback)
        item.SetAudioPlaybackEnabled(*switches.audioPlayback);
    return true;
}

void LiveRoomStreams::FollowLocalCamera(const std::string& streamId)
{
    if (streamId != room_.GetLocalParticipantStreamID())
        return;
    // With no local stream the earlier choice stays.
    if (const auto local = room_.GetLocalParticipantStream())
        mainStreamCameraEnabled_ = local->IsVideoCaptureEnabled(false);
}

void LiveRoomStreams::FollowLocalMic(const std::string& streamId)
{
    if (streamId != room_.GetLocalParticipantStreamID())
        return;
    if (const auto local = room_.GetLocalParticipantStream())
        mainStreamMicEnabled_ = local->IsAudioCaptureEnabled(false);
}

void LiveRoomStreams::SetCameraEnabled(bool on)
{
    // With a local stream the flag is not written here; it changes when FollowLocalCamera reads
    // the stream back.
    if (const auto local = room_.GetLocalParticipantStream())
        local->SetVideoCaptureEnabled(on);
    else
        mainStreamCameraEnabled_ = on;
}

void LiveRoomStreams::SetMicEnabled(bool on)
{
    if (const auto local = room_.GetLocalParticipantStream())
        local->SetAudioCaptureEnabled(on);
    else
        mainStreamMicEnabled_ = on;
}

void LiveRoomStreams::SetSpeakerEnabled(bool on)
{
    if (const auto local = room_.GetLocalParticipantStream())
        local->SetAudioPlaybackEnabled(on);
    else
        mainStreamSpeakerEnabled_ = on;
}

bool LiveRoomStreams::IsCameraEnabled(bool ownOnly)
{
    const auto local = room_.GetLocalParticipantStream();
    // Without a local stream ownOnly makes no difference.
    return local ? local->IsVideoCaptureEnabled(ownOnly) : mainStreamCameraEnabled_;
}

bool LiveRoomStreams::IsMicEnabled(bool ownOnly)
{
    const auto local = room_.GetLocalParticipantStream();
    return local ? local->IsAudioCaptureEnabled(ownOnly) : mainStreamMicEnabled_;
}

bool LiveRoomStreams::IsSpeakerEnabled(bool ownOnly)
{
    const auto local = room_.GetLocalParticipantStream();
    return local ? local->IsAudioPlaybackEnabled(ownOnly) : mainStreamSpeakerEnabled_;
}

void LiveRoomStreams::OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues)
{
    // Used when the room has no such stream: with the camera choice off and the microphone on, an
    // unknown ID resubscribes with video false and audio true.
    bool video = mainStreamCameraEnabled_;
    bool audio = mainStreamMicEnabled_;
    if (const auto item = room_.GetStream(streamId)) {
        item->SetHasConnectionIssues(hasConnectionIssues);
        video = item->IsVideoCaptureEnabled(false);
        audio = item->IsAudioCaptureEnabled(false);
    }
    // Comes after the item was marked, so a recovery clears its mark without restarting anything.
    if (!hasConnectionIssues)
        return;
    LOG(Halvoren::Logger::Info, "LiveRoom", "Connection trouble, restarting: %s", streamId.c_str());
    if (streamId == room_.GetLocalParticipantStreamID()) {
        restarts_.outbound(streamId);
    } else {
        Halvoren::StreamComponentConfiguration configuration;
        configuration.video = video;
        configuration.audio = audio;
        restarts_.inbound(streamId, configuration);
    }
}
