// The room's stream list and its look-ups. Changed on the GUI thread; read from any thread under
// streamsMutex_.
#include "modules/Room/RoomStreamList.h"

#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/StreamItem.h"

using Halvoren::Logger;
using Halvoren::StreamIdentifier;
using Halvoren::StreamType;

namespace {

constexpr const char* kCategory = "LiveRoom";

// Counts the items the predicate accepts. It takes no lock itself, so the caller must hold
// streamsMutex_ for the whole walk.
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

RoomStreamList::RoomStreamList(const RoomInformation& information) : information_(information) {}

RoomStreamList::~RoomStreamList() = default;

bool RoomStreamList::Insert(const std::shared_ptr<StreamItem>& item)
{
    const std::string key = item->GetKey();
    std::lock_guard lock(streamsMutex_);
    // emplace leaves an existing entry untouched, so on a duplicate key the first item stays in
    // the list and the new one is not stored.
    if (!streams_.emplace(key, item).second) {
        LOG(Logger::Warning, kCategory, "Attempting to add already existing stream: %s", key.c_str());
        return false;
    }
    return true;
}

void RoomStreamList::Erase(const std::string& streamId)
{
    std::lock_guard lock(streamsMutex_);
    // An unknown key erases nothing, so a stream reported gone twice does no harm.
    streams_.erase(streamId);
}

std::unordered_map<std::string, std::shared_ptr<StreamItem>> RoomStreamList::TakeAll()
{
    std::unordered_map<std::string, std::shared_ptr<StreamItem>> taken;
    std::lock_guard lock(streamsMutex_);
    // Swapping with an empty map moves every item out in one step: another thread sees either the
    // full list or an empty one, never a half-cleared one.
    taken.swap(streams_);
    return taken;
}

std::shared_ptr<StreamItem> RoomStreamList::GetStream(const std::string& streamId) const
{
    std::lock_guard lock(streamsMutex_);
    const auto found = streams_.find(streamId);
    // The caller gets shared ownership, so the item stays valid even if Erase drops it from the
    // list right afterwards.
    return found == streams_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<StreamItem>> RoomStreamList::GetStreams() const
{
    std::lock_guard lock(streamsMutex_);
    // A snapshot: callers can walk it without the lock while the list changes. Its order is that
    // of the hash map, not the order in which streams arrived.
    std::vector<std::shared_ptr<StreamItem>> items;
    items.reserve(streams_.size());
    for (const auto& [key, item] : streams_) {
        items.push_back(item);
    }
    return items;
}

bool RoomStreamList::HasStream(const std::string& streamId) const
{
    std::lock_guard lock(streamsMutex_);
    return streams_.contains(streamId);
}

std::shared_ptr<StreamItem> RoomStreamList::GetLocalParticipantStream() const
{
    // No lock here, because GetStream takes it and std::mutex must not be locked twice by one
    // thread. Null until our own stream is listed.
    return GetStream(information_.GetLocalParticipantStreamID());
}

std::shared_ptr<StreamItem> RoomStreamList::GetDAMStream(const std::string& coreId) const
{
    std::lock_guard lock(streamsMutex_);
    for (const auto& [key, item] : streams_) {
        const StreamIdentifier identifier = item->GetID();
        // The map is keyed by the item's key, not by coreID, so this look-up has to walk the list.
        // The type is compared too, so a stream of another type with the same coreID is passed
        // over.
        if (identifier.type == StreamType::DAM && identifier.coreID == coreId) {
            return item;
        }
    }
    return nullptr;
}

std::shared_ptr<StreamItem> RoomStreamList::GetParticipantStreamForUser(const std::string& userId) const
{
    std::lock_guard lock(streamsMutex_);
    for (const auto& [key, item] : streams_) {
        const StreamIdentifier identifier = item->GetID();
        // The type test leaves out the other streams of the same owner, such as shares, which
        // carry the same ownerID.
        if (identifier.type == StreamType::Participant && identifier.ownerID == userId) {
            return item;
        }
    }
    return nullptr;
}

std::string RoomStreamList::GetDisplayNameForUser(const std::string& userId) const
{
    // Our own name comes from the room information, so it is known even before our stream is in
    // the list.
    if (userId == information_.GetUserID()) {
        return information_.GetUserDisplayName();
    }
    const auto stream = GetParticipantStreamForUser(userId);
    return stream ? stream->GetName().toStdString() : std::string();
}

int RoomStreamList::GetContentStreamCount() const
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsContentStream(); });
}

int RoomStreamList::GetParticipantCount() const
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsParticipant(); });
}

int RoomStreamList::GetActiveParticipantCount() const
{
    std::lock_guard lock(streamsMutex_);
    // A participant who publishes nothing counts in GetParticipantCount but not here: two
    // publishing and one only watching give 3 there and 2 here.
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsParticipant() && item.IsPublisher(); });
}

int RoomStreamList::GetViewerCount() const
{
    std::lock_guard lock(streamsMutex_);
    // Tests only for publishing, not for the kind of stream, unlike the participant counts.
    return CountStreams(streams_, [](const StreamItem& item) { return !item.IsPublisher(); });
}
