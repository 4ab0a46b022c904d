#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QObject>

#include "DevServiceStore.h"
#include "support/FakeService.h"

class QWebSocket;

namespace Halvoren::DevService {

// The moderation channel of the development service: one secure WebSocket per participant and room
// session on the server's moderation path. The handshake must carry a known token (bearer header or
// sign-in cookie) and name a room that exists; anything else is refused before the upgrade. What a
// participant asks for is answered to the room's other participants as the service would:
//
//   room/roomEndSession         sender: room/roomEndSessionAccepted; everyone: room/roomSessionEnded
//   dnd/startLockdown, stop...  everyone: the same action
//   dnd/requestAccess           the others: dnd/participantRequestedAccess with the sender's profile
//   dnd/approve, dnd/deny       everyone: dnd/participantApproved, dnd/participantDenied
//   anything else               sender: an error message
//
// Joins and leaves tell the others room/roomParticipantsUpdated; chat changes made over HTTPS come
// through Broadcast. Frames that are not JSON objects are answered with an error and dropped. Same
// thread as the server.
class ModerationHub : public QObject {
public:
    ModerationHub(Test::FakeService& server, const Store& store);
    ~ModerationHub() override;

    // Someone whose channel to a room is open: in the room or in its lobby.
    struct Member {
        Account account;
        std::string roomId;
        std::string joinedAt;
    };

    void Broadcast(const std::string& roomId, const QJsonObject& message);
    size_t Participants(const std::string& roomId) const;
    // Each account with a channel open to the room once, in the order they came.
    std::vector<Member> People(const std::string& roomId) const;

private:

    std::optional<Member> Authenticate(const Test::ReceivedRequest& request) const;
    void Join(QWebSocket* socket);
    void OnFrame(QWebSocket* socket, const QByteArray& frame);
    void Send(QWebSocket* socket, const QJsonObject& message);
    void SendError(QWebSocket* socket, const QString& message);
    void ToOthers(QWebSocket* sender, const QJsonObject& message);

    const Store& store;
    std::map<QWebSocket*, Member> members;
};

// The account a request's token belongs to (bearer header or the sign-in cookie).
std::optional<Account> AccountOf(const Store& store, const Test::ReceivedRequest& request);

} // namespace Halvoren::DevService
