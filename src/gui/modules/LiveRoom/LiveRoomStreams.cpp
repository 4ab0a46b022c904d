// The live room's streams: adding and removing them with the switches each gets, their state changes,
// the local camera, microphone and speaker, and restarting a stream's connection on trouble. GUI
// thread: the core's stream calls arrive there.
#include "modules/LiveRoom/LiveRoom.h"

#include <exception>
#include <utility>

#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "log/Logger.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"

#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/LiveRoom/StreamSwitches.h"
#include "capture/StreamSettings.h"

void LiveRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    if (!item || GetStream(item->GetKey()))
        return;
    const StreamSwitches switches =
        ChooseStreamSwitches(GetRoomMode(), item->IsLocalParticipant(), IsStreamOwnedByUser(item->GetID()),
                             item->GetStreamType(), mainStreamCameraEnabled_, mainStreamMicEnabled_,
                             mainStreamSpeakerEnabled_);
    if (!switches.add)
        return;
    if (switches.setUpLocalProcessing)
        SetUpLocalParticipantStreamProcessing();
    if (switches.videoCapture)
        item->SetVideoCaptureEnabled(*switches.videoCapture);
    if (switches.audioCapture)
        item->SetAudioCaptureEnabled(*switches.audioCapture);
    if (switches.audioPlayback)
        item->SetAudioPlaybackEnabled(*switches.audioPlayback);
    connect(item.get(), &StreamItem::NameChanged, this, &LiveRoom::ScreenChanged);
    if (const auto ordering = GetStreamsOrderingHandler()) {
        connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &LiveRoom::ScreenChanged,
                Qt::UniqueConnection);
    }
    try {
        StreamRoom::AddStream(std::move(item));
    } catch (const std::exception& error) {
        LOG(Halvoren::Logger::Error, "LiveRoom", "Error adding stream: %s", error.what());
        ShowErrorToast(QStringLiteral("Error adding stream to room"));
    }
}

void LiveRoom::RemoveStream(const std::string& streamId)
{
    // The user's own camera stays for the whole session.
    if (streamId == GetLocalParticipantStreamID())
        return;
    try {
        StreamRoom::RemoveStream(streamId);
    } catch (const std::exception& error) {
        LOG(Halvoren::Logger::Error, "LiveRoom", "Error removing stream: %s", error.what());
        ShowErrorToast(QStringLiteral("Error removing stream from room"));
    }
}

void LiveRoom::BeforeStreamRemoved(const std::string& streamId)
{
    StreamRoom::BeforeStreamRemoved(streamId);
    const auto item = GetStream(streamId);
    if (!item)
        return;
    if (item->IsLocalParticipant() && pushToTalkHandler_)
        pushToTalkHandler_->SetStream(nullptr);
    if (item->IsPoppedOut())
        item->SetPoppedOut(false);
    // The queued pop-out change finds no stream any more: its window goes here.
    RemoveStreamPopout(streamId);
}

void LiveRoom::OnStreamIsPublisherChanged(const std::string& streamId)
{
    StreamRoom::OnStreamIsPublisherChanged(streamId);
    const auto item = GetStream(streamId);
    if (!item) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "No stream found on publisher state changed: %s", streamId.c_str());
        return;
    }
    LOG(Halvoren::Logger::Debug, "LiveRoom", "Stream publisher state changed to %spublisher: %s",
        item->IsPublisher() ? "" : "!", streamId.c_str());
    if (item->IsParticipant())
        Q_EMIT ParticipantListChanged();
    else
        Q_EMIT ContentStreamListChanged();
    if (item->IsPublisher() && item->IsContentStream())
        LockStreamToActiveSpeaker(streamId, false);
}

void LiveRoom::OnStreamVideoEnabledChanged(const std::string& streamId)
{
    StreamRoom::OnStreamVideoEnabledChanged(streamId);
    if (streamId != GetLocalParticipantStreamID())
        return;
    if (const auto local = GetLocalParticipantStream())
        mainStreamCameraEnabled_ = local->IsVideoCaptureEnabled(false);
}

void LiveRoom::OnStreamMicEnabledChanged(const std::string& streamId)
{
    StreamRoom::OnStreamMicEnabledChanged(streamId);
    if (streamId != GetLocalParticipantStreamID())
        return;
    if (const auto local = GetLocalParticipantStream())
        mainStreamMicEnabled_ = local->IsAudioCaptureEnabled(false);
}

void LiveRoom::SetMainStreamCameraEnabled(bool on)
{
    if (const auto local = GetLocalParticipantStream())
        local->SetVideoCaptureEnabled(on);
    else
        mainStreamCameraEnabled_ = on;
}

void LiveRoom::SetMainStreamMicEnabled(bool on)
{
    if (const auto local = GetLocalParticipantStream())
        local->SetAudioCaptureEnabled(on);
    else
        mainStreamMicEnabled_ = on;
}

void LiveRoom::SetMainStreamSpeakerEnabled(bool on)
{
    if (const auto local = GetLocalParticipantStream())
        local->SetAudioPlaybackEnabled(on);
    else
        mainStreamSpeakerEnabled_ = on;
}

bool LiveRoom::IsMainStreamCameraEnabled(bool ownOnly)
{
    const auto local = GetLocalParticipantStream();
    return local ? local->IsVideoCaptureEnabled(ownOnly) : mainStreamCameraEnabled_;
}

bool LiveRoom::IsMainStreamMicEnabled(bool ownOnly)
{
    const auto local = GetLocalParticipantStream();
    return local ? local->IsAudioCaptureEnabled(ownOnly) : mainStreamMicEnabled_;
}

bool LiveRoom::IsMainStreamSpeakerEnabled(bool ownOnly)
{
    const auto local = GetLocalParticipantStream();
    return local ? local->IsAudioPlaybackEnabled(ownOnly) : mainStreamSpeakerEnabled_;
}

void LiveRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    StreamRoom::OnStreamAdded(item);
    GetStageLayout()->OnStreamAdded(item);
    if (item && item->GetID() == GetLocalParticipantStreamID()) {
        BindDialogs();
        dialogs_->GetMainDeviceStateController()->SetStream(item);
        if (pushToTalkHandler_)
            pushToTalkHandler_->SetStream(item);
    }
    // An own screen share gets its overlay.
    if (item && liveRoomView_ && item->GetStreamDirection() != Halvoren::StreamDirection::Incoming &&
        item->GetStreamType() == Halvoren::StreamType::Screenshare) {
        const auto manager = Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager();
        const auto record = manager ? manager->GetStream(item->GetKey()) : nullptr;
        if (const auto* settings = record ? dynamic_cast<const Halvoren::ScreenshareSettings*>(record->settings.get()) : nullptr)
            CreateScreenshareOverlay(record->streamId, *settings);
    }
}

void LiveRoom::OnStreamRemoved(const std::string& streamId)
{
    CloseScreenshareOverlay(streamId);
    StreamRoom::OnStreamRemoved(streamId);
    GetStageLayout()->OnStreamRemoved(streamId);
    const auto deviceState = dialogs_->FindMainDeviceStateController();
    if (deviceState && deviceState->GetStream() && streamId == GetLocalParticipantStreamID())
        deviceState->SetStream(nullptr);
}

void LiveRoom::OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues)
{
    bool video = mainStreamCameraEnabled_;
    bool audio = mainStreamMicEnabled_;
    if (const auto item = GetStream(streamId)) {
        item->SetHasConnectionIssues(hasConnectionIssues);
        video = item->IsVideoCaptureEnabled(false);
        audio = item->IsAudioCaptureEnabled(false);
    }
    if (!hasConnectionIssues)
        return;
    LOG(Halvoren::Logger::Info, "LiveRoom", "Connection trouble, restarting: %s", streamId.c_str());
    if (streamId == GetLocalParticipantStreamID()) {
        RenegotiateOutboundPeerConnection(streamId);
    } else {
        Halvoren::StreamComponentConfiguration configuration;
        configuration.video = video;
        configuration.audio = audio;
        RestartInboundPeerConnection(streamId, configuration);
    }
}

void LiveRoom::RestartInboundPeerConnection(const std::string& streamId,
                                            const Halvoren::StreamComponentConfiguration& configuration)
{
    Halvoren::VideoRoom::Instance()->RestartInboundPeerConnection(streamId, configuration);
}

void LiveRoom::RenegotiateOutboundPeerConnection(const std::string& streamId)
{
    Halvoren::VideoRoom::Instance()->RenegotiateOutboundPeerConnection(streamId, false);
}
