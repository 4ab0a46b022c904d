// Our claim of a media participant with the service, and the participants it vouches for.
// GUI thread, backend answers continued there while the object lives.
#include "modules/Room/RoomMediaParticipants.h"

#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "room/VideoRoom.h"
#include "room/input/RemoteInputHandler.h"

using Halvoren::VideoRoom;
using Halvoren::Backend::BackendAPIService;

// The room's information is kept by reference and must outlive this object.
RoomMediaParticipants::RoomMediaParticipants(const RoomInformation& information) : information_(information) {}

void RoomMediaParticipants::ClaimOwn()
{
    // In the service's rooms our participant of the media server is named by our camera stream's ID.
    const std::string participantId = VideoRoom::Instance()->GetPrimaryOutgoingStreamID();
    const std::string roomId = information_.GetRoomID();
    // Without both IDs there is nothing to claim, and no later try is arranged here.
    if (participantId.empty() || roomId.empty()) {
        return;
    }
    // This points to the object only while a shared_ptr owns it; once it is gone, the answer is
    // dropped.
    const std::weak_ptr<RoomMediaParticipants> weak = weak_from_this();
    BackendAPIService::Instance()
        ->ClaimMediaParticipant(roomId, participantId)
        .then(QCoreApplication::instance(),
              [weak, roomId, participantId] {
                  if (const auto self = weak.lock()) {
                      // Stored only after the service has accepted, so claim_ names something to
                      // renew or withdraw.
                      self->claim_ = {roomId, participantId};
                      // Raising the count ends the renewals of an earlier claim, so that one chain
                      // of timers goes on.
                      self->RenewOwnLater(++self->renewals_);
                      self->ReadVouched({});
                  }
              })
        .onFailed(QCoreApplication::instance(), [participantId](const Halvoren::HTTP::Exception& error) {
            LOG(Halvoren::Logger::Warning, "LiveRoom",
                "The service did not take our media participant %s: code=%i, %s; our requests for control go unverified",
                participantId.c_str(), error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

// Each call arms one timer, and the next is armed only after the answer, so the requests of a
// chain do not overlap. The count names the chain: a claim that makes it 1 arms timers holding 1;
// when WithdrawOwn raises it to 2, a timer or answer still holding 1 does nothing. At 20 seconds
// apart, one failed renewal leaves time for another within the minute.
void RoomMediaParticipants::RenewOwnLater(uint64_t renewals)
{
    // The service lets a claim lapse after a minute without a renewal.
    constexpr auto kRenewal = std::chrono::seconds(20);
    const std::weak_ptr<RoomMediaParticipants> weak = weak_from_this();
    QTimer::singleShot(kRenewal, QCoreApplication::instance(), [weak, renewals] {
        const auto self = weak.lock();
        if (!self || self->renewals_ != renewals || self->claim_.first.empty()) {
            return;
        }
        const auto claim = self->claim_;
        BackendAPIService::Instance()
            ->RenewMediaParticipant(claim.first, claim.second)
            .then(QCoreApplication::instance(),
                  [weak, renewals] {
                      // Checked again, as the claim may have been withdrawn or replaced while the
                      // request was under way.
                      if (const auto self = weak.lock(); self && self->renewals_ == renewals) {
                          self->RenewOwnLater(renewals);
                      }
                  })
            .onFailed(QCoreApplication::instance(), [weak, renewals, claim](const Halvoren::HTTP::Exception& error) {
                const auto self = weak.lock();
                if (!self || self->renewals_ != renewals) {
                    return;
                }
                // The service no longer knows the claim, so renewing it again would not help. This
                // chain ends here, and the new claim starts its own once accepted.
                if (error.GetHttpStatusCode() == 404) {
                    LOG(Halvoren::Logger::Info, "LiveRoom", "Our claim of media participant %s lapsed; claiming it anew",
                        claim.second.c_str());
                    self->claim_ = {};
                    self->ClaimOwn();
                    return;
                }
                LOG(Halvoren::Logger::Warning, "LiveRoom", "Could not renew our claim of media participant %s: code=%i, %s",
                    claim.second.c_str(), error.GetHttpStatusCode(), error.GetDescription().c_str());
                // After other failures the claim is kept and tried again after the usual wait.
                self->RenewOwnLater(renewals);
            });
    });
}

void RoomMediaParticipants::WithdrawOwn()
{
    // Emptied before the request goes out, so a second call sends nothing.
    const auto [roomId, participantId] = std::exchange(claim_, {});
    // Raised before the check for a claim, so a waiting renewal stops in either case.
    ++renewals_;
    if (roomId.empty()) {
        return;
    }
    // Whoever takes our participant ID after us is not taken for us by a client that never saw us leave.
    BackendAPIService::Instance()
        ->WithdrawMediaParticipant(roomId, participantId)
        .onFailed(QCoreApplication::instance(), [participantId](const Halvoren::HTTP::Exception& error) {
            LOG(Halvoren::Logger::Warning, "LiveRoom", "The service kept our claim of media participant %s: code=%i, %s",
                participantId.c_str(), error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

// The function given is called on each path: at once when there is no room ID or the room's type
// is not 0, otherwise after the answer, good or bad. It may be empty.
void RoomMediaParticipants::ReadVouched(std::function<void()> done)
{
    const std::string roomId = information_.GetRoomID();
    if (roomId.empty() || information_.GetRoomOptions().type != 0) {
        if (done) {
            done();
        }
        return;
    }
    // Shared because both handlers need the one function. Neither holds this object, so the
    // function runs even when the object is gone, and what it uses must still be alive then.
    const auto finish = std::make_shared<std::function<void()>>(std::move(done));
    BackendAPIService::Instance()
        ->GetMediaParticipants(roomId)
        .then(QCoreApplication::instance(),
              [finish](const std::vector<Halvoren::Backend::MediaParticipantEntity>& entities) {
                  std::vector<Halvoren::RemoteInputHandler::VouchedParticipant> vouched;
                  for (const auto& entity : entities) {
                      vouched.push_back({entity.participantId, entity.profileId, entity.displayName, entity.claim});
                  }
                  Halvoren::RemoteInputHandler::Instance()->SetVouchedParticipants(vouched);
                  if (*finish) {
                      (*finish)();
                  }
              })
        .onFailed(QCoreApplication::instance(), [finish](const Halvoren::HTTP::Exception& error) {
            // A failed read leaves the input handler's participants as they were, and still tells
            // the caller that the reading is over.
            LOG(Halvoren::Logger::Warning, "LiveRoom", "Could not read who publishes the room's media: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
            if (*finish) {
                (*finish)();
            }
        });
}
