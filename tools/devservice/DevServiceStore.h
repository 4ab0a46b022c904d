#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/ServiceJson.h"

struct sqlite3;

namespace Halvoren::DevService {

using Test::ServiceJson::Account;
using Test::ServiceJson::Alert;
using Test::ServiceJson::ChatMessage;
using Test::ServiceJson::Invites;
using Test::ServiceJson::Recording;
using Test::ServiceJson::Room;

// What a sign-in hands out: the token the API takes and the one that renews it.
struct Tokens {
    std::string access;
    std::string refresh;
};

// The development service's data in one SQLite file: accounts with their tokens, rooms, chat,
// invitations, recordings' bookkeeping, alerts and stream keys. Opening a file without rooms makes the
// demo room (and the one alert); an older file is brought up to date. One thread.
class Store {
public:
    // Room links carry a UUID as the room's hash; the application takes no other.
    static inline const char* kDemoRoomHash = "de305d54-75b4-431b-adb2-eb6b9e546014";

    // Throws std::runtime_error when the file cannot be opened or set up.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A new guest account with a random token; the token is returned beside it.
    std::pair<Account, std::string> AddGuest(const std::string& displayName, const std::string& email);
    // The next number of the run command's "Guest N": one above every number given out from this file,
    // however often the service started.
    int TakeGuestNumber();
    // The account of this e-mail address, made on its first sign-in.
    Account SignIn(const std::string& displayName, const std::string& email);
    Tokens IssueTokens(const std::string& accountId);
    // New tokens for a refresh token, which stays valid.
    std::optional<Tokens> Renew(const std::string& refreshToken);
    std::optional<Account> AccountForToken(const std::string& token) const;

    std::vector<Room> Rooms() const;
    std::optional<Room> RoomById(const std::string& id) const;
    std::optional<Room> RoomByHash(const std::string& hash) const;

    ChatMessage AddChat(const std::string& roomId, const Account& author, const std::string& content);
    std::optional<ChatMessage> Chat(const std::string& roomId, const std::string& messageId) const;
    // Newest first.
    std::vector<ChatMessage> Chats(const std::string& roomId, int offset = 0, int limit = -1) const;
    int ChatCount(const std::string& roomId) const;
    std::optional<ChatMessage> EditChat(const std::string& roomId, const std::string& messageId,
                                        const std::string& content);
    bool DeleteChat(const std::string& roomId, const std::string& messageId);
    void ClearChats(const std::string& roomId);

    Invites InvitesOf(const std::string& roomId) const;
    // role: "room_viewer" or "room_basic_access".
    void AddInvite(const std::string& roomId, const std::string& email, const std::string& role);
    void RemoveInvite(const std::string& roomId, const std::string& email, const std::string& role);

    // Starting while one runs gives nothing.
    std::optional<Recording> StartRecording(const std::string& roomId, const std::string& id,
                                            const std::string& profileId);
    bool StopRecording(const std::string& roomId);
    std::optional<Recording> RecordingInProgress(const std::string& roomId) const;
    std::optional<Recording> RecordingById(const std::string& roomId, const std::string& id) const;

    // Alerts in force now that this account has not dismissed.
    std::vector<Alert> ActiveAlerts(const std::string& accountId) const;
    bool DismissAlert(const std::string& accountId, const std::string& alertId);

    // The account's key for publishing from broadcast software; a new one replaces the one before.
    std::optional<std::string> StreamKey(const std::string& accountId) const;
    std::string NewStreamKey(const std::string& accountId);

    static std::string Now();

private:
    void Execute(const char* statement);
    int Version() const;
    void Migrate();

    sqlite3* db = nullptr;
};

// 32 random bytes from the system's generator, hex-encoded.
std::string RandomToken();

} // namespace Halvoren::DevService
