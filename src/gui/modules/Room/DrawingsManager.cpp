#include "modules/Room/DrawingsManager.h"

#include <QThread>
#include <nlohmann/json.hpp>

#include "capture/StreamIdentifier.h"
#include "log/Logger.h"
#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "room/DataChannelMessageType.h"

using Halvoren::Logger;
using Halvoren::StreamIdentifier;
using nlohmann::json;

namespace {
constexpr const char* kCategory = "DrawingsManager";
constexpr int kLastDoubledInterval = 8000;
} // namespace

DrawingsManager::DrawingsManager(std::weak_ptr<StreamRoom> room) : room_(std::move(room))
{
    keepAliveTimer_.setInterval(kKeepAliveInterval);
    connect(&keepAliveTimer_, &QTimer::timeout, this,
            [this] { Send(DrawingsJson::Dump(json{{"type", Halvoren::DataChannelMessageType::kKeepAlive}})); });
    keepAliveTimer_.start();
    rebroadcastTimer_.setSingleShot(true);
    connect(&rebroadcastTimer_, &QTimer::timeout, this, &DrawingsManager::OnRebroadcastTimer);
    if (const auto locked = room_.lock()) {
        connect(locked.get(), &StreamRoom::RoomAccessChanged, this, &DrawingsManager::OnRoomAccessChanged);
    }
}

DrawingsManager::~DrawingsManager()
{
    keepAliveTimer_.stop();
    rebroadcastTimer_.stop();
}

void DrawingsManager::Send(const std::string& text)
{
    if (const auto room = room_.lock()) {
        room->SendDataChannelMessage(text);
    }
}

void DrawingsManager::BroadcastDrawnShapes(const std::vector<std::shared_ptr<DrawingsShape>>& shapes,
                                           const StreamIdentifier& stream, bool clearCanvas, bool clearAllCanvas)
{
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
    const auto room = room_.lock();
    if (!room || !roomDrawingsEnabled_) {
        return;
    }
    const json value = json::parse(message.message, nullptr, false);
    if (!value.is_object() || !value.contains("type") || value["type"] != Halvoren::DataChannelMessageType::kDrawingStateBroadcast
        || !value.contains("streamId")) {
        return;
    }
    // Everything below reads someone else's text: a member of the wrong type drops the message.
    try {
        const std::string streamId = value["streamId"].get<std::string>();
        const bool asset = value.contains("streamType") && value["streamType"] == "DAM";
        std::shared_ptr<StreamItem> target = asset ? room->GetStreamList()->GetDAMStream(streamId) : room->GetStream(streamId);
        if (!target && !asset) {
            target = room->GetStreamList()->GetDAMStream(streamId);
        }
        if (!target) {
            return;
        }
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

void DrawingsManager::ClearStream(const std::shared_ptr<StreamRoom>& room, const std::shared_ptr<StreamItem>& stream)
{
    const auto engine = stream->GetDrawingsActionEngine();
    const StreamIdentifier identifier(stream->GetKey(), true);
    if (engine->ClearAllUserDrawings() && stream->ClearDrawings(room->GetUserID())) {
        BroadcastDrawnShapes(engine->GetShapes(), identifier, true, false);
    }
}

void DrawingsManager::ClearCanvas()
{
    const auto room = room_.lock();
    if (!room) {
        return;
    }
    const auto access = room->GetRoomAccess();
    for (const auto& stream : room->GetStreams()) {
        ClearStream(room, stream);
        const auto engine = stream->GetDrawingsActionEngine();
        if (access && access->UserCanDeleteAllDrawings() && engine->ClearAllRoomDrawings()) {
            stream->ClearAllDrawings();
            BroadcastDrawnShapes(engine->GetShapes(), StreamIdentifier(stream->GetKey(), true), true, true);
        }
    }
}

void DrawingsManager::ClearCanvas(const std::string& streamId)
{
    const auto room = room_.lock();
    if (!room) {
        return;
    }
    if (const auto stream = room->GetStream(streamId)) {
        ClearStream(room, stream);
    }
}

void DrawingsManager::ReplaceLocalShapes(const std::shared_ptr<StreamRoom>& room, const std::shared_ptr<StreamItem>& stream)
{
    const std::string user = room->GetUserID();
    const auto shapes = stream->GetDrawingsActionEngine()->GetShapes();
    stream->ClearDrawings(user);
    for (const auto& shape : shapes) {
        stream->AddDrawingsShape(user, shape);
    }
    BroadcastDrawnShapes(shapes, StreamIdentifier(stream->GetKey(), true), true, false);
}

void DrawingsManager::UndoCanvas(const std::string& streamId)
{
    const auto room = room_.lock();
    const auto stream = room ? room->GetStream(streamId) : nullptr;
    if (stream && stream->GetDrawingsActionEngine()->Undo()) {
        ReplaceLocalShapes(room, stream);
    }
}

void DrawingsManager::RedoCanvas(const std::string& streamId)
{
    const auto room = room_.lock();
    const auto stream = room ? room->GetStream(streamId) : nullptr;
    DrawingsAction::Type type{};
    if (!stream || !stream->GetDrawingsActionEngine()->Redo(type)) {
        return;
    }
    if (type == DrawingsAction::Type::CreateShape) {
        const auto shapes = stream->GetDrawingsActionEngine()->GetShapes();
        if (!shapes.empty()) {
            stream->AddDrawingsShape(room->GetUserID(), shapes.back());
            BroadcastDrawnShape(shapes.back(), StreamIdentifier(stream->GetKey(), true), false);
        }
        return;
    }
    ReplaceLocalShapes(room, stream);
}

void DrawingsManager::RemoveParticipantDrawings(const std::string& participant)
{
    const auto room = room_.lock();
    if (!room) {
        return;
    }
    for (const auto& stream : room->GetStreams()) {
        stream->ClearDrawings(participant);
    }
}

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
    const auto room = room_.lock();
    if (!room) {
        return;
    }
    const std::string user = room->GetUserID();
    if (user.empty()) {
        return;
    }
    for (const auto& stream : room->GetStreams()) {
        const auto shapes = stream->GetParticipantDrawings(user);
        if (!shapes.empty()) {
            BroadcastDrawnShapes(shapes, StreamIdentifier(stream->GetKey(), true), false, false);
        }
        Q_EMIT stream->DrawingsChanged();
    }
}

void DrawingsManager::OnRoomAccessChanged()
{
    const auto room = room_.lock();
    if (!room) {
        return;
    }
    if (const auto access = room->GetRoomAccess()) {
        roomDrawingsEnabled_ = access->IsRoomDrawingsEnabled();
        if (roomDrawingsEnabled_) {
            if (rebroadcastArmed_) {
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
    toolState_ = state;
    if (changed) {
        Q_EMIT DrawingsEnabledChanged();
    }
}
