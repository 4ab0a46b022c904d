/*
 * Runs two independent flows over the data channel. Outgoing, UpdateAdaptiveStreams reduces the
 * shown streams to other participants' cameras, and RequestActiveSpeakers queues an announcement
 * when that list has changed. Incoming, OnDataChannelMessage adds or erases the sender in
 * observers_. A change there triggers nothing by itself: GetAdaptation and
 * ConfigureOutboundBitRate pick it up on their next call.
 */
#include "room/stream/VideoQualityAdapter.h"

#include <algorithm>
#include <mutex>

#include "capture/StreamIdentifier.h"
#include "log/Logger.h"
#include "room/VideoRoom.h"
#include "room/stream/DataChannelJson.h"

namespace Halvoren {

namespace {
const char* kCategory = "VideoQualityAdapter";
const char* kType = "stream-active-speaker-broadcast";
} // namespace

// Each missing callback is filled in separately, so a caller can replace one and keep the room
// singleton for the rest. The defaults look the singleton up when called, not during construction.
VideoQualityAdapter::VideoQualityAdapter(std::string streamId, VideoQualityAdaptation adaptation, Room room)
    : streamId_(std::move(streamId)), adaptation_(adaptation), room_(std::move(room)), sendPool_(1)
{
    if (!room_.sendDataChannelMessage)
        room_.sendDataChannelMessage = [](const std::string& text) {
            return VideoRoom::Instance()->SendDataChannelMessage(text);
        };
    if (!room_.configureBitrateCap)
        room_.configureBitrateCap = [](const std::string& id, int bitrate) {
            VideoRoom::Instance()->ConfigureOutgoingStreamBitrateCap(id, bitrate);
        };
    if (!room_.userId)
        room_.userId = [] { return VideoRoom::Instance()->GetUserID(); };
}

VideoQualityAdapter::~VideoQualityAdapter() = default;

void VideoQualityAdapter::OnDataChannelMessage(const DataChannelMessage& message)
{
    const auto value = DataChannelJson::ParseOfType(message.message, {kType});
    if (!value)
        return;
    const auto& senderValue = JsonReading::Member(*value, "streamId");
    const auto& body = JsonReading::Member(*value, "message");
    const auto& currentValue = JsonReading::Member(body, "current");
    const auto& list = JsonReading::Member(body, "currentList");
    // Everything is checked before use because get_ref throws on a value of another type. A single
    // list item that is not a string rejects the whole announcement.
    if (!senderValue.is_string() || !currentValue.is_string() || !list.is_array() ||
        !std::all_of(list.begin(), list.end(), [](const auto& item) { return item.is_string(); })) {
        LOG(Logger::Debug, kCategory, "Malformed announcement ignored");
        return;
    }
    const auto sender = senderValue.get_ptr<const std::string*>();
    const auto& current = currentValue.get_ref<const std::string&>();
    // An announcement carrying this adapter's own stream id is ignored, so the camera never
    // becomes its own observer.
    if (sender->empty() || *sender == streamId_)
        return;
    // The sender is only what the text claims: it counts only when it is a stream of the participant
    // whose stream's channel delivered it, so no peer can add or remove another as an observer.
    const StreamIdentifier claimed(*sender, true);
    const StreamIdentifier arrival(message.streamId, true);
    if (arrival.ownerID.empty() || claimed.ownerID != arrival.ownerID) {
        LOG(Logger::Warning, kCategory, "Announcement for %s refused: it arrived on %s", sender->c_str(),
            message.streamId.c_str());
        return;
    }
    // Each announcement replaces the sender's previous one. For stream "a", a list of "a" and "b"
    // adds the sender, and a later one naming only "b" removes it; repeats change nothing.
    const bool observing = current == streamId_ ||
                           std::any_of(list.begin(), list.end(), [this](const auto& item) { return item == streamId_; });
    std::unique_lock lock(observersMutex_);
    if (observing) {
        LOG(Logger::Debug, kCategory, "Adding stream observer: %s", sender->c_str());
        observers_.insert(*sender);
    } else {
        LOG(Logger::Debug, kCategory, "Removing stream observer: %s", sender->c_str());
        observers_.erase(*sender);
    }
}

// Without this, a participant who leaves with no final announcement would remain an observer and
// keep the camera unreduced.
void VideoQualityAdapter::OnParticipantRemoved(const std::string& streamId)
{
    std::unique_lock lock(observersMutex_);
    observers_.erase(streamId);
}

void VideoQualityAdapter::UpdateAdaptiveStreams(const std::string& current, const std::vector<std::string>& shown)
{
    const std::string userId = room_.userId();
    // The set drops duplicates and sorts, so the comparison below ignores display order: "b", "a"
    // and "a", "b" both give the list "a", "b".
    std::set<std::string> cameras;
    const auto consider = [&](const std::string& text) {
        const StreamIdentifier id(text, true);
        if (id.type == StreamType::Participant && id.ownerID != userId)
            cameras.insert(text);
    };
    if (!current.empty())
        consider(current);
    for (const auto& text : shown)
        consider(text);
    const std::vector<std::string> list(cameras.begin(), cameras.end());
    // An empty list is still sent when the previous one was not, which tells peers their cameras
    // are no longer shown. Before any request both are empty, so nothing is sent.
    if (list == lastRequested_)
        return;
    RequestActiveSpeakers(list);
}

void VideoQualityAdapter::RequestActiveSpeakers(const std::vector<std::string>& streamIds)
{
    // Recorded here so that direct calls count in the next comparison too. The "current" sent is
    // the first id of the list; coming from UpdateAdaptiveStreams that is the lowest in sort
    // order, not its current argument.
    lastRequested_ = streamIds;
    const DataChannelJson::json message = {
        {"message", {{"current", streamIds.empty() ? std::string() : streamIds.front()}, {"currentList", streamIds}}},
        {"streamId", streamId_},
        {"type", kType}};
    const std::string text = DataChannelJson::Write(message);
    LOG(Logger::Debug, kCategory, "Sending data channel message: %s", text.c_str());
    // The task holds its own copies of the callback and the text, so it touches no member of the
    // adapter while queued.
    sendPool_.Enqueue([send = room_.sendDataChannelMessage, text] { send(text); });
}

VideoQualityAdaptation VideoQualityAdapter::GetAdaptation()
{
    std::shared_lock lock(observersMutex_);
    return observers_.empty() ? adaptation_ : VideoQualityAdaptation();
}

void VideoQualityAdapter::ConfigureOutboundBitRate(int32_t requested)
{
    int32_t adapted;
    {
        std::shared_lock lock(observersMutex_);
        adapted = observers_.empty() ? adaptation_.bitrate : 0;
    }
    // An adapted value of 0 means no cap of its own, so the requested rate applies. With an
    // adaptation of 300 and a request of 1500, the cap is 300 while unobserved and 1500 once
    // observed.
    const int32_t cap = adapted != 0 ? adapted : requested;
    // A lastCap_ of 0 means nothing to compare with, so a cap of 0 is passed on every time while
    // other repeats are suppressed.
    if (lastCap_ != 0 && lastCap_ == cap)
        return;
    lastCap_ = cap;
    room_.configureBitrateCap(streamId_, cap);
}

std::set<std::string> VideoQualityAdapter::GetObservers() const
{
    std::shared_lock lock(observersMutex_);
    return observers_;
}

} // namespace Halvoren
