#pragma once

#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "support/FakeService.h"

// The service's documented JSON, written once for every stand-in of it: the tests' scripted answers
// and the development service build their bodies here, so both speak the form the core reads.
namespace Halvoren::Test::ServiceJson {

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
    std::string updatedAt; // empty: never edited
};

struct Recording {
    std::string id;
    std::string roomId;
    std::string profileId;
    std::string startedAt;
    std::string stoppedAt; // empty: in progress
};

struct Alert {
    std::string id;
    std::string message;
    std::string beginsAt;
    std::string expiresAt;
};

struct Watermark {
    std::string id;
    std::string contentBase64;
    std::string contentType;
    std::string expiresAt;
};

struct Invites {
    std::vector<std::string> viewers;
    std::vector<std::string> contributors;
};

// accounts/me, and the guest sign-in's answer.
QJsonObject AccountObject(const Account& account);
// A room as the dashboard lists it (snake case), and as the room endpoints give it (camel case,
// with its features).
// The dashboard's room names its owner when the creator is given.
QJsonObject DashboardRoomObject(const Room& room, const std::string& creatorName = {});
QJsonObject RoomObject(const Room& room);
// rooms/byHash/<hash>/access: the room and what this user may do in it.
QJsonObject RoomAccessObject(const Room& room, bool canJoin, bool canPublish, const std::vector<std::string>& rights);
QJsonObject ConnectionInfoObject(const std::string& signalingUrl);
// A chat message read over HTTPS (snake case, profile nested) and pushed on the moderation channel
// (camel case, flat).
QJsonObject ChatObject(const ChatMessage& message);
QJsonObject ChatEventObject(const ChatMessage& message);
// A page of the chat with its page information.
FakeResponse ChatPage(const std::vector<ChatMessage>& messages, int page, int pageSize, int total);
QJsonObject RecordingObject(const Recording& recording);
QJsonObject AlertObject(const Alert& alert);
QJsonObject WatermarkList(const std::vector<Watermark>& watermarks);
QJsonObject InvitesObject(const Invites& invites);
// One message of the moderation channel from the service.
QJsonObject ModerationEvent(const QString& type, const QString& action, const QJsonObject& data = {});
// {"errors": {"code": ..., "message": ...}} with the status: the service's error object, which the
// client reads for the failure's code and message.
FakeResponse Error(int status, const QString& code, const QString& message);

} // namespace Halvoren::Test::ServiceJson
