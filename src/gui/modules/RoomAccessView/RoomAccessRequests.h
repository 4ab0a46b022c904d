#pragma once

#include <optional>
#include <string>

#include <QException>
#include <QFuture>

#include "backend/model/RoomAccessEntity.h"

namespace Halvoren {

// Why a room cannot be entered (yet). The kinds that lead to another screen carry the room's hash.
enum class RoomAccessError : std::int32_t {
    Unknown = 0,
    MfaCodeInput = 1,
    MfaSetup = 2,
    PrivateRoomError = 3,
    GuestLoginRequired = 4,
    LoginRequired = 5,
    InviteInvalid = 6,
    InviteNotAccepted = 7,
    // The service knows no room by this hash: told apart from a private room, whose owner the user
    // could ask for an invite.
    RoomNotFound = 8,
};

// The refusal the requests below decide; travels through futures.
class RoomAccessException : public QException {
public:
    RoomAccessException(RoomAccessError error, std::optional<std::string> text) : error(error), text(std::move(text)) {}
    RoomAccessException(const RoomAccessException&) = default;

    void raise() const override { throw *this; }
    RoomAccessException* clone() const override { return new RoomAccessException(*this); }

    RoomAccessError error;
    std::optional<std::string> text;
};

// The decisions of a room entry. Each returns at once; its steps run in whatever thread completes the
// step before (no GUI object is touched), so a caller doing GUI work must continue with a context.
// A service failure is logged and becomes a RoomAccessException; any other failure (a transport
// failure among them) reaches the caller unchanged.

// The access answer when the user may go on to the lobby.
QFuture<Backend::RoomAccessEntity> RoomAccessWithHash(const std::string& hash);
// Finishes when the invite is valid.
QFuture<void> ValidateSpecialInvite(const std::string& inviteCode, const std::string& roomId);
// The hash of the room the accepted invite opens.
QFuture<std::string> AcceptSpecialInvite(const std::string& inviteCode, const std::string& roomId);

} // namespace Halvoren
