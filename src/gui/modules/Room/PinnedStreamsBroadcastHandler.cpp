/*
 * Sending is driven by signals: the room mode and the recording status decide whether
 * StreamsChanged is connected, and UserStreamsChanged sends the pinned set when it differs from
 * lastSent_. Receiving goes from ProcessDataChannelMessage, which checks a message, to
 * UpdateAgentStreams, which applies the difference from agentStreams_. The two directions share
 * mode_, but each keeps its own set: lastSent_ is what went out, agentStreams_ what was pinned on
 * request.
 */
#include "modules/Room/PinnedStreamsBroadcastHandler.h"

#include <nlohmann/json.hpp>

#include "backend/RecordingManagerInterface.h"
#include "capture/StreamIdentifier.h"
#include "config/UntrustedJson.h"
#include "log/Logger.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Room/StreamRoom.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "room/DataChannelMessageType.h"

using Halvoren::Logger;
using nlohmann::json;

namespace {
constexpr const char* kCategory = "PinnedStreams";
constexpr auto kRecordingStarted = Halvoren::RecordingStatus(3);
} // namespace

PinnedStreamsBroadcastHandler::PinnedStreamsBroadcastHandler(
    std::weak_ptr<StreamRoom> room, std::shared_ptr<StreamsOrderingHandler> ordering,
    std::shared_ptr<Halvoren::RecordingManagerInterface> recordingManager)
    : room_(std::move(room)), ordering_(std::move(ordering)), recordingManager_(std::move(recordingManager))
{
    const auto locked = room_.lock();
    if (!locked) {
        return;
    }
    // The signal connected below reports only later changes, so the present mode is read here
    // first.
    SetRoomMode(locked->GetRoomMode());
    connect(locked.get(), &StreamRoom::RoomModeChanged, this, [this] {
        if (const auto room = room_.lock()) {
            SetRoomMode(room->GetRoomMode());
        }
    });
}

void PinnedStreamsBroadcastHandler::DisconnectUserStreamsChanged()
{
    if (ordering_) {
        disconnect(streamsConnection_);
        // Forgetting what was sent makes the next connection compare with an empty set, so pins
        // that did not change in between are sent again.
        lastSent_.clear();
    }
}

void PinnedStreamsBroadcastHandler::ConnectUserStreamsChanged()
{
    if (!ordering_) {
        return;
    }
    // Reached again when the recording starts anew; without this the slot would run once per
    // connection for each change.
    disconnect(streamsConnection_);
    streamsConnection_ = connect(ordering_.get(), &StreamsOrderingHandler::StreamsChanged, this,
                                 &PinnedStreamsBroadcastHandler::UserStreamsChanged);
    lastSent_.clear();
    // Pins made before the recording started raise no signal now, so they are sent at once.
    UserStreamsChanged();
}

void PinnedStreamsBroadcastHandler::SetRoomMode(RoomMode mode)
{
    mode_ = mode;
    // Each mode starts disconnected; only Conference with a running recording connects again.
    DisconnectUserStreamsChanged();
    if (mode != RoomMode::Conference || !recordingManager_) {
        return;
    }
    if (recordingManager_->GetStatus() == kRecordingStarted) {
        ConnectUserStreamsChanged();
    }
    // Once: every mode change connecting it again would send each change several times over.
    if (!recordingStatusConnected_) {
        recordingStatusConnected_ = true;
        connect(recordingManager_.get(), &Halvoren::RecordingManagerInterface::RecordingStatusChanged, this,
                [this](Halvoren::RecordingStatus status) {
                    // Tests mode_ when the signal arrives, because this connection stays in place
                    // after the room leaves Conference mode.
                    if (status == kRecordingStarted && mode_ == RoomMode::Conference) {
                        ConnectUserStreamsChanged();
                    } else {
                        DisconnectUserStreamsChanged();
                    }
                });
    }
}

void PinnedStreamsBroadcastHandler::UserStreamsChanged()
{
    if (!ordering_) {
        return;
    }
    std::unordered_set<std::string> pinned;
    for (const auto& entry : ordering_->GetOrderedStreams()) {
        if (entry.pinned) {
            pinned.insert(entry.streamId);
        }
    }
    // Sets compare without regard to order, so a change that only moves streams about sends
    // nothing.
    if (pinned == lastSent_) {
        return;
    }
    SendPinnedStreams({pinned.begin(), pinned.end()});
    lastSent_ = std::move(pinned);
}

void PinnedStreamsBroadcastHandler::SendPinnedStreams(const std::vector<std::string>& streams)
{
    const auto room = room_.lock();
    if (!room) {
        return;
    }
    const json message{{"type", Halvoren::DataChannelMessageType::kPinnedStreamsBroadcast},
                       {"userId", room->GetConnectionUserID()},
                       {"controlRecording", true},
                       {"pinnedStreams", streams}};
    const std::string text = DrawingsJson::Dump(message);
    LOG(Logger::Debug, "PinnedStreamsBroadcast", "Sending data channel message: %s", text.c_str());
    room->SendDataChannelMessage(text);
}

void PinnedStreamsBroadcastHandler::ProcessDataChannelMessage(const Halvoren::DataChannelMessage& message)
{
    if (mode_ != RoomMode::Recording) {
        return;
    }
    try {
        // With exceptions turned off here, text that is not JSON gives a discarded value, which is
        // not an object and ends at the next test. The get calls further down can still throw,
        // hence the try.
        const json value = json::parse(message.message, nullptr, false);
        // contains comes before the brackets because on a const object the key must exist.
        if (!value.is_object() || !value.contains("type") || value["type"] != Halvoren::DataChannelMessageType::kPinnedStreamsBroadcast) {
            return;
        }
        // Someone else's text: shown cut short.
        const auto shown = [&message] { return Halvoren::UntrustedJson::Excerpt(message.message); };
        if (!value.contains("userId") || !value.contains("controlRecording") || !value.contains("pinnedStreams")) {
            LOG(Logger::Error, kCategory, "Malformed message: %s", shown().c_str());
            return;
        }
        const auto room = room_.lock();
        // Without a room the local user is empty, and the test below refuses that explicitly;
        // otherwise a message with an empty "userId" would match it.
        const std::string localUser = room ? room->GetConnectionUserID() : std::string();
        const json& userId = value["userId"];
        // The channel's stream must be the claimed user's own, or any participant could steer the recording.
        if (!userId.is_string() || userId.get<std::string>() != localUser || localUser.empty()
            || Halvoren::StreamIdentifier(message.streamId, true).ownerID != localUser) {
            LOG(Logger::Error, kCategory, "Rejecting message (incorrect user ID): %s", shown().c_str());
            return;
        }
        // A value that is not a boolean, such as the string "true", throws here and ends in the
        // catch below, with nothing pinned.
        if (!value["controlRecording"].get<bool>()) {
            LOG(Logger::Error, kCategory, "Rejecting message (does not control recording): %s", shown().c_str());
            return;
        }
        LOG(Logger::Debug, kCategory, "Accepting message: %s", shown().c_str());
        UpdateAgentStreams(value["pinnedStreams"].get<std::vector<std::string>>());
    } catch (const json::exception&) {
        // A member of the wrong type ends this message.
    }
}

// Touches only the streams pinned here earlier, as recorded in agentStreams_; a pin made another
// way is not undone because the message leaves it out. Example: agentStreams_ is {a, b} and the
// message lists b and c. Then a is noted for unpinning, b is skipped, c is pinned, a is unpinned,
// and agentStreams_ ends as {b, c}.
void PinnedStreamsBroadcastHandler::UpdateAgentStreams(const std::vector<std::string>& streams)
{
    if (!ordering_) {
        return;
    }
    const std::unordered_set<std::string> wanted(streams.begin(), streams.end());
    // Collected first and erased later, since erasing from agentStreams_ inside the loop over it
    // would invalidate the iterator.
    std::vector<std::string> unpin;
    for (const auto& id : agentStreams_) {
        if (!wanted.contains(id)) {
            unpin.push_back(id);
        }
    }
    for (const auto& id : wanted) {
        if (agentStreams_.contains(id)) {
            continue;
        }
        LOG(Logger::Debug, kCategory, "Pinning stream: %s", id.c_str());
        ordering_->PinStream(id);
        agentStreams_.insert(id);
    }
    for (const auto& id : unpin) {
        LOG(Logger::Debug, kCategory, "Unpinning stream: %s", id.c_str());
        ordering_->UnpinStream(id);
        agentStreams_.erase(id);
    }
}
