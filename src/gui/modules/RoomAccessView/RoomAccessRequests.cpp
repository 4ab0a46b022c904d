/*
 * Turns the backend's answers about a room or a special invite into futures that finish with a
 * usable result or fail with a RoomAccessException. RoomAccessWithHash gives the service's answer
 * to Decide, which runs an ordered list of checks and throws at the first one that refuses. The
 * invite functions are two steps of one path: validate, then accept, which yields the hash that
 * RoomAccessWithHash takes. The onFailed handler closing each chain matches Backend::Exception, so
 * a refusal thrown earlier in the chain passes it unchanged. Nothing is kept between calls.
 */
#include "RoomAccessRequests.h"

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {

using Backend::RoomAccessEntity;

const char* const kCategory = "RoomAccess";

// Being noreturn lets a lambda or function with a result type end in this call without a return
// statement. Inside a continuation the throw ends up in the future, not in the caller.
[[noreturn]] void Refuse(RoomAccessError error, std::optional<std::string> text = std::nullopt)
{
    throw RoomAccessException(error, std::move(text));
}

// The two-factor re-check ends in the code entry when it succeeds; its own failure is the request's.
QFuture<RoomAccessEntity> AskForCode(const std::string& hash)
{
    return Backend::AccountService::Instance()->CheckMFAState().then(QtFuture::Launch::Sync, [hash]() -> RoomAccessEntity {
        Refuse(RoomAccessError::MfaCodeInput, hash);
    });
}

// The order of the checks decides which refusal wins. Example: a user with hasAccess but not
// canJoinRoom, in a two-factor room, without SSO or a valid code but with two-factor set up,
// passes the first checks and ends in AskForCode, so the future fails with MfaCodeInput and the
// hash.
QFuture<RoomAccessEntity> Decide(const RoomAccessEntity& access, const std::string& hash)
{
    // The full form wins over the minimal one. The pointer aims into access, so it must not
    // outlive this call.
    const RoomAccessEntity::MinimalRoom* room =
        access.fullRoom ? &*access.fullRoom : (access.minimalRoom ? &*access.minimalRoom : nullptr);
    if (!room)
        Refuse(RoomAccessError::PrivateRoomError);
    // Must come before the user is looked at: an anonymous answer would otherwise be refused as a
    // private room instead of leading to a sign-in.
    if (access.accessKind == RoomAccessEntity::AccessKind::Anonymous)
        Refuse(room->isPublic ? RoomAccessError::GuestLoginRequired : RoomAccessError::LoginRequired, hash);
    const RoomAccessEntity::MinimalUser* user =
        access.fullUser ? &*access.fullUser : (access.minimalUser ? &*access.minimalUser : nullptr);
    // A signed-in answer always names its user; one that does not grants nothing.
    if (!user)
        Refuse(RoomAccessError::PrivateRoomError);
    // Whoever may join goes in, whatever the two-factor state says.
    if (user->canJoinRoom)
        return QtFuture::makeReadyFuture(access);
    if (!user->hasAccess)
        Refuse(RoomAccessError::PrivateRoomError);
    // An SSO sign-in or an already valid code each lift the two-factor demand; the checks below
    // then go on as for an unprotected room.
    if (room->roomState.isMFAProtected && !user->didUserSignInWithSSO && !user->isMFAValid) {
        if (!user->hasMFASetUp)
            Refuse(RoomAccessError::MfaSetup, hash);
        return AskForCode(hash);
    }
    // A room in do-not-disturb mode is entered by asking the host from the lobby.
    if (room->roomState.isDndActive)
        return QtFuture::makeReadyFuture(access);
    // Left over here: a user with access who cannot join, is not held up by two-factor and finds
    // the room not in do-not-disturb mode.
    Refuse(RoomAccessError::Unknown);
}

} // namespace

QFuture<RoomAccessEntity> RoomAccessWithHash(const std::string& hash)
{
    // Decide itself returns a future, so unwrap flattens the nesting. Since onFailed comes after
    // it, a Backend::Exception from the two-factor check inside Decide is translated here as well.
    return Backend::BackendAPIService::Instance()
        ->GetRoomAccessByHash(hash)
        .then(QtFuture::Launch::Sync, [hash](const RoomAccessEntity& access) { return Decide(access, hash); })
        .unwrap()
        .onFailed([](const Backend::Exception& error) -> RoomAccessEntity {
            LOG(Logger::Error, kCategory, "Error getting room access information: code=%i, %s", error.GetHttpStatusCode(),
                error.GetDescription().c_str());
            // For example 404 becomes RoomNotFound, 401 becomes PrivateRoomError and 500 becomes
            // Unknown.
            const int status = error.GetParsedHttpStatusCode();
            if (status == 404)
                Refuse(RoomAccessError::RoomNotFound);
            Refuse(status == 401 ? RoomAccessError::PrivateRoomError : RoomAccessError::Unknown);
        });
}

QFuture<void> ValidateSpecialInvite(const std::string& inviteCode, const std::string& roomId)
{
    // The service takes the room id first, the reverse of this function's own order; both are
    // strings, so the compiler would not notice a swap.
    return Backend::BackendAPIService::Instance()
        ->ValidateSpecialInvite(roomId, inviteCode)
        .then(QtFuture::Launch::Sync,
              [inviteCode, roomId](const Backend::ValidatedSpecialInviteEntity& invite) {
                  // A used invite that is still valid lets its holder in again.
                  if (invite.valid)
                      return;
                  LOG(Logger::Error, kCategory, "Special invite is not valid: isUsed=%i roomId=%s inviteId=%s",
                      invite.isUsed ? 1 : 0, roomId.c_str(), inviteCode.c_str());
                  Refuse(RoomAccessError::InviteInvalid);
              })
        .onFailed([](const Backend::Exception& error) {
            LOG(Logger::Error, kCategory, "Error accepting validating invite: code=%i, %s", error.GetHttpStatusCode(),
                error.GetDescription().c_str());
            Refuse(RoomAccessError::Unknown);
        });
}

QFuture<std::string> AcceptSpecialInvite(const std::string& inviteCode, const std::string& roomId)
{
    return Backend::BackendAPIService::Instance()
        ->AcceptSpecialInvite(roomId, inviteCode)
        .then(QtFuture::Launch::Sync,
              [inviteCode, roomId](const Backend::AcceptedSpecialInviteEntity& accepted) {
                  if (!accepted.isAccepted) {
                      LOG(Logger::Error, kCategory, "Special invite not accepted: expiration=%s roomId=%s inviteId=%s",
                          accepted.expirationTime.c_str(), roomId.c_str(), inviteCode.c_str());
                      Refuse(RoomAccessError::InviteNotAccepted);
                  }
                  // This is the room's hash, not the room id passed in; the room is then asked for
                  // by it.
                  return accepted.roomHash;
              })
        .onFailed([](const Backend::Exception& error) -> std::string {
            LOG(Logger::Error, kCategory, "Error accepting special invite: code=%i, %s", error.GetHttpStatusCode(),
                error.GetDescription().c_str());
            Refuse(RoomAccessError::Unknown);
        });
}

} // namespace Halvoren
