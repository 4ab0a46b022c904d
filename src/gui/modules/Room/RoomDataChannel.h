#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "room/DataChannelMessage.h"

class RoomStreamList;

// The room's data channel as its users see it: texts sent to the others through the room's core
// connection, what arrives announced, the local camera's state broadcast, and the start of a remote
// application's control by the local user (which takes the pointer from the drawings). Owned by the
// room model, which hands it, through a stream's item, to the remote-application input. GUI thread.
class RoomDataChannel : public QObject {
    Q_OBJECT
public:
    // The room model's reach into its core connection (so that a test room records what is sent).
    struct Link {
        std::function<bool(const std::string& text)> send;
        std::function<std::string()> connectionUserId;
    };

    RoomDataChannel(const RoomStreamList& streams, Link link);
    ~RoomDataChannel() override;

    bool SendDataChannelMessage(const std::string& text);
    // The user ID the room's core connection goes by.
    std::string GetConnectionUserID();
    // The local camera stream's audio and video switches, to everybody (once per message kind).
    void BroadcastLocalStreamState();
    void Receive(const Halvoren::DataChannelMessage& message) { Q_EMIT DataChannelMessageReceived(message); }
    void AnnounceRemoteAppControlStarted() { Q_EMIT RemoteAppControlStarted(); }

Q_SIGNALS:
    void DataChannelMessageReceived(const Halvoren::DataChannelMessage& message);
    void RemoteAppControlStarted();

private:
    const RoomStreamList& streams_;
    Link link_;
};
