/*
 * Keeps the service's accounts, tokens, rooms, chats, invitations, recordings, alerts and stream
 * keys in one SQLite file. The constructor opens the file, brings its tables up to the last
 * migration and adds a demo room if there is none, so the other methods can rely on the tables.
 * Their queries go through Statement, which binds values in order and throws when SQLite reports
 * an error; a lookup that finds nothing gives an empty optional instead. Times are stored as UTC
 * text in one form, which lets SQL sort and compare them.
 */
#include "DevServiceStore.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

#include <stdexcept>

namespace Halvoren::DevService {

namespace {

// One prepared statement, finalised on every path out.
class Statement {
public:
    // The text should hold a single statement, because sqlite3_prepare_v2 compiles only the first;
    // scripts of several go through sqlite3_exec in Migrate. On an error SQLite leaves the handle
    // null, so throwing from here leaves nothing to finalise.
    Statement(sqlite3* db, const char* text)
    {
        if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("devservice store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement& Bind(const std::string& value)
    {
        // Parameters count from 1 and are filled in the order of the Bind calls. SQLITE_TRANSIENT
        // makes SQLite take its own copy, so a temporary such as the result of Now() may be gone
        // by the time of Step.
        sqlite3_bind_text(statement, ++bound, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int value)
    {
        sqlite3_bind_int(statement, ++bound, value);
        return *this;
    }
    // True means that a row is ready to read, false that the statement has finished, as it does
    // for a plain INSERT. Everything else throws, including a broken constraint or a lock that
    // outlasts the busy timeout.
    bool Step()
    {
        const int result = sqlite3_step(statement);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw std::runtime_error(std::string("devservice store: ") + sqlite3_errmsg(sqlite3_db_handle(statement)));
        return result == SQLITE_ROW;
    }
    std::string Text(int column) const
    {
        // SQLite's pointer holds only until the next step or the finalising, so the text is copied
        // out at once. A NULL column reads as an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text ? text : "";
    }
    int Int(int column) const { return sqlite3_column_int(statement, column); }

private:
    sqlite3_stmt* statement = nullptr;
    int bound = 0;
};

// Reads by position, 0 to 4, in the order of kRoomColumns. A column added or moved there has to
// change here as well; ReadChat and ReadRecording depend on their own lists in the same way.
Room ReadRoom(const Statement& row)
{
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
}

constexpr const char* kRoomColumns = "SELECT id, hash, display_name, creator_id, created_at FROM rooms ";
constexpr const char* kChatColumns =
    "SELECT id, room_id, profile_id, display_name, content, created_at, updated_at FROM chats ";
constexpr const char* kRecordingColumns = "SELECT id, room_id, profile_id, started_at, stopped_at FROM recordings ";

ChatMessage ReadChat(const Statement& row)
{
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5), row.Text(6)};
}

Recording ReadRecording(const Statement& row)
{
    return {row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
}

// The column lists end in a space, so the rest can begin directly with WHERE or ORDER BY. Callers
// pass c_str() of the temporary, which lasts until the Statement has been prepared.
std::string Query(const char* columns, const char* rest)
{
    return std::string(columns) + rest;
}

// Each step brings a file from the version before it to its own; a new file runs them all.
constexpr const char* kMigrations[] = {
    // 1: guests, rooms and chat.
    "CREATE TABLE accounts (id TEXT PRIMARY KEY, token TEXT UNIQUE NOT NULL, display_name TEXT NOT NULL, "
    "email TEXT NOT NULL, guest INTEGER NOT NULL);"
    "CREATE TABLE rooms (id TEXT PRIMARY KEY, hash TEXT UNIQUE NOT NULL, display_name TEXT NOT NULL, "
    "creator_id TEXT NOT NULL, created_at TEXT NOT NULL);"
    "CREATE TABLE chats (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL, room_id TEXT NOT NULL, "
    "profile_id TEXT NOT NULL, display_name TEXT NOT NULL, content TEXT NOT NULL, created_at TEXT NOT NULL);",
    // 2: edited chat, signed-in accounts' tokens, invitations, recordings and alerts.
    "ALTER TABLE chats ADD COLUMN updated_at TEXT NOT NULL DEFAULT '';"
    "CREATE TABLE tokens (token TEXT PRIMARY KEY, account_id TEXT NOT NULL, kind TEXT NOT NULL);"
    "CREATE TABLE invites (room_id TEXT NOT NULL, email TEXT NOT NULL, role TEXT NOT NULL, "
    "PRIMARY KEY (room_id, email, role));"
    "CREATE TABLE recordings (id TEXT PRIMARY KEY, room_id TEXT NOT NULL, profile_id TEXT NOT NULL, "
    "started_at TEXT NOT NULL, stopped_at TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE alerts (id TEXT PRIMARY KEY, message TEXT NOT NULL, begins_at TEXT NOT NULL, "
    "expires_at TEXT NOT NULL);"
    "CREATE TABLE dismissed_alerts (account_id TEXT NOT NULL, alert_id TEXT NOT NULL, "
    "PRIMARY KEY (account_id, alert_id));"
    "INSERT INTO alerts VALUES ('local-service', 'This is a local development service: accounts, rooms and chat "
    "stay on this machine.', '2000-01-01T00:00:00.000Z', '9999-12-31T23:59:59.000Z');",
    // 3: the demo room's hash was the word "demo", which no room link can carry.
    "UPDATE rooms SET hash = 'de305d54-75b4-431b-adb2-eb6b9e546014' WHERE hash = 'demo';",
    // 4: the run command's guest numbers. Those it gave before were counted afresh with each start of the
    // service, so none is above the number of guests there are.
    "CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO counters SELECT 'guests', COUNT(*) FROM accounts WHERE guest = 1;",
    // 5: each account's stream key for broadcast software.
    "CREATE TABLE stream_keys (account_id TEXT PRIMARY KEY, stream_key TEXT NOT NULL);",
};

} // namespace

std::string RandomToken()
{
    // 32 bytes are filled as 8 numbers of 4 bytes from the system's generator and written as 64
    // hexadecimal characters. Callers that need a shorter ID cut it: 12 characters for a room, 16
    // for a chat message.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex().toStdString();
}

namespace {

// Accounts are named by UUIDs, as the hosted service names them: a participant's camera stream is told
// from content by the UUID its ID begins with.
std::string NewAccountId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

Store::Store(const std::string& path)
{
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // sqlite3_open can leave a handle even when it fails, and the message belongs to it, so
        // the text is copied before the handle is closed. The handle is null only when there was
        // no memory for it, and closing null does nothing.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("devservice store " + path + ": " + message);
    }
    try {
        // Set before the first statement, so that one too waits up to 2 seconds for another
        // connection's lock instead of failing at once.
        sqlite3_busy_timeout(db, 2000);
        Execute("PRAGMA journal_mode=WAL");
        Migrate();
        // Asked after Migrate, since a new file has no rooms table before it. The empty creator in
        // the row is what Routes takes as the sign of a room made by the service itself.
        if (Rooms().empty()) {
            Statement(db, "INSERT INTO rooms VALUES (?, ?, 'Demo room', '', ?)")
                .Bind("room-" + RandomToken().substr(0, 12))
                .Bind(kDemoRoomHash)
                .Bind(Now())
                .Step();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here. The statements above have been finalised by the unwinding, which
        // sqlite3_close needs in order to succeed.
        sqlite3_close(db);
        throw;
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

int Store::Version() const
{
    Statement row(db, "PRAGMA user_version");
    return row.Step() ? row.Int(0) : 0;
}

void Store::Migrate()
{
    // A file of the first form was made before versions were counted: it holds the accounts table.
    int version = Version();
    // Without this, such a file would count as new and the first step would fail on CREATE TABLE
    // accounts, which it already has. A file that is really new has no such table and stays at 0.
    if (version == 0 && Statement(db, "SELECT 1 FROM sqlite_master WHERE name = 'accounts'").Step())
        version = 1;
    // The version of a file is the number of steps it has had, so a new step goes at the end of
    // the list. Changing one that has run would not reach the files that already have it.
    const int latest = int(std::size(kMigrations));
    if (version > latest)
        throw std::runtime_error("devservice store: made by a newer version (" + std::to_string(version) + ")");
    // Entry n brings version n to n + 1: a file at 3 runs entries 3 and 4 and ends at 5. A file
    // already at the latest version skips the loop.
    for (; version < latest; ++version) {
        // All of a step or none of it.
        const std::string script = "BEGIN;" + std::string(kMigrations[version]) + "PRAGMA user_version = "
                                   + std::to_string(version + 1) + ";COMMIT;";
        char* error = nullptr;
        if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw std::runtime_error("devservice store: cannot update the file: " + message);
        }
    }
}

// The text has a fixed width, down to the milliseconds and the Z, so sorting it as text sorts it
// by time. A stored time in another form would break the ordering of rooms and the test for active
// alerts.
std::string Store::Now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

std::pair<Account, std::string> Store::AddGuest(const std::string& displayName, const std::string& email)
{
    // A guest's token stands in the account's own row, where AccountForToken looks first, and not
    // in the tokens table. Nothing is looked up by e-mail, so the same guest coming twice gets two
    // accounts.
    const Account account{NewAccountId(), displayName, email, true};
    const std::string token = RandomToken();
    Statement(db, "INSERT INTO accounts VALUES (?, ?, ?, ?, 1)")
        .Bind(account.id)
        .Bind(token)
        .Bind(account.displayName)
        .Bind(account.email)
        .Step();
    return {account, token};
}

int Store::TakeGuestNumber()
{
    // Raising and reading the counter in one statement keeps two callers from getting the same
    // number. With the counter at 4 the caller gets 5, and the file keeps 5 for the next start.
    Statement row(db, "UPDATE counters SET value = value + 1 WHERE name = 'guests' RETURNING value");
    if (!row.Step())
        throw std::runtime_error("devservice store: no guest counter");
    return row.Int(0);
}

Account Store::SignIn(const std::string& displayName, const std::string& email)
{
    // The new ID is used only if no signed-in account has this e-mail. If one has, its ID and its
    // stored name win over the name passed in; a guest with the same e-mail is not matched.
    Account account{NewAccountId(), displayName, email, false};
    Statement existing(db, "SELECT id, display_name FROM accounts WHERE guest = 0 AND email = ?");
    if (existing.Bind(email).Step()) {
        account.id = existing.Text(0);
        account.displayName = existing.Text(1);
    } else {
        // The token column is unique and may not be null, so it gets a random value that is not
        // handed out. The tokens of a signed-in account come from IssueTokens.
        Statement(db, "INSERT INTO accounts VALUES (?, ?, ?, ?, 0)")
            .Bind(account.id)
            .Bind(RandomToken())
            .Bind(account.displayName)
            .Bind(account.email)
            .Step();
    }
    return account;
}

Tokens Store::IssueTokens(const std::string& accountId)
{
    const Tokens tokens{RandomToken(), RandomToken()};
    // The kind keeps the two apart: AccountForToken accepts only access tokens from this table,
    // and Renew only refresh tokens. Tokens issued earlier stay valid.
    for (const auto& [token, kind] : {std::pair<std::string, std::string>{tokens.access, "access"},
                                      {tokens.refresh, "refresh"}})
        Statement(db, "INSERT INTO tokens VALUES (?, ?, ?)").Bind(token).Bind(accountId).Bind(kind).Step();
    return tokens;
}

std::optional<Tokens> Store::Renew(const std::string& refreshToken)
{
    Statement row(db, "SELECT account_id FROM tokens WHERE token = ? AND kind = 'refresh'");
    if (refreshToken.empty() || !row.Bind(refreshToken).Step())
        return std::nullopt;
    // The refresh token is given back unchanged and only the access token is new. An access token
    // passed in here is not found, because of its kind, and gives an empty result.
    const Tokens tokens{RandomToken(), refreshToken};
    Statement(db, "INSERT INTO tokens VALUES (?, ?, 'access')").Bind(tokens.access).Bind(row.Text(0)).Step();
    return tokens;
}

std::optional<Account> Store::AccountForToken(const std::string& token) const
{
    // ?1 stands in two places but is bound once. The token matches either a row's own token, as
    // for guests, or an access token that leads to the account; a refresh token finds nothing.
    Statement row(db, "SELECT id, display_name, email, guest FROM accounts WHERE token = ?1 OR id = "
                      "(SELECT account_id FROM tokens WHERE token = ?1 AND kind = 'access')");
    if (token.empty() || !row.Bind(token).Step())
        return std::nullopt;
    return Account{row.Text(0), row.Text(1), row.Text(2), row.Text(3) != "0"};
}

std::vector<Room> Store::Rooms() const
{
    Statement row(db, Query(kRoomColumns, "ORDER BY created_at").c_str());
    std::vector<Room> rooms;
    while (row.Step())
        rooms.push_back(ReadRoom(row));
    return rooms;
}

std::optional<Room> Store::RoomById(const std::string& id) const
{
    Statement row(db, Query(kRoomColumns, "WHERE id = ?").c_str());
    return row.Bind(id).Step() ? std::optional(ReadRoom(row)) : std::nullopt;
}

std::optional<Room> Store::RoomByHash(const std::string& hash) const
{
    Statement row(db, Query(kRoomColumns, "WHERE hash = ?").c_str());
    return row.Bind(hash).Step() ? std::optional(ReadRoom(row)) : std::nullopt;
}

ChatMessage Store::AddChat(const std::string& roomId, const Account& author, const std::string& content)
{
    // The author's name is copied into the message, so a message keeps the name it was written
    // under. The edit time starts empty, which is also the column's default, and the INSERT
    // therefore leaves it out.
    const ChatMessage message{"chat-" + RandomToken().substr(0, 16), roomId, author.id, author.displayName, content,
                              Now(), {}};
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

std::optional<ChatMessage> Store::Chat(const std::string& roomId, const std::string& messageId) const
{
    Statement row(db, Query(kChatColumns, "WHERE room_id = ? AND id = ?").c_str());
    return row.Bind(roomId).Bind(messageId).Step() ? std::optional(ReadChat(row)) : std::nullopt;
}

std::vector<ChatMessage> Store::Chats(const std::string& roomId, int offset, int limit) const
{
    // Sorted by seq and not by time, as two messages can fall in the same millisecond. The limit
    // is bound before the offset, following the SQL and not the order of the method's parameters.
    Statement row(db, Query(kChatColumns, "WHERE room_id = ? ORDER BY seq DESC LIMIT ? OFFSET ?").c_str());
    row.Bind(roomId).Bind(limit).Bind(offset);
    std::vector<ChatMessage> messages;
    while (row.Step())
        messages.push_back(ReadChat(row));
    return messages;
}

int Store::ChatCount(const std::string& roomId) const
{
    Statement row(db, "SELECT COUNT(*) FROM chats WHERE room_id = ?");
    return row.Bind(roomId).Step() ? row.Int(0) : 0;
}

std::optional<ChatMessage> Store::EditChat(const std::string& roomId, const std::string& messageId,
                                           const std::string& content)
{
    // An unknown message changes no row and is not an error; the lookup afterwards then gives the
    // empty result. The row keeps its seq, so an edited message stays in its place in the list.
    Statement(db, "UPDATE chats SET content = ?, updated_at = ? WHERE room_id = ? AND id = ?")
        .Bind(content)
        .Bind(Now())
        .Bind(roomId)
        .Bind(messageId)
        .Step();
    return Chat(roomId, messageId);
}

bool Store::DeleteChat(const std::string& roomId, const std::string& messageId)
{
    Statement(db, "DELETE FROM chats WHERE room_id = ? AND id = ?").Bind(roomId).Bind(messageId).Step();
    // sqlite3_changes counts the rows of the connection's latest write, so it has to be read
    // before anything else is written.
    return sqlite3_changes(db) > 0;
}

void Store::ClearChats(const std::string& roomId)
{
    Statement(db, "DELETE FROM chats WHERE room_id = ?").Bind(roomId).Step();
}

Invites Store::InvitesOf(const std::string& roomId) const
{
    Statement row(db, "SELECT email, role FROM invites WHERE room_id = ? ORDER BY email");
    row.Bind(roomId);
    Invites invites;
    // The role is part of the table's key, so an address invited in both roles appears in both
    // lists.
    while (row.Step())
        (row.Text(1) == "room_viewer" ? invites.viewers : invites.contributors).push_back(row.Text(0));
    return invites;
}

void Store::AddInvite(const std::string& roomId, const std::string& email, const std::string& role)
{
    // Inviting the same address in the same role again hits the primary key and is ignored, so it
    // neither throws nor adds a second row.
    Statement(db, "INSERT OR IGNORE INTO invites VALUES (?, ?, ?)").Bind(roomId).Bind(email).Bind(role).Step();
}

void Store::RemoveInvite(const std::string& roomId, const std::string& email, const std::string& role)
{
    Statement(db, "DELETE FROM invites WHERE room_id = ? AND email = ? AND role = ?")
        .Bind(roomId)
        .Bind(email)
        .Bind(role)
        .Step();
}

std::optional<Recording> Store::StartRecording(const std::string& roomId, const std::string& id,
                                               const std::string& profileId)
{
    // A room has at most one open recording, and StopRecording and RecordingInProgress, which look
    // for the empty stop time alone, rely on that. An ID the room has used before is refused even
    // after that recording was stopped.
    if (RecordingInProgress(roomId) || RecordingById(roomId, id))
        return std::nullopt;
    const Recording recording{id, roomId, profileId, Now(), {}};
    Statement(db, "INSERT INTO recordings (id, room_id, profile_id, started_at) VALUES (?, ?, ?, ?)")
        .Bind(recording.id)
        .Bind(recording.roomId)
        .Bind(recording.profileId)
        .Bind(recording.startedAt)
        .Step();
    return recording;
}

bool Store::StopRecording(const std::string& roomId)
{
    // An empty stopped_at marks a recording as still running. If none is, no row changes and the
    // result is false.
    Statement(db, "UPDATE recordings SET stopped_at = ? WHERE room_id = ? AND stopped_at = ''")
        .Bind(Now())
        .Bind(roomId)
        .Step();
    return sqlite3_changes(db) > 0;
}

std::optional<Recording> Store::RecordingInProgress(const std::string& roomId) const
{
    Statement row(db, Query(kRecordingColumns, "WHERE room_id = ? AND stopped_at = ''").c_str());
    return row.Bind(roomId).Step() ? std::optional(ReadRecording(row)) : std::nullopt;
}

std::optional<Recording> Store::RecordingById(const std::string& roomId, const std::string& id) const
{
    Statement row(db, Query(kRecordingColumns, "WHERE room_id = ? AND id = ?").c_str());
    return row.Bind(roomId).Bind(id).Step() ? std::optional(ReadRecording(row)) : std::nullopt;
}

std::vector<Alert> Store::ActiveAlerts(const std::string& accountId) const
{
    // The times are all UTC in one ISO form, so they compare as text.
    Statement row(db, "SELECT id, message, begins_at, expires_at FROM alerts WHERE begins_at <= ?1 AND "
                      "expires_at > ?1 AND id NOT IN (SELECT alert_id FROM dismissed_alerts WHERE account_id = ?2) "
                      "ORDER BY begins_at");
    // The current time fills both places of ?1 and the account fills ?2. An alert shows from its
    // begin time on and is gone at the very moment it expires.
    row.Bind(Now()).Bind(accountId);
    std::vector<Alert> alerts;
    while (row.Step())
        alerts.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3)});
    return alerts;
}

bool Store::DismissAlert(const std::string& accountId, const std::string& alertId)
{
    // False means only that there is no such alert. Dismissing one again still gives true, since
    // the second INSERT is ignored, and the alert itself stays for the other accounts.
    if (!Statement(db, "SELECT 1 FROM alerts WHERE id = ?").Bind(alertId).Step())
        return false;
    Statement(db, "INSERT OR IGNORE INTO dismissed_alerts VALUES (?, ?)").Bind(accountId).Bind(alertId).Step();
    return true;
}

std::optional<std::string> Store::StreamKey(const std::string& accountId) const
{
    Statement row(db, "SELECT stream_key FROM stream_keys WHERE account_id = ?");
    return row.Bind(accountId).Step() ? std::optional(row.Text(0)) : std::nullopt;
}

std::string Store::NewStreamKey(const std::string& accountId)
{
    // Keeps 36 of the token's 64 characters. The account is the table's primary key, so the
    // REPLACE removes the earlier key and StreamKey finds only the new one.
    const std::string key = RandomToken().substr(0, 36);
    Statement(db, "INSERT OR REPLACE INTO stream_keys VALUES (?, ?)").Bind(accountId).Bind(key).Step();
    return key;
}

} // namespace Halvoren::DevService
