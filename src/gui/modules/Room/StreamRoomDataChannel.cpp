// The room's data channel (what arrives goes to the drawings, the shared playback, the quality
// adapter, the pinned streams and remote input; the local stream's state goes out), the drawing
// tools, and the services' forwards and integrations. GUI thread.
#include "modules/Room/StreamRoom.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Room/DrawingsManager.h"
#include "modules/Room/PinnedStreamsBroadcastHandler.h"
#include "modules/Room/StreamItem.h"
#include "room/ConnectivityStatsClient.h"
#include "room/DataChannelMessageType.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RecordingManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"

using Halvoren::VideoRoom;

// Data channel and state broadcasts.

void StreamRoom::OnDataChannelOpened(const std::string&, bool open)
{
    // Closing needs no work here. Opening any channel sends out all three kinds of our state
    // below, since the stream ID is not looked at.
    if (!open) {
        return;
    }
    if (drawingsManager_) {
        drawingsManager_->BroadcastLocalDrawingsDelayed();
    }
    const auto room = VideoRoom::Instance();
    room->GetIncomingStreamManager()->BroadcastLocalStateDelayed();
    room->GetOutgoingStreamManager()->BroadcastStreamsMetadata();
}

// There is no dispatch on the message type: the same message goes to the signal's listeners and
// then to each part in turn, and each part has to pick out what concerns it. Parts that do not
// exist yet are skipped and the message is not kept for them; the remote input handler is asked in
// every case.
void StreamRoom::OnDataChannelMessage(const Halvoren::DataChannelMessage& message)
{
    Q_EMIT DataChannelMessageReceived(message);
    if (drawingsManager_) {
        drawingsManager_->ProcessDataChannelMessage(message);
    }
    if (const auto playback = GetStreamPlaybackManager()) {
        playback->ProcessDataChannelMessage(message);
    }
    if (videoQualityAdapter_) {
        videoQualityAdapter_->OnDataChannelMessage(message);
    }
    if (const auto pinned = GetPinnedStreamsHandler()) {
        pinned->ProcessDataChannelMessage(message);
    }
    Halvoren::RemoteInputHandler::Instance()->HandleMessage(message);
}

// Who publishes which media participant.

void StreamRoom::ClaimOwnMediaParticipant()
{
    // In the service's rooms our participant of the media server is named by our camera stream's ID.
    const std::string participantId = VideoRoom::Instance()->GetPrimaryOutgoingStreamID();
    const std::string roomId = GetRoomID();
    // Without both IDs nothing is sent and no renewal is scheduled, so a claim then needs another
    // call once they are known.
    if (participantId.empty() || roomId.empty()) {
        return;
    }
    // The continuations run in the context of the application object, which does not go away with
    // the room, so this weak reference is what keeps a late answer from touching a released room.
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    Halvoren::Backend::BackendAPIService::Instance()
        ->ClaimMediaParticipant(roomId, participantId)
        .then(QCoreApplication::instance(),
              [weak, roomId, participantId] {
                  if (const auto self = weak.lock()) {
                      // Set only once the service has taken the claim, so that
                      // WithdrawOwnMediaParticipant has a claim to give back exactly when this
                      // pair is filled.
                      self->mediaClaim_ = {roomId, participantId};
                      // The raised counter names a new chain of renewals. With the counter at 3,
                      // this claim runs as 4, and a timer still pending from chain 3 finds the
                      // mismatch and ends, so two chains never renew side by side.
                      self->RenewOwnMediaParticipantLater(++self->mediaClaimRenewals_);
                      self->ReadVouchedParticipants({});
                  }
              })
        .onFailed(QCoreApplication::instance(), [participantId](const Halvoren::HTTP::Exception& error) {
            LOG(Halvoren::Logger::Warning, "LiveRoom",
                "The service did not take our media participant %s: code=%i, %s; our requests for control go unverified",
                participantId.c_str(), error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

// One link of the renewal chain: a single-shot timer, then the request, and the next timer only
// after its answer, so requests of one chain do not overlap. At 20 seconds against a lapse of 60,
// a failed renewal is followed by another at about 40, still in time.
void StreamRoom::RenewOwnMediaParticipantLater(uint64_t renewals)
{
    // The service lets a claim lapse after a minute without a renewal.
    constexpr auto kRenewal = std::chrono::seconds(20);
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    QTimer::singleShot(kRenewal, QCoreApplication::instance(), [weak, renewals] {
        const auto self = weak.lock();
        // The chain ends here when the room is gone, when a newer claim or a withdrawal has raised
        // the counter, or when no claim is held.
        if (!self || self->mediaClaimRenewals_ != renewals || self->mediaClaim_.first.empty()) {
            return;
        }
        // Copied because the member may change before the answer arrives; the failure branch below
        // logs the participant that was really asked for.
        const auto claim = self->mediaClaim_;
        Halvoren::Backend::BackendAPIService::Instance()
            ->RenewMediaParticipant(claim.first, claim.second)
            .then(QCoreApplication::instance(),
                  [weak, renewals] {
                      if (const auto self = weak.lock(); self && self->mediaClaimRenewals_ == renewals) {
                          self->RenewOwnMediaParticipantLater(renewals);
                      }
                  })
            .onFailed(QCoreApplication::instance(), [weak, renewals, claim](const Halvoren::HTTP::Exception& error) {
                const auto self = weak.lock();
                // Checked again because the counter may have moved while the request was under
                // way. Without this, a 404 that follows a withdrawal would claim the participant
                // anew.
                if (!self || self->mediaClaimRenewals_ != renewals) {
                    return;
                }
                if (error.GetHttpStatusCode() == 404) {
                    LOG(Halvoren::Logger::Info, "LiveRoom", "Our claim of media participant %s lapsed; claiming it anew",
                        claim.second.c_str());
                    // Emptied until the service takes the new claim. ClaimOwnMediaParticipant
                    // reads the room and stream IDs afresh, so the new claim may name others than
                    // the lapsed one.
                    self->mediaClaim_ = {};
                    self->ClaimOwnMediaParticipant();
                    return;
                }
                LOG(Halvoren::Logger::Warning, "LiveRoom", "Could not renew our claim of media participant %s: code=%i, %s",
                    claim.second.c_str(), error.GetHttpStatusCode(), error.GetDescription().c_str());
                // Any failure but a 404 leaves the claim standing, and the same chain tries again
                // after the usual interval.
                self->RenewOwnMediaParticipantLater(renewals);
            });
    });
}

void StreamRoom::WithdrawOwnMediaParticipant()
{
    // Taken and emptied in one step, so a second call finds an empty room ID and sends nothing.
    const auto [roomId, participantId] = std::exchange(mediaClaim_, {});
    // Raised before the early return, so a pending renewal ends even when no claim is held.
    ++mediaClaimRenewals_;
    if (roomId.empty()) {
        return;
    }
    // Whoever takes our participant ID after us is not taken for us by a client that never saw us leave.
    Halvoren::Backend::BackendAPIService::Instance()
        ->WithdrawMediaParticipant(roomId, participantId)
        .onFailed(QCoreApplication::instance(), [participantId](const Halvoren::HTTP::Exception& error) {
            LOG(Halvoren::Logger::Warning, "LiveRoom", "The service kept our claim of media participant %s: code=%i, %s",
                participantId.c_str(), error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

void StreamRoom::ParticipantListUpdated(const std::vector<std::string>&)
{
    // The stream IDs passed in are not used; the change only prompts a new reading of the
    // service's list.
    if (roomOptions_.type == 0) {
        ReadVouchedParticipants({});
    }
}

// Runs done, if given, once on each way out: when there is nothing to read, after the list is
// handed over, and after a failure.
void StreamRoom::ReadVouchedParticipants(std::function<void()> done)
{
    const std::string roomId = GetRoomID();
    if (roomId.empty() || roomOptions_.type != 0) {
        // Here done runs before this method returns; on the other ways it runs later, from the
        // continuation.
        if (done) {
            done();
        }
        return;
    }
    // Shared because both continuations hold it though only one runs. They touch no member of the
    // room and so take no weak reference; done must itself guard whatever it captures.
    const auto finish = std::make_shared<std::function<void()>>(std::move(done));
    Halvoren::Backend::BackendAPIService::Instance()
        ->GetMediaParticipants(roomId)
        .then(QCoreApplication::instance(),
              [finish](const std::vector<Halvoren::Backend::MediaParticipantEntity>& entities) {
                  std::vector<Halvoren::RemoteInputHandler::VouchedParticipant> vouched;
                  for (const auto& entity : entities) {
                      vouched.push_back({entity.participantId, entity.profileId, entity.displayName, entity.claim});
                  }
                  // Handed over before done runs, so done can count on the new list.
                  Halvoren::RemoteInputHandler::Instance()->SetVouchedParticipants(vouched);
                  if (*finish) {
                      (*finish)();
                  }
              })
        .onFailed(QCoreApplication::instance(), [finish](const Halvoren::HTTP::Exception& error) {
            // The handler is not called on failure and keeps the list it had.
            LOG(Halvoren::Logger::Warning, "LiveRoom", "Could not read who publishes the room's media: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
            if (*finish) {
                (*finish)();
            }
        });
}

void StreamRoom::BroadcastLocalStreamState()
{
    const auto stream = GetLocalParticipantStream();
    if (!stream) {
        return;
    }
    // A source is required as well: a microphone switched on with no audio source behind it is
    // announced as off.
    const bool audio = stream->IsAudioCaptureEnabled(false) && stream->HasAudioSource();
    const bool video = stream->IsVideoCaptureEnabled(false) && stream->HasVideoSource();
    nlohmann::json body{{"message", {{"isAudioEnabled", audio}, {"isVideoEnabled", video}}},
                        {"streamId", stream->GetKey()}};
    for (const char* type : {Halvoren::DataChannelMessageType::kStreamStateBroadcast,
                             Halvoren::DataChannelMessageType::kStreamStateBroadcastLegacy}) {
        // Overwrites the type of the previous round, so the two messages differ in nothing else.
        body["type"] = type;
        SendDataChannelMessage(DrawingsJson::Dump(body));
    }
}

void StreamRoom::SetDrawingsToolState(const DrawingsToolState& state, bool save)
{
    if (!drawingsManager_) {
        return;
    }
    // Compared before the new state is stored; afterwards both sides would be equal and the signal
    // would never be sent. A change that keeps the shape is stored without the signal.
    const bool otherTool = drawingsManager_->GetDrawingsToolState().selectedShape != state.selectedShape;
    drawingsManager_->SetDrawingsToolState(state, save);
    if (otherTool) {
        Q_EMIT DrawingToolChanged();
    }
}

DrawingsToolState StreamRoom::GetDrawingsToolState() const
{
    return drawingsManager_ ? drawingsManager_->GetDrawingsToolState() : DrawingsToolState{};
}

bool StreamRoom::DrawingsEnabled() const
{
    // Needs the room's permission as well as the local switch, whereas IsLocalDrawingEnabled looks
    // at the switch alone.
    return drawingsManager_ && roomAccess_->IsRoomDrawingsEnabled() && drawingsManager_->IsLocalDrawingEnabled();
}

bool StreamRoom::IsLocalDrawingEnabled() const
{
    return drawingsManager_ && drawingsManager_->IsLocalDrawingEnabled();
}

void StreamRoom::ClearUserDrawings()
{
    if (drawingsManager_) {
        drawingsManager_->ClearCanvas();
    }
}

bool StreamRoom::SendDataChannelMessage(const std::string& text)
{
    return VideoRoom::Instance()->SendDataChannelMessage(text);
}

std::string StreamRoom::GetConnectionUserID()
{
    // Asked of the core room's connection, not of the room information that GetUserID reads.
    return VideoRoom::Instance()->GetUserID();
}

// Service forwards.

void StreamRoom::OnConnectivityStatsUpdate(const Halvoren::Backend::ConnectivityStatsEntity& stats)
{
    // The getter returns a shared pointer, which keeps the client alive during the call. With no
    // client the update is dropped; the recording forwards below work the same way.
    if (const auto client = GetConnectivityStatsClient()) {
        client->SetLocalStats(stats);
    }
}

void StreamRoom::RecordingStateChanged(bool recording, int64_t startTime)
{
    if (const auto manager = GetRecordingManager()) {
        manager->RecordingStateChanged(recording, startTime);
    }
}

void StreamRoom::RecordingAgentPresenceChanged(bool present)
{
    if (const auto manager = GetRecordingManager()) {
        manager->AgentPresenceChanged(present);
    }
}

void StreamRoom::RemoveAllDAMStreams()
{
    if (const auto sidecar = GetSidecarPlaybackManager()) {
        sidecar->StopAllLocalDAMSidecarStreams();
    }
}

void StreamRoom::BoxAppAuthorized()
{
    if (const auto service = GetBoxService()) {
        service->UpdateAccountInfo();
    }
    // Sent even without a service, and after the account update has been asked for;
    // FrameIOAppAuthorized keeps the same order.
    Q_EMIT BoxAuthorized();
}

void StreamRoom::FrameIOAppAuthorized()
{
    if (const auto service = GetFrameIOService()) {
        service->UpdateAccountInfo();
    }
    Q_EMIT FrameIOAuthorized();
}
