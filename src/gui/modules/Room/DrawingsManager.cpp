/*
 * Turns drawings into JSON for the room's data channel and applies the JSON that arrives from
 * others. Clears, undo and redo go through a stream's action engine first, then into the stream's
 * own shapes under the user's ID, and last out as a broadcast, so the three stay in step. Received
 * messages skip the engine and change only the stream. The room's parts are locked at each use,
 * and a missing one ends the call quietly. Two timers send unprompted: a keep-alive, and a
 * rebroadcast with growing waits once it is armed.
 */
#include "modules/Room/DrawingsManager.h"

#include <QThread>
#include <nlohmann/json.hpp>

#include "capture/StreamIdentifier.h"
#include "log/Logger.h"
#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Room/RoomDataChannel.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamItem.h"
#include "room/DataChannelMessageType.h"

using Halvoren::Logger;
using Halvoren::StreamIdentifier;
using nlohmann::json;

namespace {
constexpr const char* kCategory = "DrawingsManager";
// The longest wait that is still doubled. The waits run 2000, 4000, 8000 and 16000 ms; at 16000
// the test in OnRebroadcastTimer fails and the single-shot timer stays stopped.
constexpr int kLastDoubledInterval = 8000;
} // namespace

// The rights are not read here: roomDrawingsEnabled_ stays true until the first RoomAccessChanged.
// The keep-alive starts at once, while the rebroadcast timer waits for
// BroadcastLocalDrawingsDelayed.
DrawingsManager::DrawingsManager(RoomParts room) : room_(std::move(room))
{
    keepAliveTimer_.setInterval(kKeepAliveInterval);
    connect(&keepAliveTimer_, &QTimer::timeout, this,
            [this] { Send(DrawingsJson::Dump(json{{"type", Halvoren::DataChannelMessageType::kKeepAlive}})); });
    keepAliveTimer_.start();
    rebroadcastTimer_.setSingleShot(true);
    connect(&rebroadcastTimer_, &QTimer::timeout, this, &DrawingsManager::OnRebroadcastTimer);
    if (const auto information = room_.information.lock()) {
        connect(information.get(), &RoomInformation::RoomAccessChanged, this, &DrawingsManager::OnRoomAccessChanged);
    }
}

DrawingsManager::~DrawingsManager()
{
    keepAliveTimer_.stop();
    rebroadcastTimer_.stop();
}

void DrawingsManager::Send(const std::string& text)
{
    if (const auto channel = room_.channel.lock()) {
        channel->SendDataChannelMessage(text);
    }
}

void DrawingsManager::BroadcastDrawnShapes(const std::vector<std::shared_ptr<DrawingsShape>>& shapes,
                                           const StreamIdentifier& stream, bool clearCanvas, bool clearAllCanvas)
{
    // Must start as an array: with no shapes it goes out as [], while a default json would go out
    // as null, which the receiver's conversion to a vector rejects.
    json elements = json::array();
    for (const auto& shape : shapes) {
        elements.push_back(shape->ToJSON());
    }
    const bool asset = stream.type == Halvoren::StreamType::DAM;
    const json message{{"type", Halvoren::DataChannelMessageType::kDrawingStateBroadcast},
                       {"streamId", asset ? stream.coreID : stream.ToString(true)},
                       {"streamType", asset ? "DAM" : "basic"},
                       {"message", {{"clearCanvas", clearCanvas}, {"clearAllCanvas", clearAllCanvas}, {"shapes", elements}}}};
    Send(DrawingsJson::Dump(message));
}

void DrawingsManager::BroadcastDrawnShape(const std::shared_ptr<DrawingsShape>& shape, const StreamIdentifier& stream,
                                          bool clearCanvas)
{
    BroadcastDrawnShapes({shape}, stream, clearCanvas, false);
}

void DrawingsManager::ProcessDataChannelMessage(const Halvoren::DataChannelMessage& message)
{
    const auto streams = room_.streams.lock();
    if (!streams || !roomDrawingsEnabled_) {
        return;
    }
    const json value = json::parse(message.message, nullptr, false);
    // Each key is tested with contains before [] reads it, because [] with a missing key on a
    // const json is undefined behaviour, not an exception.
    if (!value.is_object() || !value.contains("type") || value["type"] != Halvoren::DataChannelMessageType::kDrawingStateBroadcast
        || !value.contains("streamId")) {
        return;
    }
    // Everything below reads someone else's text: a member of the wrong type drops the message.
    try {
        const std::string streamId = value["streamId"].get<std::string>();
        const bool asset = value.contains("streamType") && value["streamType"] == "DAM";
        std::shared_ptr<StreamItem> target = asset ? streams->GetDAMStream(streamId) : streams->GetStream(streamId);
        // Without the DAM mark the ID is tried as an ordinary stream first and then as an asset,
        // so a message lacking streamType can still find its asset.
        if (!target && !asset) {
            target = streams->GetDAMStream(streamId);
        }
        if (!target) {
            return;
        }
        // The body's members are all read before the target is touched, so a missing shapes or a
        // flag that is not a bool throws while the drawings are unchanged.
        const json& body = value.at("message");
        const std::vector<json> shapes = body.at("shapes").get<std::vector<json>>();
        const bool clearCanvas = body.contains("clearCanvas") && body["clearCanvas"].get<bool>();
        const bool clearAllCanvas = body.contains("clearAllCanvas") && body["clearAllCanvas"].get<bool>();
        target->AddDrawingsShapes(message.streamId, shapes, clearCanvas);
        if (clearAllCanvas) {
            target->ClearAllDrawings();
        }
    } catch (const json::exception& error) {
        LOG(Logger::Error, kCategory, "Dropping drawing message from %s: %s", message.streamId.c_str(), error.what());
    }
}

// The engine is cleared first; if it reports false, the stream keeps its shapes and nothing is
// sent. The broadcast carries what the engine still holds, with clearCanvas set.
void DrawingsManager::ClearStream(const std::string& user, const std::shared_ptr<StreamItem>& stream)
{
    const auto engine = stream->GetDrawingsActionEngine();
    const StreamIdentifier identifier(stream->GetKey(), true);
    if (engine->ClearAllUserDrawings() && stream->ClearDrawings(user)) {
        BroadcastDrawnShapes(engine->GetShapes(), identifier, true, false);
    }
}

void DrawingsManager::ClearCanvas()
{
    const auto information = room_.information.lock();
    const auto streams = room_.streams.lock();
    if (!information || !streams) {
        return;
    }
    const auto access = information->GetRoomAccess();
    for (const auto& stream : streams->GetStreams()) {
        ClearStream(information->GetUserID(), stream);
        const auto engine = stream->GetDrawingsActionEngine();
        // The right is tested before ClearAllRoomDrawings runs, so without it the engine's room
        // drawings are not touched. Null access counts as no right, and then only ClearStream
        // above has an effect.
        if (access && access->UserCanDeleteAllDrawings() && engine->ClearAllRoomDrawings()) {
            stream->ClearAllDrawings();
            BroadcastDrawnShapes(engine->GetShapes(), StreamIdentifier(stream->GetKey(), true), true, true);
        }
    }
}

void DrawingsManager::ClearCanvas(const std::string& streamId)
{
    const auto information = room_.information.lock();
    const auto streams = room_.streams.lock();
    if (!information || !streams) {
        return;
    }
    if (const auto stream = streams->GetStream(streamId)) {
        ClearStream(information->GetUserID(), stream);
    }
}

// Brings the stream and the other participants to the engine's list. If Undo leaves two shapes,
// the user's shapes are cleared from the stream, the two are added back, and both are sent with
// clearCanvas true.
void DrawingsManager::ReplaceLocalShapes(const std::string& user, const std::shared_ptr<StreamItem>& stream)
{
    const auto shapes = stream->GetDrawingsActionEngine()->GetShapes();
    stream->ClearDrawings(user);
    for (const auto& shape : shapes) {
        stream->AddDrawingsShape(user, shape);
    }
    BroadcastDrawnShapes(shapes, StreamIdentifier(stream->GetKey(), true), true, false);
}

void DrawingsManager::UndoCanvas(const std::string& streamId)
{
    const auto information = room_.information.lock();
    const auto streams = room_.streams.lock();
    const auto stream = information && streams ? streams->GetStream(streamId) : nullptr;
    if (stream && stream->GetDrawingsActionEngine()->Undo()) {
        ReplaceLocalShapes(information->GetUserID(), stream);
    }
}

void DrawingsManager::RedoCanvas(const std::string& streamId)
{
    const auto information = room_.information.lock();
    const auto streams = room_.streams.lock();
    const auto stream = information && streams ? streams->GetStream(streamId) : nullptr;
    DrawingsAction::Type type{};
    if (!stream || !stream->GetDrawingsActionEngine()->Redo(type)) {
        return;
    }
    // A redone creation is added and sent alone, with clearCanvas false; this relies on the engine
    // putting the shape last in GetShapes. Every other type resends the whole list.
    if (type == DrawingsAction::Type::CreateShape) {
        const auto shapes = stream->GetDrawingsActionEngine()->GetShapes();
        if (!shapes.empty()) {
            stream->AddDrawingsShape(information->GetUserID(), shapes.back());
            BroadcastDrawnShape(shapes.back(), StreamIdentifier(stream->GetKey(), true), false);
        }
        return;
    }
    ReplaceLocalShapes(information->GetUserID(), stream);
}

void DrawingsManager::RemoveParticipantDrawings(const std::string& participant)
{
    const auto streams = room_.streams.lock();
    if (!streams) {
        return;
    }
    for (const auto& stream : streams->GetStreams()) {
        stream->ClearDrawings(participant);
    }
}

// invokeMethod runs this on the manager's own thread, where its timers must be handled. Arming
// again during a running series starts it over at the first wait.
void DrawingsManager::BroadcastLocalDrawingsDelayed()
{
    QMetaObject::invokeMethod(this, [this] {
        rebroadcastTimer_.stop();
        rebroadcastArmed_ = true;
        rebroadcastTimer_.start(kFirstRebroadcastInterval);
    });
}

void DrawingsManager::OnRebroadcastTimer()
{
    if (!rebroadcastArmed_) {
        return;
    }
    // 2, 6, 14 and 30 seconds after arming.
    if (rebroadcastTimer_.interval() <= kLastDoubledInterval) {
        rebroadcastTimer_.start(rebroadcastTimer_.interval() * 2);
    }
    BroadcastLocalDrawings();
}

void DrawingsManager::BroadcastLocalDrawings()
{
    const auto information = room_.information.lock();
    const auto streams = room_.streams.lock();
    if (!information || !streams) {
        return;
    }
    const std::string user = information->GetUserID();
    // Without a user ID the local user's shapes cannot be looked up; the rebroadcast series tries
    // again while it lasts.
    if (user.empty()) {
        return;
    }
    for (const auto& stream : streams->GetStreams()) {
        const auto shapes = stream->GetParticipantDrawings(user);
        if (!shapes.empty()) {
            BroadcastDrawnShapes(shapes, StreamIdentifier(stream->GetKey(), true), false, false);
        }
        Q_EMIT stream->DrawingsChanged();
    }
}

void DrawingsManager::OnRoomAccessChanged()
{
    const auto information = room_.information.lock();
    if (!information) {
        return;
    }
    if (const auto access = information->GetRoomAccess()) {
        roomDrawingsEnabled_ = access->IsRoomDrawingsEnabled();
        if (roomDrawingsEnabled_) {
            if (rebroadcastArmed_) {
                // Starts the current wait anew, not the series: stopped during the 4000 ms wait,
                // it waits a full 4000 ms again. The armed test keeps a timer never started, whose
                // interval is 0, from firing at once.
                rebroadcastTimer_.start(rebroadcastTimer_.interval());
            }
        } else {
            rebroadcastTimer_.stop();
        }
    }
    Q_EMIT DrawingsEnabledChanged();
}

void DrawingsManager::SetDrawingsToolState(const DrawingsToolState& state, bool save)
{
    if (save) {
        state.Save();
    }
    const bool changed = state.drawingEnabled != toolState_.drawingEnabled;
    // Stored before the signal, so that a slot reading IsLocalDrawingEnabled gets the new value.
    // Only a change of drawingEnabled is signalled.
    toolState_ = state;
    if (changed) {
        Q_EMIT DrawingsEnabledChanged();
    }
}
