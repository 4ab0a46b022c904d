#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>

#include <QJsonObject>

#include "DevServiceStore.h"
#include "IdentityService.h"
#include "ModerationHub.h"
#include "UpdateFeedFolder.h"
#include "support/FakeService.h"

namespace Halvoren::DevService {

// The service's JSON API answered from a Store, installed as the fallback of an HTTPS server, so a
// test's own exact routes (scripted or stalled answers) still come first; the identity sign-in and
// the moderation channel live on the same server. Requests carry the account's token as a bearer
// token or in the sign-in cookie; without a known one, 401. Chat changes reach the room's
// moderation channels as the service pushes them.
class Routes {
public:
    // signalingUrl: the media server every room's connection info names; updateFolder, when given, the
    // files of the update feed, served to anyone as the hosted feed is.
    Routes(Store& store, Test::FakeService& server, std::string signalingUrl, QString updateFolder = {});

    Test::FakeResponse Answer(const Test::ReceivedRequest& request);
    const ModerationHub& Moderation() const { return moderation; }
    // How long a media participant's claim holds without a renewal (a minute, as the hosted service).
    void SetMediaClaimLease(std::chrono::milliseconds lease) { mediaClaimLease = lease; }

private:
    Test::FakeResponse RoomAnswer(const Test::ReceivedRequest& request, const Account& account, const Room& room,
                                  const QString& leaf);
    Test::FakeResponse ChatAnswer(const Test::ReceivedRequest& request, const Account& account, const Room& room,
                                  const QString& leaf);
    QJsonObject WithParticipants(QJsonObject access, const Room& room, const Account& asker) const;
    Test::FakeResponse MediaParticipantsAnswer(const Test::ReceivedRequest& request, const Account& account,
                                               const Room& room);

    Store& store;
    std::string signalingUrl;
    IdentityService identity;
    ModerationHub moderation;
    UpdateFeedFolder updates;
    // The latest connectivity record of each (room, stream); main thread, as every answer.
    std::map<std::pair<std::string, std::string>, QJsonObject> connectivityRecords;
    // Who publishes each participant of a room's media server, by (room, participant ID), as each
    // account claimed its own with its token; each claim named anew, and lapsed when not renewed.
    struct MediaClaim {
        std::string profileId;
        std::string displayName;
        std::string claim;
        std::chrono::steady_clock::time_point renewed;
    };
    std::map<std::pair<std::string, std::string>, MediaClaim> mediaClaims;
    std::chrono::milliseconds mediaClaimLease{std::chrono::minutes(1)};
};

} // namespace Halvoren::DevService
