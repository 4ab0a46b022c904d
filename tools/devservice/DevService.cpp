#include "DevService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace Halvoren::DevService {

using Test::FakeResponse;
using Test::ReceivedRequest;

namespace {

const QString kAuth = QStringLiteral("/auth/");
const QString kApi = QStringLiteral("/admin-api/api/");

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QJsonObject AccountJson(const Account& account)
{
    return {{"id", Q(account.id)},
            {"email", Q(account.email)},
            {"displayName", Q(account.displayName)},
            {"isUserGuest", account.guest},
            {"isUserAuthVerified", !account.guest}};
}

QJsonObject RoomJson(const Room& room)
{
    return {{"id", Q(room.id)},
            {"hash", Q(room.hash)},
            {"display_name", Q(room.displayName)},
            {"displayName", Q(room.displayName)},
            {"creator_id", Q(room.creatorId)},
            {"created_at", Q(room.createdAt)},
            {"updated_at", Q(room.createdAt)},
            {"roomFeatures", QJsonObject{{"ALLOW_ROOM_DRAW_TOOL", QJsonObject{{"value", "true"}}}}}};
}

QJsonObject ChatJson(const ChatMessage& message)
{
    return {{"id", Q(message.id)},
            {"profile_id", Q(message.profileId)},
            {"profile", QJsonObject{{"display_name", Q(message.displayName)}}},
            {"content", Q(message.content)},
            {"created_at", Q(message.createdAt)}};
}

FakeResponse Error(int status, const QString& code, const QString& message)
{
    return FakeResponse::Errors(QJsonArray{QJsonObject{{"code", code}, {"message", message}}}, status);
}

std::string TokenOf(const ReceivedRequest& request)
{
    const QByteArray authorization = request.Header("authorization");
    if (authorization.startsWith("Bearer "))
        return authorization.mid(7).trimmed().toStdString();
    return request.Cookie("__Host-jwt").value_or(QByteArray()).toStdString();
}

} // namespace

Routes::Routes(Store& store, std::string signalingUrl) : store(store), signalingUrl(std::move(signalingUrl)) {}

void Routes::Install(Test::FakeService& server)
{
    server.SetFallback([this](const ReceivedRequest& request) { return Answer(request); });
}

FakeResponse Routes::Answer(const ReceivedRequest& request)
{
    const QString path = request.url.path();
    const QByteArray& method = request.method;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();

    if (method == "POST" && path == kAuth + "accounts/guest") {
        const QString name = body.value("displayName").toString().trimmed();
        if (name.isEmpty())
            return Error(400, "invalid_display_name", "A display name is required");
        const auto [account, token] = store.AddGuest(name.toStdString(), body.value("email").toString().toStdString());
        FakeResponse response = FakeResponse::Data(AccountJson(account));
        response.headers.emplace_back("Set-Cookie", "__Host-jwt=" + QByteArray::fromStdString(token)
                                                        + "; Path=/; Secure; HttpOnly; SameSite=Strict");
        return response;
    }

    const std::optional<Account> account = store.AccountForToken(TokenOf(request));
    if (!account)
        return Error(401, "unauthorized", "Sign in first");

    if (method == "GET" && path == kAuth + "accounts/me")
        return FakeResponse::Data(AccountJson(*account));
    if (method == "GET" && path == kApi + "dashboard/me/rooms") {
        QJsonArray rooms;
        for (const Room& room : store.Rooms())
            rooms.append(RoomJson(room));
        return FakeResponse::Data(rooms);
    }
    if (method == "GET" && (path == kApi + "alerts" || path == kApi + "accounts/me/credits"))
        return FakeResponse::Data(QJsonArray{});

    // rooms/byHash/<hash>/access and rooms/<id>[/<leaf>...]
    if (!path.startsWith(kApi + "rooms/"))
        return Error(404, "not_found", "No such endpoint");
    const QStringList parts = path.mid(kApi.size() + 6).split('/');
    if (parts.size() == 3 && parts[0] == "byHash" && parts[2] == "access" && method == "GET") {
        const auto room = store.RoomByHash(parts[1].toStdString());
        if (!room)
            return Error(404, "room_not_found", "No room has this link");
        QJsonObject permissions;
        for (const char* right : {"room:kick", "room:mute_all"})
            permissions[right] = QJsonObject{{"rooms", "*"}};
        return FakeResponse::Data(QJsonObject{
            {"room", RoomJson(*room)},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}});
    }
    const auto room = store.RoomById(parts[0].toStdString());
    if (!room)
        return Error(404, "room_not_found", "No such room");
    const QString leaf = parts.mid(1).join('/');
    if (method == "GET" && leaf.isEmpty())
        return FakeResponse::Data(RoomJson(*room));
    if (method == "GET" && leaf == "server")
        return FakeResponse::Data(QJsonObject{{"signalingUrl", Q(signalingUrl)}});
    if (method == "GET" && leaf == "features")
        return FakeResponse::Data(RoomJson(*room).value("roomFeatures"));
    if (method == "GET" && (leaf == "watermarks" || leaf == "recordings" || leaf == "invites"))
        return FakeResponse::Data(QJsonArray{});
    if (leaf == "chats" && method == "GET") {
        QJsonArray messages;
        for (const ChatMessage& message : store.Chats(room->id))
            messages.append(ChatJson(message));
        return FakeResponse::Json(200, QJsonObject{{"data", messages},
                                                   {"meta", QJsonObject{{"pageInfo", QJsonObject{
                                                                             {"total", messages.size()},
                                                                             {"page", 1},
                                                                             {"pageSize", messages.size()}}}}}});
    }
    if (leaf == "chats" && method == "POST") {
        const QString text = body.value("message").toObject().value("content").toString();
        if (text.isEmpty())
            return Error(400, "invalid_message", "A message is required");
        return FakeResponse::Data(ChatJson(store.AddChat(room->id, *account, text.toStdString())));
    }
    return Error(404, "not_found", "No such endpoint");
}

} // namespace Halvoren::DevService
