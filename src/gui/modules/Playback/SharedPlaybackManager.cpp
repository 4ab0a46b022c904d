/*
 * Keeps one playback record per shared file or URL stream and exchanges its state with the room as
 * JSON messages. For another participant's stream, an operation sends an action message and the
 * record changes when the publisher's status arrives. For an own stream, local calls and permitted
 * remote actions drive the capture directly, then a broadcast copies the capture's state into the
 * record and sends it to the room. Volume changes for remote streams take a separate path, a
 * thread that merges quick changes. recordsMutex_ guards the records and is locked again in nested
 * calls, so it must stay recursive.
 */
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Playback/OwnStreams.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "audio/AudioUtils.h"
#include "capture/StreamCapture.h"
#include "capture/file/VideoFileCapture.h"
#include "log/Logger.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/Playback/PlaybackJson.h"
#include "room/DataChannelMessageType.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;
using Halvoren::StreamDirection;
using Halvoren::StreamType;
using nlohmann::json;

using Halvoren::Playback::OutgoingStreams;
using Halvoren::Playback::OwnCapture;
using Halvoren::Playback::OwnPlaybackPrivileges;

namespace {

constexpr const char* kCategory = "PlayBar";
// While a volume slider moves, this spaces the messages to about two a second.
constexpr auto kVolumeInterval = std::chrono::milliseconds(500);

// Null both for a stream that is not ours and for an own stream whose capture is not a video file,
// so callers need a single check for the two cases.
std::shared_ptr<Halvoren::Stream::VideoFileCaptureInterface> OwnFileCapture(const std::string& streamId)
{
    return std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(OwnCapture(streamId));
}

bool IsSharedType(StreamType type)
{
    return type == StreamType::File || type == StreamType::URL;
}

// The snapshot a status message carries; nothing when a member that is present is malformed.
std::optional<SharedPlaybackInfo> ReadStatus(const json& status, const SharedPlaybackInfo& current)
{
    // What a status does not carry reads as the publisher's neutral state, not as the last one.
    SharedPlaybackInfo info = current;
    // The copy keeps whatever else the snapshot holds; these five are reset and then filled from
    // the message. A status of {"progress": 1500.9} alone gives progress 1500, duration 0,
    // playing, volume 1.0 and privileges 0.
    info.progress = 0;
    info.duration = 0;
    info.isPaused = false;
    info.volume = 1.0;
    info.privileges = 0;
    // A status that is not an object, null for instance, counts as one that carries no members and
    // yields the neutral state rather than a refusal.
    if (!status.is_object()) {
        return info;
    }
    // Each pair ties a key to the field it fills. One bad value refuses the whole status, so a
    // record never mixes new and old members.
    for (const auto& [key, target] : {std::pair{"progress", &info.progress}, std::pair{"duration", &info.duration}}) {
        if (status.contains(key)) {
            const auto value = PlaybackJson::ReadInteger<int64_t>(status[key]);
            if (!value) {
                return std::nullopt;
            }
            *target = *value;
        }
    }
    if (status.contains("isPaused")) {
        if (!status["isPaused"].is_boolean()) {
            return std::nullopt;
        }
        info.isPaused = status["isPaused"].get<bool>();
    }
    if (status.contains("volume")) {
        const auto volume = PlaybackJson::ReadVolume(status["volume"]);
        if (!volume) {
            return std::nullopt;
        }
        info.volume = *volume;
    }
    if (status.contains("privileges")) {
        // Fractions are truncated before the range check: 1.9 reads as 1, while 2 or -1 refuses
        // the status.
        const auto privileges = PlaybackJson::ReadInteger<int>(status["privileges"], 0, 1);
        if (!privileges) {
            return std::nullopt;
        }
        info.privileges = *privileges;
    }
    return info;
}

} // namespace

SharedPlaybackManager::SharedPlaybackManager() = default;

SharedPlaybackManager::~SharedPlaybackManager()
{
    // The sender thread uses this object's members, and destroying a joinable std::thread ends the
    // process. The join lasts until the loop finds no newer volume text, so a pending one is still
    // sent before destruction goes on.
    if (volumeSender_.joinable()) {
        volumeSender_.join();
    }
}

// Records.

std::shared_ptr<DataChannelPlaybackInfo> SharedPlaybackManager::FindRecord(const std::string& streamId)
{
    std::lock_guard lock(recordsMutex_);
    const auto found = records_.find(streamId);
    return found == records_.end() ? nullptr : found->second;
}

// Gives callers a copy they can read after the lock is released, while messages go on changing the
// record. Changes to the copy do not reach the record. FindRecord takes the same mutex a second
// time here.
std::optional<DataChannelPlaybackInfo> SharedPlaybackManager::CopyRecord(const std::string& streamId)
{
    std::lock_guard lock(recordsMutex_);
    const auto record = FindRecord(streamId);
    return record ? std::optional<DataChannelPlaybackInfo>(*record) : std::nullopt;
}

// True only when a record was created. An existing record is left untouched, so a repeated call
// cannot reset its state or change its direction.
bool SharedPlaybackManager::SetUpDataChannelPlaybackInfo(const std::string& streamId, StreamType type,
                                                         StreamDirection direction)
{
    if (!IsSharedType(type)) {
        return false;
    }
    std::lock_guard lock(recordsMutex_);
    if (records_.count(streamId)) {
        return false;
    }
    auto record = std::make_shared<DataChannelPlaybackInfo>();
    // Shown until the first status or broadcast overwrites it.
    record->volume = Halvoren::AudioUtils::GetDefaultVolumePosition();
    record->streamId = streamId;
    record->type = type;
    record->direction = direction;
    records_.emplace(streamId, std::move(record));
    return true;
}

// Works out type and direction from the stream ID alone: the type is parsed from the ID, and a
// stream found among the room's outgoing ones is ours. With no room running, the stream therefore
// counts as incoming.
bool SharedPlaybackManager::SetUpDataChannelPlaybackInfo(const std::string& streamId)
{
    const Halvoren::StreamIdentifier identifier(streamId, true);
    const auto outgoing = OutgoingStreams();
    const bool own = outgoing && outgoing->GetStream(streamId);
    return SetUpDataChannelPlaybackInfo(streamId, identifier.type,
                                        own ? StreamDirection::Outgoing : StreamDirection::Incoming);
}

bool SharedPlaybackManager::StreamDataChannelExists(const std::string& streamId)
{
    return FindRecord(streamId) != nullptr;
}

std::optional<DataChannelPlaybackInfo> SharedPlaybackManager::GetDataChannelPlaybackInfo(const std::string& streamId)
{
    return CopyRecord(streamId);
}

bool SharedPlaybackManager::RemoveStreamDataChannel(const std::string& streamId)
{
    std::lock_guard lock(recordsMutex_);
    return records_.erase(streamId) > 0;
}

// Receiving.

void SharedPlaybackManager::SetRoomStreamLookup(std::function<bool(const std::string&)> roomHasStream)
{
    // ProcessDataChannelMessage calls the lookup while holding this same mutex, so the function
    // cannot be swapped in the middle of a message.
    std::lock_guard lock(recordsMutex_);
    roomHasStream_ = std::move(roomHasStream);
}

void SharedPlaybackManager::ProcessDataChannelMessage(const Halvoren::DataChannelMessage& message)
{
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and is dropped by the next check along with other kinds of messages.
    const json value = json::parse(message.message, nullptr, false);
    if (!value.is_object() || !value.contains("type")
        || value["type"] != Halvoren::DataChannelMessageType::kSharedFilePlaybackControlEvent) {
        return;
    }
    if (!value.contains("streamId") || !value["streamId"].is_string()) {
        LOG(Logger::Warning, kCategory, "Dropping playback message without a stream ID");
        return;
    }
    const std::string streamId = value["streamId"].get<std::string>();
    // Held to the end of the method, so the record cannot be removed between its creation, the
    // checks and the update.
    std::lock_guard lock(recordsMutex_);
    if (!FindRecord(streamId)) {
        // A message can come before the stream's record exists. One is made only for a stream the
        // room confirms; without a lookup function, unknown streams are dropped, so arbitrary IDs
        // cannot fill the map.
        if (!roomHasStream_ || !roomHasStream_(streamId)) {
            LOG(Logger::Warning, kCategory, "Dropping playback message for a stream the room does not have");
            return;
        }
        // Fails for an ID whose type is neither file nor URL; such a stream has no shared
        // playback.
        if (!SetUpDataChannelPlaybackInfo(streamId)) {
            return;
        }
    }
    const auto record = FindRecord(streamId);
    if (record->direction == StreamDirection::Outgoing && value.contains("action")) {
        // For an own stream this value is refreshed from the stream's settings by each broadcast,
        // so the check follows the setting as of the last one.
        if (record->privileges == 0) {
            return; // remote control is not allowed for this stream
        }
        const auto capture = OwnFileCapture(streamId);
        if (!capture || !value["action"].is_string()) {
            return;
        }
        const std::string action = value["action"].get<std::string>();
        // Missing parameters become a null value, which fails the is_object() tests below; play
        // and pause do not look at it.
        const json params = value.contains("actionParams") ? value["actionParams"] : json();
        if (action == "play") {
            capture->Play();
        } else if (action == "pause") {
            capture->Pause();
        } else if (action == "seek") {
            const auto millis = params.is_object() && params.contains("millis")
                ? PlaybackJson::ReadInteger<int64_t>(params["millis"])
                : std::nullopt;
            // A value in millis already proves that params is an object, so looking up "relative"
            // after it is valid. A seek without that flag is dropped, since 5000 could mean a
            // position or a step.
            if (!millis || !params.contains("relative") || !params["relative"].is_boolean()) {
                LOG(Logger::Warning, kCategory, "Dropping malformed seek for %s", streamId.c_str());
                return;
            }
            capture->Seek(*millis, params["relative"].get<bool>());
        } else if (action == "setVolume") {
            const auto volume = params.is_object() && params.contains("volume")
                ? PlaybackJson::ReadVolume(params["volume"])
                : std::nullopt;
            if (!volume) {
                LOG(Logger::Warning, kCategory, "Dropping malformed volume for %s", streamId.c_str());
                return;
            }
            capture->SetCaptureVolume(static_cast<float>(*volume));
        }
        // Reports the capture's resulting state to everyone, which is also how the participant who
        // sent the action sees its effect. An action name not handled above changes nothing but
        // still leads here.
        BroadcastDataChannelPlaybackStatus();
        return;
    }
    // An action for an incoming stream also ends here when it has no status: that stream's
    // publisher has to carry it out, not this client.
    if (!value.contains("status")) {
        return;
    }
    // Only the stream's publisher reports its playback: a status that came over another participant's
    // channel would let anyone rewrite what everybody's play bar shows.
    if (record->direction == StreamDirection::Outgoing
        || Halvoren::StreamIdentifier(message.streamId, true).ownerID
            != Halvoren::StreamIdentifier(streamId, true).ownerID) {
        LOG(Logger::Warning, kCategory, "Dropping playback status for %s from another sender", streamId.c_str());
        return;
    }
    const auto status = ReadStatus(value["status"], *record);
    if (!status) {
        LOG(Logger::Warning, kCategory, "Dropping malformed playback status for %s", streamId.c_str());
        return;
    }
    // Assigns just the base part of the record; stream ID, type and direction lie outside it and
    // stay as they were set up.
    static_cast<SharedPlaybackInfo&>(*record) = *status;
}

// Sending.

void SharedPlaybackManager::SetSender(std::function<bool(const std::string&)> sender)
{
    std::lock_guard lock(senderMutex_);
    sender_ = std::move(sender);
}

bool SharedPlaybackManager::SendDataChannelMessage(const std::string& text)
{
    // Copied under the lock and called outside it, so a slow send does not block SetSender. When a
    // sender is set, its result is final and the room is not tried.
    std::function<bool(const std::string&)> sender;
    {
        std::lock_guard lock(senderMutex_);
        sender = sender_;
    }
    if (sender) {
        return sender(text);
    }
    const auto room = Halvoren::VideoRoom::Instance();
    return room && room->SendDataChannelMessage(text);
}

std::string SharedPlaybackManager::ActionText(const std::string& streamId, const char* action, const json& params)
{
    json message{{"type", Halvoren::DataChannelMessageType::kSharedFilePlaybackControlEvent},
                 {"streamId", streamId},
                 {"action", action}};
    // Play and pause pass null and get no "actionParams" member at all; seek and setVolume pass an
    // object.
    if (!params.is_null()) {
        message["actionParams"] = params;
    }
    return DrawingsJson::Dump(message);
}

// Interface operations: a remote stream gets an action message, an own one is driven directly.

void SharedPlaybackManager::PlayOrPause(const std::string& streamId, bool play)
{
    const auto record = CopyRecord(streamId);
    if (!record) {
        return;
    }
    try {
        // The local record is not changed here, so the play bar keeps its old state until the
        // publisher's status confirms the action.
        if (record->direction == StreamDirection::Incoming) {
            if (!SendDataChannelMessage(ActionText(streamId, play ? "play" : "pause", json()))) {
                ShowInstructionFailure();
            }
            return;
        }
        // Without a file capture nothing happens and no failure is shown.
        if (const auto capture = OwnFileCapture(streamId)) {
            play ? capture->Play() : capture->Pause();
            BroadcastDataChannelPlaybackStatus();
        }
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "%s of %s failed: %s", play ? "Play" : "Pause", streamId.c_str(), error.what());
        ShowInstructionFailure();
    }
}

void SharedPlaybackManager::ShowInstructionFailure()
{
    ShowFailure(static_cast<int>(Toast::Type::Error),
                QString::fromStdString(SharedPlaybackError::SharedPlaybackErrorTypeToString(
                    SharedPlaybackError::PlaybackInstructionFailed)));
}

void SharedPlaybackManager::PlayStream(const std::string& streamId)
{
    PlayOrPause(streamId, true);
}

void SharedPlaybackManager::PauseStream(const std::string& streamId)
{
    PlayOrPause(streamId, false);
}

void SharedPlaybackManager::SeekStream(const std::string& streamId, int64_t millis, bool relative)
{
    const auto record = CopyRecord(streamId);
    if (!record) {
        return;
    }
    // Position and flag go out as given; a relative step is resolved by the publisher against its
    // own position, which may be ahead of the one shown here.
    if (record->direction == StreamDirection::Incoming) {
        if (!SendDataChannelMessage(ActionText(streamId, "seek", {{"millis", millis}, {"relative", relative}}))) {
            ShowFailure(static_cast<int>(Toast::Type::Warning), QStringLiteral("Error seeking stream"));
        }
        return;
    }
    // A seek of an own file that throws leaves the picture where it was; the play bar shows that.
    try {
        if (const auto capture = OwnFileCapture(streamId)) {
            capture->Seek(millis, relative);
            BroadcastDataChannelPlaybackStatus();
        }
    } catch (const std::exception& error) {
        LOG(Logger::Warning, kCategory, "Seeking %s failed: %s", streamId.c_str(), error.what());
    }
}

void SharedPlaybackManager::SetStreamVolume(const std::string& streamId, double volume)
{
    const auto record = CopyRecord(streamId);
    try {
        // An own stream needs no record for this: its capture is set either way, whatever its
        // type, and the record only decides whether the room is told.
        if (record && record->direction == StreamDirection::Incoming) {
            // Queued rather than sent, as a dragged slider produces many values; a failed send is
            // therefore not reported to the user.
            QueueSetVolumeMessage(ActionText(streamId, "setVolume", {{"volume", volume}}));
            return;
        }
        if (const auto capture = OwnCapture(streamId)) {
            capture->SetCaptureVolume(static_cast<float>(volume));
            if (record) {
                BroadcastDataChannelPlaybackStatus();
            }
        }
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "Setting the volume of %s failed: %s", streamId.c_str(), error.what());
        ShowInstructionFailure();
    }
}

std::optional<SharedPlaybackInfo> SharedPlaybackManager::GetSharedPlaybackInfo(const std::string& streamId)
{
    // Returns the base part of the copy, so the caller gets the playback state without the
    // stream's ID, type or direction.
    if (const auto record = CopyRecord(streamId)) {
        return static_cast<const SharedPlaybackInfo&>(*record);
    }
    // An own capture without a record is read directly. Privileges are 1 because its owner can
    // steer it; a capture that is not a video file reports its volume and leaves pause state,
    // duration and progress at their defaults.
    const auto capture = OwnCapture(streamId);
    if (!capture) {
        return std::nullopt;
    }
    SharedPlaybackInfo info;
    info.volume = capture->GetCaptureVolume();
    info.privileges = 1;
    if (const auto file = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(capture)) {
        info.isPaused = file->IsPaused();
        file->GetDurationAndPosition(info.duration, info.progress);
    }
    return info;
}

void SharedPlaybackManager::GetStreamPreview(const std::string& streamId, int64_t position,
                                             std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading)
{
    frame.reset();
    loading = false;
    // Previews come from the local file, so another participant's stream gets no frame and is not
    // reported as loading.
    if (const auto file = OwnFileCapture(streamId)) {
        frame = file->GetPreviewForPosition(position);
        if (!frame) {
            loading = file->IsLoadingPreviews();
        }
    }
}

// The volume queue.

void SharedPlaybackManager::QueueSetVolumeMessage(const std::string& text)
{
    std::lock_guard lock(volumeMutex_);
    // One slot holds the latest text; an earlier one not yet sent is overwritten, since only the
    // final volume matters.
    pendingVolumeText_ = text;
    if (volumeSenderRunning_) {
        return;
    }
    volumeSenderRunning_ = true;
    // A finished thread stays joinable, and assigning over it would end the process. Joining with
    // the mutex held cannot deadlock: the old thread clears the running flag under this mutex and
    // needs no lock after releasing it.
    if (volumeSender_.joinable()) {
        volumeSender_.join();
    }
    volumeSender_ = std::thread([this] { RunVolumeSender(); });
}

// Sends the first text at once, then the newest one after each wait, until a wait passes with no
// change. With 0.2 queued at 0 ms, 0.3 at 100 ms and 0.4 at 200 ms, it sends 0.2 immediately and
// 0.4 at about 500 ms, skips 0.3, and ends at about 1000 ms.
void SharedPlaybackManager::RunVolumeSender()
{
    std::unique_lock lock(volumeMutex_);
    while (volumeSenderRunning_) {
        const std::string sent = pendingVolumeText_;
        SendDataChannelMessage(sent);
        // The wait releases the mutex, which lets QueueSetVolumeMessage store a newer text
        // meanwhile.
        volumeWake_.wait_for(lock, kVolumeInterval);
        if (pendingVolumeText_ == sent) {
            // Cleared under the mutex in the same step as the comparison: a later text either is
            // seen here or finds the flag false and starts a new thread.
            volumeSenderRunning_ = false;
        }
    }
}

// Refreshes and reports every own file and URL stream that has a capture and a record, not just
// the one that changed.
void SharedPlaybackManager::BroadcastDataChannelPlaybackStatus()
{
    const auto outgoing = OutgoingStreams();
    if (!outgoing) {
        return;
    }
    for (const auto& stream : outgoing->GetStreamsWithTypes({StreamType::File, StreamType::URL})) {
        const auto capture = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(stream->capture);
        if (!capture) {
            continue;
        }
        const float volume = capture->GetCaptureVolume();
        int64_t duration = 0;
        int64_t position = 0;
        capture->GetDurationAndPosition(duration, position);
        const bool paused = capture->IsPaused();
        std::lock_guard lock(recordsMutex_);
        const auto record = FindRecord(stream->streamId);
        if (!record) {
            continue; // not in the room (yet): the other own streams are still reported
        }
        record->progress = position;
        record->duration = duration;
        record->isPaused = paused;
        record->volume = volume;
        // Read from the settings each time; this value tells the others whether they may steer the
        // stream and gates their actions on arrival.
        record->privileges = OwnPlaybackPrivileges(stream);
        BroadcastDataChannelPlaybackStatus(record);
    }
}

void SharedPlaybackManager::BroadcastDataChannelPlaybackStatus(const std::shared_ptr<DataChannelPlaybackInfo>& record)
{
    if (!record) {
        return;
    }
    // Taken again when the method above calls this one; for a direct call it keeps the five values
    // consistent with each other.
    std::lock_guard lock(recordsMutex_);
    const json message{{"type", Halvoren::DataChannelMessageType::kSharedFilePlaybackControlEvent},
                       {"streamId", record->streamId},
                       {"status",
                        {{"progress", record->progress},
                         {"duration", record->duration},
                         {"isPaused", record->isPaused},
                         {"volume", record->volume},
                         {"privileges", record->privileges}}}};
    const std::string text = DrawingsJson::Dump(message);
    // The text is built now, so it carries the state at this moment. Queuing sends it from this
    // object's event loop, after the record lock is released, and Qt discards the call if the
    // object is destroyed first.
    QMetaObject::invokeMethod(this, [this, text] { SendDataChannelMessage(text); }, Qt::QueuedConnection);
}
