#include "DevServiceStore.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRandomGenerator>

#include <stdexcept>

namespace Halvoren::DevService {

namespace {

// One prepared statement, finalised on every path out.
class Statement {
public:
    Statement(sqlite3* db, const char* text)
    {
        if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("devservice store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement& Bind(const std::string& value)
    {
        sqlite3_bind_text(statement, ++bound, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool Step()
    {
        const int result = sqlite3_step(statement);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw std::runtime_error(std::string("devservice store: ") + sqlite3_errmsg(sqlite3_db_handle(statement)));
        return result == SQLITE_ROW;
    }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text ? text : "";
    }

private:
    sqlite3_stmt* statement = nullptr;
    int bound = 0;
};

Room ReadRoom(const Statement& row)
{
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
}

constexpr const char* kRoomColumns = "SELECT id, hash, display_name, creator_id, created_at FROM rooms ";

} // namespace

std::string RandomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex().toStdString();
}

Store::Store(const std::string& path)
{
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("devservice store " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 2000);
    Execute("PRAGMA journal_mode=WAL");
    Execute("CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, token TEXT UNIQUE NOT NULL, "
            "display_name TEXT NOT NULL, email TEXT NOT NULL, guest INTEGER NOT NULL)");
    Execute("CREATE TABLE IF NOT EXISTS rooms (id TEXT PRIMARY KEY, hash TEXT UNIQUE NOT NULL, "
            "display_name TEXT NOT NULL, creator_id TEXT NOT NULL, created_at TEXT NOT NULL)");
    Execute("CREATE TABLE IF NOT EXISTS chats (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL, "
            "room_id TEXT NOT NULL, profile_id TEXT NOT NULL, display_name TEXT NOT NULL, content TEXT NOT NULL, "
            "created_at TEXT NOT NULL)");
    if (Rooms().empty()) {
        Statement(db, "INSERT INTO rooms VALUES (?, ?, 'Demo room', '', ?)")
            .Bind("room-" + RandomToken().substr(0, 12))
            .Bind(kDemoRoomHash)
            .Bind(Now())
            .Step();
    }
}

Store::~Store()
{
    sqlite3_close(db);
}

void Store::Execute(const char* statement)
{
    Statement(db, statement).Step();
}

std::string Store::Now() const
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

std::pair<Account, std::string> Store::AddGuest(const std::string& displayName, const std::string& email)
{
    const Account account{"guest-" + RandomToken().substr(0, 16), displayName, email, true};
    const std::string token = RandomToken();
    Statement(db, "INSERT INTO accounts VALUES (?, ?, ?, ?, 1)")
        .Bind(account.id)
        .Bind(token)
        .Bind(account.displayName)
        .Bind(account.email)
        .Step();
    return {account, token};
}

std::optional<Account> Store::AccountForToken(const std::string& token) const
{
    Statement row(db, "SELECT id, display_name, email, guest FROM accounts WHERE token = ?");
    if (token.empty() || !row.Bind(token).Step())
        return std::nullopt;
    return Account{row.Text(0), row.Text(1), row.Text(2), row.Text(3) != "0"};
}

std::vector<Room> Store::Rooms() const
{
    Statement row(db, (std::string(kRoomColumns) + "ORDER BY created_at").c_str());
    std::vector<Room> rooms;
    while (row.Step())
        rooms.push_back(ReadRoom(row));
    return rooms;
}

std::optional<Room> Store::RoomById(const std::string& id) const
{
    Statement row(db, (std::string(kRoomColumns) + "WHERE id = ?").c_str());
    return row.Bind(id).Step() ? std::optional(ReadRoom(row)) : std::nullopt;
}

std::optional<Room> Store::RoomByHash(const std::string& hash) const
{
    Statement row(db, (std::string(kRoomColumns) + "WHERE hash = ?").c_str());
    return row.Bind(hash).Step() ? std::optional(ReadRoom(row)) : std::nullopt;
}

ChatMessage Store::AddChat(const std::string& roomId, const Account& author, const std::string& content)
{
    const ChatMessage message{"chat-" + RandomToken().substr(0, 16), roomId, author.id, author.displayName, content,
                              Now()};
    Statement(db, "INSERT INTO chats (id, room_id, profile_id, display_name, content, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(message.id)
        .Bind(message.roomId)
        .Bind(message.profileId)
        .Bind(message.displayName)
        .Bind(message.content)
        .Bind(message.createdAt)
        .Step();
    return message;
}

std::vector<ChatMessage> Store::Chats(const std::string& roomId) const
{
    Statement row(db, "SELECT id, room_id, profile_id, display_name, content, created_at FROM chats "
                      "WHERE room_id = ? ORDER BY seq DESC");
    row.Bind(roomId);
    std::vector<ChatMessage> messages;
    while (row.Step())
        messages.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5)});
    return messages;
}

} // namespace Halvoren::DevService
