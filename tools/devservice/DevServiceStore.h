#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Halvoren::DevService {

struct Account {
    std::string id;
    std::string displayName;
    std::string email;
    bool guest = true;
};

struct Room {
    std::string id;
    std::string hash;
    std::string displayName;
    std::string creatorId;
    std::string createdAt;
};

struct ChatMessage {
    std::string id;
    std::string roomId;
    std::string profileId;
    std::string displayName;
    std::string content;
    std::string createdAt;
};

// The development service's data in one SQLite file: accounts with their tokens, rooms and chat.
// Opening a file without rooms makes the demo room. One thread.
class Store {
public:
    static inline const char* kDemoRoomHash = "demo";

    // Throws std::runtime_error when the file cannot be opened or set up.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A new account with a random token; the token is returned beside it.
    std::pair<Account, std::string> AddGuest(const std::string& displayName, const std::string& email);
    std::optional<Account> AccountForToken(const std::string& token) const;

    std::vector<Room> Rooms() const;
    std::optional<Room> RoomById(const std::string& id) const;
    std::optional<Room> RoomByHash(const std::string& hash) const;

    ChatMessage AddChat(const std::string& roomId, const Account& author, const std::string& content);
    std::vector<ChatMessage> Chats(const std::string& roomId) const;

private:
    void Execute(const char* statement);
    std::string Now() const;

    sqlite3* db = nullptr;
};

// 32 random bytes from the system's generator, hex-encoded.
std::string RandomToken();

} // namespace Halvoren::DevService
