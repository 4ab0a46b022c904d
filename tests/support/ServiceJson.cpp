/*
 * Builds the service's JSON bodies from plain structs, with no state kept between calls. Larger
 * bodies are composed from smaller ones: room access wraps the room endpoints' object, and a chat
 * page wraps one object for each message. Most functions return a bare object that the caller
 * still has to send, while ChatPage and Error return a whole response with its status. Key
 * spelling differs between forms of the same data, so two functions taking the same struct are not
 * interchangeable.
 */
#include "support/ServiceJson.h"

namespace Halvoren::Test::ServiceJson {

namespace {

// Reads the bytes as UTF-8. Empty text becomes an empty JSON string, not null, which is why
// optional times go through TimeOrNull.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Optional times go as null, as the service sends them.
QJsonValue TimeOrNull(const std::string& time)
{
    return time.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Q(time));
}

} // namespace

// One flag sets two opposite fields, so an account is either a guest or verified: guest = true
// gives isUserGuest true and isUserAuthVerified false.
QJsonObject AccountObject(const Account& account)
{
    return {{"id", Q(account.id)},
            {"email", Q(account.email)},
            {"displayName", Q(account.displayName)},
            {"isUserGuest", account.guest},
            {"isUserAuthVerified", !account.guest}};
}

// Room holds no update time, so updated_at repeats the creation time.
QJsonObject DashboardRoomObject(const Room& room, const std::string& creatorName)
{
    QJsonObject object{{"id", Q(room.id)},
                       {"hash", Q(room.hash)},
                       {"display_name", Q(room.displayName)},
                       {"creator_id", Q(room.creatorId)},
                       {"created_at", Q(room.createdAt)},
                       {"updated_at", Q(room.createdAt)},
                       {"is_active", true}};
    // Without a name the "creator" key is left out altogether rather than sent as null; creator_id
    // is there either way.
    if (!creatorName.empty())
        object["creator"] = QJsonObject{{"id", Q(room.creatorId)}, {"display_name", Q(creatorName)}};
    return object;
}

QJsonObject RoomObject(const Room& room)
{
    // The feature values are the string "true", not a JSON boolean, and both features are on for
    // every room.
    return {{"id", Q(room.id)},
            {"hash", Q(room.hash)},
            {"displayName", Q(room.displayName)},
            {"creatorId", Q(room.creatorId)},
            {"createdAt", Q(room.createdAt)},
            {"updatedAt", Q(room.createdAt)},
            {"isActive", true},
            {"roomFeatures", QJsonObject{{"ALLOW_ROOM_CHAT", QJsonObject{{"value", "true"}}},
                                         {"ALLOW_ROOM_DRAW_TOOL", QJsonObject{{"value", "true"}}}}}};
}

QJsonObject RoomAccessObject(const Room& room, bool canJoin, bool canPublish, const std::vector<std::string>& rights)
{
    // Each right becomes a key holding {"rooms": "*"}, so a right given twice appears once and an
    // empty list gives an empty object. The rights are not derived from canJoin or canPublish; the
    // caller keeps the three consistent.
    QJsonObject permissions;
    for (const std::string& right : rights)
        permissions[Q(right)] = QJsonObject{{"rooms", "*"}};
    return {{"room", RoomObject(room)},
            {"user", QJsonObject{{"canJoinRoom", canJoin}, {"canPublish", canPublish}, {"permissions", permissions}}}};
}

QJsonObject ConnectionInfoObject(const std::string& signalingUrl)
{
    return {{"signalingUrl", Q(signalingUrl)}};
}

// The profile's id is written twice, flat and inside "profile". An unedited message has a null
// updated_at, and deleted_at is null for every message.
QJsonObject ChatObject(const ChatMessage& message)
{
    return {{"id", Q(message.id)},
            {"room_id", Q(message.roomId)},
            {"profile_id", Q(message.profileId)},
            {"profile", QJsonObject{{"id", Q(message.profileId)}, {"display_name", Q(message.displayName)}}},
            {"content", Q(message.content)},
            {"created_at", Q(message.createdAt)},
            {"updated_at", TimeOrNull(message.updatedAt)},
            {"deleted_at", QJsonValue::Null}};
}

// Unlike the form read over HTTPS, this one has no deletion time, and the display name sits beside
// the id.
QJsonObject ChatEventObject(const ChatMessage& message)
{
    return {{"id", Q(message.id)},
            {"roomId", Q(message.roomId)},
            {"profileId", Q(message.profileId)},
            {"profileDisplayName", Q(message.displayName)},
            {"content", Q(message.content)},
            {"createdAt", Q(message.createdAt)},
            {"updatedAt", TimeOrNull(message.updatedAt)}};
}

// The numbers are passed through and not checked against the messages: with total 120 and pageSize
// 50, the caller still has to cut out the messages of that page itself.
FakeResponse ChatPage(const std::vector<ChatMessage>& messages, int page, int pageSize, int total)
{
    QJsonArray data;
    for (const ChatMessage& message : messages)
        data.append(ChatObject(message));
    const QJsonObject pageInfo{{"total", total}, {"page", page}, {"pageSize", pageSize}};
    return FakeResponse::Json(200, QJsonObject{{"data", data}, {"meta", QJsonObject{{"pageInfo", pageInfo}}}});
}

// One id fills both id fields and startedAt fills three times, so a recording here begins, gets
// its agent and is created at the same moment.
QJsonObject RecordingObject(const Recording& recording)
{
    return {{"id", Q(recording.id)},
            {"recordingId", Q(recording.id)},
            {"roomId", Q(recording.roomId)},
            {"profileId", Q(recording.profileId)},
            {"startedAt", Q(recording.startedAt)},
            {"agentJoinedAt", Q(recording.startedAt)},
            {"createdAt", Q(recording.startedAt)},
            {"stoppedAt", TimeOrNull(recording.stoppedAt)},
            {"downloadable", false}};
}

QJsonObject AlertObject(const Alert& alert)
{
    return {{"id", Q(alert.id)},
            {"message", Q(alert.message)},
            {"begins_at", Q(alert.beginsAt)},
            {"expires_at", Q(alert.expiresAt)}};
}

// The content is copied as it stands, so it must already be base64. No watermarks gives an empty
// array under the key, not a missing key.
QJsonObject WatermarkList(const std::vector<Watermark>& watermarks)
{
    QJsonArray list;
    for (const Watermark& watermark : watermarks)
        list.append(QJsonObject{{"id", Q(watermark.id)},
                                {"content", Q(watermark.contentBase64)},
                                {"contentType", Q(watermark.contentType)},
                                {"expiresAt", Q(watermark.expiresAt)}});
    return {{"watermarks", list}};
}

QJsonObject InvitesObject(const Invites& invites)
{
    // Both roles take the same shape. A role with nobody invited keeps its keys, with an empty
    // "users" array, and accountGroups is empty for either role.
    auto users = [](const std::vector<std::string>& emails) {
        QJsonArray list;
        for (const std::string& email : emails)
            list.append(QJsonObject{{"email", Q(email)}});
        return QJsonObject{{"users", list}, {"accountGroups", QJsonArray{}}};
    };
    return {{"viewers", users(invites.viewers)}, {"contributors", users(invites.contributors)}};
}

// When data is left at its default the event still carries "data", as an empty object.
QJsonObject ModerationEvent(const QString& type, const QString& action, const QJsonObject& data)
{
    return {{"type", type}, {"action", action}, {"data", data}};
}

FakeResponse Error(int status, const QString& code, const QString& message)
{
    return FakeResponse::Errors(QJsonObject{{"code", code}, {"message", message}}, status);
}

} // namespace Halvoren::Test::ServiceJson
