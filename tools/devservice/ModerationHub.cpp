/*
 * Keeps the open moderation sockets, each with its account and room, and passes messages between
 * those in the same room. A handshake is checked before the upgrade and again in Join, which
 * registers the socket and ties its signals to the hub. Each frame then goes through OnFrame,
 * which answers the sender, the others or the whole room according to its type and action.
 * `members` is the state all of this shares: a socket without an entry there is neither heard nor
 * written to by the room.
 */
#include "ModerationHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <iostream>

#include "support/FakeModeration.h"
#include "support/ServiceJson.h"

namespace Halvoren::DevService {

using Test::ReceivedRequest;
using Test::ServiceJson::ModerationEvent;

namespace {

// A bearer header wins over the cookie, even when the token after it is empty; any other scheme
// falls back to the cookie. With neither, the token is empty.
std::string TokenOf(const QByteArray& authorization, const std::optional<QByteArray>& cookie)
{
    if (authorization.startsWith("Bearer "))
        return authorization.mid(7).trimmed().toStdString();
    return cookie.value_or(QByteArray()).toStdString();
}

// The handshake as the socket server kept it, in the form the routes read.
ReceivedRequest RequestOf(const QWebSocket& socket)
{
    const QNetworkRequest& handshake = socket.request();
    ReceivedRequest request;
    request.method = "GET";
    request.url = handshake.url();
    // Names are lower-cased to match the "authorization" that AccountOf asks for.
    for (const QByteArray& name : handshake.rawHeaderList())
        request.headers[name.toLower()] = handshake.rawHeader(name);
    return request;
}

} // namespace

std::optional<Account> AccountOf(const Store& store, const ReceivedRequest& request)
{
    return store.AccountForToken(TokenOf(request.Header("authorization"), request.Cookie("__Host-jwt")));
}

ModerationHub::ModerationHub(Test::FakeService& server, const Store& store) : store(store)
{
    // Both callbacks hold `this`, so the server must not call them once the hub is gone. An empty
    // result from the second lets the handshake proceed.
    server.OnWebSocket(
        Test::FakeModeration::kPath, [this](QWebSocket* socket) { Join(socket); },
        [this](const ReceivedRequest& request) -> std::optional<Test::FakeResponse> {
            // Authenticate gives nothing for a missing account and for a missing room alike, so
            // the account is tested first to tell 401 from 404. `this->store` is needed because
            // the parameter of the same name hides the member.
            if (!AccountOf(this->store, request))
                return Test::ServiceJson::Error(401, "unauthorized", "Sign in first");
            if (!Authenticate(request))
                return Test::ServiceJson::Error(404, "room_not_found", "No such room");
            return std::nullopt;
        });
}

// The members are destroyed before the QObject base would drop its connections, so a socket
// closing in between would run its handler on a dead map.
ModerationHub::~ModerationHub()
{
    for (const auto& [socket, member] : members)
        disconnect(socket, nullptr, this, nullptr);
}

std::optional<ModerationHub::Member> ModerationHub::Authenticate(const ReceivedRequest& request) const
{
    const std::optional<Account> account = AccountOf(store, request);
    const std::string roomId = QUrlQuery(request.url).queryItemValue("roomId", QUrl::FullyDecoded).toStdString();
    if (!account || !store.RoomById(roomId))
        return std::nullopt;
    // The joining time stays empty here; Join sets it once the socket is accepted.
    return Member{*account, roomId, {}};
}

void ModerationHub::Join(QWebSocket* socket)
{
    // Checked again on the socket itself, so no connection lives without a member behind it.
    const std::optional<Member> member = Authenticate(RequestOf(*socket));
    if (!member) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "Sign in first");
        return;
    }
    // Registered before any signal is connected, since OnFrame and ToOthers look the socket up
    // here and do nothing without an entry.
    members[socket] = *member;
    members[socket].joinedAt = Store::Now();
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& frame) { OnFrame(socket, frame); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& frame) { OnFrame(socket, frame.toUtf8()); });
    // The others are told first, because ToOthers finds the room through the entry erased next.
    // Deletion is deferred as this runs inside the socket's own signal.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        ToOthers(socket, ModerationEvent("room", "roomParticipantsUpdated"));
        members.erase(socket);
        socket->deleteLater();
    });
    ToOthers(socket, ModerationEvent("room", "roomParticipantsUpdated"));
}

void ModerationHub::OnFrame(QWebSocket* socket, const QByteArray& frame)
{
    const auto found = members.find(socket);
    if (found == members.end())
        return;
    const Member& sender = found->second;
    const QJsonDocument document = QJsonDocument::fromJson(frame);
    // Text that does not parse gives a null document, so it ends here just as a JSON array does.
    // The connection stays open.
    if (!document.isObject()) {
        std::cerr << "halvoren-devservice: a moderation frame that is no JSON object was dropped\n";
        SendError(socket, "The message is not a JSON object");
        return;
    }
    const QJsonObject message = document.object();
    // Missing or wrongly typed fields become empty values, which match no branch below and end in
    // the error answer.
    const QString type = message.value("type").toString();
    const QString action = message.value("action").toString();
    const QJsonObject data = message.value("data").toObject();

    if (type == "room" && action == "roomEndSession") {
        // The sender gets the acceptance first and then, as part of the room, the end of session
        // too. The sockets stay open and registered.
        Send(socket, ModerationEvent("room", "roomEndSessionAccepted",
                                     {{"adminsIds", QJsonArray{QString::fromStdString(sender.account.id)}}}));
        Broadcast(sender.roomId, ModerationEvent("room", "roomSessionEnded"));
    } else if (type == "dnd" && (action == "startLockdown" || action == "stopLockdown")) {
        Broadcast(sender.roomId, ModerationEvent("dnd", action));
    } else if (type == "dnd" && action == "requestAccess") {
        // The requester gets no echo. Its account id travels as profileId, which an approval or
        // denial must send back.
        ToOthers(socket, ModerationEvent("dnd", "participantRequestedAccess",
                                         {{"profileId", QString::fromStdString(sender.account.id)},
                                          {"name", QString::fromStdString(sender.account.displayName)},
                                          {"email", QString::fromStdString(sender.account.email)},
                                          {"authenticationMethod", sender.account.guest ? "guest" : "sso"}}));
    } else if (type == "dnd" && (action == "approve" || action == "deny") && data.value("profileId").isString()) {
        // The whole room hears the decision, the requester included, and profileId tells whom it
        // concerns. Without a string there, the frame falls through to the error.
        Broadcast(sender.roomId, ModerationEvent("dnd", action == "approve" ? "participantApproved" : "participantDenied",
                                                 {{"profileId", data.value("profileId")}}));
    } else {
        SendError(socket, "The local service does not answer " + type + "/" + action);
    }
}

void ModerationHub::Send(QWebSocket* socket, const QJsonObject& message)
{
    // Answers go out as text frames, even to a client that sent binary ones.
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void ModerationHub::SendError(QWebSocket* socket, const QString& message)
{
    Send(socket, ModerationEvent("error", {}, {{"statusCode", "400"}, {"message", message}}));
}

void ModerationHub::ToOthers(QWebSocket* sender, const QJsonObject& message)
{
    const auto found = members.find(sender);
    if (found == members.end())
        return;
    const std::string roomId = found->second.roomId;
    for (const auto& [socket, member] : members) {
        // Leaves out the sending socket, not the account: a second connection of the same person
        // in this room still gets the message.
        if (socket != sender && member.roomId == roomId)
            Send(socket, message);
    }
}

void ModerationHub::Broadcast(const std::string& roomId, const QJsonObject& message)
{
    for (const auto& [socket, member] : members) {
        if (member.roomId == roomId)
            Send(socket, message);
    }
}

// Counts connections, so one account with two windows open counts as 2 here but appears once in
// People.
size_t ModerationHub::Participants(const std::string& roomId) const
{
    size_t count = 0;
    for (const auto& [socket, member] : members)
        count += member.roomId == roomId ? 1 : 0;
    return count;
}

std::vector<ModerationHub::Member> ModerationHub::People(const std::string& roomId) const
{
    std::vector<Member> people;
    for (const auto& [socket, member] : members) {
        if (member.roomId != roomId)
            continue;
        // The map is keyed by socket, not by time, so a later entry may have joined earlier. With
        // 10:05 met first and 10:00 second, the person is listed with 10:00.
        const auto same = std::find_if(people.begin(), people.end(),
                                       [&](const Member& known) { return known.account.id == member.account.id; });
        if (same == people.end())
            people.push_back(member);
        else if (member.joinedAt < same->joinedAt)
            same->joinedAt = member.joinedAt;
    }
    // The times come from Store::Now as text, so this order relies on that text sorting as time
    // does. Equal times may come out in either order.
    std::sort(people.begin(), people.end(), [](const Member& a, const Member& b) { return a.joinedAt < b.joinedAt; });
    return people;
}

} // namespace Halvoren::DevService
