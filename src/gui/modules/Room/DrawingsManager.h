#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "modules/Drawings/DrawingsToolState.h"
#include "room/DataChannelMessage.h"

namespace Halvoren {
class StreamIdentifier;
}
class DrawingsShape;
class RoomDataChannel;
class RoomInformation;
class RoomStreamList;
class StreamItem;

// Carries a room's drawings between its participants over the data channel, and the local user's
// undo, redo and clears. Sent and received:
//   {"message":{"clearAllCanvas":bool,"clearCanvas":bool,"shapes":[shape, ...]},
//    "streamId":stream ID (an asset stream's core ID),"streamType":"DAM"|"basic",
//    "type":"draw-canvas-broadcast"}
// with shape = {"className","controlId","data","id"}; and {"type":"keep-alive"} every 20 s. Received
// shapes are filed under the stream whose channel carried them. "clearAllCanvas" is applied as sent:
// a receiver cannot know the sender's rights, so the sender checks its own before sending one.
// GUI thread; no lock (the sources lock their own lists).
class DrawingsManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeepAliveInterval = 20000;
    static constexpr int kFirstRebroadcastInterval = 2000;

    // The room the drawings are made in: who draws and what the room allows, the streams drawn over,
    // the channel the shapes travel on. Each shares the room's ownership, so that a manager held past
    // its room finds them gone and does nothing.
    struct RoomParts {
        std::weak_ptr<const RoomInformation> information;
        std::weak_ptr<const RoomStreamList> streams;
        std::weak_ptr<RoomDataChannel> channel;
    };

    explicit DrawingsManager(RoomParts room);
    ~DrawingsManager() override;

    void ProcessDataChannelMessage(const Halvoren::DataChannelMessage& message);
    void BroadcastLocalDrawingsDelayed();
    void BroadcastLocalDrawings();
    void BroadcastDrawnShapes(const std::vector<std::shared_ptr<DrawingsShape>>& shapes,
                              const Halvoren::StreamIdentifier& stream, bool clearCanvas, bool clearAllCanvas);
    void BroadcastDrawnShape(const std::shared_ptr<DrawingsShape>& shape, const Halvoren::StreamIdentifier& stream,
                             bool clearCanvas);
    void ClearCanvas();
    void ClearCanvas(const std::string& streamId);
    void UndoCanvas(const std::string& streamId);
    void RedoCanvas(const std::string& streamId);
    void RemoveParticipantDrawings(const std::string& participant);
    void SetDrawingsToolState(const DrawingsToolState& state, bool save);
    DrawingsToolState GetDrawingsToolState() const { return toolState_; }
    bool IsLocalDrawingEnabled() const { return toolState_.drawingEnabled; }

    // Tests: the two timers, to drive them without waiting.
    QTimer& KeepAliveTimerForTesting() { return keepAliveTimer_; }
    QTimer& RebroadcastTimerForTesting() { return rebroadcastTimer_; }

public Q_SLOTS:
    void OnRoomAccessChanged();

Q_SIGNALS:
    void DrawingsEnabledChanged();

private:
    void Send(const std::string& text);
    void ClearStream(const std::string& user, const std::shared_ptr<StreamItem>& stream);
    void ReplaceLocalShapes(const std::string& user, const std::shared_ptr<StreamItem>& stream);
    void OnRebroadcastTimer();

    const RoomParts room_;
    DrawingsToolState toolState_;
    QTimer keepAliveTimer_;
    QTimer rebroadcastTimer_;
    bool rebroadcastArmed_ = false;
    bool roomDrawingsEnabled_ = true;
};
