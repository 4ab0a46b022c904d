// The room's stream list: streams coming and going as the core reports them, the look-ups and counts
// the panels use, and the room's reactions to an item's changes. GUI thread; the look-ups may be
// called from any thread and take streamsMutex_.
#include "modules/Room/StreamRoom.h"

#include "log/Logger.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Room/DrawingsManager.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "room/IncomingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"

using Halvoren::Logger;
using Halvoren::StreamIdentifier;
using Halvoren::StreamType;
using Halvoren::VideoRoom;

namespace {
constexpr const char* kCategory = "LiveRoom";
} // namespace

// Streams.

void StreamRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    if (!item) {
        return;
    }
    const std::string key = item->GetKey();
    {
        std::lock_guard lock(streamsMutex_);
        // emplace leaves an existing entry alone, so on a duplicate key the first item stays.
        // Returning here also keeps the rejected item from being connected and announced.
        if (!streams_.emplace(key, item).second) {
            LOG(Logger::Warning, kCategory, "Attempting to add already existing stream: %s", key.c_str());
            return;
        }
    }
    // The handlers capture the key, not the item, so a connection does not keep its own sender
    // alive. Being queued, they run from the room's event loop after the emitting call has
    // returned, and the stream may have left by then.
    connect(item.get(), &StreamItem::IsVideoCaptureEnabledChanged, this,
            [this, key] { OnStreamVideoEnabledChanged(key); }, Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsAudioCaptureEnabledChanged, this,
            [this, key] { OnStreamMicEnabledChanged(key); }, Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPoppedOutChanged, this, [this, key] { OnStreamIsPoppedOutChanged(key); },
            Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPublisherChanged, this, [this, key] { OnStreamIsPublisherChanged(key); },
            Qt::QueuedConnection);
    // Called after the lock is released, because slots and managers reached from here may use
    // look-ups that take streamsMutex_.
    OnStreamAdded(item);
}

void StreamRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    // The ordering learns of the item before the list signals go out, so a panel that reacts by
    // reading the order finds the new stream there.
    if (const auto ordering = GetStreamsOrderingHandler()) {
        ordering->AddStream(item);
    }
    if (item->IsParticipant()) {
        Q_EMIT ParticipantListChanged();
    } else {
        Q_EMIT ContentStreamListChanged();
    }
    if (const auto playback = GetStreamPlaybackManager()) {
        playback->SetUpDataChannelPlaybackInfo(item->GetKey(), item->GetStreamType(), item->GetStreamDirection());
    }
    // The observer started here is ended by OnStreamStopped for the same stream ID.
    if (item->GetStreamType() == StreamType::OVL) {
        if (const auto editor = GetOVLPlaybackManager()) {
            editor->StartMetadataObserver(item->GetKey());
        }
    }
}

void StreamRoom::AddOutgoingStream(std::shared_ptr<Halvoren::StreamCapture> capture, const std::string& streamId,
                                   const std::string& name)
{
    LOG(Logger::Debug, kCategory, "Adding outgoing stream: %s", streamId.c_str());
    // shared_from_this needs the room to be owned by a shared pointer already, so streams cannot
    // be added from its constructor.
    AddStream(StreamItem::CreateOutgoing(shared_from_this(), streamId, name, std::move(capture)));
}

// Serves both for a new stream and for a change to a known one: calling it again with the same ID
// refreshes the publisher flag and the name in place, without a second item or a list signal.
void StreamRoom::AddIncomingStream(const std::string& streamId)
{
    const StreamIdentifier identifier(streamId, true);
    // These types count as non-publishers whatever the core would say, and the short circuit below
    // skips asking it.
    const bool noPublisher = identifier.type == StreamType::AppleTV || identifier.type == StreamType::Dummy
        || identifier.type == StreamType::RecordingAgent;
    const auto room = VideoRoom::Instance();
    const bool publisher = !noPublisher && room->IsPublisherStream(streamId);
    const std::string name = room->GetIncomingStreamDisplayName(streamId);
    if (const auto item = GetStream(streamId)) {
        LOG(Logger::Debug, kCategory, "Updating incoming stream (%spublisher): %s", publisher ? "" : "!",
            streamId.c_str());
        item->SetIsPublisher(publisher);
        item->SetName(QString::fromStdString(name));
        return;
    }
    LOG(Logger::Debug, kCategory, "Adding incoming stream (%spublisher): %s", publisher ? "" : "!", streamId.c_str());
    AddStream(StreamItem::CreateIncoming(shared_from_this(), streamId, name, publisher));
}

void StreamRoom::OnIncomingStreamAdded(const std::string&) {}

void StreamRoom::AddDummyStream(const std::string& streamId, const std::string& name)
{
    LOG(Logger::Debug, kCategory, "Adding dummy stream: %s", streamId.c_str());
    AddStream(StreamItem::CreateDummy(shared_from_this(), streamId, name));
}

// The order matters: the first step needs the item in the list, the last expects it gone. An
// unknown ID passes through too: the erase does nothing, but the clean-up and the list signal
// still run.
void StreamRoom::RemoveStream(const std::string& streamId)
{
    BeforeStreamRemoved(streamId);
    {
        std::lock_guard lock(streamsMutex_);
        // Drops the room's reference only. Code that took the item from GetStream earlier can
        // finish with it.
        streams_.erase(streamId);
    }
    OnStreamRemoved(streamId);
}

void StreamRoom::BeforeStreamRemoved(const std::string& streamId)
{
    StopDeckLinkOutput(streamId);
    if (videoQualityAdapter_) {
        videoQualityAdapter_->OnParticipantRemoved(streamId);
    }
}

void StreamRoom::OnStreamRemoved(const std::string& streamId)
{
    // The item is out of the list by now, so its type is read from the ID.
    const StreamIdentifier identifier(streamId, true);
    if (drawingsManager_) {
        drawingsManager_->RemoveParticipantDrawings(streamId);
    }
    if (const auto ordering = GetStreamsOrderingHandler()) {
        ordering->RemoveStream(streamId);
    }
    // Cleared before the list signal, so slots that react to it do not meet the departed stream's
    // state.
    VideoRoom::Instance()->GetIncomingStreamManager()->ClearStreamState(streamId);
    if (identifier.type == StreamType::Participant) {
        Q_EMIT ParticipantListChanged();
    } else {
        Q_EMIT ContentStreamListChanged();
    }
}

// Ends the side work tied to a stream, by its type. The item stays in the list: taking it out is
// RemoveStream's task.
void StreamRoom::OnStreamStopped(const std::string& streamId)
{
    const StreamType type = StreamIdentifier(streamId, true).type;
    if (type == StreamType::OVL) {
        if (const auto editor = GetOVLPlaybackManager()) {
            editor->StopMetadataObserver(streamId);
        }
    } else if (type == StreamType::DAM) {
        if (const auto sidecar = GetSidecarPlaybackManager()) {
            sidecar->StopDAMSidecarStream(streamId);
        }
    }
}

// Returns null for an unknown ID. The result shares ownership, so it stays usable after the lock
// is released, even if the stream is removed meanwhile.
std::shared_ptr<StreamItem> StreamRoom::GetStream(const std::string& streamId)
{
    std::lock_guard lock(streamsMutex_);
    const auto found = streams_.find(streamId);
    return found == streams_.end() ? nullptr : found->second;
}

// A snapshot for callers that loop over the streams without holding the lock. The order is that of
// an unordered map and means nothing; the ordering handler is there for display order.
std::vector<std::shared_ptr<StreamItem>> StreamRoom::GetStreams()
{
    std::lock_guard lock(streamsMutex_);
    std::vector<std::shared_ptr<StreamItem>> items;
    items.reserve(streams_.size());
    for (const auto& [key, item] : streams_) {
        items.push_back(item);
    }
    return items;
}

bool StreamRoom::HasStream(const std::string& streamId)
{
    std::lock_guard lock(streamsMutex_);
    return streams_.contains(streamId);
}

std::shared_ptr<StreamItem> StreamRoom::GetActiveSpeaker()
{
    // The ID is read first and looked up second, so the result is null if that stream is not in
    // the list at that moment.
    return GetStream(GetActiveSpeakerID());
}

std::shared_ptr<StreamItem> StreamRoom::GetPrimaryStream()
{
    return GetStream(GetPrimaryStreamID());
}

std::string StreamRoom::GetLocalParticipantStreamID() const
{
    std::lock_guard lock(infoMutex_);
    return localParticipantStreamID_;
}

std::shared_ptr<StreamItem> StreamRoom::GetLocalParticipantStream()
{
    // infoMutex_ is released before streamsMutex_ is taken. Keeping the two from nesting avoids a
    // deadlock through opposite locking orders.
    return GetStream(GetLocalParticipantStreamID());
}

// Searches by the core's ID inside the identifier, which is not the map's key, hence the walk over
// the list. If several streams match, which one is returned is unspecified.
std::shared_ptr<StreamItem> StreamRoom::GetDAMStream(const std::string& coreId)
{
    std::lock_guard lock(streamsMutex_);
    for (const auto& [key, item] : streams_) {
        const StreamIdentifier identifier = item->GetID();
        if (identifier.type == StreamType::DAM && identifier.coreID == coreId) {
            return item;
        }
    }
    return nullptr;
}

std::shared_ptr<StreamItem> StreamRoom::GetParticipantStreamForUser(const std::string& userId)
{
    std::lock_guard lock(streamsMutex_);
    for (const auto& [key, item] : streams_) {
        const StreamIdentifier identifier = item->GetID();
        if (identifier.type == StreamType::Participant && identifier.ownerID == userId) {
            return item;
        }
    }
    return nullptr;
}

// Answers from the playback record, not from the stream list, and gives false when the manager or
// the record is absent.
bool StreamRoom::HasDAMStream(const std::string& streamId, Halvoren::DAMIntegrationType type)
{
    const auto sidecar = GetSidecarPlaybackManager();
    const auto record = sidecar ? sidecar->GetDAMPlaybackInfo(streamId) : nullptr;
    return record && record->integrationType == type;
}

std::string StreamRoom::GetDisplayNameForUser(const std::string& userId)
{
    // The user's own name comes from the identity, so it is available before the local stream
    // exists. For others it is the name on their participant stream, or an empty text if they have
    // none in the room.
    if (userId == GetUserID()) {
        return GetUserDisplayName();
    }
    const auto stream = GetParticipantStreamForUser(userId);
    return stream ? stream->GetName().toStdString() : std::string();
}

std::string StreamRoom::GetDisplayNameOfStreamOwner(const std::string& streamId)
{
    // For a shared screen this gives the name of the person sharing, not the title of the share.
    return GetDisplayNameForUser(StreamIdentifier(streamId, true).ownerID);
}

bool StreamRoom::IsStreamOwnedByUser(const StreamIdentifier& identifier)
{
    // An asset stream is captured by every client; its record names who started it.
    if (identifier.type == StreamType::DAM) {
        const auto sidecar = GetSidecarPlaybackManager();
        if (const auto record = sidecar ? sidecar->GetDAMPlaybackInfo(identifier.ToString(true)) : nullptr) {
            return record->ownerId == GetUserID();
        }
    }
    // Reached by the other stream types, and by an asset stream that has no playback record: the
    // owner in the ID decides.
    return identifier.ownerID == GetUserID();
}

namespace {
// The caller must hold streamsMutex_, as the map comes in by reference. The predicate runs under
// that lock, so it should look only at the item and not call the room's look-ups.
template <typename Predicate>
int CountStreams(const std::unordered_map<std::string, std::shared_ptr<StreamItem>>& streams, Predicate predicate)
{
    int count = 0;
    for (const auto& [key, item] : streams) {
        count += predicate(*item) ? 1 : 0;
    }
    return count;
}
} // namespace

int StreamRoom::GetContentStreamCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsContentStream(); });
}

int StreamRoom::GetParticipantCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsParticipant(); });
}

// Participants who also publish. With three participants, one of them not publishing,
// GetParticipantCount gives 3, this gives 2, and the third person is counted by GetViewerCount.
int StreamRoom::GetActiveParticipantCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsParticipant() && item.IsPublisher(); });
}

// Counts every non-publisher whatever its type, so it overlaps with GetParticipantCount and the
// two must not be added up.
int StreamRoom::GetViewerCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return !item.IsPublisher(); });
}

void StreamRoom::OnStreamVideoEnabledChanged(const std::string& streamId)
{
    // Only the user's own stream is announced to the others. A remote stream's change is already
    // their news, and sending it on would be pointless traffic.
    if (streamId == GetLocalParticipantStreamID()) {
        VideoRoom::Instance()->GetIncomingStreamManager()->BroadcastLocalState();
    }
}

void StreamRoom::OnStreamMicEnabledChanged(const std::string& streamId)
{
    // The broadcast takes no argument saying what changed, so the microphone and the camera share
    // one path.
    OnStreamVideoEnabledChanged(streamId);
}

void StreamRoom::OnStreamIsPoppedOutChanged(const std::string&) {}

void StreamRoom::OnStreamIsPublisherChanged(const std::string&) {}
