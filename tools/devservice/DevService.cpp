/*
 * Answers the HTTP requests that reach the server's fallback, mostly from the store, as JSON.
 * Answer tries the identity and update handlers, then guest creation, then looks up the account
 * behind the request; apart from a room link opened signed out, everything later needs one. A path
 * under rooms/ is cut into a room and a leaf for RoomAnswer, which passes chat and media
 * participants to methods of their own. Chat changes are stored before the moderation hub
 * broadcasts them. Connectivity records and media claims live only in the Routes object, so a
 * restart empties them.
 */
#include "DevService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

#include "support/ServiceJson.h"
#include "Watermark.h"

namespace Halvoren::DevService {

using Test::FakeResponse;
using Test::ReceivedRequest;
namespace Json = Test::ServiceJson;

namespace {

const QString kAuth = QStringLiteral("/auth/");
// Both prefixes end in a slash, and the offsets in Answer count on from there: 6 more characters
// for "rooms/", 7 for "alerts/". A change to one of those words needs its number changed too.
const QString kApi = QStringLiteral("/admin-api/api/");

// Every participant of a local room may moderate it.
const std::vector<std::string> kRights = {
    "room:join",        "room:chat:list",   "room:chat:write",   "room:chat:delete", "room:chat:download",
    "room:invite:list", "room:invite:create", "room:invite:delete", "room:kick",     "room:mute_all",
    "room:dnd",         "room:drawing:clear_all", "room:session:create"};

FakeResponse NotFound()
{
    return Json::Error(404, "not_found", "No such endpoint");
}

FakeResponse Empty()
{
    return FakeResponse::Data(QJsonObject{});
}

// A missing, unparsable, zero or negative number gives the fallback, as does one too large for an
// int: page=abc and page=0 both read as page 1 in ChatAnswer. With a positive fallback the result
// is therefore at least 1.
int QueryNumber(const ReceivedRequest& request, const char* name, int fallback)
{
    bool ok = false;
    const int value = QUrlQuery(request.url).queryItemValue(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// Store::InvitesOf lists every role but room_viewer among the contributors, so a third role let in
// here would show up there without being told apart from room_basic_access.
bool IsInviteRole(const QString& role)
{
    return role == "room_viewer" || role == "room_basic_access";
}

// The UTC form the store keeps its times in, so that they compare as text.
std::string StoredTime(const QJsonValue& bound)
{
    // A bound arrives as an object whose "value" is an ISO time; 12:00:00+02:00 comes out as
    // 10:00:00.000Z. The milliseconds are written even when zero, as Store::Now writes them,
    // because texts of two forms would not sort by time. A missing or invalid bound gives an empty
    // string, which the chat download refuses.
    const QDateTime time = QDateTime::fromString(bound.toObject().value("value").toString(), Qt::ISODate);
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs).toStdString() : std::string();
}

} // namespace

// The room's answer lists who else has the room open, as the lobby's head count reads it: the asker
// is still outside, in the lobby. It names the room's owner as the dashboard does (the service for the
// room it made itself), which the room's menu shows.
QJsonObject Routes::WithParticipants(QJsonObject access, const Room& room, const Account& asker) const
{
    QJsonArray participants;
    for (const ModerationHub::Member& member : moderation.People(room.id)) {
        if (member.account.id == asker.id)
            continue;
        const QString profileId = QString::fromStdString(member.account.id);
        participants.append(QJsonObject{{"id", QString::fromStdString(room.id) + ":" + profileId},
                                        {"profileId", profileId},
                                        {"roomId", QString::fromStdString(room.id)},
                                        {"joinedAt", QString::fromStdString(member.joinedAt)},
                                        {"leftAt", QJsonValue::Null}});
    }
    // value() hands out a copy, so the changed room object has to be put back under "room" at the
    // end, or the participants and the creator would be lost.
    QJsonObject roomObject = access.value("room").toObject();
    roomObject.insert("participants", participants);
    // A room row holds only its creator's ID, so a name is known in two cases: an empty ID marks
    // the room the service made, and the asker's own room takes the name from the account at hand.
    // For a room of somebody else the name stays empty and no creator is inserted here.
    const std::string owner = room.creatorId.empty() ? "Local service"
                              : room.creatorId == asker.id ? asker.displayName : std::string();
    if (!owner.empty())
        roomObject.insert("creator", QJsonObject{{"id", QString::fromStdString(room.creatorId)},
                                                 {"displayName", QString::fromStdString(owner)}});
    access.insert("room", roomObject);
    return access;
}

Routes::Routes(Store& store, Test::FakeService& server, std::string signalingUrl, QString updateFolder)
    : store(store), signalingUrl(std::move(signalingUrl)), identity(store), moderation(server, store),
      updates(std::move(updateFolder))
{
    // The handler keeps this object's address, so the Routes must stay where it was built for as
    // long as the server may call the fallback. The store is held by reference and must last as
    // long.
    server.SetFallback([this](const ReceivedRequest& request) { return Answer(request); });
}

FakeResponse Routes::Answer(const ReceivedRequest& request)
{
    const QString path = request.url.path();
    const QByteArray& method = request.method;

    // An empty optional means that the handler leaves the request to the next one. Both handlers
    // run before the account lookup, so neither signing in nor reading the update feed is stopped
    // by the 401 below.
    if (std::optional<FakeResponse> answer = identity.Answer(request))
        return *answer;
    if (std::optional<FakeResponse> answer = updates.Answer(request))
        return *answer;
    if (method == "POST" && path == kAuth + "accounts/guest") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Trimmed before the test, so a name of spaces alone is refused and a stored guest name
        // has no space around it.
        const QString name = body.value("displayName").toString().trimmed();
        if (name.isEmpty())
            return Json::Error(400, "invalid_display_name", "A display name is required");
        // Each call makes a new account, even for a name and e-mail given before. The account
        // object has no token in it, so the cookie set below is how the client gets it.
        const auto [account, token] = store.AddGuest(name.toStdString(), body.value("email").toString().toStdString());
        FakeResponse response = FakeResponse::Data(Json::AccountObject(account));
        // Browsers accept a cookie with the __Host- prefix only if it is Secure, has Path=/ and
        // names no Domain. Changing one of these attributes would make them drop the cookie, and
        // the guest would be signed out at once.
        response.headers.emplace_back("Set-Cookie", "__Host-jwt=" + QByteArray::fromStdString(token)
                                                        + "; Path=/; Secure; HttpOnly; SameSite=Strict");
        return response;
    }

    // The requests above work without an account. Those below get the 401 when none is found,
    // except for the room link, which therefore has to be tested before it.
    const std::optional<Account> account = AccountOf(store, request);
    // A room link opened signed out: the room as anyone sees it, open to guests, so the client asks
    // for a guest name (as the hosted service does for a public room) instead of calling it private.
    if (!account && method == "GET" && path.startsWith(kApi + "rooms/byHash/") && path.endsWith("/access")) {
        const QStringList parts = path.mid(kApi.size() + 6).split('/');
        // The path rooms/byHash/access passes both tests above but splits into two parts only, so
        // the count is checked before parts[1] is read as a hash. Such a path gets the same 404 as
        // an unknown hash.
        const auto room = parts.size() == 3 ? store.RoomByHash(parts[1].toStdString()) : std::nullopt;
        if (!room)
            return Json::Error(404, "room_not_found", "No room has this link");
        QJsonObject open = Json::RoomObject(*room);
        open.insert("isPublic", true);
        return FakeResponse::Data(QJsonObject{{"room", open}});
    }
    if (!account)
        return Json::Error(401, "unauthorized", "Sign in first");

    if (method == "GET" && path == kAuth + "accounts/me")
        return FakeResponse::Data(Json::AccountObject(*account));
    if (method == "GET" && path == kApi + "dashboard/me/rooms") {
        QJsonArray rooms;
        // The service made the demo room itself: it is the owner the dashboard names.
        for (const Room& room : store.Rooms())
            rooms.append(Json::DashboardRoomObject(room, room.creatorId.empty() ? "Local service" : std::string()));
        return FakeResponse::Data(rooms);
    }
    // The rights of the room access answer, in each of the rooms the dashboard lists.
    if (method == "GET" && path == kApi + "permissions/me") {
        // The list is built once and put under every right: with two rooms, each right names both
        // of them.
        QJsonArray roomIds;
        for (const Room& room : store.Rooms())
            roomIds.append(QString::fromStdString(room.id));
        QJsonObject rights;
        for (const std::string& right : kRights)
            rights.insert(QString::fromStdString(right), QJsonObject{{"rooms", roomIds}});
        return FakeResponse::Data(rights);
    }
    if (method == "GET" && path == kApi + "accounts/me/credits")
        return FakeResponse::Data(QJsonArray{});
    if (method == "GET" && path == kApi + "alerts/actives") {
        QJsonArray alerts;
        for (const Alert& alert : store.ActiveAlerts(account->id))
            alerts.append(Json::AlertObject(alert));
        return FakeResponse::Data(alerts);
    }
    // GET only reads, and answers a null streamKey until a first POST has made one; each further
    // POST replaces the key. Another method falls through to the 404 of the rooms/ test below.
    if (path == kApi + "accounts/streamKey") {
        if (method == "GET") {
            const std::optional<std::string> key = store.StreamKey(account->id);
            return FakeResponse::Data(QJsonObject{{"streamKey", key ? QJsonValue(QString::fromStdString(*key)) : QJsonValue()}});
        }
        if (method == "POST")
            return FakeResponse::Data(QJsonObject{{"streamKey", QString::fromStdString(store.NewStreamKey(account->id))}});
    }
    if (method == "POST" && path.startsWith(kApi + "alerts/") && path.endsWith("/dismiss")) {
        // For alerts/local-service/dismiss, mid() drops the 7 characters of "alerts/" and
        // chopped() the 8 of "/dismiss", which leaves local-service.
        const QString id = path.mid(kApi.size() + 7).chopped(8);
        return store.DismissAlert(account->id, id.toStdString()) ? Empty()
                                                                  : Json::Error(404, "alert_not_found", "No such alert");
    }

    // Each participant's connectivity summary: the latest of each stream, kept while the service runs,
    // for the others' tiles to show.
    const QString connectivity = kApi + "connectivity_logs/";
    if (method == "POST" && path.startsWith(connectivity)) {
        const std::string roomId = path.mid(connectivity.size()).toStdString();
        // Checked before the record is kept, so the map gains no entries for rooms the store does
        // not know.
        if (!store.RoomById(roomId))
            return Json::Error(404, "room_not_found", "No such room");
        const QJsonObject record = QJsonDocument::fromJson(request.body).object();
        // The room comes from the path and the stream from the body. Assigning through the key
        // replaces the stream's earlier record, so the map grows with the number of streams and
        // not with the number of reports.
        connectivityRecords[{roomId, record.value("streamId").toString().toStdString()}] = record;
        return Empty();
    }
    // connectivity_logs/stream/<room id>/<stream id>/stats: null until that stream sent one.
    if (method == "GET" && path.startsWith(connectivity + "stream/") && path.endsWith("/stats")) {
        // Split before decoding: a stream ID may hold any character.
        QStringList ids = QString::fromUtf8(request.url.path(QUrl::FullyEncoded).toUtf8())
                              .mid(connectivity.size() + 7)
                              .chopped(6)
                              .split('/');
        // For r1/a%2Fb the split gives r1 and a%2Fb, and decoding then makes the second a/b.
        // Decoded first, the same path would give three parts and be refused below.
        for (QString& id : ids)
            id = QUrl::fromPercentEncoding(id.toUtf8());
        if (ids.size() != 2 || !store.RoomById(ids[0].toStdString()))
            return Json::Error(404, "room_not_found", "No such room");
        const auto record = connectivityRecords.find({ids[0].toStdString(), ids[1].toStdString()});
        // A null here tells "nothing sent yet" apart from the 404 for an unknown room, so a client
        // can go on asking.
        return FakeResponse::Data(record == connectivityRecords.end() ? QJsonValue() : QJsonValue(record->second));
    }

    // rooms/byHash/<hash>/access and rooms/<id>[/<leaf>...]
    if (!path.startsWith(kApi + "rooms/"))
        return NotFound();
    const QStringList parts = path.mid(kApi.size() + 6).split('/');
    // Has to come before the lookup by ID below, which would take byHash for a room's ID and
    // answer 404. Unlike the signed-out answer above, this one carries the rights and the
    // participants.
    if (parts.size() == 3 && parts[0] == "byHash" && parts[2] == "access" && method == "GET") {
        const auto room = store.RoomByHash(parts[1].toStdString());
        if (!room)
            return Json::Error(404, "room_not_found", "No room has this link");
        return FakeResponse::Data(WithParticipants(Json::RoomAccessObject(*room, true, true, kRights), *room, *account));
    }
    const auto room = store.RoomById(parts[0].toStdString());
    if (!room)
        return Json::Error(404, "room_not_found", "No such room");
    // For rooms/r1/recordings/stop the parts are r1, recordings and stop: the first names the
    // room, and the rest is joined again into the leaf recordings/stop. For rooms/r1 the leaf is
    // empty, which asks for the room itself.
    return RoomAnswer(request, *account, *room, parts.mid(1).join('/'));
}

FakeResponse Routes::RoomAnswer(const ReceivedRequest& request, const Account& account, const Room& room,
                                const QString& leaf)
{
    const QByteArray& method = request.method;
    // A missing or invalid JSON body gives an empty object rather than an error. Its fields then
    // read as empty strings or arrays, and the branches below decide whether that is refused.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (leaf == "chats" || leaf.startsWith("chats/"))
        return ChatAnswer(request, account, room, leaf);
    if (method == "GET" && leaf.isEmpty())
        return FakeResponse::Data(Json::RoomObject(room));
    if (method == "GET" && leaf == "server")
        return FakeResponse::Data(Json::ConnectionInfoObject(signalingUrl));
    // Broadcast software publishes into the room on its media server, with the account's stream key.
    if (method == "GET" && leaf == "streams/config") {
        QJsonObject config{{"signalingUrl", QString::fromStdString(signalingUrl)}};
        // Without a key the field is left out, whereas accounts/streamKey answers with a null.
        if (const std::optional<std::string> key = store.StreamKey(account.id))
            config.insert("streamKey", QString::fromStdString(*key));
        return FakeResponse::Data(config);
    }
    if (method == "GET" && leaf == "features")
        return FakeResponse::Data(Json::RoomObject(room).value("roomFeatures"));
    // Passed on whatever the method, since claims are listed, made, renewed and withdrawn under
    // this one leaf.
    if (leaf == "mediaParticipants")
        return MediaParticipantsAnswer(request, account, room);
    if (method == "GET" && leaf == "watermarks")
        return FakeResponse::Data(Json::WatermarkList({MakeWatermark(account.id)}));

    if (leaf == "invites") {
        if (method == "GET")
            return FakeResponse::Data(Json::InvitesObject(store.InvitesOf(room.id)));
        const QString role = body.value("role").toString();
        // Tested before the method is known to be POST or DELETE, so both can hand the role to the
        // store as it is.
        if (!IsInviteRole(role))
            return Json::Error(400, "invalid_role", "Unknown invitation role");
        if (method == "POST") {
            // Nobody is e-mailed: the invitation is only kept.
            for (const QJsonValue& email : body.value("emails").toArray()) {
                // Entries that are not text or have no @ are passed over without an error, and the
                // rest are kept; the answer is the same even if none was.
                if (email.isString() && email.toString().contains('@'))
                    store.AddInvite(room.id, email.toString().toStdString(), role.toStdString());
            }
            return Empty();
        }
        if (method == "DELETE") {
            // Removing an invitation that does not exist also succeeds, so a client may repeat the
            // request.
            store.RemoveInvite(room.id, body.value("email").toString().toStdString(), role.toStdString());
            return Empty();
        }
    }

    if (leaf == "recordings/start" && method == "POST") {
        const std::string id = body.value("recordingId").toString().toStdString();
        if (id.empty())
            return Json::Error(400, "invalid_recording", "A recording ID is required");
        // The store refuses in two cases, when a recording is still open in the room and when the
        // room already has one with this ID. Both give the 409.
        const auto started = store.StartRecording(room.id, id, account.id);
        return started ? Empty() : Json::Error(409, "recording_in_progress", "A recording runs already");
    }
    if (leaf == "recordings/stop" && method == "POST")
        return store.StopRecording(room.id) ? Empty()
                                            : Json::Error(404, "recording_not_found", "No recording runs");
    if (leaf.startsWith("recordings/") && method == "GET") {
        // The word inProgress is taken before any ID and asks for the open recording, if there is
        // one. Anything else is looked up as an ID within this room.
        const QString id = leaf.mid(11);
        const auto recording = id == "inProgress" ? store.RecordingInProgress(room.id)
                                                  : store.RecordingById(room.id, id.toStdString());
        return recording ? FakeResponse::Data(Json::RecordingObject(*recording))
                         : Json::Error(404, "recording_not_found", "No such recording");
    }
    return NotFound();
}

// The media server takes any participant ID its publisher names; in this service's rooms that is the
// publisher's camera stream ID, whose last part is the account's ID. An account claims only such an
// ID of its own, so nobody else's claim can name it; the media server keeps one holder of an ID at a
// time, and the account claims once it holds it (again after each join). A claim lapses unless its
// account renews it: a client that ended without withdrawing is not vouched for under a freed ID.
FakeResponse Routes::MediaParticipantsAnswer(const ReceivedRequest& request, const Account& account, const Room& room)
{
    const auto now = std::chrono::steady_clock::now();
    // Runs on every request, whatever its method, so no timer is needed and the code below sees
    // live claims only. With the default lease of a minute, a claim renewed 59 seconds ago stays
    // and one renewed 60 seconds ago goes. The steady clock keeps a change of the system time from
    // ending or stretching a lease.
    std::erase_if(mediaClaims, [&](const auto& entry) { return now - entry.second.renewed >= mediaClaimLease; });
    if (request.method == "GET") {
        QJsonArray claims;
        // The map holds the claims of all rooms, so those of the others are skipped by the first
        // half of the key.
        for (const auto& [key, claim] : mediaClaims) {
            if (key.first != room.id)
                continue;
            claims.append(QJsonObject{{"participantId", QString::fromStdString(key.second)},
                                      {"profileId", QString::fromStdString(claim.profileId)},
                                      {"displayName", QString::fromStdString(claim.displayName)},
                                      {"claim", QString::fromStdString(claim.claim)}});
        }
        return FakeResponse::Data(claims);
    }
    const QJsonValue participant = QJsonDocument::fromJson(request.body).object().value("participantId");
    const QStringList parts = participant.toString().split('|');
    // The ID must split at "|" into exactly two parts with a first part that is not empty:
    // cam|<account id> passes, while cam, |<account id> and a|b|c get the 400. An account's ID is
    // a UUID, which has no "|" in it, so the second part is the whole of it.
    if (!participant.isString() || parts.size() != 2 || parts[0].isEmpty())
        return Json::Error(400, "invalid_participant", "A participant ID is required");
    const std::string participantId = participant.toString().toStdString();
    if (parts[1].toStdString() != account.id)
        return Json::Error(403, "forbidden", "A participant of another account");
    // A second POST for the same participant replaces its claim with a new random one, whereas
    // PATCH leaves the claim as it is and only moves its time.
    if (request.method == "POST") {
        // Told apart from every claim before it, across restarts too: a client remembers the claims
        // it has seen for earlier participants.
        mediaClaims[{room.id, participantId}] = {account.id, account.displayName, RandomToken(), now};
        return Empty();
    }
    if (request.method == "PATCH") {
        // A lapsed claim was erased above, so a late renewal cannot bring it back: the client gets
        // the 404 and has to claim again by POST, under a new random value.
        const auto claim = mediaClaims.find({room.id, participantId});
        if (claim == mediaClaims.end())
            return Json::Error(404, "claim_not_found", "No live claim of this participant");
        claim->second.renewed = now;
        return Empty();
    }
    if (request.method == "DELETE") {
        mediaClaims.erase({room.id, participantId});
        return Empty();
    }
    return NotFound();
}

FakeResponse Routes::ChatAnswer(const ReceivedRequest& request, const Account& account, const Room& room,
                                const QString& leaf)
{
    const QByteArray& method = request.method;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // Drops the 6 characters of "chats/". For the plain leaf chats this gives an empty string,
    // which the lookup further down does not find.
    const QString messageId = leaf.mid(6);
    // Called after the store has taken the change. A failed write throws before that, so the
    // room's clients are not told of a change that was not kept.
    auto push = [&](const char* action, const ChatMessage& message) {
        moderation.Broadcast(room.id, Json::ModerationEvent("chat", action, Json::ChatEventObject(message)));
    };

    if (leaf == "chats" && method == "GET") {
        const int page = QueryNumber(request, "page", 1);
        // With page=3 and pageSize=20 the offset is 40, and a pageSize of 2000 is cut to 500.
        // Pages count from 1 and start at the newest message, as Store::Chats orders them.
        const int pageSize = std::min(QueryNumber(request, "pageSize", 50), 500);
        return Json::ChatPage(store.Chats(room.id, (page - 1) * pageSize, pageSize), page, pageSize,
                              store.ChatCount(room.id));
    }
    if (leaf == "chats" && method == "POST") {
        const QString text = body.value("message").toObject().value("content").toString();
        // Only the test trims: a message of blanks is refused, but an accepted one is stored with
        // its spaces and line breaks as sent.
        if (text.trimmed().isEmpty())
            return Json::Error(400, "invalid_message", "A message is required");
        const ChatMessage message = store.AddChat(room.id, account, text.toStdString());
        push("chatNewMessage", message);
        return FakeResponse::Data(Json::ChatObject(message));
    }
    // This leaf and chats/download have to be matched before the lookup of one message below,
    // which would take clear and download for message IDs.
    if (leaf == "chats/clear" && method == "DELETE") {
        store.ClearChats(room.id);
        moderation.Broadcast(room.id, Json::ModerationEvent("chat", "chatMessagesCleared"));
        return Empty();
    }
    if (leaf == "chats/download" && method == "POST") {
        const QJsonObject range = body.value("dateRange").toObject();
        const std::string start = StoredTime(range.value("start"));
        const std::string end = StoredTime(range.value("end"));
        if (start.empty() || end.empty())
            return Json::Error(400, "invalid_date_range", "A start and an end are required");
        QJsonArray messages;
        // Both bounds are inclusive, and the messages keep the store's order, newest first. The
        // comparison is one of text, which works because StoredTime gives the bounds the form of
        // createdAt.
        for (const ChatMessage& message : store.Chats(room.id)) {
            if (message.createdAt >= start && message.createdAt <= end)
                messages.append(Json::ChatObject(message));
        }
        return FakeResponse::Data(messages);
    }

    // One message: by its path, or for an edit by the body's id. Only its author changes it.
    const QJsonObject edit = body.value("message").toObject();
    // A PATCH goes to the plain chats leaf, so its path has no ID to offer. The lookup is limited
    // to this room: the ID of another room's message gives the 404.
    const std::string id = (method == "PATCH" ? edit.value("id").toString() : messageId).toStdString();
    const std::optional<ChatMessage> message = store.Chat(room.id, id);
    if (!message)
        return Json::Error(404, "chat_not_found", "No such message");
    if (method == "GET" && leaf == "chats/" + messageId)
        return FakeResponse::Data(Json::ChatObject(*message));
    // Comes after the 404 and after the GET, so any signed-in account may read a message, while a
    // change by somebody other than its author is refused.
    if (message->profileId != account.id && (method == "PATCH" || method == "DELETE"))
        return Json::Error(403, "forbidden", "Only the author changes a message");
    if (method == "PATCH" && leaf == "chats") {
        const QString text = edit.value("content").toString();
        if (text.trimmed().isEmpty())
            return Json::Error(400, "invalid_message", "A message is required");
        // The store reads the row again after the update, so the event and the answer carry the
        // new edit time. An empty result means that the message was gone by then.
        const std::optional<ChatMessage> edited = store.EditChat(room.id, id, text.toStdString());
        if (!edited)
            return Json::Error(404, "chat_not_found", "No such message");
        push("chatMessageUpdated", *edited);
        return FakeResponse::Data(Json::ChatObject(*edited));
    }
    if (method == "DELETE" && leaf == "chats/" + messageId) {
        store.DeleteChat(room.id, id);
        // The event is built from the copy read before the deletion, as the row no longer exists.
        push("chatMessageDeleted", *message);
        return Empty();
    }
    // Reached when the message exists but method and path do not fit together, such as a PATCH
    // sent to chats/<id>.
    return NotFound();
}

} // namespace Halvoren::DevService
