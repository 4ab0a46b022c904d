#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "modules/Room/RoomTypes.h"
#include "room/DataChannelMessage.h"

namespace Halvoren {
class RecordingManagerInterface;
}
class StreamRoom;
class StreamsOrderingHandler;

// Keeps the recording client's pinned streams equal to those of the participant recording under the
// same user. Sent, in Conference mode while the recording runs, on every change of the pinned set;
// received and applied in Recording mode:
//   {"controlRecording":true,"pinnedStreams":[stream ID, ...],"type":"pinned-streams-broadcast",
//    "userId":user ID}
// A received message counts only when its "userId" is the local user's and the stream it arrived on
// belongs to that user: anyone can write any user ID into a text. GUI thread; no lock.
class PinnedStreamsBroadcastHandler : public QObject {
    Q_OBJECT
public:
    PinnedStreamsBroadcastHandler(std::weak_ptr<StreamRoom> room, std::shared_ptr<StreamsOrderingHandler> ordering,
                                  std::shared_ptr<Halvoren::RecordingManagerInterface> recordingManager);

    void SetRoomMode(RoomMode mode);
    void ProcessDataChannelMessage(const Halvoren::DataChannelMessage& message);
    void UserStreamsChanged();
    void SendPinnedStreams(const std::vector<std::string>& streams);
    void UpdateAgentStreams(const std::vector<std::string>& streams);

private:
    void ConnectUserStreamsChanged();
    void DisconnectUserStreamsChanged();

    std::weak_ptr<StreamRoom> room_;
    RoomMode mode_ = RoomMode::Conference;
    std::shared_ptr<StreamsOrderingHandler> ordering_;
    std::shared_ptr<Halvoren::RecordingManagerInterface> recordingManager_;
    std::unordered_set<std::string> lastSent_;
    std::unordered_set<std::string> agentStreams_;
    QMetaObject::Connection streamsConnection_;
    bool recordingStatusConnected_ = false;
};
